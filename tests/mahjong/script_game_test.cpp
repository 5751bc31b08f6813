// A script drives a hand through the compiled call opcodes: the wall is
// built for the player count in its variables, the human dealt, a kind
// drawn and the seat winds set; a seeded run repeats the same hand.
#include <algorithm>

#include "tests/mahjong/mahjong_fixture.h"

namespace {

class ScriptGameTest : public MahjongFixture {
protected:
    // Seeds the generator and points a fresh main thread at the object's
    // main (each run on a fresh main thread: the last one ended with its
    // script), with @done@GLOBAL cleared.
    void StartMain(TScriptObject* object, uint32_t seed) {
        SeedEngineRand(seed);
        FreeAllThreads();
        main_thread = NewThread(0);
        SwitchThread(main_thread);
        main_thread->frames[0].code = Function(object, "main");
        Int("@done@GLOBAL") = 0;
    }
    // Runs passes until the script sets @done@GLOBAL to 9 (ten at most).
    void RunUntilDone() {
        for (int k = 0; k < 10 && GlobalInt("@done@GLOBAL") != 9; ++k) RunPasses(1);
        EXPECT_EQ(GlobalInt("@done@GLOBAL"), 9);
    }
};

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
        StartMain(object, seed);
        RunUntilDone();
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

// A whole turn round through the compiled calls: targets, the deal, a
// computer player's draw and discard slot, the human's draw, a dora, the
// readiness and the evaluation of the human's hand.
constexpr const char* kRoundScript = R"(
.func main
    PushIntConst 4
    AssignIntPop global int @M_maj_mode@GLOBAL
    CallBuiltinDrop pi_kakimaze 0
    CallBuiltinDrop set_com_end 0
    CallBuiltinDrop MahjongDealPlayerHand 0
    PushIntConst 1
    CallBuiltinDrop MahjongComResetHand 1
    PushIntConst 1
    CallBuiltin think_com_sute 1
    AssignIntPop global int @com_draw@GLOBAL
    PushIntConst 1
    CallBuiltin get_sutepos 1
    AssignIntPop global int @com_slot@GLOBAL
    CallBuiltin get_player_pi 0
    AssignIntPop global int @my_draw@GLOBAL
    CallBuiltinDrop MahjongAddDora 0
    PushIntConst 3
    CallBuiltin chk_is_tenpai 1
    AssignIntPop global int @waits@GLOBAL
    PushIntConst 3
    CallBuiltin chk_yaku_hantei 1
    AssignIntPop global int @value@GLOBAL
    CallBuiltinDrop get_yaku_stat 0
    PushIntConst 9
    AssignIntPop global int @done@GLOBAL
    ReturnFromFunction
)";

struct TRound {
    std::vector<int32_t> targets;
    std::vector<int32_t> hand;
    int32_t comDraw;
    int32_t comSlot;
    int32_t myDraw;
    int32_t dora;
    int32_t favoured;
};

TEST_F(ScriptGameTest, ASeededScriptPlaysTheSameRoundAgain) {
    TScriptObject* object = Load("round", kRoundScript);
    ASSERT_NE(object, nullptr);
    for (const char* name : {"@done@GLOBAL", "@com_draw@GLOBAL", "@com_slot@GLOBAL", "@my_draw@GLOBAL", "@waits@GLOBAL",
                             "@value@GLOBAL"})
        DefineScalar(name);
    SetElements("@com_lvl#@GLOBAL", {27, 6, 45});
    SetElements("@com_tuyosa#@GLOBAL", {1, 2, 3});
    auto play = [&](uint32_t seed) {
        StartMain(object, seed);
        SetElements("@M_dora#@GLOBAL", {-1, -1});
        SetElements("@M_dora_ura#@GLOBAL", {-1, -1});
        SetElements("@M_com_naki_flag#@GLOBAL", std::vector<int32_t>(42, 0));
        RunUntilDone();
        return TRound{Elements("@M_com_end#@GLOBAL", 42), Elements("@M_com_pre_te#@GLOBAL", 42),
                      GlobalInt("@com_draw@GLOBAL"), GlobalInt("@com_slot@GLOBAL"), GlobalInt("@my_draw@GLOBAL"),
                      Element("@M_dora#@GLOBAL", 0), Int("@M_com_yuusen@GLOBAL")};
    };
    const TRound first = play(777);
    EXPECT_EQ(BoxCount(), 0);
    EXPECT_TRUE(IsTileId(first.comDraw));
    EXPECT_TRUE(first.comSlot >= 0 && first.comSlot <= 13);
    EXPECT_TRUE(IsTileId(first.myDraw));
    EXPECT_TRUE(IsTileId(first.dora));
    EXPECT_EQ(Element("@M_dora#@GLOBAL", 1), -1);
    // COM 1's visible hand is its target kinds as tiles.
    for (int s = 0; s < 14; ++s) EXPECT_EQ(first.hand[14 + s], first.targets[14 + s] * 10);
    // A dealt hand of 13 tiles is rarely ready and never wins on slot 13.
    EXPECT_EQ(GlobalInt("@value@GLOBAL"), 0);
    const TRound again = play(777);
    EXPECT_EQ(again.targets, first.targets);
    EXPECT_EQ(again.comDraw, first.comDraw);
    EXPECT_EQ(again.comSlot, first.comSlot);
    EXPECT_EQ(again.myDraw, first.myDraw);
    EXPECT_EQ(again.dora, first.dora);
    EXPECT_EQ(again.favoured, first.favoured);
    const TRound other = play(778);
    EXPECT_NE(other.targets, first.targets);
}

}  // namespace
