/*
 * Implements the browse source, which keeps a form's browse settings and handlers and passes
 * changes on to its current window, and the detail panel, which reads the current row into a bound
 * record variable and reports the row. FireFbrowEvents fills the initial panel before and after
 * the form's OnFbrow handler, then refits the window when asked to. BrowFill remembers the last
 * row read and the last row reported, so repeated calls for the same row do nothing unless forced.
 */
#include "browse/RaLnkUtl.h"

#include "browse/FrmuBrow.h"
#include "browse/RaBrowse.h"
#include "browse/RaDgBrow.h"

#include "base/RaKeyRefresh.h"

namespace browse {

// The source is never shown; it only carries settings, with a 9-point fixed-pitch font as the
// default.
TBrowSource::TBrowSource(QWidget* owner) : QWidget(owner)
{
    setVisible(false);
    resize(90, 20);
    Font = QFont(QStringLiteral("Courier New"), 9);
}

TBrowSource::~TBrowSource() = default;

void TBrowSource::SetVisibSpdBar(bool visible)
{
    // Stored for later windows and passed at once to the current window, if there is one.
    m_visibSpdBar = visible;
    if (m_current)
        m_current->SetSpeedBarVisible(visible);
}

void TBrowSource::AddDetailPanel(TRBrowPan* panel)
{
    // Null panels and panels already listed are ignored.
    if (panel && std::find(m_panels.begin(), m_panels.end(), panel) == m_panels.end())
        m_panels.push_back(panel);
}

void TBrowSource::FireFbrowEvents(TBrowForm& form)
{
    if (InitDetPan) {
        // The remembered rows are cleared so the fill before OnFbrow reads the row again. The fill
        // after it does nothing unless the handler moved the row, cleared the memory or bound a
        // variable.
        InitDetPan->ClearRemembered();
        InitDetPan->BrowFill(CurrentBrowse(), form.Grid().Row(), false);
    }
    if (OnFbrow)
        OnFbrow(this);
    if (InitDetPan)
        InitDetPan->BrowFill(CurrentBrowse(), form.Grid().Row(), false);
    if (OptimSizeOnFBrow)
        form.Grid().RefitWindow(0);
}

void TBrowSource::FireDetPanChange(int index, TRBrowPan* panel, bool changed)
{
    if (OnDetPanChange)
        OnDetPanChange(this, index, panel, changed);
}

void TBrowSource::FireDetPanInit()
{
    if (OnDetPanInit)
        OnDetPanInit(this);
}

TRBrowPan::TRBrowPan(QWidget* parent) : ui::TRPanel(parent) {}

void TRBrowPan::SetOnIniBDat(std::function<void(QObject*, QByteArray*&, int&)> handler)
{
    // The handler runs at once, so the binding exists before the first fill.
    OnIniBDat = std::move(handler);
    IniBDat();
}

void TRBrowPan::IniBDat()
{
    QByteArray* variable = nullptr;
    int length = 0;
    if (OnIniBDat)
        OnIniBDat(this, variable, length);
    BindData(variable, length);
}

void TRBrowPan::BindData(QByteArray* variable, int length)
{
    // A null variable or a zero length keeps the previous binding.
    if (!variable || length == 0)
        return;
    m_variable = variable;
    m_length = length;
}

void TRBrowPan::BrowFill(TBrowseWork* state, qint32 row, bool force)
{
    // When asked for, key refresh stays off for the whole fill through the guard's lifetime.
    std::unique_ptr<base::TKeyRefreshOffGuard> suspend;
    if (NotNetKeyOnBrowFill)
        suspend = std::make_unique<base::TKeyRefreshOffGuard>(true);
    // Row 0 is never read. A failed read still marks the row as read, so it is tried again only
    // when forced or when another row comes.
    if (m_variable && state && row != 0 && (row != m_lastRead || force)) {
        QByteArray buffer;
        if (BrowseReadRecord(*state, row, buffer)) {
            *m_variable = buffer.left(m_length > 0 ? m_length : buffer.size());
            if (RefreshBoundControls)
                RefreshBoundControls();
        }
        m_lastRead = row;
    }
    // Only rows above zero are reported, although a negative row can be read above.
    if (OnBrowFill && row > 0 && (row != m_lastReported || force)) {
        OnBrowFill(this, state, row);
        m_lastReported = row;
    }
}

} // namespace browse
