// The number built-ins called on the stack: tables of (built-in, arguments)
// -> result for the int, float and text results, the generator's sequence
// after a seed, and the zero divisor of rand.
#include "engine/number_builtins.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "builtin_call_fixture.h"
#include "engine/engine_clock.h"
#include "engine/random.h"

namespace {

// Fixed tick that SetUp installs before each test, so no timer result depends on the real clock.
// It is large enough that the earliest start used, t - 50000, stays positive.
constexpr uint32_t kTick = 100000;

// The seed whose next state is `state` (the recurrence run backwards).
uint32_t SeedBefore(uint32_t state) {
    // An odd number is its own inverse modulo 8, so the starting guess has 3 correct low bits.
    // Each round doubles them: 6, 12, 24, 48, so the fourth round already covers 32 bits. The
    // arithmetic must stay unsigned, because the wrap is the modulo.
    uint32_t inverse = 214013u;  // Newton's iteration for 214013^-1 mod 2^32
    for (int k = 0; k < 5; ++k) inverse *= 2u - 214013u * inverse;
    // The forward step multiplies and then adds, so the addend comes off first.
    // SeedBefore(2531011) is therefore 0.
    return (state - 2531011u) * inverse;
}

// The tick is set after the base SetUp, so the value the tests see is this one.
class NumberBuiltinsTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        SetPassTick(kTick);
    }
};

// One row of the integer table. The arguments are in call order, and `shows` is printed on failure
// to tell apart rows that call the same built-in.
struct TIntCase {
    const char* name;
    std::vector<TArg> args;
    int32_t expected;
    const char* shows;
};

// All rows run on one fixture, and the generator is not seeded here. That is why the only rand row
// is n = 1, whose result does not depend on the value drawn.
TEST_F(NumberBuiltinsTest, IntResults) {
    const int32_t t = static_cast<int32_t>(kTick);
    // The progress rows follow distance * amount / duration. For t - 40 that is 40 * 50 / 100 =
    // 20, and for t - 33 it is 33 * -10 / 100 = -3.3, cut to -3. In the wrapping row 5000000000 -
    // 4294967296 leaves 705032704, and dividing by 100000 gives 7050.
    const TIntCase cases[] = {
        {"max", {Int(3), Int(-7), Int(12), Int(5)}, 12, "largest of four"},
        {"max", {Int(INT_MIN), Int(INT_MAX)}, INT_MAX, "the int range's ends"},
        {"min", {Int(3), Int(-7), Int(12), Int(5)}, -7, "smallest of four"},
        {"min", {Int(4), Int(4)}, 4, "equal values"},
        {"abs", {Int(-5)}, 5, "a negative value"},
        {"abs", {Int(7)}, 7, "a positive value"},
        {"abs", {Int(INT_MIN)}, INT_MIN, "the most negative int is returned unchanged"},
        {"timer", {}, t, "the pass tick"},
        {"timer_progress", {Int(t), Int(100), Int(50)}, 0, "start = tick: nothing yet"},
        {"timer_progress", {Int(t - 40), Int(100), Int(50)}, 20, "part of the way"},
        {"timer_progress", {Int(t - 100), Int(100), Int(50)}, 50, "duration elapsed"},
        {"timer_progress", {Int(t - 5000), Int(100), Int(50)}, 50, "duration exceeded"},
        {"timer_progress", {Int(t + 40), Int(100), Int(50)}, 20, "a start in the future counts by its distance"},
        {"timer_progress", {Int(t - 33), Int(100), Int(-10)}, -3, "truncated toward zero"},
        {"timer_progress", {Int(t), Int(0), Int(50)}, 50, "duration 0 gives the amount at once"},
        {"timer_progress", {Int(t), Int(-5), Int(50)}, 50, "a negative duration too"},
        {"timer_progress", {Int(t - 50000), Int(100000), Int(100000)}, 7050,
         "the product wraps in 32 bits before the division (5e9 mod 2^32 / 1e5)"},
        {"atoi", {Text("  -42abc")}, -42, "blanks, sign, digits up to another byte"},
        {"atoi", {Text("\t\n\v\f\r+7")}, 7, "every blank byte and a plus sign"},
        {"atoi", {Text("abc")}, 0, "no digits"},
        {"atoi", {Text("")}, 0, "the empty text"},
        {"atoi", {Text("- 5")}, 0, "a sign must touch the digits"},
        {"atoi", {Text(Sj("１２"))}, 0, "full-width digits are no digits"},
        {"atoi", {Text("2147483647")}, INT_MAX, "the largest int"},
        {"atoi", {Text("-2147483648")}, INT_MIN, "the smallest int"},
        {"atoi", {Text("99999999999999999999")}, INT_MAX, "past the range: the largest int"},
        {"atoi", {Text("-99999999999999999999")}, INT_MIN, "past the range below: the smallest int"},
        {"rand", {Int(1)}, 0, "n = 1 always gives 0"},
    };
    for (const TIntCase& c : cases) EXPECT_EQ(CallInt(c.name, c.args), c.expected) << c.name << ": " << c.shows;
}

struct TFloatCase {
    const char* name;
    TArg angle;
    float expected;
    const char* shows;
};

