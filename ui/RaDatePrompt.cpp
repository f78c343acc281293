/*
 * Builds the modal calendar dialog and CalendarPrompt, which turns a date text into a starting day
 * and back. Key presses reach HandleKey through the event filter on the calendar and its item view
 * and through the form's key hook, so Esc, Enter, Backspace, Ctrl+PgUp/PgDn and typed digits are
 * dealt with before the calendar moves. Typed characters collect in m_typed and show in a label,
 * and Type moves the selection once they parse as a whole date. Any other key clears the typed
 * text and is left to the calendar.
 */
#include "ui/RaDatePrompt.h"
#include "ui/RaDialogFrame.h"
#include "ui/RaWaitPanel.h"

#include "base/RaFormat.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace ui {

TRaDateDialog::TRaDateDialog(QWidget* owner, const QDate& start) : TRForm(owner)
{
    QVBoxLayout* layout = SetUpPromptDialog(*this, QStringLiteral("Kalendář"));

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    m_calendar->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setDateEditEnabled(false); // the dialog reads typed dates itself
    QTextCharFormat weekend;
    weekend.setForeground(Qt::red);
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    m_calendar->setSelectedDate(start);
    layout->addWidget(m_calendar);

    m_typedLabel = new QLabel(this);
    m_typedLabel->setObjectName(QStringLiteral("TypedDate"));
    layout->addWidget(m_typedLabel);

    const TOkCancelButtons buttons = AddOkCancelRow(*this, layout);
    connect(buttons.Ok, &QPushButton::clicked, this, &QDialog::accept);
    // Activating a day on the calendar accepts the dialog just as OK does.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);

    // the calendar's own view sees the keys first
    m_calendar->installEventFilter(this);
    // Without a view found here, only the calendar itself and the form's key hook catch the keys.
    if (auto* view = m_calendar->findChild<QAbstractItemView*>())
        view->installEventFilter(this);
    HandFormKeysTo(*this, [this](const TKeyRecord& key) { return HandleKey(key); });
    m_calendar->setFocus(Qt::OtherFocusReason);
}

QDate TRaDateDialog::Date() const
{
    return m_calendar->selectedDate();
}

bool TRaDateDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A key that HandleKey takes is swallowed, so the calendar never moves on it; every other
    // event goes on to the form's own filter.
    if (event->type() == QEvent::KeyPress && HandleKey(KeyRecordFromEvent(*static_cast<QKeyEvent*>(event))))
        return true;
    return TRForm::eventFilter(watched, event);
}

bool TRaDateDialog::HandleKey(const TKeyRecord& key)
{
    const bool ctrl = key.Modifiers & Qt::ControlModifier;
    switch (key.Key) {
    case VK_ESCAPE: reject(); return true;
    case VK_RETURN: accept(); return true;
    case VK_BACK:
        // Drops the last typed character; an empty typed text stays empty.
        Type(m_typed.left(m_typed.size() - 1));
        return true;
    case VK_PRIOR:
    case VK_NEXT:
        // Plain PgUp/PgDn fall through to the calendar's own month step, which also clears the
        // typed text below.
        if (!ctrl)
            break;
        // Ctrl+PgUp/PgDn step a year from the selected day and drop any partly typed date.
        m_calendar->setSelectedDate(Date().addYears(key.Key == VK_PRIOR ? -1 : 1));
        Type(QString());
        return true;
    default: break;
    }
    const QString text = key.Text;
    if (!ctrl && text.size() == 1 && (text.at(0).isDigit() || text == QLatin1String(".") || text == QLatin1String(","))) {
        // A comma is stored as a dot, so both separators split the same way in Type.
        Type(m_typed + (text.at(0).isDigit() ? text : QStringLiteral(".")));
        return true;
    }
    if (!m_typed.isEmpty())
        Type(QString()); // moving on the calendar starts a new typed date
    return false;
}

// A typed date is taken as soon as it has a day, a month and a year of two
// or four digits.
void TRaDateDialog::Type(const QString& text)
{
    // Ten characters is the length of "dd.mm.yyyy". For example, "1.2.24" splits into three parts
    // with a two-digit year and is tried, while "1.2.202" has a three-digit year and only updates
    // the label.
    m_typed = text.left(10);
    m_typedLabel->setText(m_typed);
    const QStringList parts = m_typed.split(QLatin1Char('.'));
    if (parts.size() != 3 || (parts.at(2).size() != 2 && parts.at(2).size() != 4))
        return;
    QDate date;
    // A text that does not parse, such as 31.2.24, leaves the selected day as it was while the
    // label still shows it.
    if (base::TryStrToDate(m_typed, date, base::CzechFormatSettings()))
        m_calendar->setSelectedDate(date);
}

QString CalendarPrompt(const QString& text)
{
    QDate start;
    // Read without the Czech settings that Type passes to TryStrToDate.
    if (!base::TryStrToDate(text, start))
        start = QDate::currentDate();
    TRaDateDialog dialog(ActiveOrMainForm(), start);
    if (dialog.RunModal() != QDialog::Accepted)
        return text;
    // The year always comes back with two digits, whatever form was typed.
    return dialog.Date().toString(QStringLiteral("dd.MM.yy"));
}

} // namespace ui
