// Test helper: a fresh machine with the mahjong built-ins registered, the
// engine's generator seeded, and every mahjong script variable defined with
// the shape a game script gives it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "engine/random.h"
#include "mahjong/call_builtins.h"
#include "mahjong/check_builtins.h"
#include "mahjong/com_player_builtins.h"
#include "mahjong/mahjong_state.h"
#include "mahjong/opponent_builtins.h"
#include "mahjong/scoring_builtins.h"
#include "mahjong/tile_builtins.h"
#include "mahjong/wall.h"
#include "tests/support/vm_fixture.h"

// One mahjong variable: its name, its script shape (rows x columns, 0 rows
// for a scalar), where the engine keeps it, and whether it is loaded and
// stored.
struct TVarShape {
    // The full decorated spelling, which is also what gets hashed; a leading '#' means persistent
    // scope.
    const char* name;
    // 0 selects a scalar; 3 gives one row to each computer player.
    int rows;
    int columns;
    // Yields the address of the member's first int in the given state, so one table serves scalars
    // and arrays alike.
    int32_t* (*field)(TMahjongState&);
    // The CONFIG rules are loaded but never stored, and the yaku results are stored but never
    // loaded.
    bool loaded;
    bool stored;
};

// The member has to be a flat int32_t array, since the address of its first element must be an
// int32_t pointer. The lambda captures nothing, which lets it convert to the plain function
// pointer in TVarShape.
#define MJ_FIELD(member) [](TMahjongState& s) -> int32_t* { return &s.member[0]; }
#define MJ_SCALAR(member) [](TMahjongState& s) -> int32_t* { return &s.member; }

