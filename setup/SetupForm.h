// The setup window: shows the company name and the five folders the
// installation will use, lets the operator change the company name for
// printing and confirms with OK; it cannot be closed any other way.
#pragma once

#include "setup/SetupProgram.h"

#include <QStringList>
#include <QWidget>

namespace ui {
class TRaEdit;
class TRBitBtn;
class TRLabel;
class TRPanel;
class TRStatusBar;
} // namespace ui

namespace setup {

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // Reads everything before the window is shown; ends the program when the
    // arguments name no product or the installation cannot be taken over.
    explicit TForm1(const QStringList& args, QWidget* parent = nullptr);

    ui::TRPanel* RPanel2 = nullptr;
    ui::TRLabel* RLabel1 = nullptr;
    ui::TRaEdit* Firma = nullptr;
    ui::TRLabel* RLabel7 = nullptr;
    ui::TRaEdit* FirTisk = nullptr;
    ui::TRLabel* RLabel2 = nullptr;
    ui::TRaEdit* AProg = nullptr;
    ui::TRLabel* RLabel3 = nullptr;
    ui::TRaEdit* ADat = nullptr;
    ui::TRLabel* RLabel4 = nullptr;
    ui::TRaEdit* ASes = nullptr;
    ui::TRLabel* RLabel5 = nullptr;
    ui::TRaEdit* APrac = nullptr;
    ui::TRLabel* RLabel6 = nullptr;
    ui::TRaEdit* AChyb = nullptr;
    ui::TRPanel* RPanel1 = nullptr;
    ui::TRBitBtn* RBitBtn1 = nullptr;
    ui::TRStatusBar* RStatusBar1 = nullptr;

    const TSetupRun& Run() const { return m_run; }
    TSetupRun& Run() { return m_run; }

    void FormCreate(const QStringList& args);
    void FormActivate();
    void RBitBtn1Click();

protected:
    bool event(QEvent* e) override;
    // FormClose: the window stays until OK has finished, or until OK has
    // failed to write the files.
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void CreateControls();
    void FitLabels();
    ui::TRaEdit* AddEdit(const char* name, int x, int y, int width, int maxLength);
    ui::TRLabel* AddLabel(const char* name, int x, int y, const QString& caption);
    QList<ui::TRaEdit*> FolderEdits() const;
    void FillEdits();

    TSetupRun m_run;
    bool m_closable = false; // a failed OK lets the operator close the window
};

} // namespace setup
