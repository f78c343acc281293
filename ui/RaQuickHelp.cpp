/*
 * Collects help lines into one form held by a guarded pointer and created at the first added line,
 * then shows it once and frees it, so QuickHelpAddLine is called any number of times before a
 * single QuickHelpShow. Showing turns the arrow codes into arrows, sizes the form to its longest
 * line and the screen height, centres it, returns the mouse pointer and runs the form modally. A
 * separate helper drops one trailing path separator.
 */
#include "ui/RaQuickHelp.h"

#include "platform/RUiService.h"
#include "ui/RaMonitor.h"

#include <QApplication>
#include <QCursor>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ui {

namespace {

// Used both as the button panel's fixed height and in FitToText's height arithmetic, where four of
// it are kept free of the screen.
constexpr int BottomPanelHeight = 48;

// QPointer turns null if the form is deleted, so the next added line creates a new one.
QPointer<TFormQHelp> g_quickHelp;

QChar ArrowOf(QChar c)
{
    switch (c.unicode()) {
    case QhArrowRight: return QChar(0x2192);
    case QhArrowLeft: return QChar(0x2190);
    case QhArrowUp: return QChar(0x2191);
    case QhArrowDown: return QChar(0x2193);
    case QhBlank: return QLatin1Char(' ');
    default: return c;
    }
}

} // namespace

// Each character is mapped on its own, so the length and the line indexes stay the same; for
// example, code 26 becomes U+2192.
QString QuickHelpDisplayText(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown)
        c = ArrowOf(c);
    return shown;
}

TFormQHelp::TFormQHelp(QWidget* parent) : TRForm(parent)
{
    setObjectName(QStringLiteral("FormQHelp"));
    setWindowTitle(QStringLiteral("Nápověda"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    RMemoQHelp = new QPlainTextEdit(this);
    RMemoQHelp->setObjectName(QStringLiteral("RMemoQHelp"));
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPixelSize(12);
    RMemoQHelp->setFont(fixed);
    RMemoQHelp->setReadOnly(true);
    RMemoQHelp->setLineWrapMode(QPlainTextEdit::NoWrap);
    RMemoQHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    RPanelQHelp2 = new QWidget(this);
    RPanelQHelp2->setObjectName(QStringLiteral("RPanelQHelp2"));
    RPanelQHelp2->setFixedHeight(BottomPanelHeight);
    RBitBtnQHelp = new QPushButton(QStringLiteral("OK"), RPanelQHelp2);
    RBitBtnQHelp->setObjectName(QStringLiteral("RBitBtnQHelp"));
    connect(RBitBtnQHelp, &QPushButton::clicked, this, [this] { done(platform::IdOk); });
    auto* buttons = new QHBoxLayout(RPanelQHelp2);
    buttons->addStretch();
    buttons->addWidget(RBitBtnQHelp);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RMemoQHelp);
    layout->addWidget(RPanelQHelp2);

    OnKeyDown = [this](TKeyRecord& key) { HandleKey(key); };
    DoCreate();
}

void TFormQHelp::HandleKey(TKeyRecord& key)
{
    if (key.Key == VK_ESCAPE)
        done(platform::IdCancel);
    else if (key.Key == VK_RETURN)
        done(platform::IdOk);
    else
        return;
    // Zeroing the key marks it consumed; any other key returns earlier and is left for other
    // handlers.
    key.Key = 0;
}

void TFormQHelp::AddLine(const QString& line)
{
    // Every line gets two blanks of margin; the recorded length excludes them, and the new block
    // is the last one, hence blockCount() - 1.
    RMemoQHelp->appendPlainText(line + QStringLiteral("  "));
    if (line.size() > LongestLength) {
        LongestLength = int(line.size());
        LongestIndex = RMemoQHelp->document()->blockCount() - 1;
    }
}

void TFormQHelp::MeasureLines()
{
    LongestLength = 0;
    LongestIndex = -1;
    const QStringList lines = RMemoQHelp->toPlainText().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Subtracts the two blanks AddLine appends, so the lengths compare as AddLine measured
        // them.
        const int length = int(lines.at(i).size()) - 2; // without the two blanks added
        if (length > LongestLength) {
            LongestLength = length;
            LongestIndex = i;
        }
    }
}

