// The engine's 15-bit random generator (see random.h).
#include "engine/random.h"

namespace {

// Before any seeding the runtime behaves as if seeded with 1.
uint32_t RandomState = 1;

}  // namespace

void SeedEngineRand(uint32_t seed) { RandomState = seed; }

int EngineRand() {
    RandomState = RandomState * 214013u + 2531011u;
    return static_cast<int>((RandomState >> 16) & 0x7FFF);
}
