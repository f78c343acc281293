/*
 * Draws the percent gauge and runs the progress box around it. TDGrmod lays the box out in
 * ProgressBoxStart, sizes its TRaGauge and calls Setup with the total. Each ProgressBoxStep moves
 * the gauge through SetPosition. The gauge's OnStepped hook and a one-second timer both call
 * UpdateTimes, which recomputes the time-left estimate and repaints. ProgressBoxFinish stops the
 * timer, hides and resets the gauge and clears the title, after which paintEvent only fills the
 * background. The gauge paints either a flat bar or raised bevels, chosen once in its constructor
 * from the system version code.
 */
#include "ui/RaGauge.h"
#include "ui/RaControls.h"
#include "ui/RaTextExtent.h"
#include "ui/RaWaitPanel.h"

#include "base/RaCommon.h"
#include "base/RaNumbers.h"
#include "base/RaWinVer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace ui {

// Shown in the time-left place while no estimate can be given.
static const QString Blanks8(8, QLatin1Char(' '));

TRaGauge::TRaGauge(QWidget* parent) : QFrame(parent)
{
    m_flat = base::GetWindowsVersionCode() >= 22;
    // Overrides the member default of 3: flat gauges get a 1-pixel border, raised ones 2-pixel
    // bevels.
    m_bevelWidth = m_flat ? 1 : 2;
    // Starts empty and hidden; Setup shows it once the box has given it its geometry.
    resize(0, 0);
    hide();
}

void TRaGauge::Setup(qint64 total)
{
    // Setup reads width(), so the gauge must already have its final geometry, as ProgressBoxStart
    // sets it just before.
    m_barWidth = 0;
    m_lastPercent = 0;
    m_percent = 0;
    m_max = total;
    if (total != 0)
        m_pixelsPerUnit = (long double)(m_flat ? width() - 2 : width()) / total;
    // With total 1000 over 200 pixels the step is 5, so only every fifth raw position is drawn; a
    // zero width gives step 1.
    m_redrawStep = width() > 0 ? std::max<qint64>(total / width(), 1) : 1;
    setFont(PanelFont(UseBoldFont(window())));
    const QString sample = QStringLiteral(" 00 %");
    const int textWidth = TextWidthS(font(), sample);
    // Centred for a two-digit sample; the drawn text is always three digits wide plus " %".
    m_textX = (width() - textWidth) / 2;
    m_textY = (height() - TextHeightS(font(), sample)) / 2;
    m_setUp = true;
    // The first Setup shows the gauge; later ones only redraw it.
    if (isHidden())
        show();
    else
        repaint();
}

void TRaGauge::Reset()
{
    m_setUp = false;
}

QString TRaGauge::PercentText() const
{
    // The percentage is right-aligned in three places, so 7 gives "  7 %".
    return QStringLiteral("%1 %").arg(m_lastPercent, 3);
}

void TRaGauge::SetPosition(qint64 position, bool asPercent)
{
    // Nothing happens without a parent or before a Setup with a non-zero total.
    if (!parentWidget() || m_max == 0)
        return;
    qint64 p = position;
    if (asPercent)
        p = qint64(std::rint((long double)p * m_max / 100)); // a half goes to the even neighbour
    // A position past the total counts as the total.
    p = std::min(p, m_max);
    // The percentage is stored on every call, even when nothing is drawn, so the time-left
    // estimate sees the latest value.
    m_percent = p == m_max ? 100.0 : double((long double)p / m_max * 100);
    // Raw positions off the redraw step are skipped unless they reach the end: with step 5,
    // position 7 returns here.
    if (!asPercent && p % m_redrawStep != 0 && p != m_max)
        return;
    // The last position fills the whole width whatever the rounding; others are truncated to whole
    // pixels.
    const int x = p == m_max ? width() : int(p * m_pixelsPerUnit);
    // The bar never shrinks, and a move within the same pixel draws nothing.
    if (x <= m_barWidth)
        return;
    // Lets pending events run during the caller's long work before the bar grows.
    QCoreApplication::processEvents();
    m_barWidth = x;
    m_lastPercent = int(m_percent);
    if (isVisible())
        repaint();
    if (OnStepped)
        OnStepped();
}

