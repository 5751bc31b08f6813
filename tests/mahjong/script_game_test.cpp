// A script drives a hand through the compiled call opcodes: the wall is
// built for the player count in its variables, the human dealt, a kind
// drawn and the seat winds set; a seeded run repeats the same hand.
#include <algorithm>

#include "tests/mahjong/mahjong_fixture.h"

namespace {

using ScriptGameTest = MahjongFixture;

constexpr const char* kHandScript = R"(
.func main
    PushIntConst 4
    AssignIntPop global int @M_maj_mode@GLOBAL
    PushIntConst 1
    AssignIntPop global int @M_ba_mawari@GLOBAL
    CallBuiltinDrop pi_kakimaze 0
    CallBuiltinDrop MahjongDealPlayerHand 0
    PushIntConst 37
    CallBuiltin pi_get 1
    AssignIntPop global int @red@GLOBAL
    CallBuiltin MahjongDraw 0
    AssignIntPop global int @drawn@GLOBAL
    CallBuiltinDrop kaze_set 0
    PushIntConst 9
    AssignIntPop global int @done@GLOBAL
    ReturnFromFunction
)";

struct THand {
    std::vector<int32_t> hand;
    int32_t red;
    int32_t drawn;
};

TEST_F(ScriptGameTest, ASeededScriptPlaysTheSameHandAgain) {
    TScriptObject* object = Load("hand", kHandScript);
    ASSERT_NE(object, nullptr);
    auto play = [&](uint32_t seed) {
        SeedEngineRand(seed);
        // Each run on a fresh main thread: the last one ended with its script.
        FreeAllThreads();
        main_thread = NewThread(0);
        SwitchThread(main_thread);
        main_thread->frames[0].code = Function(object, "main");
        Int("@done@GLOBAL") = 0;
        for (int k = 0; k < 10 && GlobalInt("@done@GLOBAL") != 9; ++k) RunPasses(1);
        EXPECT_EQ(GlobalInt("@done@GLOBAL"), 9);
        return THand{Elements("@M_my_pre_te#@GLOBAL", 14), GlobalInt("@red@GLOBAL"), GlobalInt("@drawn@GLOBAL")};
    };
    DefineScalar("@done@GLOBAL");
    const THand first = play(4242);
    EXPECT_EQ(Int("@M_pi_tumo_nokori@GLOBAL"), 70);
    EXPECT_EQ(first.hand[13], 600);
    EXPECT_TRUE(std::is_sorted(first.hand.begin(), first.hand.end()));
    EXPECT_EQ(first.red / 10, 37);
    EXPECT_NE(first.drawn, -1);
    // Hand counter 1: COM 1 deals.
    EXPECT_EQ(Elements("@M_com_kaze#@GLOBAL", 3), (std::vector<int32_t>{3, 0, 1}));
    EXPECT_EQ(Int("@M_my_kaze@GLOBAL"), 2);
    EXPECT_EQ(BoxCount(), 0);

    const THand again = play(4242);
    EXPECT_EQ(again.hand, first.hand);
    EXPECT_EQ(again.red, first.red);
    EXPECT_EQ(again.drawn, first.drawn);
    const THand other = play(4243);
    EXPECT_NE(other.hand, first.hand);
}

}  // namespace
