/*
 * Shows a report's output one page at a time in a modal preview window. The window has a tool
 * column for closing, returning to the template, printing, PDF export, zoom steps and page
 * stepping, plus context menus for the file exports. A TPreviewSurface sized to the zoomed paper
 * sits in a scroll area and passes its painting and middle-button dragging back to TFormSestP. The
 * form draws the page from one cached image per zoom or, for very large surfaces, from 256-pixel
 * tiles, both kept under a byte budget. Printing, PDF and file exports narrow the output's and
 * report's page range for the run, call the report services, then redisplay the page that was
 * shown. ShowReportPreview builds the form from a report, places it, picks a remembered or fitted
 * zoom, runs it and stores the zoom afterwards.
 */
#include "report/view/SestP.h"

#include "platform/RFile.h"
#include "platform/RSharedFile.h"
#include "platform/RUiService.h"
#include "report/expr/ZoomSteps.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnPdf.h"
#include "report/print/SestPapir.h"
#include "report/run/SestServices.h"
#include "report/run/SestTyp.h"
#include "report/run/SestVyst.h"
#include "report/view/SestViewApi.h"
#include "ui/RaExportHooks.h"
#include "base/RaIniFile.h"
#include "ui/RaPrompt.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Rounds a scaled coordinate to whole pixels, so R(2.5) is 2 and R(3.5) is 4, and the same value
// always lands on the same pixel.
int R(double x)
{
    return int(std::nearbyint(x)); // halves to the even neighbour
}

// The rectangle from left and top up to, not including, right and bottom.
QRect EdgeRect(int left, int top, int right, int bottom)
{
    // Right and bottom are exclusive, so EdgeRect(10, 20, 110, 70) is 100 wide and 50 high, which
    // keeps adjacent scaled edges from overlapping or leaving a gap.
    return QRect(left, top, right - left, bottom - top);
}

// The form's own scroll-bar increment, used by the arrow keys.
constexpr int kArrowStep = 8;
// The scroll box's own increments.
constexpr int kScrollStep = 16;
// The highest valid index into ZoomSteps() and ZoomActions; every zoom index is clamped to
// 0..kLastZoom.
constexpr int kLastZoom = kZoomStepCount - 1;
// The fixed width of the tool column, in pixels.
constexpr int kToolColumnWidth = 40;
// The page's images at the zooms shown are kept up to this many bytes (all
// eleven steps of an A4 page take some 80 MB), so going back to a zoom
// draws nothing again.
constexpr qint64 kZoomImageBudget = 160ll << 20;
// A page is drawn as one image at a zoom while that image takes at most this
// many bytes (an A2 page at 200 %); a larger one is drawn in tiles of the
// part shown, kept within the same budget, so that any paper can be shown.
constexpr qint64 kWholePageBytes = 64ll << 20;
// The edge of a square tile in surface pixels; tiles on the right and bottom edges are cut to the
// surface's size.
constexpr int kTileSize = 256;
// How long after showing a fit asked for earlier follows the window's size.
constexpr int kSettleMs = 500;

// The tag handed to the export helpers so that the PDF file name they ask for and offer is kept
// apart from other exports.
const QString kPdfTag = QStringLiteral("NerixPreviewToPdf");

// Whether a printer other than the virtual PDF one is installed.
bool AnyRealPrinter()
{
    // Any exception from the printer layer, such as having no printers at all, counts as no real
    // printer.
    try {
        TPrinter& printer = Printer();
        const int count = int(printer.Printers().size());
        for (int i = 0; i < count; ++i)
            if (!printer.Device(i).Virtual)
                return true;
    } catch (const std::exception&) {
    }
    return false;
}

// Standard implementation of InputBox: cancelling the dialog gives back the default value, not an
// empty string.
QString DefaultInputBox(const QString& caption, const QString& prompt, const QString& defaultValue)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, defaultValue, &ok);
    // An empty string comes back only when the user accepted an emptied field, and AskPage then
    // does nothing.
    return ok ? text : defaultValue;
}

// "Description (*.x)|*.X|Other (*.*)|*.*" as the file dialog's filter.
QString DialogFilter(const QString& filter)
{
    // The filter alternates display text and pattern; only the display texts, at even indices, are
    // kept. "Text (*.txt)|*.TXT|All (*.*)|*.*" becomes "Text (*.txt);;All (*.*)", and an unpaired
    // last part is dropped.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i];
    return out.join(QStringLiteral(";;"));
}

// The name with its extension replaced by the page number and the extension:
// page 1 of ".../a.emf" is ".../a1.emf".
QString PageFileName(const QString& name, int page)
{
    // A dot at or before the last slash belongs to a directory, so "a.b/c" with page 2 gives
    // "a.b/c2"; with neither a slash nor a dot both indices are -1 and the number is simply
    // appended.
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return name + QString::number(page);
    return name.left(dot) + QString::number(page) + name.mid(dot);
}

bool IsWmfName(const QString& name)
{
    return name.endsWith(QStringLiteral(".wmf"), Qt::CaseInsensitive);
}

// The tool buttons' pictures, drawn here so they show with any style.
enum class TGlyph { None, Close, Edit, Print, Pdf, First, Previous, Next, Last };

// Draws each glyph on a transparent 16 by 16 pixmap with one dark blue ink; None gives an empty
// icon, so the button shows its text instead.
QIcon GlyphIcon(TGlyph glyph)
{
    if (glyph == TGlyph::None)
        return QIcon();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0, 0, 96);
    p.setPen(QPen(ink, 1.5));
    p.setBrush(ink);
    // Filled triangles 6 pixels high between x 3 and 13: up has its apex at (8, y), down its base
    // along y; First and Last add a bar above or below them.
    auto up = [&p](double y) { p.drawPolygon(QPolygonF({QPointF(8, y), QPointF(13, y + 6), QPointF(3, y + 6)})); };
    auto down = [&p](double y) { p.drawPolygon(QPolygonF({QPointF(3, y), QPointF(13, y), QPointF(8, y + 6)})); };
    switch (glyph) {
    case TGlyph::Close:
        p.setPen(QPen(QColor(160, 0, 0), 2.5));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TGlyph::Edit:
        p.setPen(QPen(ink, 2.5));
        p.drawLine(QPointF(3, 13), QPointF(13, 3));
        break;
    case TGlyph::Print:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        break;
    case TGlyph::Pdf: {
        p.setPen(QPen(QColor(176, 0, 0), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 0.5, 11, 15));
        QFont f = p.font();
        f.setPixelSize(6);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(2, 4, 12, 8), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    case TGlyph::First:
        p.drawLine(QPointF(3, 3), QPointF(13, 3));
        up(5);
        break;
    case TGlyph::Previous: up(5); break;
    case TGlyph::Next: down(5); break;
    case TGlyph::Last:
        down(4);
        p.drawLine(QPointF(3, 13), QPointF(13, 13));
        break;
    case TGlyph::None: break;
    }
    return QIcon(pixmap);
}

// Names the file and, when the system gave one, the reason.
void ExportError(const QString& fileName, const QString& reason)
{
    // The message box is modal and offers only OK; an empty reason leaves the file name alone on
    // the line.
    QString text = QStringLiteral("Výstupní soubor \"%1\" se nepodařilo uložit.").arg(fileName);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    QVector<bool> none;
    platform::Ui().MessageBox(QStringLiteral("Chyba"), text, platform::MbOk | platform::MbIconHand, {}, none);
}

} // namespace

// A single callable shared by every preview; PrintPreview calls it with the prepared choice when
// it is set and otherwise prints at once, as if it had returned 2.
TPreviewPrintDialog& PreviewPrintDialog()
{
    static TPreviewPrintDialog dialog;
    return dialog;
}