// Exact comparison works because the error of the shortened pi, about 4.5e-11 per quarter turn, is
// far below the spacing of floats near 1, about 6e-8.
TEST_F(NumberBuiltinsTest, TrigonometryInDegreesRoundedToFloat) {
    const TFloatCase exact[] = {
        {"sin%", Float(90.0f), 1.0f, "sin 90 rounds to 1"},
        {"sin%", Float(-90.0f), -1.0f, "sin -90"},
        {"sin%", Float(30.0f), 0.5f, "sin 30"},
        {"sin%", Float(0.0f), 0.0f, "sin 0"},
        {"sin%", Int(90), 1.0f, "an int angle is converted"},
        {"cos%", Float(0.0f), 1.0f, "cos 0"},
        {"cos%", Float(180.0f), -1.0f, "cos 180"},
        {"tan%", Float(45.0f), 1.0f, "tan 45"},
    };
    for (const TFloatCase& c : exact) {
        TResult r = Call(c.name, {c.angle});
        EXPECT_EQ(r.type, kTypeFloat) << c.shows;
        EXPECT_EQ(r.f, c.expected) << c.name << ": " << c.shows;
    }
    // The five-decimal pi leaves cos 90 at pi/2 - 1.57079632675 = 4.48966e-11.
    const float cos90 = Call("cos%", {Float(90.0f)}).f;
    // An angle held in float could not pass here: the float nearest to pi/2 has a cosine of about
    // -4.4e-8. The tolerance of 1e-15 leaves room for double steps of 2.2e-16 near pi/2.
    EXPECT_NE(cos90, 0.0f);
    EXPECT_NEAR(cos90, 4.48966e-11f, 1e-15f);
    // And tan 90 is large but finite: 1 / 4.48966e-11.
    EXPECT_NEAR(Call("tan%", {Float(90.0f)}).f, 2.2273e10f, 1e7f);
}

TEST_F(NumberBuiltinsTest, ItoaGivesTheDecimalText) {
    // INT_MIN has its own row because its magnitude does not fit in an int, so negating it before
    // taking digits would overflow.
    const struct {
        int32_t n;
        const char* text;
    } cases[] = {{0, "0"}, {123, "123"}, {-45, "-45"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const auto& c : cases) EXPECT_EQ(CallText("itoa$", {Int(c.n)}), c.text);
}

TEST_F(NumberBuiltinsTest, RandFollowsTheEngineGeneratorAfterASeed) {
    // The recurrence x * 214013 + 2531011, bits 16..30, from seed 1.
    SeedEngineRand(1);
    // The first step gives 214013 + 2531011 = 2745024, and shifting right by 16 leaves 41. With n
    // = 32768, above any 15-bit value, the remainder is the drawn value itself.
    for (int32_t expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(CallInt("rand", {Int(32768)}), expected);
    // The remainder of a negative n takes the sign of the (positive) value.
    SeedEngineRand(1);
    // C++ division truncates, so 41 % -3 and 41 % 3 are both 2. The reseeding above is needed
    // because the first loop moved the generator five steps.
    for (int32_t value : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(CallInt("rand", {Int(-3)}), value % 3);
    SeedEngineRand(1);
    EXPECT_EQ(CallInt("rand", {Int(INT_MIN)}), 41) << "INT_MIN leaves the value whole";
}

TEST_F(NumberBuiltinsTest, RandOfZeroReportsAndDrawsNothing) {
    SeedEngineRand(1);
    EXPECT_EQ(CallInt("rand", {Int(0)}), 0);
    EXPECT_EQ(BoxesContaining("乱数の種に０が指定されました。"), 1);
    // 41 is the first value after seed 1. Had the call with 0 drawn one, this would be 18467.
    EXPECT_EQ(CallInt("rand", {Int(32768)}), 41) << "the generator did not move";
}

TEST_F(NumberBuiltinsTest, RandFloatSkipsTheTopValueAndCanGiveZero) {
    // A seed whose next value is 32767: it is drawn again, and the value
    // after it makes the result.
    SeedEngineRand(SeedBefore(0x7FFF1234u));
    // Bits 16 to 30 of 0x7FFF1234 are all ones, which is 32767. One more step from that state
    // gives the value the built-in must use instead.
    const uint32_t after = 0x7FFF1234u * 214013u + 2531011u;
    const float expected = static_cast<float>((after >> 16) & 0x7FFF) / 32767.0f;
    TResult r = Call("rand_float%", {});
    EXPECT_EQ(r.type, kTypeFloat);
    EXPECT_EQ(r.f, expected);
    EXPECT_LT(r.f, 1.0f);

    SeedEngineRand(SeedBefore(0x00005678u));  // next value 0
    EXPECT_EQ(Call("rand_float%", {}).f, 0.0f);

    SeedEngineRand(SeedBefore(0x7FFE0000u));  // next value 32766, the largest kept
    // 32766 / 32767 is about 0.99997, far enough below 1 that rounding to float cannot reach 1.
    const float top = Call("rand_float%", {}).f;
    EXPECT_LT(top, 1.0f);
    EXPECT_EQ(top, 32766.0f / 32767.0f);
}

}  // namespace
