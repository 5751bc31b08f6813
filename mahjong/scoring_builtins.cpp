// The scoring built-ins. Each loads the whole mahjong state first and
// stores it back just before it pushes its result.
#include "mahjong/scoring_builtins.h"

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "mahjong/hand_value.h"
#include "mahjong/mahjong_state.h"

namespace {

// Runs one scoring step on the engine copy between a load and a store, so the script finds the
// effects in its own variables as well as in the pushed number. Only the evaluation reads an
// argument, the player, and it does so before the load; the other two ignore theirs.
int BuiltinEvaluateHand(int argumentCount) {
    const int32_t player = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    return FinishMahjongBuiltin(MahjongEvaluatePlayer(player));
}

// The pushed 0 carries no result; the script gets the results from the result variables that the
// store writes last.
int BuiltinGetYakuStat(int) {
    MahjongLoadVars();
    MahjongCopyResults(&GetMahjongState());
    return FinishMahjongBuiltin(0);
}

int BuiltinSettleDraw(int) {
    MahjongLoadVars();
    return FinishMahjongBuiltin(MahjongSettleExhaustiveDraw(&GetMahjongState()));
}

const TBuiltinEntry kMahjongScoringBuiltins[] = {
    PlainBuiltin("chk_yaku_hantei", BuiltinEvaluateHand),
    PlainBuiltin("get_yaku_stat", BuiltinGetYakuStat),
    PlainBuiltin("score_chg_noten", BuiltinSettleDraw),
};

}  // namespace

void RegisterMahjongScoringBuiltins() { RegisterBuiltins(kMahjongScoringBuiltins); }

const TBuiltinEntry* GetMahjongScoringBuiltins(size_t* count) {
    *count = sizeof kMahjongScoringBuiltins / sizeof kMahjongScoringBuiltins[0];
    return kMahjongScoringBuiltins;
}
