// The two components through which a form uses the record browser: the
// browse source with the window's settings and events, and the detail panel
// that follows the current row under the grid.
#pragma once

#include "ui/RaPanels.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QToolButton;

namespace browse {

class TBrowForm;
class TRBrowPan;
struct TBrowseWork;

class TBrowSource : public QWidget
{
    Q_OBJECT

public:
    explicit TBrowSource(QWidget* owner = nullptr);
    ~TBrowSource() override;

    bool AlignAll = false;
    int HeightSmall = 0, WidthSmall = 0, LeftSmall = 0, TopSmall = 0;
    TRBrowPan* InitDetPan = nullptr;
    TRBrowPan* FixedDetPan = nullptr;
    QToolButton* UserButton = nullptr;
    bool ShowDetPan = true;
    bool ColMoving = true;
    bool EditOne = false;
    bool SavIni = true;
    bool IDGuid = false;
    QString NamIni;
    bool EnabKeyOnFbrow = false;
    QFont Font;
    bool AlwaysReadIni = false;
    unsigned AutoRefreshTime = 0;
    bool ForceAutoRefresh = false;
    bool ShowExcelButton = true, ShowDatabaseButton = true;
    quint16 RowHeightPercentRatio = 100;
    bool ShowMaximized = false;
    bool SkipPosIni = false;
    bool RestoreMaximizedState = false;
    bool AutoAdjustColWidth = true;
    QString UserStr;
    int UserInt = 0;
    bool UserBool = false;
    bool OptimSizeOnFBrow = false;
    bool RepaintOnEditCell = false;

    bool VisibSpdBar() const { return m_visibSpdBar; }
    void SetVisibSpdBar(bool visible);

    // Events (empty = none).
    std::function<void(QObject* sender, const QString& code)> OnCtecka;
    std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers& shift, bool& skip)> OnKeyCatch;
    std::function<void(QObject* sender, QChar& ch, int& vk, Qt::KeyboardModifiers& shift, bool& skip)> OnCharCatch;
    std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers& shift, bool& skip)> OnEditKeyCatch;
    std::function<void(QObject*)> OnEditEnter, OnEditSet, OnEditExit, OnEditIn, OnEditOut;
    std::function<void(QObject*)> OnFbrow;
    std::function<void(QObject*, QColor& back, QColor& fore, int column, int row, unsigned state)> OnDrawCellColor;
    // Colours of each character of a data cell; skip on the first character
    // draws the cell's text at once in the cell's colours.
    std::function<void(QObject*, QColor& back, QColor& fore, int column, int row, const QString& text, int index,
                       bool& skip, unsigned state)>
        OnDrawCharColor;
    std::function<void(QObject*, int index, TRBrowPan* panel, bool changed)> OnDetPanChange;
    std::function<void(QObject*)> OnDetPanInit;
    std::function<void(QObject*)> OnFontChange;
    // An action of false keeps the window open.
    std::function<void(QObject*, bool& close)> OnClose;
    std::function<void(QObject*)> OnShowDfBrow;

    // Detail panels placed on the source.
    void AddDetailPanel(TRBrowPan* panel);
    const std::vector<TRBrowPan*>& DetailPanels() const { return m_panels; }

    // The browse windows of this source (the first is reused).
    TBrowForm* CurrentWindow() const { return m_current; }
    void SetCurrentWindow(TBrowForm* form) { m_current = form; }
    std::vector<std::unique_ptr<TBrowForm>>& Windows() { return m_windows; }
    int Nesting = 0;
    bool FirstActivationPending = false;

    void FireFbrowEvents(TBrowForm& form);
    void FireDetPanChange(int index, TRBrowPan* panel, bool changed);
    void FireDetPanInit();

private:
    bool m_visibSpdBar = true;
    std::vector<TRBrowPan*> m_panels;
    std::vector<std::unique_ptr<TBrowForm>> m_windows;
    TBrowForm* m_current = nullptr;
};

// A panel of the calling form with controls bound to a record variable.
class TRBrowPan : public ui::TRPanel
{
    Q_OBJECT

public:
    explicit TRBrowPan(QWidget* parent = nullptr);

    bool ToolPanel = false;
    bool NotNetKeyOnBrowFill = false;
    std::function<void(QObject*, QByteArray*& variable, int& length)> OnIniBDat;
    std::function<void(QObject*, TBrowseWork* state, qint32 row)> OnBrowFill;

    void SetOnIniBDat(std::function<void(QObject*, QByteArray*&, int&)> handler);
    virtual void IniBDat();
    virtual void BrowFill(TBrowseWork* state, qint32 row, bool force);
    void BindData(QByteArray* variable, int length);
    QByteArray* BoundVariable() const { return m_variable; }
    qint32 LastRowRead() const { return m_lastRead; }
    void ClearRemembered() { m_lastRead = m_lastReported = 0; }
    // Called after the bound variable was read again.
    std::function<void()> RefreshBoundControls;

private:
    QByteArray* m_variable = nullptr;
    int m_length = 0;
    qint32 m_lastRead = 0;
    qint32 m_lastReported = 0;
};

} // namespace browse
