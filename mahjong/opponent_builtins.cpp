// The opponent built-ins: the computer players' target hands, and the
// difficulty and game-speed settings (these two exchange no state).
#include "mahjong/opponent_builtins.h"

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "mahjong/mahjong_state.h"
#include "mahjong/target_hands.h"
#include "shell/services/config_getters.h"

namespace {

// Works between the script and the engine: one handler rebuilds the target hands on the engine
// copy of the script state, the two getters only push a setting. The rebuild must load before it
// builds and store afterwards, or it would start from stale variables and its result would not
// reach the script. The 0 a getter returns is separate from the value it pushes.
int BuiltinSetComEnd(int) {
    MahjongLoadVars();
    MahjongBuildTargetHands();
    return FinishMahjongBuiltin(0);
}

int BuiltinGetNanido(int) {
    PushInt(GetNanido());
    return 0;
}

int BuiltinGetGameSpeed(int) {
    PushInt(GetGameSpeed());
    return 0;
}

const TBuiltinEntry kMahjongOpponentBuiltins[] = {
    PlainBuiltin("set_com_end", BuiltinSetComEnd),
    PlainBuiltin("get_nanido", BuiltinGetNanido),
    PlainBuiltin("get_game_speed", BuiltinGetGameSpeed),
};

}  // namespace

void RegisterMahjongOpponentBuiltins() { RegisterBuiltins(kMahjongOpponentBuiltins); }

const TBuiltinEntry* GetMahjongOpponentBuiltins(size_t* count) {
    *count = sizeof kMahjongOpponentBuiltins / sizeof kMahjongOpponentBuiltins[0];
    return kMahjongOpponentBuiltins;
}