// ---- the page surface

class TPreviewSurface : public QWidget
{
public:
    // The surface is sized by SetZoom and painted only through TFormSestP::PaintSurface, which
    // covers the whole rectangle it is given, so Qt need not clear the background first.
    explicit TPreviewSurface(TFormSestP& form) : QWidget(nullptr), m_form(form)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_form.PaintSurface(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only a press of the middle button with no other button held starts panning, using global
        // positions so that scrolling the area under the cursor does not disturb the offsets.
        if (event->button() == Qt::MiddleButton && event->buttons() == Qt::MiddleButton)
            m_form.StartDrag(event->globalPosition().toPoint());
        else
            QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Moves arrive during a drag because StartDrag grabs the mouse; other moves are ignored.
        if (m_form.Dragging())
            m_form.DragTo(event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_form.Dragging())
            m_form.EndDrag();
        else
            QWidget::mouseReleaseEvent(event);
    }

private:
    // The form owns this widget through the scroll area, so the reference lives at least as long
    // as the surface.
    TFormSestP& m_form;
};

// ---- creation

TFormSestP::TFormSestP(QWidget* parent) : QDialog(parent)
{
    // The object names match the names used for the actions and panels, which lets them be found
    // by name.
    setObjectName(QStringLiteral("FormSestP"));
    setWindowTitle(QStringLiteral("Prohlížení sestavy před tiskem"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(529, 499);
    m_caption = windowTitle();
    // An in-memory settings file with no name; LoadZoom points it at the zoom settings file before
    // reading.
    m_ini = std::make_unique<base::TRMemIniFile>(QString());
    // The printer check, the PDF check and the page prompt are held as replaceable callables;
    // these are the standard ones.
    PrinterInstalled = AnyRealPrinter;
    PdfCheck = [] { return CheckPdfOutput(); };
    InputBox = DefaultInputBox;

    BuildActions();
    BuildLayout();
    BuildMenus();
    m_editButton->setVisible(false);
    m_userButton->setVisible(false);
    // The application-wide filter lets eventFilter see keys and wheel turns meant for any child
    // before the scroll area uses them; the destructor removes it again.
    qApp->installEventFilter(this);
    // Index 6 is the step captioned 100 %, the zoom before anything else is chosen.
    SetZoom(6);
}

// Ends a drag still in progress so the surface's mouse grab is released before the widgets go
// away.
TFormSestP::~TFormSestP()
{
    qApp->removeEventFilter(this);
    if (m_dragging)
        EndDrag();
    m_background = nullptr;
}

void TFormSestP::BuildActions()
{
    // Creates an action owned by the form, with the hint as tool tip and status tip, and runs the
    // given callable when it is triggered.
    auto action = [this](const QString& name, const QString& caption, const QString& hint,
                         std::function<void()> run) {
        QAction* a = new QAction(caption, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return a;
    };
    // Closing accepts the dialog and returning to the template rejects it; ShowReportPreview maps
    // these to 1 and 0.
    ActionKonec = action(QStringLiteral("ActionKonec"), QStringLiteral("Zavřít náhled"),
                         QStringLiteral("Zavřít náhled"), [this] { done(QDialog::Accepted); });
    ActionEdit = action(QStringLiteral("ActionEdit"), QStringLiteral("Oprava předlohy..."),
                        QStringLiteral("Návrat k opravě předlohy..."), [this] { done(QDialog::Rejected); });
    ActionPrint = action(QStringLiteral("ActionPrint"), QStringLiteral("Tisk náhledu..."),
                         QStringLiteral("Tisk náhledu..."), [this] { PrintPreview(); });
    // Hidden until SetUserAction shows it; it passes the 0-based current page to OnUserAction when
    // one is set.
    ActionUser = action(QStringLiteral("ActionUser"), QStringLiteral("ActionUser"), QString(), [this] {
        if (OnUserAction)
            OnUserAction(CurrentPage());
    });
    ActionUser->setVisible(false);
    ActionPgFi = action(QStringLiteral("ActionPgFi"), QStringLiteral("První stránka"),
                        QStringLiteral("První stránka"), [this] { FirstPage(); });
    ActionPgUp = action(QStringLiteral("ActionPgUp"), QStringLiteral("Předchozí stránka"),
                        QStringLiteral("Předchozí stránka"), [this] { PreviousPage(); });
    ActionPgDn = action(QStringLiteral("ActionPgDn"), QStringLiteral("Následující stránka"),
                        QStringLiteral("Následující stránka"), [this] { NextPage(); });
    ActionPgLa = action(QStringLiteral("ActionPgLa"), QStringLiteral("Poslední stránka"),
                        QStringLiteral("Poslední stránka"), [this] { LastPage(); });
    ActionPage = action(QStringLiteral("ActionPage"), QStringLiteral("Zobrazit stránku ..."),
                        QStringLiteral("Zobrazit stránku ..."), [this] { AskPage(); });
    ActionPdf = action(QStringLiteral("ActionPdf"), QStringLiteral("Export do PDF souboru..."),
                       QStringLiteral("Export do PDF souboru..."), [this] { ExportPdf(); });

    // The captions for the zoom steps, by index; the action's data is the index, which SetZoom
    // compares to check the right one.
    const int percents[kZoomStepCount] = {32, 40, 50, 64, 75, 83, 100, 120, 150, 200, 300};
    QActionGroup* group = new QActionGroup(this);
    for (int i = 0; i < kZoomStepCount; ++i) {
        const QString caption = QStringLiteral("%1 %").arg(percents[i]);
        QAction* a = action(QStringLiteral("ActionZ%1").arg(percents[i]), caption, caption,
                            [this, i] { ApplyZoom(i, 0); });
        // The exclusive group allows only one zoom action to be checked at a time, and SetZoom
        // keeps it matching m_zoomIndex.
        a->setData(i);
        a->setCheckable(true);
        group->addAction(a);
        ZoomActions << a;
    }
    ZoomActions[6]->setChecked(true);

    MenuExpTxt = action(QStringLiteral("MenuExpTxt"), QStringLiteral("Textový soubor..."), QString(),
                        [this] { ExportFile(ExpTxt); });
    MenuExpRtf = action(QStringLiteral("MenuExpRtf"), QStringLiteral("Soubor ve formátu RTF..."), QString(),
                        [this] { ExportFile(ExpRtf); });
    MenuExpPgEmf = action(QStringLiteral("MenuExpPgEmf"), QStringLiteral("Aktuální stránku jako EMF/WMF..."),
                          QString(), [this] { ExportFile(ExpPgEmf); });
    MenuExpEmf = action(QStringLiteral("MenuExpEmf"), QStringLiteral("Všechny stránky jako EMF/WMF..."), QString(),
                        [this] { ExportFile(ExpEmf); });
    MenuExpSpl = action(QStringLiteral("MenuExpSpl"), QStringLiteral("Celou sestavu jako SPL..."), QString(),
                        [this] { ExportFile(ExpSpl); });
    MenuExpPgHtml = action(QStringLiteral("MenuExpPgHtml"), QStringLiteral("Aktuální stránku jako HTML..."),
                           QString(), [this] { ExportFile(ExpPgHtml); });
    MenuExpHtml = action(QStringLiteral("MenuExpHtml"), QStringLiteral("Všechny stránky jako HTML..."), QString(),
                         [this] { ExportFile(ExpHtml); });
}

void TFormSestP::BuildLayout()
{
    // Makes a flat tool button that follows its action's text, state and visibility; a glyph makes
    // it icon-only, otherwise it shows the caption.
    auto button = [this](QAction* action, TGlyph glyph) {
        QToolButton* b = new QToolButton(this);
        if (glyph != TGlyph::None)
            action->setIcon(GlyphIcon(glyph)); // the button takes it from the action at every change
        b->setDefaultAction(action);
        b->setToolButtonStyle(glyph != TGlyph::None ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        // An ignored horizontal size policy lets every button take the fixed column width instead
        // of its own width.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        return b;
    };

    QWidget* tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("PanelTlacitekPreview"));
    QVBoxLayout* column = new QVBoxLayout(tools);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(1);
    column->addWidget(button(ActionKonec, TGlyph::Close));
    m_editButton = button(ActionEdit, TGlyph::Edit);
    column->addWidget(m_editButton);
    m_printButton = button(ActionPrint, TGlyph::Print);
    column->addWidget(m_printButton);
    m_userButton = button(ActionUser, TGlyph::None);
    column->addWidget(m_userButton);
    m_pdfButton = button(ActionPdf, TGlyph::Pdf);
    column->addWidget(m_pdfButton);

    QWidget* zoom = new QWidget(tools);
    zoom->setObjectName(QStringLiteral("PanelTlacitekMeritka"));
    zoom->setToolTip(QStringLiteral("Zobrazení v měřítku [%]"));
    QVBoxLayout* zoomColumn = new QVBoxLayout(zoom);
    zoomColumn->setContentsMargins(0, 6, 0, 6);
    zoomColumn->setSpacing(0);
    QFont small = font();
    small.setPixelSize(9);
    for (QAction* a : ZoomActions) {
        QToolButton* b = button(a, TGlyph::None);
        b->setFont(small);
        b->setToolTip(QStringLiteral("Zobrazení v měřítku [%]"));
        zoomColumn->addWidget(b);
    }
    // The "M" toggle is not tied to an action; RememberZoom reads it and SaveZoom stores either
    // the zoom or -1 according to it.
    ToolButton21 = new QToolButton(zoom);
    ToolButton21->setObjectName(QStringLiteral("ToolButton21"));
    ToolButton21->setCheckable(true);
    ToolButton21->setText(QStringLiteral("M"));
    ToolButton21->setToolTip(QStringLiteral("Zapamatovat aktuální nastavení měřítka"));
    ToolButton21->setFocusPolicy(Qt::NoFocus);
    zoomColumn->addWidget(ToolButton21);
    column->addWidget(zoom);
    column->addStretch(1);

    QWidget* pages = new QWidget(tools);
    // Right-clicking the page panel opens the page menu instead of the form's main context menu.
    pages->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pages, &QWidget::customContextMenuRequested, this,
            [this, pages](const QPoint& p) { PopupMenuStrany->popup(pages->mapToGlobal(p)); });
    QVBoxLayout* pageColumn = new QVBoxLayout(pages);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(1);
    auto pagePanel = [pages](const QString& name, const QString& hint) {
        QLabel* label = new QLabel(pages);
        label->setObjectName(name);
        label->setToolTip(hint);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return label;
    };
    PanelPrevCisloStrany = pagePanel(QStringLiteral("PanelPrevCisloStrany"), QStringLiteral("Aktuální stránka"));
    PanelPrevPocetStran = pagePanel(QStringLiteral("PanelPrevPocetStran"), QStringLiteral("Celkem stran"));
    pageColumn->addWidget(PanelPrevCisloStrany);
    pageColumn->addWidget(PanelPrevPocetStran);
    pageColumn->addWidget(button(ActionPgFi, TGlyph::First));
    pageColumn->addWidget(button(ActionPgUp, TGlyph::Previous));
    pageColumn->addWidget(button(ActionPgDn, TGlyph::Next));
    pageColumn->addWidget(button(ActionPgLa, TGlyph::Last));
    column->addWidget(pages);
    // wide enough for the zoom captions
    tools->setFixedWidth(kToolColumnWidth);

    // The surface keeps its own zoomed paper size rather than following the viewport, and centring
    // puts a page smaller than the viewport in the middle.
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setBackgroundRole(QPalette::Dark); // the application's work space
    ScrollBox->setAlignment(Qt::AlignCenter);
    ScrollBox->setWidgetResizable(false);
    ScrollBox->horizontalScrollBar()->setSingleStep(kScrollStep);
    ScrollBox->verticalScrollBar()->setSingleStep(kScrollStep);
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    // The surface belongs to the scroll area after setWidget and is painted and dragged through
    // this form.
    PagePanel = new TPreviewSurface(*this);
    PagePanel->setObjectName(QStringLiteral("PagePanel"));
    ScrollBox->setWidget(PagePanel);

    QHBoxLayout* main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(tools);
    main->addWidget(ScrollBox, 1);
    setFocusPolicy(Qt::StrongFocus);
}

// Builds the main context menu from the same actions as the buttons, so enabling or hiding an
// action affects both; the page items are shared by a submenu and the page panel's menu.
void TFormSestP::BuildMenus()
{
    PopupMenuPreview = new QMenu(this);
    PopupMenuPreview->setObjectName(QStringLiteral("PopupMenuPreview"));
    PopupMenuPreview->addAction(ActionKonec);
    PopupMenuPreview->addAction(ActionEdit);
    PopupMenuPreview->addAction(ActionPrint);
    PopupMenuPreview->addSeparator();
    QMenu* save = PopupMenuPreview->addMenu(QStringLiteral("Uložit do souboru"));
    save->addAction(MenuExpTxt);
    save->addAction(MenuExpRtf);
    save->addSeparator();
    save->addAction(MenuExpPgEmf);
    save->addAction(MenuExpEmf);
    save->addAction(MenuExpSpl);
    save->addSeparator();
    save->addAction(MenuExpPgHtml);
    save->addAction(MenuExpHtml);
    PopupMenuPreview->addSeparator();
    auto pageItems = [this](QMenu* menu) {
        menu->addAction(ActionPage);
        menu->addSeparator();
        menu->addAction(ActionPgFi);
        menu->addAction(ActionPgUp);
        menu->addAction(ActionPgDn);
        menu->addAction(ActionPgLa);
    };
    pageItems(PopupMenuPreview->addMenu(QStringLiteral("Zobrazit stránku")));
    PopupMenuStrany = new QMenu(this);
    PopupMenuStrany->setObjectName(QStringLiteral("PopupMenuStrany"));
    pageItems(PopupMenuStrany);
}

// ---- set-up

void TFormSestP::DisablePrint()
{
    ActionPrint->setEnabled(false);
    m_printButton->setVisible(false);
}

void TFormSestP::DisablePdf()
{
    ActionPdf->setEnabled(false);
    m_pdfButton->setVisible(false);
}

void TFormSestP::SetUserAction(bool visible, const QString& hint)
{
    ActionUser->setVisible(visible);
    ActionUser->setToolTip(hint);
    m_userButton->setVisible(visible);
}

// The picture is not owned; it must outlive the form or be replaced. The rectangle is in unscaled
// paper units and is scaled in DrawPage.
void TFormSestP::SetBackground(const TPicture* picture, const QRect& rect, bool inOutput)
{
    m_background = picture;
    m_backgroundRect = rect;
    m_backgroundInOutput = inOutput;
    ClearPage();
}

// Sets the output's page range to its own values again, then shows its first page; the current
// page is 0-based while StartPage is 1-based, hence the minus one.
void TFormSestP::SetOutput(TSestVystup* output)
{
    m_output = output;
    if (!output)
        return;
    output->SetPageRange(output->StartPage, output->EndPage, output->Title, output->ExportLanguage, output->Copies);
    output->SetCurrentPage(output->StartPage - 1);
    ClearPage();
    UpdatePageControls();
    const bool stored = output->ShowingStored;
    // An output that is only shown from storage keeps the EMF exports and disables the text, RTF,
    // HTML and spool ones.
    for (QAction* a : {MenuExpTxt, MenuExpRtf, MenuExpPgHtml, MenuExpHtml, MenuExpSpl})
        a->setEnabled(!stored);
    // The output's title is added to the title the window already has, so it is done once, after
    // any earlier setWindowTitle.
    if (stored)
        setWindowTitle(QStringLiteral("%1 - [%2]").arg(windowTitle(), output->Title));
}

// When editing is allowed, Esc runs the edit action through HandleKey, so the close button's hint
// is changed to match.
void TFormSestP::EnableEdit(bool enabled)
{
    ActionEdit->setEnabled(enabled);
    if (enabled)
        ActionKonec->setToolTip(QStringLiteral("Ukončit opravu předlohy"));
}

// ---- zoom

void TFormSestP::SetZoom(int index)
{
    // Out-of-range indices are clamped, so SetZoom(20) gives the largest step. The surface becomes
    // the paper size times the factor, and m_pageRect the printable area inside the margins; with
    // factor 0.5 and LeftMargin 25 the rectangle starts at R(12.5) = 12.
    index = std::clamp(index, 0, kLastZoom);
    m_zoomIndex = index;
    const double f = ZoomSteps()[size_t(index)];
    m_zoomFactor = f;
    PagePanel->resize(R(PaperWidth() * f), R(PaperHeight() * f));
    m_pageRect = EdgeRect(R(LeftMargin * f), R(TopMargin * f), R((PrintableWidth() + LeftMargin) * f),
                          R((PrintableHeight() + TopMargin) * f));
    for (QAction* a : ZoomActions)
        a->setChecked(a->data().toInt() == index);
    PagePanel->update();
}

// Tells whether a surface of this size would need each scroll bar in the scroll area as it is now
// laid out.
void TFormSestP::ScrollBarsNeeded(const QSize& size, bool& horizontal, bool& vertical) const
{
    // Activating the layout first makes the viewport size reflect the window's present size rather
    // than an earlier one.
    if (layout())
        layout()->activate();
    const QSize room = ScrollBox->maximumViewportSize();
    const int bar = ScrollBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox);
    horizontal = size.width() > room.width();
    vertical = size.height() > room.height();
    // One bar takes room from the other direction: with room 500 by 400, bar 16 and size 490 by
    // 410, the vertical bar is needed, and 490 > 484 then needs the horizontal one too.
    if (horizontal && !vertical)
        vertical = size.height() > room.height() - bar;
    if (vertical && !horizontal)
        horizontal = size.width() > room.width() - bar;
}

// fitMode 0 sets the given step; 1 fits the height, 2 the width and 3 both, by trying steps from
// the largest downward and keeping the first that needs no bar in the chosen direction.
void TFormSestP::ApplyZoom(int index, int fitMode)
{
    // Any direct zoom cancels a fit still waiting for the window to be shown.
    m_pendingFitIndex = -1;
    // While the window is hidden its size is not final, so the fit is also kept to be computed
    // again by showEvent and resizeEvent.
    if (fitMode != 0 && !isVisible()) {
        m_pendingFitIndex = index;
        m_pendingFitMode = fitMode;
    }
    if (fitMode == 0) {
        SetZoom(index);
        return;
    }
    for (int step = kLastZoom; step >= 0; --step) {
        SetZoom(step);
        bool horizontal = false;
        bool vertical = false;
        ScrollBarsNeeded(PagePanel->size(), horizontal, vertical);
        const bool tooHigh = (fitMode == 1 || fitMode == 3) && vertical;
        const bool tooWide = (fitMode == 2 || fitMode == 3) && horizontal;
        if (!tooHigh && !tooWide)
            return;
    }
    // Even the smallest step needs a bar, so the requested index is used instead.
    SetZoom(index);
}

void TFormSestP::StepZoom(int delta)
{
    // At either end the clamp leaves the index unchanged and nothing is redrawn.
    const int index = std::clamp(m_zoomIndex + delta, 0, kLastZoom);
    if (index != m_zoomIndex)
        ApplyZoom(index, 0);
}

bool TFormSestP::RememberZoom() const
{
    return ToolButton21->isChecked();
}

void TFormSestP::SetRememberZoom(bool on)
{
    ToolButton21->setChecked(on);
}

// Settings are kept per report file: the section and file come from the export settings locator
// with the file name wrapped in dashes; either being empty means the zoom cannot be remembered.
bool TFormSestP::LocateZoomSettings(QString& section, QString& path) const
{
    // Only the file name counts, so the same report opened from another directory shares its zoom.
    const QString name = QFileInfo(m_reportFileName.trimmed()).fileName();
    ui::LocateExportSettings(QStringLiteral("NerixZoom"), QLatin1Char('-') + name + QLatin1Char('-'), section, path);
    return !path.isEmpty() && !section.isEmpty();
}

// Returns whether a stored zoom was found and applied, which is also the new state of the "M"
// toggle.
bool TFormSestP::LoadZoom()
{
    QString section;
    QString path;
    if (LocateZoomSettings(section, path)) {
        int index = -1;
        try {
            m_ini->Rename(path, true);
            index = m_ini->ReadInteger(section, QStringLiteral("ZoomIndex"), -1);
        } catch (const base::EIniFileException&) {
            index = -1; // an unreadable file gives the default zoom
        }
        // Only an index within the steps is used; -1, as written by SaveZoom when remembering is
        // off, leaves the toggle unchecked.
        if (index > kLastZoom || index < 0)
            index = -1;
        ToolButton21->setChecked(index >= 0);
        if (index >= 0)
            ApplyZoom(index, 0);
    }
    return ToolButton21->isChecked();
}

// Writes the zoom only when a settings location exists; a turned-off toggle writes -1 so the next
// LoadZoom leaves it off.
void TFormSestP::SaveZoom()
{
    QString section;
    QString path;
    if (!LocateZoomSettings(section, path))
        return;
    try {
        // read again under the lock: other stations' settings in the file stay
        base::TRMemIniFile ini(path, base::TRMemIniFile::THold::UntilUpdate);
        // The locally held file replaces m_ini's earlier copy, so a zoom written by another
        // preview in the meantime is not overwritten with old values.
        ini.WriteInteger(section, QStringLiteral("ZoomIndex"), ToolButton21->isChecked() ? m_zoomIndex : -1);
        ini.UpdateFile();
    } catch (const base::EIniFileException&) {
        // the zoom is a convenience: a settings file that cannot be written is left as it is
    }
}

// A pending fit is recomputed on every resize until the settle timer from showEvent clears it,
// then resizes only update the page labels.
void TFormSestP::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // ApplyZoom clears the pending fit, so index and mode are saved first and put back afterwards.
    if (m_pendingFitIndex >= 0 && isVisible()) {
        const int index = m_pendingFitIndex;
        const int mode = m_pendingFitMode;
        ApplyZoom(index, mode);
        m_pendingFitIndex = index; // the window manager may still be placing the window
        m_pendingFitMode = mode;
    }
    UpdatePageControls();
}

