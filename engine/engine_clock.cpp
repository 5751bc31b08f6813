// The engine clock: multimedia time scaled by a speed factor around a base,
// plus an offset; and the tick fixed for each interpreter pass.
#include "engine/engine_clock.h"

#include <cmath>

#include "platform/time.h"

namespace {
uint32_t ClockBase = 0;
int32_t ClockOffset = 0;
double ClockSpeed = 1.0;
uint32_t PassTick = 0;
}  // namespace

uint32_t ComputeVirtualClock() {
    uint32_t now = platform::GetTickMs();
    if (ClockBase == 0) return now + static_cast<uint32_t>(ClockOffset);
    double scaled = static_cast<double>(now - ClockBase) * ClockSpeed;
    // Truncation toward zero; a product beyond 32 bits wraps like the tick.
    double truncated = std::trunc(scaled);
    int64_t whole = std::fabs(truncated) < 9.0e18 ? static_cast<int64_t>(truncated) : 0;
    return static_cast<uint32_t>(whole) + static_cast<uint32_t>(ClockOffset) + ClockBase;
}

uint32_t GetTick() { return PassTick; }
void SetPassTick(uint32_t tick) { PassTick = tick; }

void SetClockBase(uint32_t base) { ClockBase = base; }
void SetClockOffset(int32_t offset) { ClockOffset = offset; }
void SetClockSpeed(double speed) { ClockSpeed = speed; }
uint32_t GetClockBase() { return ClockBase; }
int32_t GetClockOffset() { return ClockOffset; }
double GetClockSpeed() { return ClockSpeed; }

void ResetEngineClock() {
    ClockBase = 0;
    ClockOffset = 0;
    ClockSpeed = 1.0;
}
