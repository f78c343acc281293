/*
 * Implements the controls that take no entry and the status bar their help lines go to. The label
 * reads a bound byte buffer, decodes it from code page 1250 and formats numeric kinds. Panels,
 * group boxes and labels turn mouse moves into help-line updates, and panels and group boxes hand
 * their enabled state to their children when DownEnab is set. The page control turns pages through
 * an application-wide event filter and steps from its tab bar into the active page. The status bar
 * keeps 1-based indexes of the indicator and help panels, which shift by one when the line/column
 * panel is put in front.
 */
#include "ui/RaPanels.h"

#include "base/RaCodePage.h"
#include "base/RaShared.h"
#include "ui/RaForm.h"
#include "ui/RaMemo.h"
#include "ui/RaMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTabBar>
#include <qdrawutil.h>

namespace ui {

namespace {

// The digits of a limit; the fallback for no limit.
int DigitCount(int value, int whenZero)
{
    // For example, 1000 gives "1000", that is 4 digits; a negative limit also counts its minus
    // sign.
    return value == 0 ? whenZero : int(QString::number(value).size());
}

void PassEnabledDown(QWidget* container)
{
    // Only the direct children are visited here; each is handed to SetEnabledRecursive with the
    // container's current state.
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        SetEnabledRecursive(child, container->isEnabled());
}

bool IsHoverMove(const QEvent* e)
{
    // Every mouse move counts, because the constructors turn on mouse tracking, so moves arrive
    // even without a button held.
    return e->type() == QEvent::MouseMove;
}

} // namespace

// ---- label

TRLabel::TRLabel(QWidget* parent) : QLabel(parent), TFocusControl(this, TControlKind::Label)
{
    setMouseTracking(true);
}

TRLabel::~TRLabel()
{
    m_blink.Leave(this);
}

void TRLabel::SetTypLabel(TTypLabel kind)
{
    // Setting the same kind again returns early, so MaxLength and MaxDec values set after the kind
    // are kept.
    if (kind == m_typLabel)
        return;
    m_typLabel = kind;
    // The cast holds because each tl value equals its te counterpart.
    const TKindDefaults defaults = KindDefaults(TTypEdit(kind));
    TypOConv = defaults.TypOConv;
    // A FixedMaxLength of 0 means the kind has no fixed width, so the current MaxLength stays.
    if (defaults.FixedMaxLength != 0)
        MaxLength = defaults.FixedMaxLength;
    if (kind != tlExtended)
        MaxDec = 0;
}

void TRLabel::SetBlinkInt(int interval)
{
    m_blink.SetInterval(this, interval);
}

void TRLabel::SetOnIniData(TLabelIniDataEvent handler)
{
    m_onIniData = std::move(handler);
    // Binding runs at once. An empty handler leaves any current binding alone, because DoIniData
    // then returns before binding.
    DoIniData();
}

void TRLabel::DoIniData()
{
    if (!m_onIniData)
        return;
    // The null address and zero length are preset, so a handler that sets nothing unbinds the
    // label through BindVariable.
    char* address = nullptr;
    int length = 0;
    m_onIniData(this, address, length);
    BindVariable(address, length);
}

void TRLabel::BindVariable(char* address, int length)
{
    // A negative length unbinds too, not only zero.
    if (!address || length <= 0) {
        m_variable = nullptr;
        m_length = 0;
        return;
    }
    m_variable = address;
    m_length = length;
    // Plain text keeps the bytes from being read as rich text.
    setTextFormat(Qt::PlainText);
    MaxLength = BoundTextWidth(TTypEdit(m_typLabel), length);
    LoadFromVariable();
}

void TRLabel::LoadFromVariable()
{
    if (!m_variable)
        return;
    // Exactly m_length bytes are copied, embedded zeros included.
    const QByteArray bytes(m_variable, m_length);
    QString caption = base::FromCp1250(bytes);
    // A one-byte tiny byte is a code, not text: its decoded form replaces the code-page result and
    // then still goes through the number conversion below.
    if (m_typLabel == tlTinyByte && m_length == 1)
        caption = DecodeTinyByte(bytes.at(0), TypOConv);
    // Only these three kinds are reformatted; every other kind shows the decoded bytes as they
    // are.
    if (m_typLabel == tlInteger || m_typLabel == tlDimerous || m_typLabel == tlTinyByte) {
        TFieldSettings settings;
        settings.TypEdit = TTypEdit(m_typLabel);
        settings.TypOConv = TypOConv;
        settings.MaxLength = MaxLength;
        settings.MaxDec = MaxDec;
        settings.TruncDec = TruncDec;
        caption = ConvertOutputText(caption, settings);
    }
    setText(caption);
}

bool TRLabel::event(QEvent* e)
{
    if (e->type() == RM_BLINK) {
        m_blink.Handle(this, static_cast<TBlinkEvent&>(*e));
        // The blink event is consumed here and never reaches QLabel.
        return true;
    }
    if (IsHoverMove(e))
        ShowHoverHelpLine(*this, this);
    return QLabel::event(e);
}

void TRLabel::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    // This runs after the base handler, so isEnabled already gives the new state.
    if (e->type() == QEvent::EnabledChange)
        m_blink.EnabledChanged(this);
}