// Applies a fit requested while hidden, now that the viewport has its shown size, and keeps it
// pending so early resizes can refine it.
void TFormSestP::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_pendingFitIndex < 0)
        return;
    const int index = m_pendingFitIndex;
    const int mode = m_pendingFitMode;
    ApplyZoom(index, mode);
    m_pendingFitIndex = index;
    m_pendingFitMode = mode;
    // once the window has settled, resizing only centres the page
    QTimer::singleShot(kSettleMs, this, [this] { m_pendingFitIndex = -1; });
}

// ---- painting

bool TFormSestP::WholePageImage() const
{
    // The surface is drawn as RGB32, four bytes a pixel; 3000 by 4000 pixels is 48 MB and fits in
    // one image, while 5000 by 4000 is 80 MB and goes to tiles.
    return qint64(PagePanel->width()) * PagePanel->height() * 4 <= kWholePageBytes;
}

// Draws in surface pixels: first the background picture, then the output's current page into the
// printable rectangle.
void TFormSestP::DrawPage(QPainter& painter) const
{
    const double f = m_zoomFactor;
    // A background that belongs to the output is left to the output; only a background shown on
    // screen alone is drawn here.
    if (m_background && !m_backgroundInOutput && !m_background->IsEmpty()) {
        // ShowReportPreview builds the rectangle so that right() is left plus width, so a picture
        // 100 units wide at left 10 spans 10 to 110, that is 100 pixels at factor 1.
        const QRect r = EdgeRect(R(m_backgroundRect.left() * f), R(m_backgroundRect.top() * f),
                                 R(m_backgroundRect.right() * f), R(m_backgroundRect.bottom() * f));
        TNerixCanvas::DrawPicture(painter, r, *m_background);
    }
    // With no pages there is nothing to paint, and only the white paper and any background show.
    if (m_output && m_output->PageCount() > 0)
        m_output->PaintTo(painter, m_pageRect);
}

