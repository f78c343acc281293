/*
 * Writes or looks up freedesktop desktop entries for a TmShortcut. MakeOrTest turns the
 * destination into a list of folders, then either checks each one for a file named after the
 * caption plus ".desktop" or writes the text from DesktopEntryText into it through SaveEntry.
 * DesktopEntryText quotes the program path and each argument split from ExeParameters with
 * DesktopExecArgument, and escapes the other values with EntryValue. SetDestination depends on
 * ShortcutFolder, so that field has to be set before a folder destination is chosen.
 */
#include "notice/QlShortcut.h"

#include "base/RaCommon.h"
#include "base/RaFiles.h"

#include "platform/RLinkRule.h"
#include "platform/RSharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace notice {

void TmShortcut::SetDestination(TShortcutDest value)
{
    // sdAll needs the folder too, so without one it drops to the desktop alone rather than the
    // desktop and the menu.
    if ((value == TShortcutDest::sdFolder || value == TShortcutDest::sdAll) && ShortcutFolder.isEmpty()) {
        base::MessageBoxEx(QStringLiteral("Upozornění"), QStringLiteral("Musíte určit složku pro vytvoření ikony!"),
                           QString(), {}, nullptr, 0x30);
        m_destination = TShortcutDest::sdDeskTop;
        return;
    }
    m_destination = value;
}

QString DesktopExecArgument(const QString& argument)
{
    // Backslash-escapes the four characters the Exec key reserves inside double quotes, then
    // doubles each percent sign so it is not read as a field code; e.g. a$b%c becomes "a\$b%%c",
    // quotes included.
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Values of a desktop entry are one line each.
static QString EntryValue(const QString& value)
{
    QString v = value;
    // Backslashes go first so the ones added for newlines and returns are not doubled again.
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    v.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return v;
}

QString TmShortcut::DesktopEntryText() const
{
    QString exec = DesktopExecArgument(FullExePath);
    // splitCommand honours double quotes, so a quoted argument with blanks stays one argument and
    // is quoted as a whole.
    for (const QString& argument : QProcess::splitCommand(ExeParameters))
        exec += QLatin1Char(' ') + DesktopExecArgument(argument);
    // An empty or missing icon path falls back to the program file itself.
    const QString icon = !IconPath.isEmpty() && QFileInfo::exists(IconPath) ? IconPath : FullExePath;
    QStringList lines = {QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
                         QStringLiteral("Name=") + EntryValue(ShortcutCaption), QStringLiteral("Exec=") + exec,
                         QStringLiteral("Icon=") + EntryValue(icon),
                         QStringLiteral("Path=") + EntryValue(QFileInfo(FullExePath).absolutePath())};
    if (!Description.isEmpty())
        lines << QStringLiteral("Comment=") + EntryValue(Description);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Why a shortcut could not be written into the folder, in words for the
// operator; empty when it was written.
static QString SaveEntry(const QString& folder, const QString& fileName, const QString& text)
{
    // A slash would put the file in a subfolder and NUL cannot be in a file name; either case
    // stops before any folder is created.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QChar(0)))
        return QStringLiteral("Název zástupce obsahuje znak, který v názvu souboru nesmí být (\"/\").");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return QStringLiteral("Složku \"") + folder + QStringLiteral("\" nelze vytvořit.");
    const QString file = QDir(folder).filePath(fileName);
    if (!QFileInfo(folder).isWritable())
        return QStringLiteral("Do složky \"") + folder + QStringLiteral("\" nelze zapisovat: přístup byl odepřen.");
    QString reason;
    // The reason from SaveWholeFile is passed on after the file path.
    if (!platform::SaveWholeFile(file, text.toUtf8(), &reason))
        return QStringLiteral("Soubor \"") + file + QStringLiteral("\" nelze vytvořit: ") + reason;
    // desktops start only entries marked executable
    platform::ChangeModeByRule(file, [](const struct stat& st) { return st.st_mode | S_IXUSR; });
    return QString();
}

QString DesktopFolder()
{
    return base::GetSpecialFolder(base::TSpecialFolder::Desktop);
}

// With test set nothing is written and the result is true when the file is in any destination
// folder; otherwise every folder is written and the result is false whatever happens.
bool TmShortcut::MakeOrTest(bool test)
{
    // The caption is used unchanged as the file name, so a slash in it is refused by SaveEntry.
    const QString fileName = ShortcutCaption + QStringLiteral(".desktop");
    QStringList folders;
    if (m_destination == TShortcutDest::sdDeskTop || m_destination == TShortcutDest::sdAll)
        folders << DesktopFolder();
    if (m_destination == TShortcutDest::sdStartMenu || m_destination == TShortcutDest::sdAll)
        folders << QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (m_destination == TShortcutDest::sdFolder || m_destination == TShortcutDest::sdAll)
        folders << ShortcutFolder;
    bool exists = false;
    const QString text = DesktopEntryText();
    // A failing folder does not stop the rest; each failure gets its own error box.
    for (const QString& folder : folders) {
        if (test) {
            exists = exists || QFileInfo::exists(QDir(folder).filePath(fileName));
            continue;
        }
        const QString reason = SaveEntry(folder, fileName, text);
        if (!reason.isEmpty())
            base::ErrorBox(QStringLiteral("Zástupce \"") + ShortcutCaption + QStringLiteral("\" nelze vytvořit."),
                           reason, false);
    }
    return test && exists;
}

bool TmShortcut::CreateShortcut()
{
    return MakeOrTest(false);
}

bool TmShortcut::ShortcutExists()
{
    return MakeOrTest(true);
}

} // namespace notice
