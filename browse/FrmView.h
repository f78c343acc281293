// The text viewer: a listing or report printed into a file, shown read-only
// in a fixed-pitch font, with search and page search, fonts, word wrap,
// frozen rows and columns, a pointer line and a status bar; its outputs
// (export into a file or the editor, the clipboard, the spreadsheet export,
// printing and PDF, the page eject and the line selection) work on the same
// window. One window serves every ViewTextFile call; a line selection opens
// further, short-lived windows for its result.
#pragma once

#include "browse/RaViewText.h"
#include "browse/RvColumns.h"

#include "base/RaCodePage.h"
#include "base/RaTextFile.h"
#include "ui/RaForm.h"

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QRadioButton;
class QToolButton;

namespace report {
class TViewPrForm;
}

namespace browse {

// The viewer's find dialog: the text, match case, whole word and direction.
class TViewFindDialog : public QDialog
{
public:
    explicit TViewFindDialog(QWidget* parent);
    QLineEdit* FindText;
    QCheckBox* MatchCase;
    QCheckBox* WholeWord;
    QRadioButton* Up;
    QRadioButton* Down;
    QString Text() const;
    void SetText(const QString& text);
    std::function<void()> OnFind;
    int Tag = 0; // 1 while shown
};

struct TFindOptions {
    bool down = true;
    bool matchCase = false;
    bool wholeWord = false;
};

class TViewForm : public ui::TRForm
{
public:
    explicit TViewForm(QWidget* parent = nullptr);
    ~TViewForm() override;

    TViewText* FViewView;
    QWidget* SpeedBar;
    QComboBox* FontName;
    QComboBox* FontSize;
    QToolButton* BoldButton;
    QToolButton* ItalicButton;
    QToolButton* UnderLineButton;
    QToolButton* ExpEditButton;
    QToolButton* ClipboardButton;
    QToolButton* PDFButton;
    QToolButton* ExcelButton;
    QToolButton* DosViewButton; // the external viewer: never shown here
    QLabel* StatusPanels[3];
    QLabel* SlidePage;
    QMenuBar* ViewMenu;
    QAction* MenuExpEdit;
    QAction* MenuClipboard;
    QAction* MenuPdf;
    QAction* MenuExcel;
    QAction* MenuPrint;
    QAction* MenuWrap;
    QAction* MenuDosView;
    QAction* MenuPointer;
    TViewFindDialog* ViewFindDialog;

    // ---- state ----
    int PrintLineCounter = 0;
    int NestingLevel = 0;
    QString StartFontName;
    int StartFontSize = 0;
    int StartFontStyle = 0;
    QColor StartFontColor;
    QByteArray SearchBuffer;
    QString FileName;
    QString Title;
    bool PageSearch = false;
    bool StatusWidthsDirty = false;
    int FrozenColumns = 0;
    int FrozenRows = 0;
    int PointerLines = 0;
    int SavedPointerLines = 0;
    int FirstFrozenColumn = 0; // 1-based
    int FirstFrozenLine = 0;   // 1-based
    int LeftSqeezOffset = 0;   // pixels right of the home position
    int TopSqeezOffset = 0;    // pixels below the home position
    int FescueTop = 0;         // pixels from the top of the text
    QString IniPath;
    QString Section;
    QString ExportPath;
    int FilterIndex = 2;
    QString ThousandsSeparator;
    base::TCodePageConversion ExportConversion = 0;
    TRvExcelFile ExportRecord;
    bool HasExportRecord = false;
    bool JustLoaded = false;
    int PointerLine = 0; // 0-based
    // The conversion the text was loaded with, applied again by the file copies.
    base::TCodePageConversion LoadConversion = 0;

    // ---- settings ----
    void LoadSettings();
    void SaveFontSettings();
    void StoreSetting(const QString& key, const QString& value);
    void RememberStartFont();