// Returns the whole page at the present zoom, drawn once and reused until ClearPage marks it
// invalid or the surface size changes; a null image comes back when the page is too large for one
// image.
QImage TFormSestP::PageImage()
{
    if (!WholePageImage())
        return QImage();
    const QSize size = PagePanel->size();
    // The entry is created on first use of a zoom, so every zoom shown has its own image in
    // m_pageImages.
    TPageImage& kept = m_pageImages[m_zoomIndex];
    if (kept.Valid && kept.Image.size() == size)
        return kept.Image;
    // The image of this zoom is drawn again in place: no new memory on a page change.
    if (kept.Image.size() != size)
        kept.Image = QImage(size, QImage::Format_RGB32);
    kept.Image.fill(Qt::white);
    {
        QPainter painter(&kept.Image);
        DrawPage(painter);
    }
    kept.Valid = true;
    // The zoom goes to the front of the recency list, so TrimImages drops zooms not shown for
    // longest first.
    m_zoomOrder.removeAll(m_zoomIndex);
    m_zoomOrder.prepend(m_zoomIndex);
    TrimImages();
    return kept.Image;
}

// Returns one tile of the present zoom, drawn on first use and kept until ClearPage or TrimImages
// drops it.
QImage TFormSestP::PageTile(int column, int row)
{
    const TTileKey key{m_zoomIndex, column, row};
    TPageImage& tile = m_tiles[key];
    if (!tile.Valid) {
        // A tile beyond the surface's right or bottom edge is cut to the surface, so a 600-pixel
        // wide surface has a last column 88 pixels wide.
        const QRect rect =
            QRect(column * kTileSize, row * kTileSize, kTileSize, kTileSize) & QRect(QPoint(), PagePanel->size());
        tile.Image = QImage(rect.size(), QImage::Format_RGB32);
        tile.Image.fill(Qt::white);
        QPainter painter(&tile.Image);
        // Shifting by the tile's corner lets DrawPage draw in surface coordinates; the clip limits
        // the painting to this tile.
        painter.translate(-rect.topLeft());
        painter.setClipRect(rect);
        DrawPage(painter);
        tile.Valid = true;
    }
    // Marks the tile as the most recently used so it is the last one trimmed.
    m_tileOrder.removeOne(key);
    m_tileOrder.prepend(key);
    // The image is copied out before TrimImages, which erases other tiles and zoom images from
    // their maps.
    const QImage image = tile.Image;
    TrimImages();
    return image;
}

