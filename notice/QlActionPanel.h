// The action panel that ends the record forms of the notice program: the
// command list labelled "Zadejte" whose items begin with their command
// letter, an OK button that runs the chosen item, and small buttons with the
// letters that choose their item and press OK. "*" ends the work.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace ui {
class TRBitBtn;
class TRButton;
class TRComboBox;
class TRLabel;
class TRStatusBar;
} // namespace ui

namespace notice {

class TActionPanel : public QWidget
{
    Q_OBJECT

public:
    // items: the command list (the first one a blank); buttons: pairs of a
    // letter and its label ("U", "- uložit soubor"), laid out in rows of
    // perRow.
    TActionPanel(QWidget* parent, const QStringList& items, const QList<QPair<QString, QString>>& buttons,
                 int perRow);

    ui::TRComboBox* RComBRid = nullptr;
    ui::TRBitBtn* RBitRid = nullptr;
    ui::TRLabel* RLabRid = nullptr;
    QList<ui::TRButton*> Buttons;

    // Runs the command of a letter; "*" ends the form.
    std::function<void(QChar command)> OnCommand;

    // The command of the chosen item: its first character (blank for none).
    QChar ChosenCommand() const;
    // Chooses the first item that begins with the letter and presses OK
    // when the list can take the focus.
    void RunLetter(const QString& letter);
    // OK: runs the chosen command; after any but "*" the list goes back to
    // its empty item and takes the focus, unless the command put the focus
    // into a field on purpose (KeepFocusAfterCommand).
    void RunChosen();
    void KeepFocusAfterCommand() { m_keepFocus = true; }

private:
    bool m_keepFocus = false;
};

// The status bar "rsbHelp" of a form, one panel for its help lines; a list
// or grid of the form with a help keyword shows its line there when it
// takes the focus.
ui::TRStatusBar* CreateHelpStatusBar(QWidget* parent);

} // namespace notice
