// The engine's 15-bit random generator (see random.h).
#include "engine/random.h"

namespace {

// Before any seeding the runtime behaves as if seeded with 1.
uint32_t randomState = 1;

}  // namespace

void SeedEngineRand(uint32_t seed) { randomState = seed; }

int EngineRand() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}