void TFormSestP::TrimImages()
{
    // the tiles and the zooms shown longest ago go first; the present zoom's
    // image and the tile just drawn stay
    qint64 bytes = ImageBytes();
    // Each loop stops at one entry, so the newest tile and the newest zoom image remain even if
    // they alone exceed the budget.
    while (bytes > kZoomImageBudget && m_tileOrder.size() > 1) {
        const TTileKey oldest = m_tileOrder.takeLast();
        bytes -= m_tiles[oldest].Image.sizeInBytes();
        m_tiles.erase(oldest);
    }
    // Invalid zoom images still hold memory and count here, so they too are trimmed by age.
    while (bytes > kZoomImageBudget && m_zoomOrder.size() > 1) {
        const int oldest = m_zoomOrder.takeLast();
        bytes -= m_pageImages[oldest].Image.sizeInBytes();
        m_pageImages.erase(oldest);
    }
}

// Sums the memory of every kept zoom image and tile, valid or not.
qint64 TFormSestP::ImageBytes() const
{
    qint64 bytes = 0;
    for (const auto& [zoom, image] : m_pageImages)
        bytes += image.Image.sizeInBytes();
    for (const auto& [key, tile] : m_tiles)
        bytes += tile.Image.sizeInBytes();
    return bytes;
}

// Paints only the requested area: from the whole-page image when it fits, otherwise from the tiles
// that cover it.
void TFormSestP::PaintSurface(QPainter& painter, const QRect& area)
{
    if (WholePageImage()) {
        const QImage image = PageImage();
        // The same rectangle as source and target copies exactly the damaged pixels, since image
        // and surface share coordinates.
        painter.drawImage(area, image, area);
        return;
    }
    // Tiles outside the surface are never drawn, even when the repaint area reaches past it.
    const QRect shown = area & QRect(QPoint(), PagePanel->size());
    if (shown.isEmpty())
        return;
    // bottom() and right() are inclusive, so an area from y 250 to 600 uses rows 0 to 2 and every
    // pixel is covered by some tile.
    for (int row = shown.top() / kTileSize; row <= shown.bottom() / kTileSize; ++row)
        for (int column = shown.left() / kTileSize; column <= shown.right() / kTileSize; ++column)
            painter.drawImage(QPoint(column * kTileSize, row * kTileSize), PageTile(column, row));
}

// Invalidates every cached picture after the page, background or output changes, then schedules a
// repaint.
void TFormSestP::ClearPage()
{
    // Zoom images are only marked invalid so PageImage can redraw into their existing memory.
    for (auto& [zoom, kept] : m_pageImages)
        kept.Valid = false;
    // Tiles are dropped outright; the new page's tiles are drawn again as they come into view.
    m_tiles.clear();
    m_tileOrder.clear();
    PagePanel->update();
}

// ---- pages

int TFormSestP::CurrentPage() const
{
    // The page index is 0-based; with no output it is 0.
    return m_output ? m_output->CurrentPage : 0;
}

// The range is 1-based and the current page 0-based: with StartPage 1 and EndPage 5, page 0
// disables first and previous, page 4 disables next and last.
void TFormSestP::UpdatePageControls()
{
    if (!m_output)
        return;
    const int current = m_output->CurrentPage;
    ActionPgFi->setEnabled(current > m_output->StartPage - 1);
    ActionPgUp->setEnabled(current > m_output->StartPage - 1);
    ActionPgDn->setEnabled(current < m_output->EndPage - 1);
    ActionPgLa->setEnabled(current < m_output->EndPage - 1);
    // The labels show the total page count and the current page counted from 1.
    PanelPrevPocetStran->setText(QString::number(m_output->PageCount()));
    PanelPrevCisloStrany->setText(QString::number(current + 1));
}