// ---- panel and group box

TRCustomPanel::TRCustomPanel(QWidget* parent) : QFrame(parent), TFocusControl(this, TControlKind::Panel)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The background is filled from the palette, so the caption is drawn over a filled panel.
    setAutoFillBackground(true);
    setMouseTracking(true);
}

void TRCustomPanel::SetCaption(const QString& caption)
{
    // An unchanged caption skips the repaint.
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void TRCustomPanel::FocusAfterPending(QWidget* control)
{
    // The queued call runs only once control returns to the event loop. The extra processEvents
    // then clears whatever is still pending, and the QPointer catches a target destroyed in the
    // meantime.
    QMetaObject::invokeMethod(
        this,
        [this, target = QPointer<QWidget>(control)] {
            QCoreApplication::processEvents();
            if (target)
                TryFocusControl(window(), target);
        },
        Qt::QueuedConnection);
}

void TRCustomPanel::DoPosChanged()
{
    if (OnPosChanged)
        OnPosChanged(this);
}

bool TRCustomPanel::event(QEvent* e)
{
    // Move and Resize are handled only after QFrame has processed the event, so OnPosChanged sees
    // the new geometry.
    const bool result = QFrame::event(e);
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        DoPosChanged();
        break;
    case QEvent::MouseMove:
        ShowHoverHelpLine(*this, this);
        break;
    default:
        break;
    }
    return result;
}

void TRCustomPanel::changeEvent(QEvent* e)
{
    QFrame::changeEvent(e);
    // Turning DownEnab off lets children keep their own enabled state.
    if (e->type() == QEvent::EnabledChange && DownEnab)
        PassEnabledDown(this);
}

void TRCustomPanel::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (!m_caption.isEmpty()) {
        QPainter painter(this);
        // The caption is centred over the frame. OnPaint runs after it, so a handler can paint
        // over the caption.
        painter.drawText(contentsRect(), Qt::AlignCenter, m_caption);
    }
    if (OnPaint)
        OnPaint(this);
}

TRGroupBox::TRGroupBox(QWidget* parent) : QGroupBox(parent), TFocusControl(this, TControlKind::GroupBox)
{
    setMouseTracking(true);
}

bool TRGroupBox::event(QEvent* e)
{
    if (IsHoverMove(e))
        ShowHoverHelpLine(*this, this);
    return QGroupBox::event(e);
}

void TRGroupBox::changeEvent(QEvent* e)
{
    QGroupBox::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && DownEnab)
        PassEnabledDown(this);
}

// ---- page control

TRTabSheet::TRTabSheet(QWidget* parent) : QWidget(parent), TFocusControl(this, TControlKind::TabSheet)
{
    // Click focus keeps Tab from stopping on the sheet itself.
    setFocusPolicy(Qt::ClickFocus);
}

// The application-wide watcher of a page control's page keys: it sees a key
// before the field inside a page does, and passes every other key on, so that
// the form's own key handling and the tab bar's keys stay as they were.
class TPageTurnKeys : public QObject
{
public:
    // The page control owns the filter, so deleting the control deletes the filter, and Qt then
    // removes it from the application.
    explicit TPageTurnKeys(TRPageControl* pages) : QObject(pages), m_pages(pages) {}

protected:
    // Returning true stops the event.
    bool eventFilter(QObject* watched, QEvent* e) override { return m_pages->TurnPageByKey(watched, e); }

private:
    TRPageControl* m_pages;
};