// Every variable of the exchange, in its order.
inline const std::vector<TVarShape>& MahjongVarShapes() {
    // Built once on the first call and shared by later callers.
    static const std::vector<TVarShape> kShapes = {
        {"@M_my_score@GLOBAL", 0, 1, MJ_SCALAR(myScore), true, true},
        {"@M_my_pre_te#@GLOBAL", 1, 14, MJ_FIELD(myHand), true, true},
        {"@M_my_naki_flag#@GLOBAL", 1, 14, MJ_FIELD(myMeldStates), true, true},
        {"@M_my_naki_flag2#@GLOBAL", 1, 14, MJ_FIELD(myCalledFlags), true, true},
        {"@M_my_sute#@GLOBAL", 1, 40, MJ_FIELD(myDiscards), true, true},
        {"@M_my_is_reach@GLOBAL", 0, 1, MJ_SCALAR(myRiichi), true, true},
        {"@M_my_reach_cyokugo@GLOBAL", 0, 1, MJ_SCALAR(myRiichiFirstRound), true, true},
        {"@M_my_kaze@GLOBAL", 0, 1, MJ_SCALAR(myWind), true, true},
        {"@M_my_luck@GLOBAL", 0, 1, MJ_SCALAR(myLuck), true, true},
        {"@M_my_unluck@GLOBAL", 0, 1, MJ_SCALAR(myUnluck), true, true},
        {"@M_tatioya@GLOBAL", 0, 1, MJ_SCALAR(firstDealer), true, true},
        {"@M_ba_kaze@GLOBAL", 0, 1, MJ_SCALAR(roundWind), true, true},
        {"@M_ba_mawari@GLOBAL", 0, 1, MJ_SCALAR(handCounter), true, true},
        {"@M_kan_kazu@GLOBAL", 0, 1, MJ_SCALAR(kanCount), true, true},
        {"@M_ba_100ten@GLOBAL", 0, 1, MJ_SCALAR(counterSticks), true, true},
        {"@M_ba_1000ten@GLOBAL", 0, 1, MJ_SCALAR(riichiSticks), true, true},
        {"@M_dora#@GLOBAL", 1, 12, MJ_FIELD(dora), true, true},
        {"@M_dora_ura#@GLOBAL", 1, 12, MJ_FIELD(uraDora), true, true},
        {"@M_maj_mode@GLOBAL", 0, 1, MJ_SCALAR(players), true, true},
        {"@M_pi_tumo_nokori@GLOBAL", 0, 1, MJ_SCALAR(drawsLeft), true, true},
        {"@M_reach_sel_stat#@GLOBAL", 1, 14, MJ_FIELD(readyDiscards), true, true},
        {"@M_com_end#@GLOBAL", 3, 14, MJ_FIELD(comTargetKinds), true, true},
        {"@M_com_end2#@GLOBAL", 3, 14, MJ_FIELD(comPreparedHands), true, true},
        {"@M_com_endnaki#@GLOBAL", 3, 14, MJ_FIELD(comTargetMelds), true, true},
        {"@M_com_endnaki2#@GLOBAL", 3, 14, MJ_FIELD(comPreparedMelds), true, true},
        {"@M_com_do_reach#@GLOBAL", 1, 3, MJ_FIELD(comWantsRiichi), true, true},
        {"@M_com_do_naki#@GLOBAL", 1, 3, MJ_FIELD(comCallMode), true, true},
        {"@M_com_te_susunda#@GLOBAL", 1, 3, MJ_FIELD(comHandProgress), true, true},
        {"@M_com_is_tenpai#@GLOBAL", 1, 3, MJ_FIELD(comReady), true, true},
        {"@M_com_yuusen@GLOBAL", 0, 1, MJ_SCALAR(favouredCom), true, true},
        {"@M_com_sute#@GLOBAL", 3, 40, MJ_FIELD(comDiscards), true, true},
        {"@M_com_score#@GLOBAL", 1, 3, MJ_FIELD(comScores), true, true},
        {"@M_com_kaze#@GLOBAL", 1, 3, MJ_FIELD(comWinds), true, true},
        {"@M_com_pre_te#@GLOBAL", 3, 14, MJ_FIELD(comHands), true, true},
        {"@M_com_naki_flag#@GLOBAL", 3, 14, MJ_FIELD(comMeldStates), true, true},
        {"@M_com_naki_flag2#@GLOBAL", 3, 14, MJ_FIELD(comCalledFlags), true, true},
        {"@M_com_is_reach#@GLOBAL", 1, 3, MJ_FIELD(comRiichi), true, true},
        {"@M_com_reach_cyokugo#@GLOBAL", 1, 3, MJ_FIELD(comRiichiFirstRound), true, true},
        {"@com_id#@GLOBAL", 1, 3, MJ_FIELD(comIds), true, true},
        {"@com_lvl#@GLOBAL", 1, 3, MJ_FIELD(comLevels), true, true},
        {"@com_tuyosa#@GLOBAL", 1, 3, MJ_FIELD(comStrength), true, true},
        {"@com_luck#@GLOBAL", 1, 3, MJ_FIELD(comLuck), true, true},
        {"@com_unluck#@GLOBAL", 1, 3, MJ_FIELD(comUnluck), true, true},
        {"@ply_luck_seed#@GLOBAL", 1, 4, MJ_FIELD(playerLuckSeeds), true, true},
        {"@ply_unluck_seed#@GLOBAL", 1, 8, MJ_FIELD(playerUnluckSeeds), true, true},
        {"@O_is_tumo_not_wait@GLOBAL", 0, 1, MJ_SCALAR(tsumoNotWait), true, true},
        {"@O_is_quit@GLOBAL", 0, 1, MJ_SCALAR(quit), true, true},
        {"@O_winner@GLOBAL", 0, 1, MJ_SCALAR(winner), true, true},
        {"@O_is_tenho@GLOBAL", 0, 1, MJ_SCALAR(firstTurnWin), true, true},
        {"@O_is_haitei@GLOBAL", 0, 1, MJ_SCALAR(lastTile), true, true},
        {"@O_is_tumo@GLOBAL", 0, 1, MJ_SCALAR(selfDraw), true, true},
        {"@O_is_kan_cyokugo@GLOBAL", 0, 1, MJ_SCALAR(afterKan), true, true},
        {"@O_is_kandora_akero@GLOBAL", 0, 1, MJ_SCALAR(kanDoraOpen), true, true},
        {"@M_last_sute@GLOBAL", 0, 1, MJ_SCALAR(lastDiscard), true, true},
        {"@M_last_sute_pl@GLOBAL", 0, 1, MJ_SCALAR(lastDiscardPlayer), true, true},
        {"#kuitan@CONFIG", 0, 1, MJ_SCALAR(ruleOpenTanyao), true, false},
        {"#tumopin@CONFIG", 0, 1, MJ_SCALAR(ruleTsumoPinfu), true, false},
        {"#uradora@CONFIG", 0, 1, MJ_SCALAR(ruleUraDora), true, false},
        {"#kandora@CONFIG", 0, 1, MJ_SCALAR(ruleKanDora), true, false},
        {"#akau@CONFIG", 0, 1, MJ_SCALAR(ruleRedFives), true, false},
        {"#dobon@CONFIG", 0, 1, MJ_SCALAR(ruleDobon), true, false},
        {"#tonnan@CONFIG", 0, 1, MJ_SCALAR(ruleTonnan), true, false},
        {"#syairi@CONFIG", 0, 1, MJ_SCALAR(ruleSyairi), true, false},
        {"#oyanagare@CONFIG", 0, 1, MJ_SCALAR(ruleOyanagare), true, false},
        {"@ConEn@GLOBAL", 0, 1, MJ_SCALAR(rulesInForce), true, false},
        {"@InSuv@GLOBAL", 0, 1, MJ_SCALAR(specialMatch), true, false},
        {"@M_yaku_no#@GLOBAL", 1, 8, MJ_FIELD(yakuNumbers), false, true},
        {"@M_yaku_han#@GLOBAL", 1, 8, MJ_FIELD(yakuHan), false, true},
        {"@M_yaku_fu_total@GLOBAL", 0, 1, MJ_SCALAR(fuTotal), false, true},
        {"@M_yaku_han_total@GLOBAL", 0, 1, MJ_SCALAR(hanTotal), false, true},
        {"@M_yaku_man_total@GLOBAL", 0, 1, MJ_SCALAR(limitClass), false, true},
        {"@M_yaku_score@GLOBAL", 0, 1, MJ_SCALAR(scoreTotal), false, true},
        {"@M_yaku_score_ko@GLOBAL", 0, 1, MJ_SCALAR(scoreNonDealer), false, true},
        {"@M_yaku_score_oya@GLOBAL", 0, 1, MJ_SCALAR(scoreDealer), false, true},
        {"@M_yaku_is_tumo@GLOBAL", 0, 1, MJ_SCALAR(resultSelfDraw), false, true},
        {"@M_yaku_is_reach@GLOBAL", 0, 1, MJ_SCALAR(resultRiichi), false, true},
        {"@M_yaku_my_kaze@GLOBAL", 0, 1, MJ_SCALAR(resultWind), false, true},
    };
    return kShapes;
}

