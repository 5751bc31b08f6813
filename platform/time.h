// Millisecond time for the whole engine: a wrapping 32-bit tick and sleep.
// Tests and batch runs can switch to a virtual clock that only moves when
// advanced (sleeping then advances it instead of waiting).
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start; wraps around at 2^32 like the
// Windows multimedia timer the engine was written against.
uint32_t GetTickMs();

// Waits `ms` milliseconds; under the virtual clock it advances the clock.
void SleepMs(uint32_t ms);

// Virtual clock control.
void UseVirtualClock(bool on);
bool IsVirtualClock();
void SetVirtualClock(uint32_t ms);
void AdvanceVirtualClock(uint32_t ms);

}  // namespace platform
