/*
 * Shows a fixed-size progress dialog with a wrapping label and one abort button. ShowProgress
 * stores the base text, makes the window application-modal, centres it over the owner's top-level
 * window and shows it. SetProgress appends the count, throttled by Clock. The button only sets
 * Cancelled, which the running operation must poll.
 */
#include "report/view/SestInf.h"

#include "base/RaFormat.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace report {

// The default Clock reads QDeadlineTimer::current(), a monotonic millisecond count, so changes to
// the system time do not disturb the throttle.
TFormInfo::TFormInfo(QWidget* owner)
    : QDialog(owner), Clock([] { return QDeadlineTimer::current().deadline(); })
{
    setObjectName(QStringLiteral("FormInfo"));
    setWindowTitle(QStringLiteral("Informace"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(275, 104);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    LabelText = new QLabel(this);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    LabelText->setAlignment(Qt::AlignCenter);
    LabelText->setGeometry(3, 16, 269, 32);
    LabelText->setWordWrap(true);
    Button1 = new QPushButton(QStringLiteral("Přerušit"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(100, 64, 75, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TFormInfo::ShowProgress(const QString& text)
{
    m_text = text;
    LabelText->setText(text);
    setWindowModality(Qt::ApplicationModal);
    if (QWidget* screenOwner = parentWidget() ? parentWidget()->window() : nullptr)
        move(screenOwner->geometry().center() - rect().center());
    show();
    raise();
}

void TFormInfo::SetProgress(int count)
{
    const qint64 now = Clock();
    // The first call always passes because m_labelSetMs starts at -1; with the label last set at
    // 1000 ms, a call at 1050 returns at once and one at 1100 updates.
    if (m_labelSetMs >= 0 && now - m_labelSetMs < LabelIntervalMs)
        return;
    m_labelSetMs = now;
    const QString done = base::IntToStr(count);
    LabelText->setText(m_text.isEmpty() ? done : m_text + QLatin1Char('\n') + done);
}

void TFormInfo::Button1Click()
{
    Cancelled = true;
}

void TFormInfo::keyPressEvent(QKeyEvent* e)
{
    // Esc and Enter do not close the window: the operation hides it when it
    // ends, the operator aborts with the button.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        e->accept();
    else
        QDialog::keyPressEvent(e);
}

void TFormInfo::closeEvent(QCloseEvent* e)
{
    // Spontaneous closes come from the window system and are refused while visible; close() called
    // by the program is not spontaneous and passes.
    if (isVisible() && e->spontaneous()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

} // namespace report
