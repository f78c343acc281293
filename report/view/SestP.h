// The preview window: the output pages of a report run on screen, one page
// at a time at the eleven zoom steps, with paging, printing, PDF and the
// file exports. Printing and writing go through the report's services.
//
//     TFormSestP form;
//     form.SetReport(&report);
//     form.SetOutput(&report.Vystup());
//     if (!form.LoadZoom())
//         form.ApplyZoom(NearestZoomStep(100), 3);
//     const bool closed = form.exec() == QDialog::Accepted;
//     form.SaveZoom();
#pragma once

#include "report/draw/SestCanm.h"

#include <QDialog>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;

namespace base {
class TRMemIniFile;
}

namespace report {

class TSestavaTyp;
class TSestVystup;
enum class TPageFileFormat;

// What the print dialog is given and gives back when the preview prints.
struct TPreviewPrintChoice {
    int PrinterIndex = -1;
    int StartPage = 1;
    int EndPage = 9999;
    int Copies = 1;
    bool ShowBackground = false; // the background check box is offered
    bool PrintBackground = false;
    bool ShowPdfButton = false;
    bool ShowActualPage = true;
    bool PrintActualPage = false;
    bool PrintToFile = false;
};

// The print dialog the preview shows: 0 cancelled, 2 print, 4 PDF. The
// print dialog registers it at start; without one the preview prints its
// range on the current printer without asking.
using TPreviewPrintDialog = std::function<int(TPreviewPrintChoice&)>;
TPreviewPrintDialog& PreviewPrintDialog();

class TPreviewSurface;

class TFormSestP : public QDialog
{
    Q_OBJECT

public:
    explicit TFormSestP(QWidget* parent = nullptr);
    ~TFormSestP() override;

    // ---- set up before showing
    void DisablePrint();
    void DisablePdf();
    void SetPdfFileName(const QString& name) { m_pdfFileName = name; }
    void SetUserAction(bool visible, const QString& hint);
    void SetBackground(const TPicture* picture, const QRect& rect, bool inOutput);
    // The report whose services print and write; not owned.
    void SetReport(TSestavaTyp* report) { m_report = report; }
    // The output shown; not owned.
    void SetOutput(TSestVystup* output);
    void SetReportFileName(const QString& name) { m_reportFileName = name; }
    void EnableEdit(bool enabled);

    // ---- zoom
    void SetZoom(int index);
    // fitMode 0 the step itself; 1 the largest step without a vertical
    // scroll bar, 2 without a horizontal one, 3 without either; index
    // when no step fits.
    void ApplyZoom(int index, int fitMode);
    void StepZoom(int delta);
    // The remembered zoom of the template; true when one was applied.
    bool LoadZoom();
    void SaveZoom();
    int ZoomIndex() const { return m_zoomIndex; }
    double ZoomFactor() const { return m_zoomFactor; }
    QRect PageRect() const { return m_pageRect; }
    bool RememberZoom() const;
    void SetRememberZoom(bool on);

    // ---- pages
    int CurrentPage() const;
    void ShowPage(int index);
    void FirstPage();
    void PreviousPage();
    void NextPage();
    void LastPage();
    void AskPage();

    // ---- commands
    void PrintPreview();
    void ExportPdf();
    void ExportFile(int kind);

    // The page surface's picture at the present zoom (white, the
    // background when it is not printed, the page); none for a page too
    // large to be held as one image, which is drawn in tiles of the part
    // shown.
    QImage PageImage();
    // The bytes the page's images and tiles hold: never much beyond the
    // preview's budget, whatever the paper.
    qint64 ImageBytes() const;
    // Fills the surface white: the images of every zoom are drawn again.
    void ClearPage();
    // Whether the scroll area needs each scroll bar for a surface of size.
    void ScrollBarsNeeded(const QSize& size, bool& horizontal, bool& vertical) const;

    // Around every print or PDF run, and the user action with the page index.
    std::function<void()> OnBeforePrint;
    std::function<void()> OnAfterPrint;
    std::function<void(int)> OnUserAction;
    // Whether a printer other than the virtual PDF one is installed.
    std::function<bool()> PrinterInstalled;
    // The PDF check (shows its own message when PDF output is not ready).
    std::function<bool()> PdfCheck;
    // The input box: caption, prompt, default; the default when cancelled.
    std::function<QString(const QString&, const QString&, const QString&)> InputBox;

