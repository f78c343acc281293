/*
 * Works out how a report page of a given paper size and margins goes onto the printer's medium,
 * and lets the operator cut it, scale it or spread it over several sheets. TFitMedium holds the
 * sizes in 1/100 inch and derives the percentage and the sheet counts. The form takes the paper
 * from SetInfo and the medium from the printer (ReadMedium). Each option click, turn or printer
 * change recomputes TFitMedium and calls ShowInfo, which relabels the form and repaints the
 * sketch. On accept, a checked turn is passed on to the printer's orientation.
 */
#include "report/view/SestZpr.h"

#include "report/print/RPrinter.h"
#include "report/print/SestPapir.h"
#include "report/view/PrinterDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

int R(double x)
{
    return int(std::nearbyint(x)); // halves to the even neighbour
}

// White with aqua on every pixel whose row and column are both even or both odd.
QImage FillPattern()
{
    QImage pattern(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern.setPixel(x, y, (x % 2) == (y % 2) ? qRgb(0, 255, 255) : qRgb(255, 255, 255));
    return pattern;
}

QRect Ltrb(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

// Truncates: 4960 pixels at 600 dpi give 826 (826.67). The 64-bit product keeps pixels * 100 from
// overflowing an int.
int PixelsToHundredths(int pixels, int dpi)
{
    return dpi > 0 ? int(qint64(pixels) * 100 / dpi) : 0;
}

// ---- the arithmetic ---------------------------------------------------------------

void TFitMedium::ApplyMinimum()
{
    // Scale applies the current percentage to the margins, so in Zoom the limit shrinks with it.
    // Example at 100 %: margins 50 + 50 and a medium of 100 make the medium 101.
    if (MediumWidth <= Scale(LeftMargin + RightMargin))
        MediumWidth = Scale(LeftMargin + RightMargin) + 1;
    if (MediumHeight <= Scale(TopMargin + BottomMargin))
        MediumHeight = Scale(TopMargin + BottomMargin) + 1;
}

int TFitMedium::SheetsFor(int paper, int medium, int marginSum)
{
    // Each further sheet repeats the margins of the one before, so it adds only the medium less
    // both margins; a step of zero or less would never cover the rest, hence one sheet.
    const int step = medium - marginSum; // what each further sheet covers
    if (step <= 0)
        return 1;
    int sheets = 1;
    qint64 uncovered = qint64(paper) - medium;
    // Up to 1 % of the medium may stay uncovered. Example: paper 1169, medium 826, margins 50
    // leave 343 uncovered, more than 8, so a second sheet takes 776 and leaves -433, giving 2;
    // paper 830 leaves 4 and stays at 1.
    while (uncovered > medium / 100) {
        ++sheets;
        uncovered -= step;
    }
    return sheets;
}

void TFitMedium::Choose(TOption option)
{
    Option = option;
    switch (option) {
    case Cut:
        SheetsAcross = SheetsDown = 1;
        Percent = 100;
        break;
    case Zoom:
        SheetsAcross = SheetsDown = 1;
        Percent = 100;
        if (PaperWidth > 0 && PaperHeight > 0)
            Percent = std::min(MediumWidth * 100 / PaperWidth, MediumHeight * 100 / PaperHeight);
        break;
    case Multi:
        Percent = 100;
        // Multi prints at 100 %, so the unscaled margins go into the sheet counts.
        SheetsAcross = SheetsFor(PaperWidth, MediumWidth, LeftMargin + RightMargin);
        SheetsDown = SheetsFor(PaperHeight, MediumHeight, TopMargin + BottomMargin);
        break;
    }
}

void TFitMedium::Turn()
{
    std::swap(MediumWidth, MediumHeight);
    MediumOrientation = MediumOrientation == 0 ? 1 : 0;
    // Computed again because the percentage and sheet counts depend on which side of the medium is
    // its width.
    Choose(Option);
}

// ---- the sketch ---------------------------------------------------------------------

class TFormNerixReportZoom::TSketch : public QWidget
{
public:
    TSketch(const TFitMedium& fit, QWidget* parent) : QWidget(parent), m_fit(fit), m_pattern(FillPattern()) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const TFitMedium& f = m_fit;
        const int w = width(), h = height();
        const int lr = f.LeftMargin + f.RightMargin, tb = f.TopMargin + f.BottomMargin;
        // The drawn extent is the sheets laid out with their overlaps, or the scaled paper when
        // that is larger, so neither is clipped.
        const double totalW = std::max<double>(
            double(f.MediumWidth - f.Scale(lr)) * (f.SheetsAcross - 1) + f.MediumWidth, f.Scale(f.PaperWidth));
        const double totalH = std::max<double>(
            double(f.MediumHeight - f.Scale(tb)) * (f.SheetsDown - 1) + f.MediumHeight, f.Scale(f.PaperHeight));
        if (totalW <= 0 || totalH <= 0)
            return;
        double r = 0;
        int dx = 0, dy = 0;
        // The longer extent fixes the ratio, leaving 3 pixels for the shadow, and the other side
        // is centred. Example on 200 x 200 with extents 1169 x 826: r = 197 / 1169 ≈ 0.1685 and dy
        // = R((200 - 139.2 - 3) / 2) = 29.
        if (totalH < totalW) {
            r = (w - 3) / totalW;
            dy = R((h - totalH * r - 3) / 2);
        } else {
            r = (h - 3) / totalH;
            dx = R((w - totalW * r - 3) / 2);
        }
        const double pw = f.Scale(f.PaperWidth), ph = f.Scale(f.PaperHeight);
        // The paint order layers the drawing: grey shadow offset by 3, white paper over it, the
        // patterned print area between the scaled margins, then the sheets on top.
        p.setPen(QPen(Qt::gray));
        p.setBrush(Qt::gray);
        p.drawRect(Ltrb(dx + 3, dy + 3, R(pw * r + dx + 3), R(ph * r + dy + 3)));
        p.setPen(QPen(Qt::black));
        p.setBrush(Qt::white);
        p.drawRect(Ltrb(dx, dy, R(pw * r + dx), R(ph * r + dy)));
        p.setPen(QPen(Qt::blue));
        p.setBrush(QBrush(m_pattern));
        p.drawRect(Ltrb(R(f.Scale(f.LeftMargin) * r + dx), R(f.Scale(f.TopMargin) * r + dy),
                        R(f.Scale(f.PaperWidth - f.RightMargin) * r + dx),
                        R(f.Scale(f.PaperHeight - f.BottomMargin) * r + dy)));
        p.setPen(QPen(Qt::red, 0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // Each sheet starts one medium less both margins after the one before, so neighbouring
        // dotted rectangles overlap by the margins, as in SheetsFor.
        const double stepX = r * (f.MediumWidth - lr), stepY = r * (f.MediumHeight - tb);
        for (int j = 0; j < f.SheetsDown; ++j)
            for (int k = 0; k < f.SheetsAcross; ++k)
                p.drawRect(Ltrb(R(k * stepX + dx), R(j * stepY + dy), R(k * stepX + dx + r * f.MediumWidth),
                                R(j * stepY + dy + r * f.MediumHeight)));
    }

private:
    // The form's own TFitMedium, read at every paint, so the update in ShowInfo is enough to show
    // the current values.
    const TFitMedium& m_fit;
    QImage m_pattern;
};

// ---- the form -------------------------------------------------------------------------

TFormNerixReportZoom::TFormNerixReportZoom(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormNerixReportZoom"));
    setWindowTitle(QStringLiteral("Nerix - možnosti tisku"));
    setFixedSize(456, 258);

    auto label = [this](const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, this);
        l->setGeometry(x, y, w, 18);
        return l;
    };
    label(QStringLiteral("Formát tiskové sestavy:"), 8, 8, 156);
    m_infoReport = label(QStringLiteral("-"), 166, 8, 80);
    m_infoReport->setObjectName(QStringLiteral("InfoReport"));
    label(QStringLiteral("Formát média v tiskárně:"), 8, 30, 156);
    m_infoPrinter = label(QStringLiteral("-"), 166, 30, 80);
    m_infoPrinter->setObjectName(QStringLiteral("InfoPrinter"));

    m_sketch = new TSketch(m_fit, this);
    m_sketch->setObjectName(QStringLiteral("PaintBox"));
    m_sketch->setGeometry(248, 8, 200, 200);

    auto* group = new QGroupBox(QStringLiteral("Možnosti tisku:"), this);
    group->setGeometry(8, 56, 232, 150);
    auto radio = [group](const QString& name, const QString& text, int y, int width) {
        auto* b = new QRadioButton(text, group);
        b->setObjectName(name);
        b->setGeometry(10, y, width, 22);
        return b;
    };
    m_cut = radio(QStringLiteral("RadioButtonCut"), QStringLiteral("Oříznout tiskovou sestavu"), 22, 215);
    m_zoom = radio(QStringLiteral("RadioButtonZoom"), QStringLiteral("Zmenšit měřítko tisku"), 50, 170);
    m_labelZoom = new QLabel(QStringLiteral("100 %"), group);
    m_labelZoom->setObjectName(QStringLiteral("LabelZoom"));
    m_labelZoom->setGeometry(182, 52, 46, 18);
    m_multi = radio(QStringLiteral("RadioButtonMulti"), QStringLiteral("Tisknout na více listů"), 78, 215);
    m_turn = new QCheckBox(QStringLiteral("Otočit médium v tiskárně"), group);
    m_turn->setObjectName(QStringLiteral("CheckBox1"));
    m_turn->setGeometry(10, 114, 210, 22);
    // Checked before the toggled signals are connected, so no OptionClicked runs here; TFitMedium
    // already starts with Cut.
    m_cut->setChecked(true);

    auto button = [this](const QString& name, const QString& text, int x) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(x, 220, 100, 28);
        b->setAutoDefault(false);
        return b;
    };
    m_printer = button(QStringLiteral("BitBtn1"), QStringLiteral("Tiskárna..."), 8);
    m_ok = button(QStringLiteral("BitBtn3"), QStringLiteral("Tisknout"), 240);
    m_cancel = button(QStringLiteral("BitBtn2"), QStringLiteral("Storno"), 348);

    // arrow keys check the next option without a click
    auto option = [this](QRadioButton* b, TFitMedium::TOption o) {
        connect(b, &QRadioButton::toggled, this, [this, o](bool on) {
            if (on)
                OptionClicked(o);
        });
    };
    option(m_cut, TFitMedium::Cut);
    option(m_zoom, TFitMedium::Zoom);
    option(m_multi, TFitMedium::Multi);
    connect(m_turn, &QCheckBox::toggled, this, &TFormNerixReportZoom::TurnClicked);
    connect(m_printer, &QPushButton::clicked, this, &TFormNerixReportZoom::PrinterClicked);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(m_cut, m_zoom);
    setTabOrder(m_zoom, m_multi);
    setTabOrder(m_multi, m_turn);
    setTabOrder(m_turn, m_printer);
    setTabOrder(m_printer, m_ok);
    setTabOrder(m_ok, m_cancel);

    // The default set-up opens the printer dialog on the printer object's current printer. As a
    // public member, it can be replaced before exec.
    RunPrinterSetup = [] { return ShowPrinterDialog(Printer().PrinterIndex()); };
    // Runs before SetInfo, while the paper and margins are still zero, so the minimum only turns a
    // missing medium into 1 x 1.
    ReadMedium();
    m_cut->setFocus();
}

void TFormNerixReportZoom::ReadMedium()
{
    try {
        m_fit.MediumWidth = PixelsToHundredths(PrinterPhysicalWidth(), PrinterPixelsPerInchX());
        m_fit.MediumHeight = PixelsToHundredths(PrinterPhysicalHeight(), PrinterPixelsPerInchY());
        m_fit.MediumOrientation = PrinterOrientation();
    } catch (const EPrinter&) {
        // ApplyMinimum then makes each side one unit more than its scaled margins.
        m_fit.MediumWidth = m_fit.MediumHeight = 0; // no printer: the minimum stands in
        m_fit.MediumOrientation = 0;
    }
    m_fit.ApplyMinimum();
    ShowInfo();
}

void TFormNerixReportZoom::SetMedium(int width, int height, int orientation)
{
    m_fit.MediumWidth = width;
    m_fit.MediumHeight = height;
    m_fit.MediumOrientation = orientation;
    m_fit.ApplyMinimum();
    ShowInfo();
}

void TFormNerixReportZoom::SetInfo(int paperWidth, int paperHeight, int leftMargin, int rightMargin, int topMargin,
                                   int bottomMargin)
{
    m_fit.PaperWidth = paperWidth;
    m_fit.PaperHeight = paperHeight;
    m_fit.LeftMargin = leftMargin;
    m_fit.RightMargin = rightMargin;
    m_fit.TopMargin = topMargin;
    m_fit.BottomMargin = bottomMargin;
    m_fit.ApplyMinimum();
    ShowInfo();
}

void TFormNerixReportZoom::ShowInfo()
{
    m_infoReport->setText(QStringLiteral("%1 x %2").arg(m_fit.PaperWidth).arg(m_fit.PaperHeight));
    m_infoPrinter->setText(QStringLiteral("%1 x %2").arg(m_fit.MediumWidth).arg(m_fit.MediumHeight));
    m_labelZoom->setText(QStringLiteral("%1 %").arg(m_fit.Percent));
    m_sketch->update();
}

void TFormNerixReportZoom::OptionClicked(TFitMedium::TOption option)
{
    m_fit.Choose(option);
    ShowInfo();
}

void TFormNerixReportZoom::TurnClicked()
{
    m_fit.Turn();
    ShowInfo();
}

void TFormNerixReportZoom::PrinterClicked()
{
    // The printer gets the medium's orientation first, so the set-up opens with any turn already
    // made.
    SetPrinterOrientation(m_fit.MediumOrientation);
    bool chosen = false;
    try {
        // A missing set-up function or a printer error counts as cancelled and leaves the medium
        // as it was.
        chosen = RunPrinterSetup && RunPrinterSetup();
    } catch (const EPrinter&) {
        chosen = false;
    }
    if (chosen) {
        // A new printer can bring a new medium. ReadMedium does not recompute the option, so it is
        // chosen again here.
        ReadMedium();
        m_fit.Choose(m_fit.Option);
    }
    ShowInfo();
}

void TFormNerixReportZoom::done(int result)
{
    if (result == QDialog::Accepted && m_turn->isChecked())
        SetPrinterOrientation(m_fit.MediumOrientation);
    QDialog::done(result);
}

void TFormNerixReportZoom::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        m_cancel->click();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a focused button clicks that button (Tiskárna..., Storno); elsewhere, such as
        // on an option, it prints.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()))
            b->click();
        else
            m_ok->click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool AskFitToMedium(int& sheetsDown, int& sheetsAcross, int& percent)
{
    TFormNerixReportZoom form;
    // The dialog is fed the global page size and margins; the sheets and percentage are written
    // back only on accept.
    form.SetInfo(PaperWidth(), PaperHeight(), LeftMargin, RightMargin, TopMargin, BottomMargin);
    if (form.exec() != QDialog::Accepted)
        return false;
    sheetsDown = form.SheetsDown();
    sheetsAcross = form.SheetsAcross();
    percent = form.Percent();
    return true;
}

} // namespace report