// Every page change goes through here so the output, the cached pictures and the page controls
// stay in step.
void TFormSestP::ShowPage(int index)
{
    if (!m_output)
        return;
    m_output->SetCurrentPage(index);
    ClearPage();
    UpdatePageControls();
}

// Each move is taken only when the page is inside the range, so pressing a key at the end of the
// range does not redraw.
void TFormSestP::FirstPage()
{
    if (m_output && m_output->CurrentPage > m_output->StartPage - 1)
        ShowPage(m_output->StartPage - 1);
}

void TFormSestP::PreviousPage()
{
    if (m_output && m_output->CurrentPage > m_output->StartPage - 1)
        ShowPage(m_output->CurrentPage - 1);
}

void TFormSestP::NextPage()
{
    if (m_output && m_output->CurrentPage < m_output->EndPage - 1)
        ShowPage(m_output->CurrentPage + 1);
}

void TFormSestP::LastPage()
{
    if (m_output && m_output->CurrentPage < m_output->EndPage - 1)
        ShowPage(m_output->EndPage - 1);
}

void TFormSestP::AskPage()
{
    if (!m_output)
        return;
    const QString start = QString::number(m_output->StartPage);
    // The first page of the range, counted from 1, is offered as the answer.
    const QString answer = InputBox(QStringLiteral("Výběr stránky"), QStringLiteral("Stránka číslo:"), start);
    // An empty answer leaves the current page alone.
    if (answer.isEmpty())
        return;
    bool ok = false;
    // Text that is not a number goes to the first page of the range.
    int page = answer.trimmed().toInt(&ok);
    if (!ok)
        page = m_output->StartPage;
    // The typed number counts from 1 and is clamped to the pages there are: "5" with 3 pages shows
    // index 2, and "0" shows index 0.
    page = std::clamp(page - 1, 0, std::max(m_output->PageCount() - 1, 0));
    if (page != m_output->CurrentPage)
        ShowPage(page);
}

// Called after printing or exporting to show the page that was on screen before.
void TFormSestP::Redisplay(int page)
{
    // printing and writing draw other pages into the output's page picture
    ShowPage(page);
}

// ---- keys and mouse

void TFormSestP::RunAction(QAction* action)
{
    // Only enabled actions run, so a key bound to a hidden or disabled function does nothing.
    if (action && action->isEnabled())
        action->trigger();
}

// Returns true for a key it uses, which stops it in eventFilter; the arrow keys scroll by
// kArrowStep instead of the scroll area's own step.
bool TFormSestP::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    // Esc goes back to the template when editing is allowed, otherwise it closes the preview.
    case Qt::Key_Escape:
        RunAction(ActionEdit->isEnabled() ? ActionEdit : ActionKonec);
        return true;
    case Qt::Key_PageUp:
        RunAction(ctrl ? ActionPgFi : ActionPgUp);
        return true;
    case Qt::Key_PageDown:
        RunAction(ctrl ? ActionPgLa : ActionPgDn);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        QScrollBar* bar = ScrollBox->horizontalScrollBar();
        bar->setValue(bar->value() + (key == Qt::Key_Left ? -kArrowStep : kArrowStep));
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        QScrollBar* bar = ScrollBox->verticalScrollBar();
        bar->setValue(bar->value() + (key == Qt::Key_Up ? -kArrowStep : kArrowStep));
        return true;
    }
    // E alone is not used, so the key passes on; only Ctrl+E returns to the template.
    case Qt::Key_E:
        if (ctrl)
            RunAction(ActionEdit);
        return ctrl;
    // P prints and Ctrl+P exports to PDF; Ctrl+T is a second print key.
    case Qt::Key_P:
        RunAction(ctrl ? ActionPdf : ActionPrint);
        return true;
    case Qt::Key_T:
        if (ctrl)
            RunAction(ActionPrint);
        return ctrl;
    default:
        return false;
    }
}

// One notch is 120 units; a smaller turn gives zero steps and is left to the scroll area.
bool TFormSestP::HandleWheel(int delta, Qt::KeyboardModifiers modifiers)
{
    const int steps = delta / 120;
    if (steps == 0)
        return false;
    // While panning with the middle button, turning the wheel moves pages: towards the user, a
    // negative delta, goes to the next page.
    if (m_dragging) {
        RunAction(delta < 0 ? ActionPgDn : ActionPgUp);
        return true;
    }
    // Ctrl with the wheel steps the zoom, up enlarging: a delta of 240 moves two steps.
    if (modifiers & Qt::ControlModifier) {
        StepZoom(steps);
        return true;
    }
    return false;
}

// The mouse grab keeps moves and the release coming to the surface even when the cursor leaves the
// window.
void TFormSestP::StartDrag(const QPoint& globalPos)
{
    m_dragging = true;
    m_dragPos = globalPos;
    PagePanel->setCursor(Qt::ClosedHandCursor);
    PagePanel->grabMouse();
}

void TFormSestP::DragTo(const QPoint& globalPos)
{
    if (!m_dragging)
        return;
    // The shift is the old position minus the new one, so moving the mouse 10 pixels right scrolls
    // 10 pixels left and the page follows the hand.
    const QPoint shift = m_dragPos - globalPos;
    ScrollBox->horizontalScrollBar()->setValue(ScrollBox->horizontalScrollBar()->value() + shift.x());
    ScrollBox->verticalScrollBar()->setValue(ScrollBox->verticalScrollBar()->value() + shift.y());
    m_dragPos = globalPos;
}

void TFormSestP::EndDrag()
{
    m_dragging = false;
    PagePanel->releaseMouse();
    PagePanel->unsetCursor();
}

bool TFormSestP::eventFilter(QObject* watched, QEvent* event)
{
    // Keys and the wheel reach the form before the scroll area uses them.
    const QEvent::Type type = event->type();
    // Only key presses and wheel turns are handled; everything else goes to the normal filtering.
    if (type != QEvent::KeyPress && type != QEvent::Wheel)
        return QDialog::eventFilter(watched, event);
    QWidget* widget = qobject_cast<QWidget*>(watched);
    // Events for other windows, or while this one is hidden, are left alone, so other dialogs keep
    // their keys.
    if (!widget || !isVisible() || (widget != this && !isAncestorOf(widget)))
        return QDialog::eventFilter(watched, event);
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A true result consumes the event before the focused widget or the scroll area sees it.
        return HandleKey(key->key(), key->modifiers());
    }
    auto* wheel = static_cast<QWheelEvent*>(event);
    return HandleWheel(wheel->angleDelta().y(), wheel->modifiers());
}

void TFormSestP::keyPressEvent(QKeyEvent* event)
{
    // never the dialog's own Esc
    if (!HandleKey(event->key(), event->modifiers()))
        event->ignore();
}

// The main context menu opens at the cursor wherever the form receives a context menu event.
void TFormSestP::contextMenuEvent(QContextMenuEvent* event)
{
    PopupMenuPreview->popup(event->globalPos());
}

// ---- printing and PDF

