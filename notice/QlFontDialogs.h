// The font and language dialogs of the notice editor: both edit the fonts
// or the print language the hidden notice parameters form holds, write
// their choice back on OK and put back what they found on cancel.
// "Výchozí" loads the defaults of "MVQuelo.ini" into the parameters form.
#pragma once

#include "notice/QlNoticeData.h"
#include "ui/RaForm.h"

namespace ui {
class TRBitBtn;
class TRComboBox;
class TRLabel;
class TRSpeedButton;
class TRStatusBar;
} // namespace ui

namespace notice {

class TfrmQlFonty : public ui::TRForm
{
    Q_OBJECT

public:
    explicit TfrmQlFonty(QWidget* parent = nullptr);

    ui::TRComboBox* FontName[3] = {};
    ui::TRComboBox* FontSize[3] = {};
    ui::TRSpeedButton* FontBold[3] = {};
    ui::TRSpeedButton* FontItalic[3] = {};
    ui::TRLabel* rlDemoText = nullptr;
    ui::TRBitBtn* rbbOK = nullptr;
    ui::TRBitBtn* rbbStorno = nullptr;
    ui::TRBitBtn* rbbVychozi = nullptr;
    ui::TRStatusBar* rsbHelp = nullptr;

    static void CopyCombo(const ui::TRComboBox* source, ui::TRComboBox* target);
    void CopyFromParameters();
    void ShowSample(int kind);

protected:
    void Activate() override;
    void done(int result) override;

private:
    TNoticeFonts m_remembered;
    bool m_rememberedSet = false;
};

class TfrmQlJazyk : public ui::TRForm
{
    Q_OBJECT

public:
    explicit TfrmQlJazyk(QWidget* parent = nullptr);

    ui::TRComboBox* rcbJazyk = nullptr;
    ui::TRBitBtn* rbbOK = nullptr;
    ui::TRBitBtn* rbbStorno = nullptr;
    ui::TRBitBtn* rbbVychozi = nullptr;
    ui::TRStatusBar* rsbHelp = nullptr;

    void CopyFromParameters();

protected:
    void Activate() override;
    void done(int result) override;

private:
    QString m_remembered;
    bool m_rememberedSet = false;
};

extern TfrmQlFonty* frmQlFonty;
extern TfrmQlJazyk* frmQlJazyk;
// Both need the parameters form; they do nothing without it.
void ShowNoticeFontDialog();
void ShowNoticeLanguageDialog();

} // namespace notice
