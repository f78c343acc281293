// The services the forms call on themselves: reloading bound controls, the
// name of a control in error reports, font styles as a mask, text widths.
#include "ui/RaApplication.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaControls.h"
#include "ui/RaEdit.h"
#include "ui/RaMemo.h"
#include "ui/RaPanels.h"
#include "ui/RaTextExtent.h"

#include "support/ScriptedUi.h"
#include "ui/RaForm.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cstring>

using namespace ui;

// The fields are taken from the 32-byte record: the edit reads 10 bytes at 0, the combo 5 at 10,
// the checkbox 1 byte at 20, and the label 8 at 21. RefreshBoundControls reloads every bound
// control under the widget passed to it, however deep the panels go.
TEST(FormServicesTest, RefreshBoundControlsReloadsEveryBoundControlAlsoInNestedPanels)
{
    testing_support::TScriptedUi ui;
    char record[32]; // record bytes (code page 1250; plain letters here)
    // The record is filled with spaces, so fixed-width values come back padded and are compared
    // trimmed.
    std::memset(record, ' ', sizeof record);
    TRForm form;
    auto* outer = new TRPanel(&form);
    auto* inner = new TRPanel(outer);
    auto* edit = new TRaEdit(inner, QStringLiteral("Jmeno"));
    auto* combo = new TRComboBox(outer, QStringLiteral("Druh"));
    auto* check = new TRCheckBox(&form);
    auto* label = new TRLabel(inner);
    edit->BindVariable(record, 10);
    combo->BindVariable(record + 10, 5);
    check->BindBoolean(record + 20);
    label->BindVariable(record + 21, 8);

    std::memcpy(record, "Novak     ", 10);
    std::memcpy(record + 10, "MUZ  ", 5);
    record[20] = 1;
    std::memcpy(record + 21, "Praha   ", 8);
    RefreshBoundControls(&form);
    EXPECT_EQ(edit->Text().trimmed(), QStringLiteral("Novak"));
    EXPECT_EQ(combo->Text().trimmed(), QStringLiteral("MUZ"));
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(label->text().trimmed(), QStringLiteral("Praha"));

    // Byte 20 is cleared, but the checkbox sits on the form outside outer, so refreshing outer
    // leaves it checked while the edit inside the nested panel reloads.
    record[20] = 0;
    std::memcpy(record, "Dvorak    ", 10);
    RefreshBoundControls(outer); // only what lies inside the container
    EXPECT_EQ(edit->Text().trimmed(), QStringLiteral("Dvorak"));
    EXPECT_TRUE(check->isChecked());
}

// The path joins object names from the form down. The form, panels, buttons and edit fields add
// their caption or text in quotes, which is cut at the first double space ("Údaje  zemřelého"
// gives "Údaje"). Labels, memos and checkboxes add only their name.
TEST(FormServicesTest, ControlPathTextNamesCaptionsOfPanelsButtonsAndFieldsOnly)
{
    TRForm form;
    form.setObjectName(QStringLiteral("frmZadani"));
    form.setWindowTitle(QStringLiteral("Zadání oznámení"));
    auto* panel = new TRPanel(&form);
    panel->setObjectName(QStringLiteral("pnlHlavni"));
    panel->SetCaption(QStringLiteral("Údaje  zemřelého"));
    // The panel's window title is not used; the caption comes from SetCaption.
    panel->setWindowTitle(QStringLiteral("jiný titulek"));
    auto* edit = new TRaEdit(panel, QStringLiteral("edtJmeno"));
    edit->setText(QStringLiteral("Jan Novák  ml."));
    auto* label = new TRLabel(panel);
    label->setObjectName(QStringLiteral("lblJmeno"));
    label->setText(QStringLiteral("Jméno:"));
    auto* memo = new TRMemo(panel);
    memo->setObjectName(QStringLiteral("memPozustali"));
    memo->setPlainText(QStringLiteral("Marie"));
    auto* check = new TRCheckBox(panel);
    check->setObjectName(QStringLiteral("chkTisk"));
    check->setText(QStringLiteral("Tisknout"));
    auto* button = new TRBitBtn(&form);
    button->setObjectName(QStringLiteral("btnOk"));
    button->setText(QStringLiteral("OK"));

    const QString panelPath = QStringLiteral("frmZadani(\"Zadání oznámení\").pnlHlavni(\"Údaje\")");
    EXPECT_EQ(ControlPathText(edit), panelPath + QStringLiteral(".edtJmeno(\"Jan Novák\")"));
    EXPECT_EQ(ControlPathText(label), panelPath + QStringLiteral(".lblJmeno"));
    EXPECT_EQ(ControlPathText(memo), panelPath + QStringLiteral(".memPozustali"));
    EXPECT_EQ(ControlPathText(check), panelPath + QStringLiteral(".chkTisk"));
    EXPECT_EQ(ControlPathText(button), QStringLiteral("frmZadani(\"Zadání oznámení\").btnOk(\"OK\")"));
    // A null control gives an empty path.
    EXPECT_EQ(ControlPathText(nullptr), QString());
}

TEST(FormServicesTest, FontStylesAsAMaskAndBack)
{
    // All 16 combinations of the four style flags come back unchanged.
    for (int mask = 0; mask < 16; ++mask) {
        QFont font;
        MaskToFontStyles(mask, font);
        EXPECT_EQ(FontStylesToMask(font), mask);
    }
    QFont font;
    // Bits above the four flags are dropped, so the mask comes back as 5, which is bold and
    // underline together.
    MaskToFontStyles(fsBold | fsUnderline | 0x30, font);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    EXPECT_EQ(FontStylesToMask(font), 5);
}

TEST(FormServicesTest, TextWidthOfMeasuresAsTheOtherExtents)
{
    const QFont font(QStringLiteral("Arial"), 10);
    const QString text = QStringLiteral("Příliš žluťoučký kůň");
    // TextWidthOf must agree with TextWidthS, grow with the text and give 0 for an empty string.
    EXPECT_EQ(TextWidthOf(font, text), TextWidthS(font, text));
    EXPECT_GT(TextWidthOf(font, text), TextWidthOf(font, QStringLiteral("Příliš")));
    EXPECT_EQ(TextWidthOf(font, QString()), 0);
}