void TFormQHelp::FitToText()
{
    const QFontMetrics metrics(RMemoQHelp->font());
    const QStringList lines = RMemoQHelp->toPlainText().split(QLatin1Char('\n'));
    const int frame = RMemoQHelp->frameWidth() * 2;
    const int titleBar = qMax(0, frameGeometry().height() - height());
    // For example, with a 1000 px screen, a 30 px title bar and a 4 px frame: 1000 - 30 - 192 - 4
    // - 10 = 764 px at most.
    const int available = ScreenAreaNear(nullptr).height() - titleBar - 4 * BottomPanelHeight - frame - 10;
    // Allows one line more than the text plus 10 px; for example, 20 lines at 15 px give 21 * 15 +
    // 10 = 325 px, capped by the available height.
    const int textHeight = qMin((int(lines.size()) + 1) * metrics.height() + 4 + 6, available);
    // A missing or out-of-range index gives an empty line, so the width is then only padding,
    // frame and scroll bar.
    const QString longest = LongestIndex >= 0 && LongestIndex < lines.size() ? lines.at(LongestIndex) : QString();
    const int textWidth = metrics.horizontalAdvance(longest) + 20 + frame
                          + RMemoQHelp->verticalScrollBar()->sizeHint().width();
    RMemoQHelp->setFixedSize(textWidth, textHeight + frame);
    setFixedSize(textWidth, textHeight + frame + BottomPanelHeight);
}

int TFormQHelp::ShowLines(const QString& caption)
{
    // The conversion happens only here, so the collected text keeps its codes until the form is
    // shown.
    RMemoQHelp->setPlainText(QuickHelpDisplayText(RMemoQHelp->toPlainText()));
    if (!caption.isEmpty())
        setWindowTitle(caption);
    TypographyControlText(this);
    FitToText();
    const QRect screen = ScreenAreaNear(nullptr);
    move(screen.center() - QPoint(width() / 2, height() / 2));
    // Puts the pointer back where it was before the first line moved it away.
    QCursor::setPos(SavedCursor);
    RBitBtnQHelp->setFocus(Qt::OtherFocusReason);
    return RunModal();
}

TFormQHelp* QuickHelpForm()
{
    return g_quickHelp;
}

void QuickHelpAddLine(const QString& line)
{
    if (!g_quickHelp)
        g_quickHelp = new TFormQHelp(nullptr);
    // Only the first line of a collection saves and moves the pointer, so SavedCursor holds the
    // pointer's original position.
    if (g_quickHelp->RMemoQHelp->document()->isEmpty()) {
        // the pointer leaves the text, so no tooltip or hover covers it
        g_quickHelp->SavedCursor = QCursor::pos();
        QCursor::setPos(ScreenAreaNear(nullptr).bottomRight());
    }
    g_quickHelp->AddLine(line);
}

int QuickHelpShow(const QString& caption)
{
    if (!g_quickHelp)
        return platform::IdCancel;
    const QPointer<TFormQHelp> form = g_quickHelp;
    // The global is cleared before the modal run, so a line added meanwhile starts a new form
    // rather than touching this one.
    g_quickHelp = nullptr;
    const int result = form->ShowLines(caption);
    // The guarded pointer yields null if the form was deleted during the run, and deleting null
    // does nothing.
    delete form.data();
    // Any other ending, such as closing the window, is reported as cancel.
    return result == platform::IdOk ? platform::IdOk : platform::IdCancel;
}

void StripTrailingBackslash(const QString& path, QString& result)
{
    // A three-character text with ":" second counts as a root, so "C:\" stays; "C:\dir\" becomes
    // "C:\dir".
    const bool root = path == QLatin1String("/") || path == QLatin1String("\\")
                      || (path.size() == 3 && path.at(1) == QLatin1Char(':'));
    result = path;
    if (!root && path.size() > 1 && (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'))))
        result.chop(1);
}

} // namespace ui
