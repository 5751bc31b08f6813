// The engine clock: multimedia time scaled by a speed factor around a base,
// plus an offset; and the tick fixed for each interpreter pass.
#include "engine/engine_clock.h"

#include <cmath>

#include "platform/time.h"

namespace {
uint32_t clock_base = 0;
int32_t clock_offset = 0;
double clock_speed = 1.0;
uint32_t pass_tick = 0;
}  // namespace

uint32_t ComputeVirtualClock() {
    uint32_t now = platform::GetTickMs();
    if (clock_base == 0) return now + static_cast<uint32_t>(clock_offset);
    double scaled = static_cast<double>(now - clock_base) * clock_speed;
    // Truncation toward zero; a product beyond 32 bits wraps like the tick.
    double truncated = std::trunc(scaled);
    int64_t whole = std::fabs(truncated) < 9.0e18 ? static_cast<int64_t>(truncated) : 0;
    return static_cast<uint32_t>(whole) + static_cast<uint32_t>(clock_offset) + clock_base;
}

uint32_t GetTick() { return pass_tick; }
void SetPassTick(uint32_t tick) { pass_tick = tick; }

void SetClockBase(uint32_t base) { clock_base = base; }
void SetClockOffset(int32_t offset) { clock_offset = offset; }
void SetClockSpeed(double speed) { clock_speed = speed; }
uint32_t GetClockBase() { return clock_base; }
int32_t GetClockOffset() { return clock_offset; }
double GetClockSpeed() { return clock_speed; }

void ResetEngineClock() {
    clock_base = 0;
    clock_offset = 0;
    clock_speed = 1.0;
}
