// The engine's memory budget: a bookkeeping figure of the bytes the engine
// may still take for its larger buffers (keys, read-ahead, scans).
#pragma once

#include <QtGlobal>

#include <memory>

namespace base {

constexpr qint32 kEngineBudgetStart = 41943040;
extern qint32 EngineBudget;

// Takes size bytes from the heap and lowers the budget (std::bad_alloc on failure).
void* EngineGetMem(qint64 size);
// Raises the budget; frees the block unless it is null or the keys' shared
// segment buffer.
void EngineFreeMem(void* pointer, qint64 size);
qint32 EngineMemLeft();
qint32 EngineBlockLeft();

// The keys' shared segment buffer, never returned to the heap by EngineFreeMem.
extern void* KeySharedSegmentBuffer;

// A block taken from the budget and given back when it goes.
class TEngineBlock
{
public:
    TEngineBlock() = default;
    explicit TEngineBlock(qint64 size);
    ~TEngineBlock() { Release(); }
    TEngineBlock(TEngineBlock&& other) noexcept { *this = std::move(other); }
    TEngineBlock& operator=(TEngineBlock&& other) noexcept;
    TEngineBlock(const TEngineBlock&) = delete;
    TEngineBlock& operator=(const TEngineBlock&) = delete;

    char* Data() const { return m_data; }
    qint64 Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    void Release();

private:
    char* m_data = nullptr;
    qint64 m_size = 0;
};

// wanted bytes, lowered to the budget left but never below minimum (so a
// caller always gets at least one record).
TEngineBlock AllocBuffer(quint16 wanted, quint16 minimum = 1);
TEngineBlock AllocMaxBuffer(quint16 minimum = 1);

} // namespace base