void TRaGauge::paintEvent(QPaintEvent*)
{
    // Nothing is painted between Reset and the next Setup.
    if (!m_setUp)
        return;
    QPainter painter(this);
    if (m_flat)
        PaintFlat(painter);
    else
        PaintRaised(painter);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(m_textX, m_textY, width() - m_textX, height() - m_textY, Qt::AlignLeft | Qt::AlignTop,
                     PercentText());
}

void TRaGauge::PaintFlat(QPainter& painter)
{
    const QColor shadow = palette().color(QPalette::Dark);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(shadow);
    painter.drawRect(0, 0, width() - 1, height() - 1);
    // The bar stays inside the border: at width 202 and bar width 100 it fills 100 pixels from x =
    // 1, and a full bar fills 200.
    const int barEnd = std::min(width() - 1, m_barWidth + 1);
    if (barEnd > 1)
        painter.fillRect(1, 1, barEnd - 1, height() - 2, shadow);
}

void TRaGauge::PaintRaised(QPainter& painter)
{
    qDrawShadePanel(&painter, rect(), palette(), true, m_bevelWidth, &palette().brush(QPalette::Button));
    // The inner raised panel appears only once it can hold both bevels, 4 pixels at bevel width 2.
    if (m_barWidth >= 2 * m_bevelWidth)
        qDrawShadePanel(&painter, 0, 0, m_barWidth, height(), palette(), false, m_bevelWidth);
}

static qint64 SteadyMs()
{
    // Started at the first call; every later value is milliseconds since then.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// "hh:mm:ss" of a count of milliseconds; the hours go on past a day.
static QString DurationText(qint64 ms)
{
    // A negative span counts as zero; 3 725 000 ms gives 3725 s, that is "01:02:05".
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return base::ZeroPad2(seconds / 3600) + QLatin1Char(':') + base::ZeroPad2(seconds / 60 % 60) + QLatin1Char(':')
           + base::ZeroPad2(seconds % 60);
}

// The box gets a parent only from a form on the main thread. Otherwise it returns hidden with no
// gauge, and every operation below checks parentWidget() first.
TDGrmod::TDGrmod(QWidget* form) : QFrame(form && OnMainThread() ? form : nullptr), Clock(SteadyMs)
{
    hide();
    if (!parentWidget())
        return;
    resize(30, 30);
    m_textBold = UseBoldFont(form);
    m_gauge = new TRaGauge(this);
    // Each move of the bar refreshes the times at once; the timer refreshes them every second even
    // while no step arrives.
    m_gauge->OnStepped = [this] { UpdateTimes(); };
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TDGrmod::UpdateTimes);
}

int TDGrmod::ProgressBoxStart(const QString& title, const QString& secondText, qint64 total)
{
    QWidget* form = parentWidget();
    // Without a form, 1 is returned and nothing is shown.
    if (!form)
        return 1;
    m_startMs = Clock();
    m_estimateShown = false;
    m_remaining = Blanks8;
    m_title = base::TypographyDashes(title);
    m_secondText = base::TypographyDashes(secondText);
    const int titleWidth = TextWidthS(PanelFont(UseBoldFont(form)), m_title);
    // The box is at least 300 pixels wide: a 300-pixel title gives 340, with the title starting at
    // x = 20.
    const int boxWidth = std::max(260, titleWidth) + 40;
    const int boxHeight = 144;
    m_titleX = (boxWidth - titleWidth) / 2;
    // Since the box is at least 300 wide, width / 6 is at least 50 and the margin comes to 50.
    m_textLeft = std::min(boxWidth / 6, 50);
    resize(boxWidth, boxHeight);

    const int gaugeHeight = m_gauge->Flat() ? 22 : 26;
    // The gauge spans the box between the margins, 20 pixels above the bottom; its geometry is set
    // before Setup, which reads it.
    m_gauge->setGeometry(m_textLeft, boxHeight - gaugeHeight - 20, boxWidth - 2 * m_textLeft, gaugeHeight);
    m_gauge->Setup(total);

    // Centred on the form when it fits, otherwise at the left; always 20 pixels from the top.
    move(boxWidth < form->width() ? (form->width() - boxWidth) / 2 : 0, 20);
    m_timer.start();
    if (isHidden())
        show();
    raise();
    // Painted and processed at once, so the box is visible before the caller's work begins.
    repaint();
    QCoreApplication::processEvents();
    return int(std::max<qint64>(m_gauge->RedrawStep(), 1));
}

