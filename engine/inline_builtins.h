// Registration of the engine's own built-ins, one function per file, and
// the small helpers their waits share.
#pragma once
#include <cstdint>
#include <string>

// engine/cross_call_builtins.cpp
void RegisterCrossCallBuiltins();
// engine/inline_builtins_threads.cpp: threads, exit, waits on the clock.
void RegisterThreadWaitBuiltins();
// engine/inline_builtins_skip.cpp: skip, read and choice state.
void RegisterSkipStateBuiltins();

// A wake-up time more than this far ahead of the pass tick counts as
// reached: the clock was set back, and no wait may hang on it.
inline constexpr int32_t kWaitWindowMs = 43200000;

// wake - tick on the wrapping clock.
inline int32_t TicksUntil(uint32_t wake, uint32_t tick) { return static_cast<int32_t>(wake - tick); }
// Whether a wait that started is over: reached, or beyond the window.
inline bool IsWakeReached(uint32_t wake, uint32_t tick) {
    const int32_t ahead = TicksUntil(wake, tick);
    return ahead <= 0 || ahead > kWaitWindowMs;
}
// A wake-up word never holds 0, which means "not waiting".
inline uint32_t NonZeroWake(uint32_t wake) { return wake ? wake : 1; }

// Argument k (0 = the first, on top) of a call with `argumentCount`
// arguments as an int, a float or text; 0 or "" beyond the count (a float
// that does not fit an int gives INT_MIN, as a conversion opcode does).
int32_t IntArgument(int argumentCount, int k);
float FloatArgument(int argumentCount, int k);
std::string TextArgument(int argumentCount, int k);
