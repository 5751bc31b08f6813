// The number built-ins: random numbers from the engine's generator, the
// engine clock, progress over time, max, min, abs, the trigonometric
// functions in degrees and the decimal conversions.
#include "engine/number_builtins.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "engine/builtin_arguments.h"
#include "engine/dispatcher.h"
#include "engine/engine_clock.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/random.h"
#include "engine/values.h"

namespace {

// Degrees to radians with the five-decimal pi the scripts were written
// against: cos%(90) is a tiny non-zero value, not 0.
constexpr double kDegreesToRadians = 3.1415926535 / 180.0;
static_assert(kDegreesToRadians == 0.017453292519444445, "the scripts' own factor");

// abs in 32-bit two's complement: the most negative int stays as it is.
int32_t WrappingAbs(int32_t a) { return a < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a; }

int BuiltinRand(int argumentCount) {
    const int32_t n = IntArgument(argumentCount, 0);
    if (n == 0) {
        ReportScriptError("乱数の種に０が指定されました。");
        PushInt(0);
        return 0;
    }
    // The value is never negative, so the remainder lies in 0 .. |n| - 1
    // for either sign of n (and INT_MIN leaves it whole).
    PushInt(EngineRand() % n);
    return 0;
}

int BuiltinRandFloat(int) {
    int r;
    do r = EngineRand();
    while (r == kEngineRandMax);
    PushFloat(static_cast<float>(r) / static_cast<float>(kEngineRandMax));
    return 0;
}

int BuiltinTimer(int) {
    PushInt(static_cast<int32_t>(GetTick()));
    return 0;
}

// amount x min(|tick - start|, duration) / duration in 32-bit ints: the
// product wraps as the scripts' arithmetic does, then the division
// truncates toward zero.
int BuiltinTimerProgress(int argumentCount) {
    const int32_t start = IntArgument(argumentCount, 0);
    const int32_t duration = IntArgument(argumentCount, 1);
    const int32_t amount = IntArgument(argumentCount, 2);
    if (duration <= 0) {
        PushInt(amount);
        return 0;
    }
    const int32_t elapsed = WrappingAbs(static_cast<int32_t>(GetTick() - static_cast<uint32_t>(start)));
    const int32_t part = elapsed < duration ? elapsed : duration;
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(amount) * static_cast<uint32_t>(part));
    PushInt(product / duration);
    return 0;
}

template <bool Largest>
int BuiltinExtreme(int argumentCount) {
    int32_t best = IntArgument(argumentCount, 0);
    for (int k = 1; k < argumentCount; ++k) {
        const int32_t v = IntArgument(argumentCount, k);
        if (Largest ? v > best : v < best) best = v;
    }
    PushInt(best);
    return 0;
}

int BuiltinAbs(int argumentCount) {
    PushInt(WrappingAbs(IntArgument(argumentCount, 0)));
    return 0;
}

// The angle times the factor in extended precision, rounded to a float.
template <long double (*Function)(long double)>
int BuiltinTrigonometry(int argumentCount) {
    const long double radians =
        static_cast<long double>(FloatArgument(argumentCount, 0)) * static_cast<long double>(kDegreesToRadians);
    PushFloat(static_cast<float>(Function(radians)));
    return 0;
}

int BuiltinAtoi(int argumentCount) {
    PushInt(ParseDecimalInt(ArgumentText(argumentCount, 0)));
    return 0;
}

int BuiltinItoa(int argumentCount) {
    char text[12];  // "-2147483648" and its zero
    std::snprintf(text, sizeof text, "%d", IntArgument(argumentCount, 0));
    PushString(text);
    return 0;
}

const TBuiltinEntry kNumberBuiltins[] = {
    PlainBuiltin("rand", BuiltinRand),
    PlainBuiltin("rand_float%", BuiltinRandFloat),
    PlainBuiltin("timer", BuiltinTimer),
    PlainBuiltin("timer_progress", BuiltinTimerProgress),
    PlainBuiltin("max", BuiltinExtreme<true>),
    PlainBuiltin("min", BuiltinExtreme<false>),
    PlainBuiltin("abs", BuiltinAbs),
    PlainBuiltin("sin%", BuiltinTrigonometry<sinl>),
    PlainBuiltin("cos%", BuiltinTrigonometry<cosl>),
    PlainBuiltin("tan%", BuiltinTrigonometry<tanl>),
    PlainBuiltin("atoi", BuiltinAtoi),
    PlainBuiltin("itoa$", BuiltinItoa),
};

}  // namespace

int32_t ParseDecimalInt(std::string_view text) {
    size_t i = 0;
    auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;  // saturated
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void RegisterNumberBuiltins() { RegisterBuiltins(kNumberBuiltins); }

const TBuiltinEntry* GetNumberBuiltins(size_t* count) {
    *count = sizeof kNumberBuiltins / sizeof kNumberBuiltins[0];
    return kNumberBuiltins;
}
