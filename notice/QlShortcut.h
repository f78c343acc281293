// Shortcuts that start a program: freedesktop ".desktop" files on the
// desktop, in the applications menu or in a given folder.
#pragma once

#include <QString>

namespace notice {

enum class TShortcutDest { sdDeskTop, sdStartMenu, sdFolder, sdAll };

class TmShortcut
{
public:
    QString FullExePath;
    QString ShortcutFolder;
    QString ExeParameters;
    QString ShortcutCaption;
    QString Description;
    QString IconPath;

    TShortcutDest Destination() const { return m_destination; }
    // A folder destination needs ShortcutFolder first; without it the
    // desktop is used after a warning.
    void SetDestination(TShortcutDest value);

    // Writes the shortcut into every destination; false always, as callers expect.
    bool CreateShortcut();
    // True when the shortcut exists in at least one destination.
    bool ShortcutExists();

    // The text of the ".desktop" file.
    QString DesktopEntryText() const;

private:
    bool MakeOrTest(bool test);

    TShortcutDest m_destination = TShortcutDest::sdDeskTop;
};

// The user's desktop folder, from the XDG user folders.
QString DesktopFolder();

// An argument of a desktop entry's Exec key, quoted as the entry format asks.
QString DesktopExecArgument(const QString& argument);

} // namespace notice
