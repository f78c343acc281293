/*
 * Builds the two modal dialogs that edit the hidden parameters form frmQlParam: one with three
 * font rows (verse, name, other texts) and a sample line, one with a language list. Each copies
 * its controls from the parameters form when built and remembers the values found there. OK writes
 * the choice back and accepts, and Výchozí loads the defaults into the parameters form and copies
 * them in again without closing. Any other way out makes done put the remembered values back. The
 * Show functions create a dialog, run it modally, then delete it and clear its global pointer.
 */
#include "notice/QlFontDialogs.h"

#include "notice/QlActionPanel.h"
#include "notice/QlHelpers.h"
#include "notice/QlParam.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaHelpLines.h"
#include "ui/RaKeys.h"
#include "ui/RaPanels.h"

#include <QGridLayout>

#include <array>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace notice {

// Set only while ShowNoticeFontDialog or ShowNoticeLanguageDialog runs its dialog; null otherwise.
TfrmQlFonty* frmQlFonty = nullptr;
TfrmQlJazyk* frmQlJazyk = nullptr;

namespace {

// A label of the parent with the given text, set in the bold variant of its own font.
ui::TRLabel* Heading(QWidget* parent, const QString& text)
{
    auto* label = new ui::TRLabel(parent);
    label->setText(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The help key is what the hint and the help status line of the button are looked up by.
ui::TRBitBtn* Button(QWidget* parent, const QString& name, const QString& text, const QString& help)
{
    auto* button = new ui::TRBitBtn(parent);
    button->setObjectName(name);
    button->setText(text);
    button->HelpKey = help;
    return button;
}

// OK, Storno and Výchozí; Enter on the last field, Ctrl+Enter and F10
// confirm; Storno, Esc and the close box cancel.
void AddDialogButtons(ui::TRForm& form, QVBoxLayout* layout, const std::array<const char*, 3>& helps,
                      ui::TRBitBtn*& ok, ui::TRBitBtn*& storno, ui::TRBitBtn*& vychozi)
{
    // The helps array is taken in button order: OK, Storno, Výchozí.
    auto* buttons = new QHBoxLayout;
    ok = Button(&form, QStringLiteral("rbbOK"), QStringLiteral("OK"), QString::fromLatin1(helps[0]));
    storno = Button(&form, QStringLiteral("rbbStorno"), QStringLiteral("Storno"), QString::fromLatin1(helps[1]));
    vychozi = Button(&form, QStringLiteral("rbbVychozi"), QStringLiteral("Výchozí"), QString::fromLatin1(helps[2]));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(storno);
    buttons->addWidget(vychozi);
    layout->addLayout(buttons);
    // The lambda holds the form by reference, so it must not outlive the form that owns the
    // button.
    storno->OnClick = [&form](QObject*) { form.reject(); };
    ui::SetDialogKeys(&form, ok, storno);
}

} // namespace

// ---- fonts

TfrmQlFonty::TfrmQlFonty(QWidget* parent) : ui::TRForm(parent)
{
    setObjectName(QStringLiteral("frmQlFonty"));
    setWindowTitle(QStringLiteral("Nastavení písma"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Heading(this, QStringLiteral("Nastavení písma pro tisk oznámení")), 0, Qt::AlignCenter);
    auto* group = new ui::TRGroupBox(this);
    group->setObjectName(QStringLiteral("rgbPismo"));
    group->setTitle(QStringLiteral("Písmo pro tisk oznámení"));
    auto* grid = new QGridLayout(group);
    // BuildFontRows fills the four arrays, so the signal connections below must come after it or
    // they would reach null controls.
    BuildFontRows(group, grid, FontName, FontSize, FontBold, FontItalic);
    for (int i = 0; i < 3; ++i) {
        connect(FontName[i], &QComboBox::currentIndexChanged, this, [this, i] { ShowSample(i); });
        FontName[i]->OnEnter = [this, i](QObject*) { ShowSample(i); };
        FontSize[i]->OnEnter = [this, i](QObject*) { ShowSample(i); };
        connect(FontBold[i], &QToolButton::toggled, this, [this, i] { ShowSample(i); });
        connect(FontItalic[i], &QToolButton::toggled, this, [this, i] { ShowSample(i); });
    }
    layout->addWidget(group);
    rlDemoText = new ui::TRLabel(this);
    rlDemoText->setObjectName(QStringLiteral("rlDemoText"));
    rlDemoText->setText(QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy!"));
    rlDemoText->setMinimumHeight(40);
    layout->addWidget(rlDemoText, 0, Qt::AlignCenter);
    AddDialogButtons(*this, layout, {"F01", "F02", "F03"}, rbbOK, rbbStorno, rbbVychozi);
    rsbHelp = CreateHelpStatusBar(this);
    layout->addWidget(rsbHelp);

    // Without the parameters form, OK only closes the dialog.
    rbbOK->OnClick = [this](QObject*) {
        if (frmQlParam)
            frmQlParam->SetFonts(ReadFontRows(FontName, FontSize, FontBold, FontItalic));
        accept();
    };
    // Výchozí changes the parameters form at once, but a later cancel still restores what was
    // remembered, so the defaults hold only after OK.
    rbbVychozi->OnClick = [this](QObject*) {
        if (frmQlParam) {
            frmQlParam->DefaultFonts();
            CopyFromParameters();
        }
    };
    // The font rows must exist before CopyFromParameters reads into them.
    PrepareProgramForm(*this, true);
    CopyFromParameters();
    // The values found at creation, restored by done unless the dialog is accepted.
    if (frmQlParam) {
        m_remembered = frmQlParam->Fonts();
        m_rememberedSet = true;
    }
    DoCreate();
}

// Copies the item texts, the current index and the exit check. Does nothing when either combo is
// null. The target's old items are cleared first, so repeated copies do not add up.
void TfrmQlFonty::CopyCombo(const ui::TRComboBox* source, ui::TRComboBox* target)
{
    if (!source || !target)
        return;
    target->clear();
    for (int i = 0; i < source->count(); ++i)
        target->addItem(source->itemText(i));
    target->SetItemIndex(source->currentIndex());
    target->OnBeforeExit = source->OnBeforeExit;
}

void TfrmQlFonty::CopyFromParameters()
{
    if (!frmQlParam)
        return;
    for (int i = 0; i < 3; ++i) {
        CopyCombo(frmQlParam->FontName[i], FontName[i]);
        CopyCombo(frmQlParam->FontSize[i], FontSize[i]);
        FontBold[i]->setChecked(frmQlParam->FontBold[i]->isChecked());
        FontItalic[i]->setChecked(frmQlParam->FontItalic[i]->isChecked());
        // the copied check settles the dialog's own combo box
        FontName[i]->OnBeforeExit = [combo = FontName[i]](QObject*, ui::TKeyRecord&, bool&) {
            TfrmQlParam::ValidateFontName(combo, QString());
        };
    }
    // After a copy the sample shows the verse row.
    ShowSample(TNoticeFonts::Vers);
}

// Only the family, bold and italic of the kind's row reach the sample label.
void TfrmQlFonty::ShowSample(int kind)
{
    QFont font = rlDemoText->font();
    font.setFamily(FontName[kind]->Text());
    font.setBold(FontBold[kind]->isChecked());
    font.setItalic(FontItalic[kind]->isChecked());
    rlDemoText->setFont(font);
}

// The remembered values are taken again on each activation, so a cancel restores what the
// parameters form held when the dialog last became active.
void TfrmQlFonty::Activate()
{
    ui::AssignHelpContext(this, &HelpLinesFile, &HelpLinesKey, rsbHelp);
    ui::FitFormToHelpLines(this, rsbHelp);
    if (frmQlParam) {
        m_remembered = frmQlParam->Fonts();
        m_rememberedSet = true;
    }
    FontName[0]->setFocus();
    ui::TRForm::Activate();
}

void TfrmQlFonty::done(int result)
{
    // Only an accepted result keeps the changes already written into the parameters form; every
    // other result undoes them.
    if (result != QDialog::Accepted && m_rememberedSet && frmQlParam)
        frmQlParam->SetFonts(m_remembered);
    ui::TRForm::done(result);
}

// ---- language

TfrmQlJazyk::TfrmQlJazyk(QWidget* parent) : ui::TRForm(parent)
{
    setObjectName(QStringLiteral("frmQlJazyk"));
    setWindowTitle(QStringLiteral("Nastavení jazyka"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Heading(this, QStringLiteral("Nastavení jazyka pro tisk oznámení")), 0, Qt::AlignCenter);
    auto* label = new ui::TRLabel(this);
    label->setObjectName(QStringLiteral("rlJazyk"));
    label->setText(QStringLiteral("Vyberte jazyk pro tisk oznámení"));
    layout->addWidget(label);
    rcbJazyk = new ui::TRComboBox(this, QStringLiteral("rcbJazyk"));
    rcbJazyk->SetStyle(ui::csOwnerDrawFixed);
    rcbJazyk->HelpKey = QStringLiteral("A28");
    rcbJazyk->SmartHorz = false; // Tab goes on to the buttons
    layout->addWidget(rcbJazyk);
    AddDialogButtons(*this, layout, {"G01", "G02", "G03"}, rbbOK, rbbStorno, rbbVychozi);
    rsbHelp = CreateHelpStatusBar(this);
    layout->addWidget(rsbHelp);

    // The language is passed as the combo's text, not its index.
    rbbOK->OnClick = [this](QObject*) {
        if (frmQlParam)
            frmQlParam->SetLanguage(rcbJazyk->Text());
        accept();
    };
    rbbVychozi->OnClick = [this](QObject*) {
        if (frmQlParam) {
            frmQlParam->DefaultLanguage();
            CopyFromParameters();
        }
    };
    PrepareProgramForm(*this, true);
    CopyFromParameters();
    if (frmQlParam) {
        m_remembered = frmQlParam->Language();
        m_rememberedSet = true;
    }
    DoCreate();
}

void TfrmQlJazyk::CopyFromParameters()
{
    // The dialog's list, selection and exit check come from the parameters form's own language
    // combo.
    if (frmQlParam)
        TfrmQlFonty::CopyCombo(frmQlParam->rcbJazyk, rcbJazyk);
}

void TfrmQlJazyk::Activate()
{
    ui::AssignHelpContext(this, &HelpLinesFile, &HelpLinesKey, rsbHelp);
    ui::FitFormToHelpLines(this, rsbHelp);
    if (frmQlParam) {
        m_remembered = frmQlParam->Language();
        m_rememberedSet = true;
    }
    rcbJazyk->setFocus();
    ui::TRForm::Activate();
}

void TfrmQlJazyk::done(int result)
{
    if (result != QDialog::Accepted && m_rememberedSet && frmQlParam)
        frmQlParam->SetLanguage(m_remembered);
    ui::TRForm::done(result);
}

// Without the parameters form no dialog is made.
void ShowNoticeFontDialog()
{
    if (!frmQlParam)
        return;
    frmQlFonty = new TfrmQlFonty;
    frmQlFonty->RunModal();
    delete frmQlFonty;
    frmQlFonty = nullptr;
}

void ShowNoticeLanguageDialog()
{
    if (!frmQlParam)
        return;
    frmQlJazyk = new TfrmQlJazyk;
    frmQlJazyk->RunModal();
    delete frmQlJazyk;
    frmQlJazyk = nullptr;
}

} // namespace notice
