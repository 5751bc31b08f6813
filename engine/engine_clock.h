// The engine clock: the millisecond tick of script waits and sprite
// animations, with a base, an offset and a speed factor; and the pass tick.
#pragma once
#include <cstdint>

// The engine clock now: with base 0 the multimedia time + offset; with a
// base ((time - base) x speed, truncated) + offset + base.
uint32_t ComputeVirtualClock();
// The tick fixed at the start of the running pass.
uint32_t GetTick();
void SetPassTick(uint32_t tick);

void SetClockBase(uint32_t base);
void SetClockOffset(int32_t offset);
void SetClockSpeed(double speed);
uint32_t GetClockBase();
int32_t GetClockOffset();
double GetClockSpeed();
// Speed 1.0, base and offset 0.
void ResetEngineClock();
