// A main menu built from menu files written into a temporary folder (the
// current folder while it lives), on a form of its own, with the scripted
// user interface answering the boxes.
#pragma once

#include "base/RaCodePage.h"
#include "support/ScriptedUi.h"
#include "support/SourceDir.h"
#include "support/TempDir.h"
#include "ui/RaForm.h"
#include "ui/RaWMenu.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

namespace testing_support {

// The file of the tests' data folder.
inline QString MenuDataFile(const QString& name)
{
    return SourceDir() + QStringLiteral("tests/ui/data/") + name;
}

// The caption without "&" and the blanks of an owner-drawn menu.
inline QString PlainCaption(const ui::TMenuNode& item)
{
    return QString(item.Caption).remove(QLatin1Char('&')).trimmed();
}

// The first item (depth first) with the plain caption.
inline ui::TMenuNode* FindItem(const ui::TMenuNode& parent, const QString& caption)
{
    for (int i = 0; i < parent.Count(); ++i) {
        ui::TMenuNode* child = parent.Child(i);
        if (PlainCaption(*child) == caption)
            return child;
        if (ui::TMenuNode* inside = FindItem(*child, caption))
            return inside;
    }
    return nullptr;
}

// The main menu of the first file of the folder (menu folder and program
// folder) on the form, its bar not opened by itself.
inline ui::TRMainMenu* PutMenuOn(ui::TRForm& form, const QString& folder = QString(),
                                 const QString& fileName = QString())
{
    auto* layout = new QVBoxLayout(&form);
    auto* menu = new ui::TRMainMenu(&form);
    layout->setMenuBar(menu);
    menu->AutoOpenBar = false;
    if (!fileName.isEmpty()) {
        menu->FileMnu = fileName;
        menu->AdrMen = folder;
        menu->AdrProg = folder;
        menu->LoadFirstMenu();
    }
    return menu;
}

class TMenuFixture
{
public:
    TMenuFixture() : menu(PutMenuOn(form)) {}

    // Writes a menu file (code page 1250, CR LF, the installation's own) into
    // the folder.
    QString WriteMenu(const QString& name, const QString& text) const
    {
        QString lines = text;
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        QDir().mkpath(QFileInfo(dir.File(name)).absolutePath());
        return dir.WriteClosed(name, base::ToCp1250(lines));
    }

    // The first build of the menu file of the folder.
    void Load(const QString& fileName)
    {
        menu->FileMnu = fileName;
        menu->AdrMen = dir.Path();
        menu->LoadFirstMenu();
    }

    ui::TMenuNode* Item(const QString& caption) const { return FindItem(menu->Root(), caption); }

    TTempDir dir;
    TScriptedUi ui;
    ui::TRForm form;
    ui::TRMainMenu* menu = nullptr;
};

} // namespace testing_support