    QAction* ActionKonec = nullptr;
    QAction* ActionEdit = nullptr;
    QAction* ActionPrint = nullptr;
    QAction* ActionUser = nullptr;
    QAction* ActionPgFi = nullptr;
    QAction* ActionPgUp = nullptr;
    QAction* ActionPgDn = nullptr;
    QAction* ActionPgLa = nullptr;
    QAction* ActionPage = nullptr;
    QAction* ActionPdf = nullptr;
    QList<QAction*> ZoomActions;
    QAction* MenuExpTxt = nullptr;
    QAction* MenuExpRtf = nullptr;
    QAction* MenuExpPgEmf = nullptr;
    QAction* MenuExpEmf = nullptr;
    QAction* MenuExpSpl = nullptr;
    QAction* MenuExpPgHtml = nullptr;
    QAction* MenuExpHtml = nullptr;
    QMenu* PopupMenuPreview = nullptr;
    QMenu* PopupMenuStrany = nullptr;
    QLabel* PanelPrevCisloStrany = nullptr;
    QLabel* PanelPrevPocetStran = nullptr;
    QToolButton* ToolButton21 = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QWidget* PagePanel = nullptr; // the page surface

    enum TExportKind { ExpTxt, ExpRtf, ExpPgEmf, ExpEmf, ExpSpl, ExpPgHtml, ExpHtml };

    // The key table; true when the key was the preview's.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    // The wheel; true when the preview took it.
    bool HandleWheel(int delta, Qt::KeyboardModifiers modifiers);
    bool Dragging() const { return m_dragging; }
    void StartDrag(const QPoint& globalPos);
    void DragTo(const QPoint& globalPos);
    void EndDrag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TPreviewSurface;

    void BuildActions();
    void BuildLayout();
    void BuildMenus();
    void UpdatePageControls();
    void PaintSurface(QPainter& painter, const QRect& area);
    bool WholePageImage() const;
    void DrawPage(QPainter& painter) const;
    QImage PageTile(int column, int row);
    void TrimImages();
    bool LocateZoomSettings(QString& section, QString& path) const;
    void RunAction(QAction* action);
    void RunPrint(const TPreviewPrintChoice& choice);
    void RunPdf(const TPreviewPrintChoice* choice);
    void Redisplay(int page);
    bool AskExportFile(const QString& filter, const QString& ext, QString& fileName, QString& dialogName);
    bool ConfirmOverwrite(const QStringList& names, const QString& asked);
    // reason gets the system's reason of a file that was not written.
    int WriteOutput(TPageFileFormat format, const QString& fileName, int page, QString& reason);

    TSestavaTyp* m_report = nullptr;
    TSestVystup* m_output = nullptr;
    const TPicture* m_background = nullptr;
    QRect m_backgroundRect;
    bool m_backgroundInOutput = false;
    int m_zoomIndex = 6;
    double m_zoomFactor = 1.0;
    QRect m_pageRect;
    bool m_dragging = false;
    QPoint m_dragPos;
    QString m_pdfFileName;
    QString m_reportFileName;
    QString m_caption;
    std::unique_ptr<base::TRMemIniFile> m_ini;
    QToolButton* m_editButton = nullptr;
    QToolButton* m_userButton = nullptr;
    QToolButton* m_printButton = nullptr;
    QToolButton* m_pdfButton = nullptr;
    // The drawn page at the zooms last shown, drawn again in place after a
    // page change.
    struct TPageImage {
        QImage Image;
        bool Valid = false;
    };
    std::map<int, TPageImage> m_pageImages;
    QList<int> m_zoomOrder;
    // The tiles of a page too large for one image, by zoom, column and row;
    // the ones drawn last first.
    using TTileKey = std::tuple<int, int, int>;
    std::map<TTileKey, TPageImage> m_tiles;
    QList<TTileKey> m_tileOrder;
    // A fit asked for before the window had its shown size: applied again
    // while the window settles into it.
    int m_pendingFitIndex = -1;
    int m_pendingFitMode = 0;
};

} // namespace report
