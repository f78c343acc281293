/*
 * A panel that combines a combo of command items and an OK button with a grid of letter buttons
 * and their captions, all feeding one OnCommand callback with the first character of the chosen
 * item. A letter button focuses the combo, selects the first item that starts with the letter
 * (ampersands removed) and runs it. The OK button and Enter in the combo run the current item.
 * After any command other than '*', the combo goes back to its first item and regains focus unless
 * m_keepFocus becomes true during the callback. CreateHelpStatusBar builds a status bar that
 * follows focus changes under a parent widget.
 */
#include "notice/QlActionPanel.h"

#include "base/RaCommon.h"
#include "notice/QlHelpers.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaForm.h"
#include "ui/RaKeys.h"
#include "ui/RaPanels.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace notice {

TActionPanel::TActionPanel(QWidget* parent, const QStringList& items,
                           const QList<QPair<QString, QString>>& buttons, int perRow)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* left = new QVBoxLayout;
    RLabRid = new ui::TRLabel(this);
    RLabRid->setObjectName(QStringLiteral("RLabRid"));
    RLabRid->setText(QStringLiteral("Zadejte"));
    RLabRid->HelpKey = QStringLiteral("L92");
    RComBRid = new ui::TRComboBox(this, QStringLiteral("RComBRid"));
    RComBRid->SetStyle(ui::csOwnerDrawFixed);
    RComBRid->addItems(items);
    RComBRid->UserStr = QStringLiteral("*");
    RComBRid->TextEsc = QStringLiteral("*");
    RComBRid->HelpKey = QStringLiteral("O11");
    RComBRid->setMinimumWidth(150);
    RBitRid = new ui::TRBitBtn(this);
    RBitRid->setObjectName(QStringLiteral("RBitRid"));
    RBitRid->setText(QStringLiteral("OK"));
    RBitRid->HelpKey = QStringLiteral("O20");
    auto* row = new QHBoxLayout;
    row->addWidget(RLabRid);
    row->addWidget(RComBRid, 1);
    row->addWidget(RBitRid);
    left->addLayout(row);
    left->addStretch();
    layout->addLayout(left, 1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    int i = 0;
    // Lays out perRow button-caption pairs per grid row, so perRow must not be zero. For example,
    // with perRow 3, entry 4 goes to row 1, with its button in column 2 and its caption in column
    // 3.
    for (const auto& [letter, label] : buttons) {
        auto* button = new ui::TRButton(this);
        // The "*" button is named RButKon; every other button is named RBut followed by its
        // letter.
        button->setObjectName(QStringLiteral("RBut") + (letter == QStringLiteral("*") ? QStringLiteral("Kon") : letter));
        button->setText(letter);
        button->setFixedWidth(letter.size() > 1 ? 32 : 24);
        button->setFocusPolicy(Qt::NoFocus);
        auto* text = new ui::TRLabel(this);
        text->setText(label);
        text->setMinimumWidth(text->sizeHint().width()); // the whole caption, never cut
        grid->addWidget(button, i / perRow, (i % perRow) * 2);
        grid->addWidget(text, i / perRow, (i % perRow) * 2 + 1);
        Buttons.append(button);
        // Each button captures its own copy of the letter.
        button->OnClick = [this, letter = letter](QObject*) { RunLetter(letter); };
        ++i;
    }
    layout->addLayout(grid);

    RBitRid->OnClick = [this](QObject*) { RunChosen(); };
    RComBRid->OnKeyCatch = [this](QObject*, ui::TKeyRecord& key, bool& skipk) {
        if (key.Key == ui::VK_RETURN && key.Modifiers == Qt::NoModifier) {
            // The command is checked after the click, so it sees the combo as RunChosen left it.
            // For commands other than '*', that is item 0 again.
            RBitRid->click();
            if (ChosenCommand() == QLatin1Char('*'))
                key.Key = 0;
            else
                skipk = true;
        } else if (key.Key == ui::VK_ESCAPE && ChosenCommand() == QLatin1Char('*')) {
            key.Key = 0;
            if (OnCommand)
                OnCommand(QLatin1Char('*'));
        }
    };
}

QChar TActionPanel::ChosenCommand() const
{
    const QString text = RComBRid->currentIndex() >= 0 ? RComBRid->itemText(RComBRid->currentIndex()) : QString();
    // Returns a space when nothing is selected or the item text is empty.
    return text.isEmpty() ? QLatin1Char(' ') : text.at(0);
}

void TActionPanel::RunLetter(const QString& letter)
{
    const QString wanted = QString(letter).remove(QLatin1Char('&'));
    // If the combo cannot take focus, nothing runs.
    if (!ui::TryFocusControl(window(), RComBRid))
        return;
    for (int i = 0; i < RComBRid->count(); ++i) {
        // The first item with a matching prefix wins. If no item matches, nothing runs, although
        // focus has already moved to the combo.
        if (RComBRid->itemText(i).startsWith(wanted)) {
            RComBRid->SetItemIndex(i);
            RunChosen();
            return;
        }
    }
}

void TActionPanel::RunChosen()
{
    const QChar command = ChosenCommand();
    // The flag is cleared both before and after the callback, so a value set inside OnCommand
    // affects only this one call.
    m_keepFocus = false;
    if (OnCommand)
        OnCommand(command);
    if (command != QLatin1Char('*')) {
        RComBRid->SetItemIndex(0);
        if (!m_keepFocus)
            RComBRid->setFocus();
    }
    m_keepFocus = false;
}

ui::TRStatusBar* CreateHelpStatusBar(QWidget* parent)
{
    auto* bar = new ui::TRStatusBar(parent);
    bar->setObjectName(QStringLiteral("rsbHelp"));
    bar->SetSimplePanel(true);
    bar->setFixedHeight(19);
    // a list or grid of the form (or its cell editor) that takes the focus
    // shows the help line of its help keyword, as a field shows its own
    QObject::connect(qApp, &QApplication::focusChanged, bar, [parent, bar](QWidget*, QWidget* now) {
        // Walks up from the newly focused widget to, but not including, parent, and stops at the
        // first widget with a help keyword. Focus outside parent, or a chain with no keyword,
        // leaves the bar unchanged.
        for (QWidget* w = now; w && w != parent && parent->isAncestorOf(w); w = w->parentWidget()) {
            const QString keyword = HelpKeyword(w);
            if (!keyword.isEmpty()) {
                bar->ShowHelpText(base::TypographyDashes(HintFromHelpKey(QString(), keyword)));
                return;
            }
        }
    });
    return bar;
}

} // namespace notice