    // ---- text ----
    // Loads the file; false (with the box shown) when it cannot be shown.
    bool LoadFile(const QString& fileName, const QString& title);
    // The font dialog: Apply and OK put its font on the text.
    void FontDialog();
    void ApplyFont(const QFont& font, const QColor& color);
    QFont TextFont() const;
    void ShowFontState();
    void FontBigger(int step);
    void SetFontStyleBit(int bit, bool on);
    void SetWrap(bool on);

    // ---- search ----
    bool FindInView(const QString& text, const TFindOptions& options);
    void ViewFindDialogFind();
    void OpenFindDialog();
    void FindNext(bool down);
    void PageSearchStep(bool down);

    // ---- frozen rows and columns, pointer line ----
    void ResetFreeze();
    void AddFrozenRow(int delta);
    void AddFrozenColumn(int delta);
    void MoveTopSqeez(int pixels);
    void MoveLeftSqeez(int pixels);
    void SetViewFescue(bool on);
    void MovePointer(int lines);
    bool TopSqeezAtHome() const { return TopSqeezOffset < FViewView->LineHeight(); }
    void PaintOverlays(QPainter& p);
    // Dragging the overlays with the mouse: the pointer line in whole lines,
    // the frozen rows down, the frozen columns right, the corner both ways.
    bool StartOverlayDrag(QPoint at);
    void FollowOverlayDrag(QPoint at);

    void UpdateStatusBar();
    void ShowHelp();
    void ShowDebugColumns();
    void FViewViewKeyCatch(ui::TKeyRecord& key);
    void AskThousandsSeparator();
    void AskExportConversion();

    // ---- outputs ----
    void ExportToFile();
    void ExportToEditor();
    void ClipboardButtonClick();
    void ExcelButtonClick();
    void PDFButtonClick();
    void PrintText(bool toPdf);
    void EjectPage();
    void FilterLines(bool withSum, bool withShift);
    qint64 LimitExportLength(qint64 written, qint64 block) const;
    int WriteWithRetry(base::TTextFile& device, bool newLine, const QByteArray& text, bool noQuestion);
    void PrintLines(base::TTextFile& device, int firstLine, int lastLine, int pageLimit);
    void PreparePrintDialog();
    bool PrintRange(base::TTextFile& device, bool toPdf, int pages, int lines);

    int RunViewer();
    // The window became active: a fresh frozen state, the status bar.
    void Activate() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildMenu();
    void BuildSpeedBar();
    // Copies the shown file into the target, converted; false after the box.
    bool CopyFileConverted(const QString& target, const QString& shownName);
    void UpdateExportItems();

    bool m_hasPageBreaks = false;
    bool m_chosenPitch = false;
    bool m_fontEventsOff = false;
    enum class TDrag { None, Pointer, Rows, Columns, Corner } m_drag = TDrag::None;
    QPoint m_dragStart;
    int m_dragTop = 0;
    int m_dragLeft = 0;
    int m_printedLines = 0;
    QByteArray m_searchUpper;
};

// The one viewer window, made at the first call.
extern TViewForm* ViewerForm;

// Shows the file (names cut to 82 characters) and returns when the window closes.
void ViewTextFile(const QString& fileName, const QString& title);
void LoadViewerText(TViewForm*& form, const QString& fileName, const QString& title);
void CreateViewerForm(TViewForm*& form);
// The older external viewer does not exist on this system.
bool ExternalViewerAvailable();

// Seams of the viewer's modal steps, replaceable for tests: the window's own
// run (default RunModal) and the print dialog's (default RunModal).
extern std::function<int(TViewForm&)> RunViewerWindow;
extern std::function<int(report::TViewPrForm&)> RunViewerPrintDialog;

// The spreadsheet writer's entry for a listing shown in the viewer: the
// title, the shown lines and the export record. Set by the writer; while
// unset the viewer's spreadsheet export says that the format is not ready.
using TViewerSpreadsheetExport =
    std::function<void(const QString& title, const QStringList& lines, const TRvExcelFile& record)>;
extern TViewerSpreadsheetExport RvExportViewerListing;

} // namespace browse
