#include "base/RaMemory.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace base {

qint32 EngineBudget = kEngineBudgetStart;
void* KeySharedSegmentBuffer = nullptr;

// Keys are built again and again (a refresh rebuilds one whenever another
// station rewrote its file), each time in blocks of up to a few hundred KiB
// that together come near the budget. The heap keeps what they give back,
// up to a little more than the budget, instead of returning it to the system
// and having every page of the next build faulted in anew; blocks of that
// size come from the heap, not from a mapping of their own each.
static void KeepFreedEngineMemory()
{
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, kEngineBudgetStart + kEngineBudgetStart / 4);
}

void* EngineGetMem(qint64 size)
{
    static const bool kept = (KeepFreedEngineMemory(), true);
    Q_UNUSED(kept);
    void* p = std::malloc(size_t(std::max<qint64>(size, 1)));
    if (!p)
        throw std::bad_alloc();
    EngineBudget -= qint32(size);
    return p;
}

void EngineFreeMem(void* pointer, qint64 size)
{
    EngineBudget += qint32(size);
    if (size == 0)
        return;
    if (pointer && pointer != KeySharedSegmentBuffer)
        std::free(pointer);
}

qint32 EngineMemLeft()
{
    return EngineBudget;
}

qint32 EngineBlockLeft()
{
    return EngineBudget;
}

TEngineBlock::TEngineBlock(qint64 size)
    : m_data(static_cast<char*>(EngineGetMem(size))), m_size(size)
{
}

TEngineBlock& TEngineBlock::operator=(TEngineBlock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

void TEngineBlock::Release()
{
    if (m_data || m_size)
        EngineFreeMem(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

TEngineBlock AllocBuffer(quint16 wanted, quint16 minimum)
{
    qint64 size = wanted;
    if (EngineBudget < size)
        size = EngineBudget;
    size = std::max<qint64>(size, std::max<quint16>(minimum, 1));
    return TEngineBlock(size);
}

TEngineBlock AllocMaxBuffer(quint16 minimum)
{
    return AllocBuffer(65535, minimum);
}

} // namespace base