void TFormSestP::PrintPreview()
{
    // Does nothing when printing was disabled or there is no output, so the key and the menu
    // cannot print then.
    if (!ActionPrint->isEnabled() || !m_output)
        return;
    if (!PrinterInstalled || !PrinterInstalled()) {
        QVector<bool> none;
        platform::Ui().MessageBox(QStringLiteral("Varování"),
                                  QStringLiteral("V systému není nainstalovaná žádná tiskárna."),
                                  platform::MbOk | platform::MbIconExclamation, {}, none);
        return;
    }
    // The report's printer and orientation are chosen before the printer's index is read for the
    // dialog.
    SelectReportPrinter(-1);
    SetPrinterOrientation(Orientation);
    TPreviewPrintChoice choice;
    try {
        choice.PrinterIndex = Printer().PrinterIndex();
    } catch (const std::exception&) {
        choice.PrinterIndex = -1;
    }
    choice.StartPage = m_output->StartPage;
    // The range offered never goes past the pages that exist.
    choice.EndPage = std::min(m_output->EndPage, m_output->PageCount());
    choice.Copies = m_output->Copies;
    // The background options are offered only when there is a background picture with content.
    choice.ShowBackground = m_background && !m_background->IsEmpty();
    choice.PrintBackground = m_backgroundInOutput;
    choice.ShowPdfButton = ActionPdf->isEnabled();
    // A result of 2 prints with the chosen settings and 4 exports them to PDF; any other result
    // does nothing.
    const int result = PreviewPrintDialog() ? PreviewPrintDialog()(choice) : 2;
    if (result == 2)
        RunPrint(choice);
    else if (result == 4)
        RunPdf(&choice);
}

namespace {

// Sets the range a print or PDF run takes, on the output and on the report,
// and puts the earlier one back when it ends; the output's pages stay.
class TRangeGuard
{
public:
    // Saves the output's range and copies, then sets the new ones on both the output and, when
    // given, the report; the destructor restores them in the same way, even if the run throws.
    TRangeGuard(TSestVystup& output, TSestavaTyp* report, int start, int end, int copies)
        : m_output(output), m_report(report), m_start(output.StartPage), m_end(output.EndPage),
          m_copies(output.Copies)
    {
        output.StartPage = start;
        output.EndPage = end;
        output.Copies = copies;
        if (report) {
            m_reportStart = report->StartPage;
            m_reportEnd = report->EndPage;
            m_reportCopies = report->PrintCopies;
            report->StartPage = start;
            report->EndPage = end;
            report->PrintCopies = copies;
        }
    }
    ~TRangeGuard()
    {
        m_output.StartPage = m_start;
        m_output.EndPage = m_end;
        m_output.Copies = m_copies;
        if (m_report) {
            m_report->StartPage = m_reportStart;
            m_report->EndPage = m_reportEnd;
            m_report->PrintCopies = m_reportCopies;
        }
    }
    // Copying would restore the saved range twice, so it is not allowed.
    TRangeGuard(const TRangeGuard&) = delete;
    TRangeGuard& operator=(const TRangeGuard&) = delete;

private:
    TSestVystup& m_output;
    TSestavaTyp* m_report;
    int m_start, m_end, m_copies;
    // These defaults are never read when no report is given, because the destructor restores the
    // report only when it has one.
    int m_reportStart = 1, m_reportEnd = 9999, m_reportCopies = 1;
};

} // namespace

// Prints the chosen range and copies through the report services, then shows the page that was on
// screen before.
void TFormSestP::RunPrint(const TPreviewPrintChoice& choice)
{
    const int page = CurrentPage();
    // The current page is 0-based and the range 1-based, so printing only the page shown at index
    // 3 prints page 4 to page 4.
    const int start = choice.PrintActualPage ? page + 1 : choice.StartPage;
    const int end = choice.PrintActualPage ? page + 1 : choice.EndPage;
    // The print-background choice counts only when it was offered, and it also stays for later
    // prints and PDF runs.
    if (choice.ShowBackground)
        m_backgroundInOutput = choice.PrintBackground;
    m_output->SetBackground(m_background, m_output->BackgroundRect, m_backgroundInOutput);
    if (OnBeforePrint)
        OnBeforePrint();
    // Without services or a report nothing is printed, but the before and after hooks still run
    // and the page is redisplayed.
    TReportServices* services = ReportServices();
    if (services && m_report) {
        TRangeGuard range(*m_output, m_report, start, end, choice.Copies);
        services->Print(*m_report, choice.PrinterIndex, choice.PrintToFile ? QStringLiteral("FILE:") : QString());
    }
    if (OnAfterPrint)
        OnAfterPrint();
    // Printing draws other pages into the output, so the page shown before is drawn again.
    Redisplay(page);
}

// The PDF button runs without a dialog choice and exports every page.
void TFormSestP::ExportPdf()
{
    RunPdf(nullptr);
}

// Exports to PDF, with the range from the print dialog when it passes a choice, otherwise pages 1
// to the page count.
void TFormSestP::RunPdf(const TPreviewPrintChoice* choice)
{
    if (!ActionPdf->isEnabled() || !m_output)
        return;
    // A failed PDF check ends the run before a file name is asked.
    if (PdfCheck && !PdfCheck())
        return;
    QString fileName = m_pdfFileName;
    if (!ui::AskExportFileName(fileName, 255, m_pdfFileName, kPdfTag, QStringLiteral("PDF"), true))
        return;
    const int page = CurrentPage();
    // Any background picture with content always goes into the PDF, and the choice stays for later
    // runs.
    if (m_background && !m_background->IsEmpty())
        m_backgroundInOutput = true;
    m_output->SetBackground(m_background, m_output->BackgroundRect, m_backgroundInOutput);
    int start = 1;
    int end = m_output->PageCount();
    int copies = m_output->Copies;
    if (choice) {
        start = choice->PrintActualPage ? page + 1 : choice->StartPage;
        end = choice->PrintActualPage ? page + 1 : choice->EndPage;
        copies = choice->Copies;
    }
    if (OnBeforePrint)
        OnBeforePrint();
    // The result stays seJina when there are no services or report, so no file is offered then.
    int result = seJina;
    TReportServices* services = ReportServices();
    if (services && m_report) {
        TRangeGuard range(*m_output, m_report, start, end, copies);
        result = services->PrintPdf(*m_report, fileName, true);
    }
    if (OnAfterPrint)
        OnAfterPrint();
    Redisplay(page);
    // The file is offered only when the services report success and the file really exists.
    if (result == seOK && QFile::exists(fileName))
        ui::OfferExportedFile(fileName, kPdfTag, QStringLiteral("PDF"), false);
}

// ---- file exports

bool TFormSestP::AskExportFile(const QString& filter, const QString& ext, QString& fileName, QString& dialogName)
{
    // Asks for a file name with the converted filter; the default extension is added only when the
    // chosen name has none, and a name in a missing directory is rejected with an error.
    if (ui::PromptSaveFileName(QStringLiteral("Výběr souboru"), dialogName, 255, DialogFilter(filter)) !=
        platform::IdOk)
        return false;
    fileName = dialogName;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += ext;
    if (!QFileInfo(QFileInfo(fileName).absolutePath()).isDir()) {
        ExportError(fileName, platform::FileErrorReason(platform::ErrPathNotFound));
        return false;
    }
    return true;
}

// Asks once about every file the export would replace, except the name the file dialog itself
// already asked about.
bool TFormSestP::ConfirmOverwrite(const QStringList& names, const QString& asked)
{
    // The file dialog has asked about the name it gave; the others are ours.
    QStringList existing;
    for (const QString& name : names)
        if (name != asked && QFileInfo::exists(name))
            existing << QFileInfo(name).fileName();
    if (existing.isEmpty())
        return true;
    // At most three names are listed: five existing files show as "a1.emf, a2.emf, a3.emf, ...".
    const QString list = existing.size() > 3 ? existing.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(", ...")
                                             : existing.join(QStringLiteral(", "));
    QVector<bool> none;
    // The default button is No, so pressing Enter does not overwrite.
    return platform::Ui().MessageBox(QStringLiteral("Potvrzení"),
                                     QStringLiteral("Soubor již existuje: %1\nPřepsat?").arg(list),
                                     platform::MbYesNo | platform::MbIconQuestion | platform::MbDefButton2, {},
                                     none) == platform::IdYes;
}

