// The engine's random generator: the C runtime's classic 15-bit recurrence,
// kept here so scripts and the mahjong game see the same sequence on every
// platform (glibc's rand() is a different generator).
#pragma once
#include <cstdint>

inline constexpr int kEngineRandMax = 32767;

// Sets the generator's state; start-up seeds it once from the time.
void SeedEngineRand(uint32_t seed);
// Next value, 0..32767: state = state * 214013 + 2531011, bits 16..30.
int EngineRand();
