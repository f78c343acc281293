// The browse grid: the grid of the record browse window. It asks the running
// browse for its rows, takes the browse's keys (moves that wrap around,
// incremental search with type-ahead, find commands, marks, sort order,
// closing), draws search hits and marks, sizes its columns and fits the
// window around itself, and shows the detail panels and the help windows.
#pragma once

#include "browse/RAGrids.h"

#include "ui/RaEntryKeys.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace browse {

class TBrowForm;
class TRBrowPan;
struct TBrowseWork;

class TBStringGrid : public TRAStringGrid
{
    Q_OBJECT

public:
    explicit TBStringGrid(TBrowForm* owner, QWidget* parent = nullptr);
    ~TBStringGrid() override;

    TBrowForm* OwnerForm() const { return m_owner; }
    TBrowseWork* State() const;

    std::function<void(QObject*, int x, int y)> OnDblRaClick;

    // Search.
    void TakePendingFindText();
    void InvalidateCurrentRow();
    void RedrawCurrentRow();
    qint32 SearchFrom(qint32 start, const QByteArray& text, bool watchKeys);
    void ShowRowCentred(qint32 row);
    bool RunRecordCallback(qint32 row, int code);
    QString TypeAhead() const { return QString::fromLatin1(m_typeAhead); }

    // Rows and layout.
    void LoadVisibleRows();
    int ComputeColumnWidths(int only = 0);
    void AdjustWindowSize();
    void RefitWindow(int mode);
    void UpdateCaption();
    int CountShownColumns() const;
    int CountShownScrolledColumns() const;
    int CountShownFixedColumns() const;
    bool ScrollBarVisible(int kind) const;
    int SpeedBarWidth() const;
    void ShowMarkedCount();
    bool KeepRows = false;
    bool RedrawOnly = false;
    QString Title;
    QString MenuCaption;
    bool FirstRefit = true;

    // Detail panels.
    void CollectDetailPanels();
    void ShowDetailPanel(qint32 row, bool show, bool force);
    void NextDetailPanel();
    void PreviousDetailPanel();
    void RestoreDetailPanels();
    QString DetailPanelName() const;
    int ActiveDetailPanel() const { return m_activePanel; }
    void SetActiveDetailPanel(int index) { m_activePanel = index; }
    int DetailPanelCount() const { return int(m_panels.size()); }
    bool FixedDetailPanel() const { return m_fixedPanel; }
    int NarrowestWidth() const { return m_narrowest; }

    // The two text windows.
    QStringList BrowseHelpLines() const;
    void ShowBrowseHelp();
    QStringList DebugInfoLines() const;
    void ShowDebugInfo();

    // One key of the key map (also used by the window's editor).
    void HandleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);

protected:
    void DrawCell(QPainter& painter, int column, int row, const QRect& rect, TGridDrawState state) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool SelectCell(int column, int row) override;
    void TopLeftChanged() override;
    void ColumnMoved(int from, int to) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void IncrementalSearch(char ch);
    void FindNext(bool backward);
    void ClipboardSearch(bool backward);
    void WholeTableSearch(bool ask, bool backward);
    void MoveToFound(qint32 row);
    // Scrolls so that the row stands in the middle, when at least three rows
    // show and not all of them fit.
    void CentreRow(qint32 row);
    void ExtendSearchText();
    void ShortenSearchText();
    void ToggleMarkAndMove(int code, int step);
    void MarkAll(int code);
    void MoveToMarked(int step);
    void SwitchSortOrder();
    void ReverseSortOrder();
    void CopyCell();
    void CloseBrowse(bool cancel);
    void SetSearchForRow();
    void InstallSearchFilter();
    void RemoveSearchFilter();
    void DoCtecka();
    void SkipLabels(bool back);

    TBrowForm* m_owner;
    bool m_searchBusy = false;
    bool m_keyGuard = false;
    bool m_mousePress = false;
    bool m_noPainting = false;
    bool m_hookRunning = false;
    bool m_pendingCtrlDown = false;
    ui::TBarcodeReader m_reader;
    QByteArray m_typeAhead;
    int m_typeAheadLastKey = 0;
    int m_filterDepth = 0;
    QPoint m_lastMouseUp;
    std::vector<TRBrowPan*> m_panels;
    int m_activePanel = 0;
    bool m_fixedPanel = false;
    int m_narrowest = 0;
};

} // namespace browse