#undef MJ_FIELD
#undef MJ_SCALAR

// Gives each test its own script machine, and lets it act as a script would: set variables by
// name, run a built-in through Call, then read the variables back. Tests may also reach into the
// mahjong state and wall directly, which is why both are reset around every test.
class MahjongFixture : public VmFixture {
protected:
    // The base class goes first because defining variables needs its machine. Built-ins are
    // cleared before registration so that only the six mahjong groups are present.
    void SetUp() override {
        VmFixture::SetUp();
        ResetMahjongState();
        ResetMahjongWall();
        ClearBuiltins();
        RegisterMahjongTileBuiltins();
        RegisterMahjongOpponentBuiltins();
        RegisterMahjongCallBuiltins();
        RegisterMahjongCheckBuiltins();
        RegisterMahjongScoringBuiltins();
        RegisterMahjongComPlayerBuiltins();
        // A fixed seed keeps tests repeatable even when they never seed the generator themselves.
        SeedEngineRand(20261219);
        for (const TVarShape& shape : MahjongVarShapes()) Define(shape);
        // Boxes shown so far are dropped, so that MissingBoxes counts only those the test itself
        // causes.
        platform::HeadlessClearShownBoxes();
    }
    // The mahjong parts are cleared while the machine still exists; the base class takes it down
    // last.
    void TearDown() override {
        ClearBuiltins();
        ResetMahjongState();
        ResetMahjongWall();
        VmFixture::TearDown();
    }

    // The variable of a decorated name in the scope the exchange uses.
    static TScriptValue* Var(const char* name) {
        // The scope follows from the first character, so '#kuitan@CONFIG' is looked up as
        // persistent and '@M_dora#@GLOBAL' as global. The hash covers the whole name, including
        // its suffix.
        return FindVariable(Crc32String(name), name[0] == '#' ? kScopePersistent : kScopeGlobal, nullptr);
    }

