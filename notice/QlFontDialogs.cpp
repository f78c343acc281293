#include "notice/QlFontDialogs.h"

#include "notice/QlHelpers.h"
#include "notice/QlParam.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaHelpLines.h"
#include "ui/RaKeys.h"
#include "ui/RaPanels.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace notice {

TfrmQlFonty* frmQlFonty = nullptr;
TfrmQlJazyk* frmQlJazyk = nullptr;

namespace {

const QString KindCaption[3] = {QStringLiteral("Verš"), QStringLiteral("Jméno"), QStringLiteral("Texty")};

ui::TRLabel* Heading(QWidget* parent, const QString& text)
{
    auto* label = new ui::TRLabel(parent);
    label->setText(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

ui::TRBitBtn* Button(QWidget* parent, const QString& name, const QString& text, const QString& help)
{
    auto* button = new ui::TRBitBtn(parent);
    button->setObjectName(name);
    button->setText(text);
    button->HelpKey = help;
    return button;
}

ui::TRStatusBar* HelpBar(QWidget* parent)
{
    auto* bar = new ui::TRStatusBar(parent);
    bar->setObjectName(QStringLiteral("rsbHelp"));
    bar->SetSimplePanel(true);
    bar->setFixedHeight(19);
    return bar;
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
    for (int i = 0; i < 3; ++i) {
        auto* label = new ui::TRLabel(group);
        label->setText(KindCaption[i]);
        grid->addWidget(label, i, 0);
        FontName[i] = new ui::TRComboBox(group, FontNameKey(i));
        FontName[i]->SetStyle(ui::csOwnerDrawFixed);
        FontName[i]->HelpKey = QStringLiteral("A%1").arg(25 + i);
        FontSize[i] = new ui::TRComboBox(group, FontSizeKey(i));
        FontSize[i]->SetStyle(ui::csOwnerDrawFixed);
        FontSize[i]->HelpKey = QStringLiteral("A%1").arg(21 + i);
        FontSize[i]->UserStr = FontNameKey(i);
        FontBold[i] = new ui::TRSpeedButton(group);
        FontBold[i]->setObjectName(FontBoldKey(i));
        FontBold[i]->setText(QStringLiteral("B"));
        FontBold[i]->setCheckable(true);
        FontBold[i]->HelpKey = QStringLiteral("A%1").arg(29 + i);
        FontBold[i]->UserStr = FontNameKey(i);
        FontItalic[i] = new ui::TRSpeedButton(group);
        FontItalic[i]->setObjectName(FontItalicKey(i));
        FontItalic[i]->setText(QStringLiteral("I"));
        FontItalic[i]->setCheckable(true);
        FontItalic[i]->HelpKey = QStringLiteral("A%1").arg(32 + i);
        FontItalic[i]->UserStr = FontNameKey(i);
        grid->addWidget(FontName[i], i, 1);
        grid->addWidget(FontSize[i], i, 2);
        grid->addWidget(FontBold[i], i, 3);
        grid->addWidget(FontItalic[i], i, 4);
        connect(FontName[i], &QComboBox::currentIndexChanged, this, [this, i] { ShowSample(i); });
        FontName[i]->OnEnter = [this, i](QObject*) { ShowSample(i); };
        FontSize[i]->OnEnter = [this, i](QObject*) { ShowSample(i); };
        connect(FontBold[i], &QToolButton::toggled, this, [this, i] { ShowSample(i); });
        connect(FontItalic[i], &QToolButton::toggled, this, [this, i] { ShowSample(i); });
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
    rlDemoText = new ui::TRLabel(this);
    rlDemoText->setObjectName(QStringLiteral("rlDemoText"));
    rlDemoText->setText(QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy!"));
    rlDemoText->setMinimumHeight(40);
    layout->addWidget(rlDemoText, 0, Qt::AlignCenter);
    auto* buttons = new QHBoxLayout;
    rbbOK = Button(this, QStringLiteral("rbbOK"), QStringLiteral("OK"), QStringLiteral("F01"));
    rbbStorno = Button(this, QStringLiteral("rbbStorno"), QStringLiteral("Storno"), QStringLiteral("F02"));
    rbbVychozi = Button(this, QStringLiteral("rbbVychozi"), QStringLiteral("Výchozí"), QStringLiteral("F03"));
    buttons->addStretch();
    buttons->addWidget(rbbOK);
    buttons->addWidget(rbbStorno);
    buttons->addWidget(rbbVychozi);
    layout->addLayout(buttons);
    rsbHelp = HelpBar(this);
    layout->addWidget(rsbHelp);

    rbbOK->OnClick = [this](QObject*) {
        if (frmQlParam) {
            TNoticeFonts fonts;
            for (int i = 0; i < 3; ++i) {
                fonts.Name[i] = FontName[i]->Text();
                fonts.Size[i] = FontSize[i]->ItemIndex();
                fonts.Bold[i] = FontBold[i]->isChecked();
                fonts.Italic[i] = FontItalic[i]->isChecked();
            }
            frmQlParam->SetFonts(fonts);
        }
        accept();
    };
    rbbStorno->OnClick = [this](QObject*) { reject(); };
    rbbStorno->OnKeyCatch = [this](QObject*, ui::TKeyRecord& key, bool&) {
        if (key.Key == ui::VK_ESCAPE) {
            key.Key = 0;
            reject();
        }
    };
    rbbVychozi->OnClick = [this](QObject*) {
        if (frmQlParam) {
            frmQlParam->DefaultFonts();
            CopyFromParameters();
        }
    };
    OnKeyDown = [this](ui::TKeyRecord& key) {
        if (key.Key == ui::VK_ESCAPE) {
            key.Key = 0;
            reject();
        }
    };
    PrepareProgramForm(*this, true);
    CopyFromParameters();
    DoCreate();
}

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
    ShowSample(TNoticeFonts::Vers);
}

void TfrmQlFonty::ShowSample(int kind)
{
    QFont font = rlDemoText->font();
    font.setFamily(FontName[kind]->Text());
    font.setBold(FontBold[kind]->isChecked());
    font.setItalic(FontItalic[kind]->isChecked());
    rlDemoText->setFont(font);
}

void TfrmQlFonty::Activate()
{
    ui::AssignHelpContext(this, &HelpLinesFile, &HelpLinesKey, rsbHelp);
    if (frmQlParam) {
        m_remembered = frmQlParam->Fonts();
        m_rememberedSet = true;
    }
    FontName[0]->setFocus();
    ui::TRForm::Activate();
}

void TfrmQlFonty::done(int result)
{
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
    layout->addWidget(rcbJazyk);
    auto* buttons = new QHBoxLayout;
    rbbOK = Button(this, QStringLiteral("rbbOK"), QStringLiteral("OK"), QStringLiteral("G01"));
    rbbStorno = Button(this, QStringLiteral("rbbStorno"), QStringLiteral("Storno"), QStringLiteral("G02"));
    rbbVychozi = Button(this, QStringLiteral("rbbVychozi"), QStringLiteral("Výchozí"), QStringLiteral("G03"));
    buttons->addStretch();
    buttons->addWidget(rbbOK);
    buttons->addWidget(rbbStorno);
    buttons->addWidget(rbbVychozi);
    layout->addLayout(buttons);
    rsbHelp = HelpBar(this);
    layout->addWidget(rsbHelp);

    rbbOK->OnClick = [this](QObject*) {
        if (frmQlParam)
            frmQlParam->SetLanguage(rcbJazyk->Text());
        accept();
    };
    rbbStorno->OnClick = [this](QObject*) { reject(); };
    rbbVychozi->OnClick = [this](QObject*) {
        if (frmQlParam) {
            frmQlParam->DefaultLanguage();
            CopyFromParameters();
        }
    };
    OnKeyDown = [this](ui::TKeyRecord& key) {
        if (key.Key == ui::VK_ESCAPE) {
            key.Key = 0;
            reject();
        }
    };
    PrepareProgramForm(*this, true);
    CopyFromParameters();
    DoCreate();
}

void TfrmQlJazyk::CopyFromParameters()
{
    if (frmQlParam)
        TfrmQlFonty::CopyCombo(frmQlParam->rcbJazyk, rcbJazyk);
}

void TfrmQlJazyk::Activate()
{
    ui::AssignHelpContext(this, &HelpLinesFile, &HelpLinesKey, rsbHelp);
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