void TDGrmod::ProgressBoxStep(qint64 position, bool asPercent)
{
    if (!parentWidget())
        return;
    m_gauge->SetPosition(position, asPercent);
    UpdateTimes();
}

void TDGrmod::ProgressBoxFinish(const QString& report)
{
    if (!parentWidget())
        return;
    // The timer stops first, so no further time update reaches the box.
    m_timer.stop();
    // The report's running time is measured now, before the box is hidden.
    if (!report.isEmpty())
        base::InfoBox(report, QStringLiteral("Celková doba běhu: ") + ElapsedText());
    m_gauge->hide();
    m_gauge->Reset();
    hide();
    // An empty title makes paintEvent fill only the background.
    m_title.clear();
    QCoreApplication::processEvents();
}

qint64 TDGrmod::ElapsedMs() const
{
    return Clock() - m_startMs;
}

QString TDGrmod::TotalText() const
{
    const QString count = base::InsertThousands(QString::number(m_gauge ? m_gauge->Max() : 0), base::ThousandsKind,
                                                base::ThousandsSeparator);
    return QStringLiteral("Celkem: ") + count + QLatin1Char(' ') + m_secondText;
}

QString TDGrmod::ElapsedText() const
{
    return DurationText(ElapsedMs());
}

QString TDGrmod::RemainingText()
{
    const qint64 e = ElapsedMs();
    const double percent = m_gauge ? m_gauge->Percent() : 0;
    // No estimate during the first 5 seconds or while nothing is done.
    if (e <= 5000 || percent <= 0)
        return Blanks8;
    if (percent >= 100)
        return QStringLiteral("00:00:00");
    // Time left = elapsed × 100 / percent − elapsed: 20 s at 25 % gives 80 000 − 20 000 = 60 000
    // ms.
    const double r = std::fabs(100.0 / percent * double(e) - double(e));
    // An estimate under 2.5 s is not shown first; once any estimate has been shown (the flag
    // resets at each start), short ones are shown too.
    if (!std::isfinite(r) || (r < 2500 && !m_estimateShown))
        return Blanks8;
    m_estimateShown = true;
    // the time left as a time of day, rounded up by a second
    return DurationText((qint64(r) + 1000) % (24 * 3600 * 1000));
}

void TDGrmod::UpdateTimes()
{
    if (!parentWidget())
        return;
    m_remaining = RemainingText();
    if (isVisible())
        repaint();
}

void TDGrmod::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (m_title.isEmpty())
        return;
    painter.setPen(palette().color(QPalette::ButtonText));
    // The title's font follows the form's bold setting at each paint; the other lines use the
    // setting taken at construction.
    const QFont titleFont = PanelFont(UseBoldFont(parentWidget()));
    painter.setFont(titleFont);
    painter.drawText(QRect(m_titleX, m_titleY, width() - m_titleX, TextHeightS(titleFont, m_title)),
                     Qt::AlignLeft | Qt::AlignTop, m_title);
    const QFont textFont = PanelFont(m_textBold);
    const int lineHeight = TextHeightS(textFont, m_title);
    painter.setFont(textFont);
    painter.drawText(QRect(m_textLeft, 54, width() - m_textLeft, lineHeight), Qt::AlignLeft | Qt::AlignTop,
                     TotalText());
    const int gaugeRight = m_textLeft + m_gauge->width();
    // Elapsed time on the left and the estimate on the right share one row ending at the gauge's
    // right edge.
    painter.drawText(QRect(m_textLeft, 70, gaugeRight - m_textLeft, lineHeight), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Doba běhu: ") + ElapsedText());
    painter.drawText(QRect(m_textLeft, 70, gaugeRight - m_textLeft, lineHeight), Qt::AlignRight | Qt::AlignTop,
                     QLatin1Char(' ') + m_remaining);
    DrawPanelBorder(painter, *this);
}

} // namespace ui
