// The hand-check built-ins. Each loads the whole mahjong state first and,
// except get_player_can_kan, stores it back before it pushes its result.
#include "mahjong/check_builtins.h"

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "mahjong/hand_value.h"
#include "mahjong/mahjong_state.h"
#include "mahjong/player_checks.h"
#include "mahjong/shapes.h"

namespace {

int BuiltinCanRiichi(int) {
    MahjongLoadVars();
    return FinishMahjongBuiltin(MahjongCanDeclareRiichi(&GetMahjongState()));
}

// Only asks: the script's variables are left exactly as it wrote them.
int BuiltinCanKan(int argumentCount) {
    const int32_t mode = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    PushInt(MahjongCanDeclareKan(&GetMahjongState(), mode));
    return 0;
}

int BuiltinCanWin(int) {
    MahjongLoadVars();
    return FinishMahjongBuiltin(MahjongEvaluatePlayer(kHumanPlayer) != 0 ? 1 : 0);
}

int BuiltinIsFuriten(int argumentCount) {
    const int32_t player = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    return FinishMahjongBuiltin(MahjongIsFuriten(player));
}

int BuiltinCountWaits(int argumentCount) {
    const int32_t player = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    return FinishMahjongBuiltin(MahjongFindPlayerWaits(player));
}

const TBuiltinEntry kMahjongCheckBuiltins[] = {
    PlainBuiltin("get_player_can_reach", BuiltinCanRiichi),
    PlainBuiltin("get_player_can_kan", BuiltinCanKan),
    PlainBuiltin("get_player_can_agari", BuiltinCanWin),
    PlainBuiltin("is_furiten", BuiltinIsFuriten),
    PlainBuiltin("chk_is_tenpai", BuiltinCountWaits),
};

}  // namespace

void RegisterMahjongCheckBuiltins() { RegisterBuiltins(kMahjongCheckBuiltins); }

const TBuiltinEntry* GetMahjongCheckBuiltins(size_t* count) {
    *count = sizeof kMahjongCheckBuiltins / sizeof kMahjongCheckBuiltins[0];
    return kMahjongCheckBuiltins;
}
