// The percent gauge and the progress box that the data engine shows at the
// top of the active form during long steps: a title, the total count, the
// gauge, the running time and an estimate of the time left.
#pragma once

#include <QFrame>
#include <QTimer>

#include <functional>

namespace ui {

class TRaGauge : public QFrame
{
    Q_OBJECT

public:
    explicit TRaGauge(QWidget* parent);

    // Prepares the gauge for a total count at its present size.
    void Setup(qint64 total);
    // Moves the gauge to a position, or to a percentage of the total.
    void SetPosition(qint64 position, bool asPercent);
    // Forgets the set-up; the gauge paints nothing until the next one.
    void Reset();

    int BarWidth() const { return m_barWidth; }
    qint64 RedrawStep() const { return m_redrawStep; }
    qint64 Max() const { return m_max; }
    double Percent() const { return m_percent; }
    int LastPercent() const { return m_lastPercent; }
    bool Flat() const { return m_flat; }
    int BevelWidth() const { return m_bevelWidth; }
    QString PercentText() const;

    // Called after each move of the bar (the progress box redraws its times).
    std::function<void()> OnStepped;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintFlat(QPainter& painter);
    void PaintRaised(QPainter& painter);

    int m_bevelWidth = 3;
    int m_barWidth = 0;
    qint64 m_redrawStep = 1;
    qint64 m_max = 0;
    long double m_pixelsPerUnit = 0;
    double m_percent = 0;
    int m_lastPercent = 0;
    int m_textX = 0;
    int m_textY = 0;
    bool m_flat = false;
    bool m_setUp = false;
};

class TDGrmod : public QFrame
{
    Q_OBJECT

public:
    // A box on the form; without a form (or off the main thread) the box
    // has no parent and its operations do nothing.
    explicit TDGrmod(QWidget* form);

    // Lays the box out and shows it; returns the redraw step (at least 1).
    int ProgressBoxStart(const QString& title, const QString& secondText, qint64 total);
    void ProgressBoxStep(qint64 position, bool asPercent);
    // Stops and hides the box; a report text is shown in an information box
    // together with the total running time.
    void ProgressBoxFinish(const QString& report);

    // Milliseconds of a steady clock; tests set their own.
    std::function<qint64()> Clock;

    TRaGauge* Gauge() const { return m_gauge; }
    QString Title() const { return m_title; }
    QString TotalText() const;
    QString ElapsedText() const;
    // The estimate of the time left; 8 blanks while none can be given.
    QString RemainingText();
    bool TimerActive() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateTimes();
    qint64 ElapsedMs() const;

    TRaGauge* m_gauge = nullptr;
    QTimer m_timer;
    QString m_title;
    QString m_secondText;
    QString m_remaining;
    int m_titleX = 0;
    int m_titleY = 20;
    int m_textLeft = 0;
    qint64 m_startMs = 0;
    bool m_estimateShown = false;
    bool m_textBold = false;
};

} // namespace ui
