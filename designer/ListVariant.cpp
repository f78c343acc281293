/*
 * Keeps a bounded undo history of named TPredloha snapshots and the index of the current one.
 * ChangeName supplies the name for each kind of change. AddSnapshot drops every entry after the
 * current one, removes the oldest entry when the depth is reached, and makes the new entry
 * current. StepBack and StepForward only move the index. The captions name the change at or after
 * it.
 */
#include "designer/ListVariant.h"

#include <QStringList>

namespace designer {

namespace {

constexpr int MaxChangeName = 64;

} // namespace

QString ChangeName(int kind)
{
    static const QStringList names = {
        QStringLiteral("vložení prvku"),       QStringLiteral("změna písma"),
        QStringLiteral("zrušení prvku"),       QStringLiteral("nastavení oddílů a skupin"),
        QStringLiteral("změna výšky oddílu"),  QStringLiteral("změna textu"),
        QStringLiteral("posun prvku"),         QStringLiteral("změna zarovnávání"),
        QStringLiteral("oprava funkce"),       QStringLiteral("přidání funkce"),
        QStringLiteral("zrušení funkce"),      QStringLiteral("vystřižení do úschovy"),
        QStringLiteral("vložení z úschovy"),   QStringLiteral("nastavení prvku"),
        QStringLiteral("změna detailu"),       QStringLiteral("změna měrných jednotek"),
    };
    // Kinds 1-16 map to names, so kind 3 gives "zrušení prvku"; kind 0 or 17 gives empty text.
    return kind >= 1 && kind <= names.size() ? names.at(kind - 1).left(MaxChangeName) : QString();
}

TListVariant::TListVariant()
{
    // The list is never empty after construction; it starts with one named base entry.
    m_items.push_back({QStringLiteral("Základní varianta"), {}});
}

QString TListVariant::Name(int i) const
{
    return i >= 0 && i < Count() ? m_items[size_t(i)].Name : QString();
}

report::TPredloha* TListVariant::GetPredloha(int i)
{
    return i >= 0 && i < Count() ? &m_items[size_t(i)].Lines : nullptr;
}

void TListVariant::SetDepth(int depth)
{
    m_depth = std::max(depth, 1);
    // The oldest entries go first while the current one is not the first. Then later redo entries
    // are removed. For example, depth 3 with 5 entries and current 4 removes the two oldest,
    // leaving current 2.
    while (Count() > m_depth && m_current > 0) {
        m_items.erase(m_items.begin());
        --m_current;
    }
    while (Count() > m_depth && Count() - 1 > m_current)
        m_items.pop_back();
}

report::TPredloha& TListVariant::AddSnapshot(const QString& name)
{
    m_items.erase(m_items.begin() + m_current + 1, m_items.end());
    // For example, at depth 10 with current 9, the oldest entry is dropped so the new one becomes
    // the tenth.
    if (m_current >= m_depth - 1) {
        m_items.erase(m_items.begin());
        --m_current;
    }
    m_items.push_back({name, {}});
    m_current = Count() - 1;
    return m_items.back().Lines;
}

void TListVariant::KeepCurrentOnly()
{
    // Only the current entry survives, and it becomes entry 0.
    TItem kept = std::move(m_items[size_t(m_current)]);
    m_items.clear();
    m_items.push_back(std::move(kept));
    m_current = 0;
}

void TListVariant::StepBack()
{
    if (CanUndo())
        --m_current;
}

void TListVariant::StepForward()
{
    if (CanRedo())
        ++m_current;
}

QString TListVariant::UndoCaption() const
{
    return CanUndo() ? QStringLiteral("Zrušit ") + Name(m_current) : QStringLiteral("Zrušit změny");
}

QString TListVariant::RedoCaption() const
{
    return CanRedo() ? QStringLiteral("Znovu ") + Name(m_current + 1) : QStringLiteral("Znovu změny");
}

} // namespace designer
