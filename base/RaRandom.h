// The process-wide pseudo-random generator of the user file's record
// scrambler; names are drawn from the system's random source instead. It is
// a 32-bit linear congruential generator (seed := seed * 134775813 + 1)
// whose draw below a bound takes the high 32 bits of seed * bound. The user
// file depends on both, so they never change.
#pragma once

#include <QtGlobal>

namespace base {

quint32 RandSeed();
void SetRandSeed(quint32 seed);
// Steps the generator and returns 0 .. bound - 1; 0 for a bound below 1.
int RandomInt(int bound);
// Seeds the generator from the clock; done once when the engine starts.
void RandomizeFromClock();

// Keeps the seed for its lifetime and puts it back afterwards, so a keyed
// draw leaves the program's own random sequence untouched.
class TRandSeedGuard
{
public:
    TRandSeedGuard() : m_saved(RandSeed()) {}
    ~TRandSeedGuard() { SetRandSeed(m_saved); }
    TRandSeedGuard(const TRandSeedGuard&) = delete;
    TRandSeedGuard& operator=(const TRandSeedGuard&) = delete;

private:
    quint32 m_saved;
};

} // namespace base
