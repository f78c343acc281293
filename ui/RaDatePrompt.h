// The calendar prompt opened from date fields (Ctrl+F8): a month calendar
// moved by the arrow keys (a day, a week), PgUp/PgDn (a month) and
// Ctrl+PgUp/PgDn (a year), or a date typed as digits and dots.
#pragma once

#include "ui/RaForm.h"

#include <QDate>

class QCalendarWidget;
class QLabel;

namespace ui {

class TRaDateDialog : public TRForm
{
    Q_OBJECT

public:
    TRaDateDialog(QWidget* owner, const QDate& start);

    QDate Date() const;
    QCalendarWidget* Calendar() const { return m_calendar; }
    // The date typed so far.
    QString TypedText() const { return m_typed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(const TKeyRecord& key);
    void Type(const QString& text);

    QCalendarWidget* m_calendar = nullptr;
    QLabel* m_typedLabel = nullptr;
    QString m_typed;
};

// The start date is the text read as a date (today when it is none); a
// confirmed choice comes back as "dd.mm.yy", else the text unchanged.
QString CalendarPrompt(const QString& text);

} // namespace ui