TRPageControl::TRPageControl(QWidget* parent) : QTabWidget(parent), TFocusControl(this, TControlKind::PageControl)
{
    // Keys typed on the tab bar go through this control's eventFilter.
    tabBar()->installEventFilter(this);
    // An application filter sees each event before the widget it is sent to, which is how a field
    // inside a page loses Ctrl+Tab to the page turn.
    qApp->installEventFilter(new TPageTurnKeys(this));
}

QSize TRPageControl::minimumSizeHint() const
{
    QSize size = QTabWidget::minimumSizeHint();
    // Tabs on the left or right side need no extra width.
    if (tabPosition() != QTabWidget::North && tabPosition() != QTabWidget::South)
        return size;
    // the window's frame and the margins around the pages take some of the screen
    const int room = ScreenAreaNear(this).width() - 64;
    const int tabs = tabBar()->sizeHint().width() + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // For example, a 1280-wide screen leaves 1216. Tabs needing 1400 are cut to 1216, and a base
    // hint of 300 grows to 1216.
    size.setWidth(qMax(size.width(), qMin(tabs, room)));
    return size;
}

int TRPageControl::PageKeyStep(const QKeyEvent& e)
{
    // The keypad flag is dropped so that keypad PgUp and PgDn match. Backtab is accepted because
    // Shift+Tab often arrives as that key.
    const Qt::KeyboardModifiers mods = e.modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && (e.key() == Qt::Key_Tab || e.key() == Qt::Key_PageDown))
        return 1;
    if ((mods == (Qt::ControlModifier | Qt::ShiftModifier) && (e.key() == Qt::Key_Tab || e.key() == Qt::Key_Backtab))
        || (mods == Qt::ControlModifier && e.key() == Qt::Key_PageUp))
        return -1;
    return 0;
}

void TRPageControl::TurnPage(int step)
{
    // With fewer than two pages there is nowhere to turn.
    if (count() < 2)
        return;
    // This is read before setCurrentIndex, which can move the focus.
    const bool onBar = tabBar()->hasFocus();
    int page = currentIndex();
    // disabled and hidden pages are passed over
    for (int i = 0; i < count(); ++i) {
        // For example, with 3 pages, page 0 and step -1 give (0-1+3)%3 = 2. If no page qualifies,
        // count steps of ±1 lead back to the start.
        page = (page + step + count()) % count();
        if (isTabEnabled(page) && isTabVisible(page))
            break;
    }
    setCurrentIndex(page);
    const auto* sheet = AsFocusControl(currentWidget());
    // -1 when the page is not a focus control or has no first control; the focus then goes to the
    // tab bar.
    const int first = sheet ? FindFirstControl(*this, *sheet) : -1;
    if (onBar || first < 0)
        tabBar()->setFocus(Qt::TabFocusReason);
    else
        FocusTarget(*this, first);
}

int TRPageControl::AddPage(TRTabSheet* page, const QString& caption)
{
    const int index = addTab(page, caption);
    page->AttachTo(window());
    return index;
}

int TRPageControl::ActivePageNumber() const
{
    // An empty control has currentIndex -1, which makes this 0.
    return currentIndex() + 1;
}

void TRPageControl::SetActivePageNumber(int number)
{
    if (number >= 1 && number <= count())
        setCurrentIndex(number - 1);
}

bool TRPageControl::StepIntoPage(int virtualKey)
{
    if (virtualKey != VK_RETURN && virtualKey != VK_ESCAPE && virtualKey != VK_NEXT && virtualKey != VK_DOWN)
        return false;
    const QWidget* page = currentWidget();
    int target = -1;
    // The Dir target is looked up by the active page's object name; without one, nothing moves.
    if (!page || !FindDirTarget(*this, page->objectName(), target))
        return false;
    FocusTarget(*this, target);
    return true;
}

