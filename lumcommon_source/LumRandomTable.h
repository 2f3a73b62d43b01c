#pragma once
// The shared random table: 10,000 fixed uniform values that all procedural code draws from,
// and the caller-held read positions into it. The same seed gives the same numbers on every
// run, thread and order of computation.
//
// The table is the MT19937 sequence of seed 0 (reference initialisation): output u becomes
// (u + 0.5) / 2^32 in double precision, rounded to float, rounded to six significant decimal
// digits and stored as float. It is constant data, built at compile time, and read from any
// thread without locks.
//
// Also here: the classic linear congruential generator that stands in for the C library's
// rand()/srand(), so that results never depend on the C library.
#include <cstdint>

constexpr uint32_t kRandomTableSize = 10000;

// The table: kRandomTableSize floats, every one strictly between 0 and 1. Never null.
extern const float* const RandomTable;

// A read position: the index of the entry read last (0 to 9999). It belongs to its user
// (a local of a compute function, a member of a node or a generator) and is never shared
// between threads.
using SRandomPosition = uint32_t;

// The process-wide position, folded from seed 0 at start-up. Its only user is the node
// constructor (on the GUI thread or under the children lock); it is advanced without a lock.
extern SRandomPosition g_RandomPosition;

// Sets the position to seed modulo 9999 (0 to 9998) and returns it. The first draw after
// FoldSeed(pos, s) reads entry (s mod 9999) + 1.
inline SRandomPosition FoldSeed(SRandomPosition& position, uint32_t uiSeed)
{
    position = uiSeed % 9999u;
    return position;
}

// One draw: advances the position by one (a result above 9999 becomes 0) and reads the table
// there. Any position, however it arose, gives a valid read.
inline float DrawRandom(SRandomPosition& position)
{
    if (++position > kRandomTableSize - 1)
        position = 0;
    return RandomTable[position];
}

// One draw as a signed value 2r - 1 in [-1, 1).
inline float DrawRandomSigned(SRandomPosition& position)
{
    return 2.0f * DrawRandom(position) - 1.0f;
}

// --- stand-in for rand()/srand() ---

// The largest value SylvaRand answers.
constexpr int kSylvaRandMax = 32767;

// Seeds the calling thread's generator (each thread starts as if seeded with 1, as the
// C runtime's per-thread rand does).
void SylvaSrand(uint32_t uiSeed);
// Next value 0 to kSylvaRandMax of the calling thread's generator:
// x = x * 214013 + 2531011 (mod 2^32), answer (x >> 16) & 0x7FFF.
int SylvaRand();