// Writes one file through the report services, with the output's background setting; -1 for page
// selects the whole report, otherwise the 0-based page.
int TFormSestP::WriteOutput(TPageFileFormat format, const QString& fileName, int page, QString& reason)
{
    TReportServices* services = ReportServices();
    if (!services || !m_report)
        return seJina;
    // The reason text is filled by the services when the write fails, for ExportError.
    return services->WriteFile(*m_report, format, fileName, page, m_output->DrawBackground, false, &reason);
}

// Runs one file export chosen by kind: it picks the filter and default extension, asks for the
// name, confirms overwrites, writes the file or files and then redraws the page shown.
void TFormSestP::ExportFile(int kind)
{
    if (!m_output)
        return;
    static const QString emfFilter =
        QStringLiteral("Enhanced meta file (*.emf)|*.EMF|Windows meta file (*.wmf)|*.WMF");
    static const QString htmlFilter = QStringLiteral("Soubor HTML (*.html)|*.HTML|Všechny soubory (*.*)|*.*");
    QString filter;
    QString ext;
    switch (kind) {
    case ExpTxt:
        filter = QStringLiteral("Textový soubor (*.txt)|*.TXT|Všechny soubory (*.*)|*.*");
        ext = QStringLiteral(".txt");
        break;
    case ExpRtf:
        filter = QStringLiteral("Soubor RTF (*.rtf)|*.RTF|Všechny soubory (*.*)|*.*");
        ext = QStringLiteral(".rtf");
        break;
    case ExpPgEmf:
    case ExpEmf:
        filter = emfFilter;
        // The metafile format is taken from the final name: a name ending in ".wmf" is written as
        // WMF, any other as EMF.
        ext = QStringLiteral(".wmf");
        break;
    case ExpSpl:
        filter = QStringLiteral("Spool meta file (*.spl)|*.SPL");
        ext = QStringLiteral(".spl");
        break;
    default:
        filter = htmlFilter;
        ext = QStringLiteral(".html");
        break;
    }
    QString asked;
    QString dialogName;
    if (!AskExportFile(filter, ext, asked, dialogName))
        return;
    // All-page exports make one file per page, numbered from 1 by PageFileName, while the page
    // handed to WriteOutput counts from 0.
    const bool allPages = kind == ExpEmf || kind == ExpHtml;
    const int page = CurrentPage();
    QStringList names;
    if (allPages)
        for (int i = 1; i <= m_output->PageCount(); ++i)
            names << PageFileName(asked, i);
    else
        names << asked;
    // the dialog's own question covers the name it gave, not one we added an extension to
    if (!ConfirmOverwrite(names, dialogName))
        return;

    int result = seOK;
    QString failed = asked; // the file that was not written
    QString reason;
    switch (kind) {
    case ExpTxt: result = WriteOutput(TPageFileFormat::Text, asked, -1, reason); break;
    case ExpRtf: result = WriteOutput(TPageFileFormat::Rtf, asked, -1, reason); break;
    case ExpPgEmf:
        result = WriteOutput(IsWmfName(asked) ? TPageFileFormat::Wmf : TPageFileFormat::Emf, asked, page, reason);
        break;
    case ExpSpl: result = WriteOutput(TPageFileFormat::Spool, asked, -1, reason); break;
    case ExpPgHtml: result = WriteOutput(TPageFileFormat::Html, asked, page, reason); break;
    case ExpEmf:
    case ExpHtml:
        // The loop stops at the first file that fails, and failed then names that file for the
        // error message.
        for (int i = 0; i < names.size() && result == seOK; ++i) {
            const TPageFileFormat format = kind == ExpHtml ? TPageFileFormat::Html
                                           : IsWmfName(names[i]) ? TPageFileFormat::Wmf
                                                                 : TPageFileFormat::Emf;
            failed = names[i];
            result = WriteOutput(format, names[i], i, reason);
        }
        break;
    default: break;
    }
    // Writing draws other pages into the output, so the page shown before is drawn again before
    // any error appears.
    Redisplay(page);
    if (result != seOK)
        ExportError(failed, reason);
}

// ---- the view layer's preview operation

void PlaceReportWindow(QWidget& window, const QRect& rect, int position, int windowState)
{
    // An empty rectangle keeps the window's present geometry.
    if (!rect.isEmpty())
        window.setGeometry(rect);
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    // Without any screen a 1024 by 768 area is assumed.
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    if (windowState == 2)
        window.resize(avail.size()); // the maximised size, so that a fit is computed for it
    // Position values from 4 up centre the window on the available area; lower ones keep its
    // place.
    if (position >= 4) // centred on the screen, the desktop or the owner
        window.move(avail.center() - QPoint(window.width() / 2, window.height() / 2));
    if (windowState == 2)
        window.setWindowState(Qt::WindowMaximized);
    else if (windowState == 1)
        window.setWindowState(Qt::WindowMinimized);
}

// Runs a modal preview of the report's output and returns 1 when it was closed with the close
// action, 0 when it was rejected. Rejection covers returning to the template and closing by the
// window frame, since QDialog rejects on close.
int ShowReportPreview(TSestavaTyp& report, const QRect& rect, int position, int windowState, int zoomPercent,
                      int fitMode, bool allowEdit)
{
    TSestVystup& output = report.Vystup();
    TFormSestP form(QApplication::activeWindow());
    // The output title wins over the report's name; a stored output keeps its own title, which
    // SetOutput adds.
    const QString title = report.OutputTitle.isEmpty() ? report.GetReportName() : report.OutputTitle;
    if (!title.isEmpty() && !output.ShowingStored)
        form.setWindowTitle(title);
    // The report's rectangle is rebuilt so that right() and bottom() are left plus width and top
    // plus height, as DrawPage expects.
    const QRect r = report.BackgroundRect();
    form.SetBackground(report.BackgroundPicture ? &*report.BackgroundPicture : nullptr,
                       QRect(QPoint(r.left(), r.top()), QPoint(r.left() + r.width(), r.top() + r.height())),
                       output.DrawBackground);
    form.SetPdfFileName(report.PdfFileName);
    // The hooks capture the report by reference; it outlives the form, which lives only inside
    // this call.
    form.OnBeforePrint = [&report] { report.DoBeforePrintPreview(); };
    form.OnAfterPrint = [&report] { report.DoAfterPrintPreview(); };
    form.OnUserAction = [&report](int page) { report.DoPreviewCustomEvent(page); };
    form.SetUserAction(false, QString());
    form.SetReport(&report);
    form.SetOutput(&output);
    if (!output.ShowingStored)
        form.SetReportFileName(report.GetReportFileName());

    // The window is placed and sized before the zoom is chosen, so a fit is computed for the size
    // it will be shown at.
    PlaceReportWindow(form, rect, position, windowState);

    // The report's own menu items are added to the end of the context menu for live reports only.
    if (report.UserPopupMenu && !output.ShowingStored && !report.UserPopupMenu->actions().isEmpty()) {
        // the items themselves, with their submenus, handlers and states
        form.PopupMenuPreview->addSeparator();
        form.PopupMenuPreview->addActions(report.UserPopupMenu->actions());
    }

    // A remembered zoom, when found, takes the place of the requested percentage and fit mode.
    const bool remembered = !output.ShowingStored && form.LoadZoom();
    if (!remembered)
        form.ApplyZoom(NearestZoomStep(zoomPercent), fitMode);
    form.EnableEdit(allowEdit);
    const int result = form.exec();
    // The zoom is saved after the dialog ends, for live reports only.
    if (!output.ShowingStored)
        form.SaveZoom();
    return result == QDialog::Accepted ? 1 : 0;
}

} // namespace report