    // Defines (or replaces) a variable: a scalar int, or an int array of
    // the given dimensions.
    static TScriptValue* DefineScalar(const char* name, int32_t value = 0) {
        TScriptValue v{};
        v.hash = Crc32String(name);
        v.type = kTypeInt;
        // The same rule as in Var; with another scope the lookup would miss the variable just
        // stored.
        v.scope = name[0] == '#' ? kScopePersistent : kScopeGlobal;
        v.i = value;
        return StoreVariable(&v, nullptr);
    }
    // Arrays go into global scope whatever their name, so a name beginning with '#' does not
    // belong here; the '#' names in the table are all scalars.
    static TScriptValue* DefineArray(const char* name, int dimA, int dimB, int dimC, int16_t type = kTypeIntArray) {
        TScriptValue v{};
        v.hash = Crc32String(name);
        v.type = type;
        v.scope = kScopeGlobal;
        // The difference from kTypeIntArray gives the element type, 0 for the default int array.
        v.arr = NewScriptArray(type - kTypeIntArray, dimA, dimB, dimC);
        return StoreVariable(&v, nullptr);
    }
    static void Define(const TVarShape& shape) {
        if (shape.rows == 0) {
            DefineScalar(shape.name);
        } else {
            // The first dimension is always 1. A 3 x 14 variable thus has 42 elements in a row,
            // with COM 1's slot 0 at index 14.
            DefineArray(shape.name, 1, shape.rows, shape.columns);
        }
    }
    // Afterwards Var no longer finds this name, so Int and Element must not be used on it until it
    // is defined again.
    static void Remove(const char* name) {
        // A variable that no longer answers to its name is missing for
        // every lookup by hash.
        Var(name)->hash = Crc32String("@removed_for_test@GLOBAL");
    }

    // Returns a reference into the live variable, so it serves for reading and assigning. The
    // lookup result is dereferenced unchecked: the name must be defined.
    static int32_t& Int(const char* name) { return Var(name)->i; }
    // The index is flat over all rows and is not range-checked here: COM 2's slot 13 is 2 * 14 +
    // 13 = 41.
    static int32_t& Element(const char* name, int k) { return ArrayElements(Var(name)->arr)[k].i; }
    // Overwrites only as many leading elements as there are values; two values for the 12-element
    // dora list leave the other ten as they were.
    static void SetElements(const char* name, const std::vector<int32_t>& values) {
        for (size_t k = 0; k < values.size(); ++k) Element(name, static_cast<int>(k)) = values[k];
    }
    static std::vector<int32_t> Elements(const char* name, int count) {
        std::vector<int32_t> out;
        for (int k = 0; k < count; ++k) out.push_back(Element(name, k));
        return out;
    }

    // Calls a built-in by its script name, first argument first, the way
    // the dispatcher runs opcode 0x0834, and pops its one int result.
    static int32_t Call(const char* name, const std::vector<int32_t>& args = {}) {
        // Noted before the arguments are pushed, so the later comparison also shows whether the
        // built-in consumed them.
        const int before = CurrentFrame->stackPointer;
        // Pushes from last to first, leaving the first argument on top: {2, 0} pushes 0 and then
        // 2. Testing before the decrement lets the unsigned index stop at zero and handles an
        // empty list.
        for (size_t k = args.size(); k-- > 0;) PushInt(args[k]);
        uint32_t selectors[2];
        GetBuiltinSelectors(name, selectors);
        // An EXPECT rather than an ASSERT, because gtest's fatal checks need a function returning
        // void.
        EXPECT_NE(FindBuiltin(selectors[0]), nullptr) << name << " is not registered";
        // The dispatcher can ask through this flag for the call to be repeated; the built-ins
        // tested here must finish in one go.
        bool retry = false;
        DispatchBuiltin(selectors[0], static_cast<int>(args.size()), 0, &retry);
        EXPECT_FALSE(retry);
        // With two arguments the stack rises by 2 and has to end 1 above the start: both arguments
        // gone, one result left.
        EXPECT_EQ(CurrentFrame->stackPointer - before, 1) << name << " must leave exactly its result";
        const TScriptValue* top = TopValue();
        EXPECT_EQ(top->type, kTypeInt);
        // The number is copied out before the pop, after which the top value is no longer this
        // result.
        const int32_t result = top->i;
        PopValue();
        return result;
    }

    // Builds a wall for the player count through the script interface.
    static void BuildWall(int32_t players) {
        // The player count has to be set before pi_kakimaze runs, since the wall is built for it.
        Int("@M_maj_mode@GLOBAL") = players;
        EXPECT_EQ(Call("pi_kakimaze"), 0);
    }

    // Error boxes for a missing variable.
    static int MissingBoxes(const char* name) {
        // Counts the shown boxes whose text says that this item could not be found; the name must
        // be spelled with its full decoration.
        return BoxesContaining(std::string("item[") + name + "]が発見できませんでした");
    }
};
