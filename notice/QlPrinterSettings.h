// Text-mode printer settings: the settings record of "confprn.txt" (three
// printer entries and the active one), the printer models of "tiskarny.prn",
// the control file of the active printer, the settings window and the text
// test page.
#pragma once

#include "ui/RaForm.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace base {
class TDataFile;
class TKeyedFile;
class TTextFile;
} // namespace base

namespace browse {
class TBrowSource;
}

namespace ui {
class TRaEdit;
class TRComboBox;
class TRLabel;
class TRBitBtn;
class TRButton;
class TRStatusBar;
} // namespace ui

namespace notice {

constexpr int kSettingsRecordLength = 233;
constexpr int kPrinterEntryLength = 48;
constexpr int kActivePrinterAt = 230;
constexpr int kPrinterModelLength = 383;
inline const QString PrinterSettingsFileName = QStringLiteral("confprn.txt");
inline const QString PrinterDatabaseFileName = QStringLiteral("tiskarny.prn");
inline const QString DefaultControlFileName = QStringLiteral("rapresc.txt");

// Set by the command-line option "1" for the rest of the run.
extern bool AllThreePrinters;
// The control file the settings write (a bare file name).
extern QString PrinterControlFileName;

// 233 blanks ending CR LF.
QByteArray NewPrinterSettingsRecord();
// The ten lines of the control file, each ended CR LF: the model record's
// fields without trailing blanks, or the defaults when no model was found.
QByteArray ControlFileBytes(const QByteArray& modelRecord, bool found);
// False for a blank name, wildcards, folder separators or "..", and for a
// name the configuration folder does not take; the name then falls back to
// "rapresc.txt".
bool ValidateControlFileName(const QString& folder, QString& name);

// "OPTCONFPRN" and "OPTTESTTISK".
void ShowTextPrinterSettings(bool showControlFileField);
void PrintTextTestPage();
// The test page on the port "LPT" + digit (the prompt is behind); true when printed.
bool PrintTextTestPageOn(QChar portDigit);

// The sample line of the test page in the code page of the letter
// ('K' Kamenický, 'L' 852, 'N' without diacritics).
QByteArray CodePageSampleText(QChar letter);
// A control sequence as readable text: bytes below 32 and 255 as "#" and
// the decimal value.
QByteArray ReadableSequence(const QByteArray& sequence);

class TfrmZvCnfTisk : public ui::TRForm
{
    Q_OBJECT

public:
    explicit TfrmZvCnfTisk(bool showControlFileField, QWidget* parent = nullptr);
    ~TfrmZvCnfTisk() override;

    ui::TRaEdit* RaEdcpr_t1[3] = {};
    ui::TRaEdit* RaEdcpr_t2[3] = {};
    ui::TRComboBox* RComBcpr_t3[3] = {};
    ui::TRComboBox* RComBcpr9 = nullptr;
    ui::TRLabel* RLabPorty = nullptr;
    ui::TRLabel* rlESC = nullptr;
    ui::TRaEdit* reESC = nullptr;
    ui::TRComboBox* RComBRid = nullptr;
    ui::TRButton* RButZ = nullptr;
    ui::TRButton* RButKon = nullptr;
    ui::TRBitBtn* RBitRid = nullptr;
    ui::TRStatusBar* RStatBarHelp = nullptr;
    browse::TBrowSource* bsConfPrn = nullptr;

    // The record buffer the fields are bound to.
    QByteArray& Settings() { return m_settings; }
    bool SavePrinterSettings();
    // F8 in a name field; true when a model was chosen.
    bool BrowsePrinterDatabase(int row);

protected:
    void Activate() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ComputePortsInUse();
    void ApplyPortVisibility();
    void UpdatePortControls();
    bool WriteControlFile(int entry);
    void NameLeft(int row);
    void LinesEntered(int row);
    bool LinesLeft(int row);
    void ControlFileLeft();
    void RidClicked();
    void CloseFiles();
    QByteArrayView Entry(int n, int at, int len) const;

    bool m_showControlFileField;
    bool m_loaded = false;
    bool m_portsInUse = false;
    int m_activePrinter = 1;
    QByteArray m_settings;
    QByteArray m_model;
    QByteArray m_controlDisplay;
    std::unique_ptr<base::TDataFile> m_settingsFile;
    std::unique_ptr<base::TDataFile> m_database;
    std::unique_ptr<base::TKeyedFile> m_key;
    quint32 m_modelCount = 0;
    QList<QWidget*> m_rowNumbers;
    QWidget* m_activeLabel = nullptr;
};

} // namespace notice
