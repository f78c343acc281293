// The designer's undo list: whole templates, one snapshot per recorded
// change, named after the change.
#pragma once

#include "report/template/SestModel.h"

#include <memory>
#include <vector>

namespace designer {

// The kinds of recorded changes; each names its snapshot.
enum TChangeKind : int {
    ckInsert = 1, ckFont = 2, ckDelete = 3, ckSections = 4, ckSectionHeight = 5, ckText = 6, ckMove = 7,
    ckAlignment = 8, ckFunctionEdit = 9, ckFunctionAdd = 10, ckFunctionDelete = 11, ckCut = 12, ckPaste = 13,
    ckElement = 14, ckDetail = 15, ckUnits = 16,
};

// "vložení prvku", ... ; empty for any other kind. At most 64 characters.
QString ChangeName(int kind);

class TListVariant
{
public:
    // One empty snapshot "Základní varianta"; depth 10.
    TListVariant();

    int Count() const { return int(m_items.size()); }
    int Current() const { return m_current; }
    int Depth() const { return m_depth; }
    QString Name(int i) const;
    // None outside the list.
    report::TPredloha* GetPredloha(int i);
    report::TPredloha& CurrentPredloha() { return m_items[size_t(m_current)].Lines; }

    // Below 1 counts as 1; drops the oldest snapshots first while they are
    // older than the current one, then the newest.
    void SetDepth(int depth);
    // Drops the redo steps and, when full, the oldest snapshot; the new
    // empty snapshot becomes current.
    report::TPredloha& AddSnapshot(const QString& name);
    // Only the current snapshot stays, as index 0.
    void KeepCurrentOnly();
    bool CanUndo() const { return m_current > 0; }
    bool CanRedo() const { return m_current < Count() - 1; }
    void StepBack();
    void StepForward();
    // "Zrušit " + the change undo reverses, or "Zrušit změny".
    QString UndoCaption() const;
    // "Znovu " + the change redo repeats, or "Znovu změny".
    QString RedoCaption() const;

private:
    struct TItem
    {
        QString Name;
        report::TPredloha Lines;
    };
    std::vector<TItem> m_items;
    int m_current = 0;
    int m_depth = 10;
};

} // namespace designer
