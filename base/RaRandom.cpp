/*
 * Keeps the one process-wide seed that every RandomInt call steps before scaling it into the
 * range; SetRandSeed and RandomizeFromClock replace it.
 */
#include "base/RaRandom.h"

#include <QDateTime>

namespace base {

namespace {

quint32 Seed = 0;

} // namespace

quint32 RandSeed()
{
    return Seed;
}

void SetRandSeed(quint32 seed)
{
    Seed = seed;
}

int RandomInt(int bound)
{
    Seed = Seed * 134775813u + 1u;
    if (bound < 1)
        return 0;
    return static_cast<int>((quint64(Seed) * quint64(bound)) >> 32);
}

void RandomizeFromClock()
{
    SetRandSeed(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
}

} // namespace base