bool TRPageControl::TurnPageByKey(QObject* watched, QEvent* e)
{
    // Ctrl+Tab and Ctrl+PgDn turn to the next page, Ctrl+Shift+Tab and
    // Ctrl+PgUp to the previous one, wherever the focus is inside
    if ((e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    QWidget* focus = QApplication::focusWidget();
    const int step = PageKeyStep(*static_cast<QKeyEvent*>(e));
    // The focus must be inside this shown, enabled control, and the watched object must be the
    // focus or one of its ancestors. That limits the filter to the path the key actually takes.
    if (step == 0 || !focus || !isVisible() || !isEnabled() || (focus != this && !isAncestorOf(focus))
        || (watched != focus && !static_cast<QWidget*>(watched)->isAncestorOf(focus)))
        return false;
    // Only the KeyPress turns the page; accepting the override just claims the key.
    if (e->type() == QEvent::KeyPress)
        TurnPage(step);
    e->accept();
    return true;
}

bool TRPageControl::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == tabBar() && AcceptShortcutOverride(e))
        return true;
    if (watched == tabBar() && e->type() == QEvent::KeyPress) {
        const TKeyRecord key = KeyRecordFromEvent(*static_cast<QKeyEvent*>(e));
        // A key stepping into the page must have no modifier.
        if (key.Modifiers == Qt::NoModifier && StepIntoPage(key.Key))
            return true;
        // Any of the four keys that did not step in, including modified ones, moves the focus
        // forward instead.
        if (key.Key == VK_RETURN || key.Key == VK_ESCAPE || key.Key == VK_NEXT || key.Key == VK_DOWN) {
            focusNextPrevChild(true); // the key goes on as Tab
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, e);
}

bool TRPageControl::event(QEvent* e)
{
    if (AcceptShortcutOverride(e))
        return true;
    return QTabWidget::event(e);
}

// ---- status bar

TRStatusBar::TRStatusBar(QWidget* parent) : QWidget(parent), TFocusControl(this, TControlKind::StatusBar)
{
    // Two panels: the indicator (hidden until used) and the help line.
    m_panels = {TStatusPanel{QString(), 0}, TStatusPanel{}};
    // The height is fixed at the sizeHint height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TRStatusBar::SetSimplePanel(bool simple)
{
    m_simplePanel = simple;
    update();
}

void TRStatusBar::SetSimpleText(const QString& text)
{
    m_simpleText = text;
    update();
}

void TRStatusBar::AddPanel(const TStatusPanel& panel)
{
    m_panels.append(panel);
    update();
}

void TRStatusBar::SetPanelText(int index, const QString& text)
{
    if (index < 0 || index >= m_panels.size())
        return;
    m_panels[index].Text = text;
    update();
}

void TRStatusBar::SetPanelWidth(int index, int width)
{
    if (index < 0 || index >= m_panels.size())
        return;
    m_panels[index].Width = width;
    update();
}

void TRStatusBar::ShowHelpText(const QString& text)
{
    if (m_simplePanel)
        SetSimpleText(text);
    else
        SetPanelText(HelpPanelIndex(), text);
}

QString TRStatusBar::HelpText() const
{
    if (m_simplePanel)
        return m_simpleText;
    const int help = HelpPanelIndex();
    return help < m_panels.size() ? m_panels[help].Text : QString();
}

void TRStatusBar::ShowInsertMode(bool insert)
{
    if (!ShowInsOvr)
        return;
    const int k = InsOvrPanelIndex();
    // The list is padded so that the indicator index exists.
    while (m_panels.size() <= k)
        m_panels.append(TStatusPanel{QString(), 0});
    // A width of 0 is set only once, on first use, so a width given by the caller is kept.
    if (m_panels[k].Width == 0)
        m_panels[k].Width = InsOvrWidth();
    m_panels[k].Text = insert ? QStringLiteral("Vkládání") : QStringLiteral("Přepis");
    if (m_simplePanel) {
        // Leaving simple mode carries the simple text into the help panel, so the help line is
        // kept.
        m_simplePanel = false;
        SetPanelText(HelpPanelIndex(), m_simpleText);
    }
    update();
}

int TRStatusBar::InsOvrWidth() const
{
    // The longer of the two words plus 8 pixels, so the panel never resizes between modes.
    return fontMetrics().horizontalAdvance(QStringLiteral("Vkládání")) + 8;
}

int TRStatusBar::PanelsBeforeHelpWidth() const
{
    int width = 0;
    for (int i = 0; i < HelpPanelIndex() && i < m_panels.size(); ++i) {
        int panel = qMax(0, m_panels[i].Width);
        // An indicator not yet shown is counted at the width it will get, so a fitted form does
        // not shrink the help line later.
        if (i == InsOvrPanelIndex() && ShowInsOvr && panel == 0)
            panel = InsOvrWidth();
        width += panel;
    }
    return width;
}

void TRStatusBar::ShowLineColumn(int line, int column, QWidget* memo)
{
    if (!ShowLinCol)
        return;
    if (!m_lineColumn) {
        // The prepend moves every panel right by one; raising both 1-based indexes keeps them on
        // the indicator and the help panel. This happens only on the first call.
        m_panels.prepend(TStatusPanel{QString(), 0});
        ++m_insOvr;
        ++m_help;
        m_lineColumn = true;
    }
    // A zero width hides the panel when painting, since it is not the last one.
    if (line + column == 0) {
        SetPanelWidth(0, 0);
        return;
    }
    const auto* rmemo = qobject_cast<const TRMemo*>(memo);
    // For example, MaxLines 1000 and MaxLinLen 0 give 4 and 3 digits. The width is then measured
    // on "ř:  sl: " followed by seven nines.
    const int lineDigits = DigitCount(rmemo ? rmemo->MaxLines : 0, 5);
    const int columnDigits = DigitCount(rmemo ? rmemo->MaxLinLen : 0, 3);
    const QString widest = QStringLiteral("ř:  sl: ") + QString(lineDigits + columnDigits, QLatin1Char('9'));
    m_panels[0].Width = fontMetrics().horizontalAdvance(widest) + 8;
    // Values below 1 are shown as 1.
    m_panels[0].Text = QStringLiteral("ř: %1 sl: %2").arg(qMax(line, 1)).arg(qMax(column, 1));
    update();
}

QSize TRStatusBar::sizeHint() const
{
    return QSize(200, fontMetrics().height() + 6);
}

void TRStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (m_simplePanel) {
        painter.drawText(rect().adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, m_simpleText);
        return;
    }
    int left = 0;
    for (int i = 0; i < m_panels.size(); ++i) {
        const TStatusPanel& panel = m_panels[i];
        // Zero-width panels are skipped, except the last, which always gets the remaining width.
        if (panel.Width <= 0 && i + 1 < m_panels.size())
            continue;
        // The last panel reaches the bar's right edge.
        const int width = i + 1 < m_panels.size() ? panel.Width : qMax(0, this->width() - left);
        // The box is one pixel narrower than its slot, so neighbouring panels keep a gap. For
        // example, on a 400-wide bar with a 50-wide indicator, the help panel starts at 50 and is
        // 350 wide.
        const QRect box(left, 1, width - 1, height() - 2);
        qDrawShadePanel(&painter, box, palette(), true, 1);
        painter.drawText(box.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, panel.Text);
        left += width;
    }
}

TRStatusBar* FormStatusBar(QWidget* control)
{
    // A null control gives null.
    return control ? qobject_cast<TRStatusBar*>(FindStatusBar(control->window())) : nullptr;
}

void FitFormToHelpLines(QWidget* form, TRStatusBar* bar)
{
    if (!form || !bar)
        return;
    // The bar's font is used because the help texts are painted in the bar.
    const QFontMetrics metrics(bar->font());
    int widest = 0;
    // All descendants are searched, not only direct children.
    for (QWidget* child : form->findChildren<QWidget*>())
        if (const THelpControl* control = AsHelpControl(child); control && !control->HelpKey.isEmpty())
            widest = qMax(widest, metrics.horizontalAdvance(HelpLineText(control->HelpKey, control->HelpContext).trimmed()));
    if (widest == 0)
        return;
    const int panels = bar->PanelsBeforeHelpWidth();
    // This is the form width not covered by the bar.
    const int margins = form->width() - bar->width();
    const int needed = panels + widest + 12 + margins;
    const QRect area = ScreenAreaNear(form);
    // the window's frame takes some of the screen too
    const int width = qMin(needed, area.width() - 16);
    if (width <= form->width())
        return;
    const QPoint centre = form->geometry().center();
    form->resize(width, form->height());
    QRect placed = form->geometry();
    placed.moveCenter(centre);
    // The centre is kept, then the left edge is clamped so the form stays on the area. qMax covers
    // a form wider than the area, which is pinned to the left edge.
    placed.moveLeft(qBound(area.left(), placed.left(), qMax(area.left(), area.right() - placed.width())));
    form->move(placed.topLeft());
}

void ShowFormInsertMode(QWidget* control)
{
    if (TRStatusBar* bar = FormStatusBar(control))
        bar->ShowInsertMode(InsertMode);
}

void InstallStatusTextHook()
{
    base::SetStatusTextHook([](const QString& text, void* form) {
        // The engine passes the form as a void*, which is taken to be a QWidget*; without one, the
        // active window is used.
        QWidget* window = form ? static_cast<QWidget*>(form) : QApplication::activeWindow();
        if (TRStatusBar* bar = FormStatusBar(window))
            bar->ShowHelpText(text);
    });
}

} // namespace ui
