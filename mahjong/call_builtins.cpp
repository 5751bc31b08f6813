// The call built-ins. Each loads the whole mahjong state first and stores
// it back just before it pushes its result.
#include "mahjong/call_builtins.h"

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "mahjong/calls.h"
#include "mahjong/com_calls.h"
#include "mahjong/mahjong_state.h"

namespace {

int BuiltinKan(int argumentCount) {
    const int32_t player = IntArgument(argumentCount, 0);
    const int32_t id = IntArgument(argumentCount, 1);
    MahjongLoadVars();
    // 1 for a closed kan; an open kan, an extended pon and a refused call give 0 alike.
    return FinishMahjongBuiltin(MahjongDeclareKan(&GetMahjongState(), player, id));
}

int BuiltinPon(int argumentCount) {
    const int32_t player = IntArgument(argumentCount, 0);
    const int32_t id = IntArgument(argumentCount, 1);
    MahjongLoadVars();
    MahjongCallPon(&GetMahjongState(), player, id);
    // 0 says nothing about success: a pon refused for lack of tiles or room gives it too.
    return FinishMahjongBuiltin(0);
}

int BuiltinChi(int argumentCount) {
    const int32_t player = IntArgument(argumentCount, 0);
    const int32_t id = IntArgument(argumentCount, 1);
    const int32_t firstKind = IntArgument(argumentCount, 2);
    MahjongLoadVars();
    MahjongCallChi(&GetMahjongState(), player, id, firstKind);
    return FinishMahjongBuiltin(0);
}

int BuiltinComPon(int argumentCount) {
    const int32_t com = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    // No range check is needed here: a com outside 0 to 2 gives 0.
    return FinishMahjongBuiltin(MahjongComTryPon(com));
}

int BuiltinComChi(int argumentCount) {
    const int32_t com = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    return FinishMahjongBuiltin(MahjongComTryChi(com));
}

const TBuiltinEntry kMahjongCallBuiltins[] = {
    PlainBuiltin("pi_kan", BuiltinKan),
    PlainBuiltin("pi_pon", BuiltinPon),
    PlainBuiltin("pi_chi", BuiltinChi),
    PlainBuiltin("MahjongComPon", BuiltinComPon),
    PlainBuiltin("MahjongComChi", BuiltinComChi),
};

}  // namespace

void RegisterMahjongCallBuiltins() { RegisterBuiltins(kMahjongCallBuiltins); }

const TBuiltinEntry* GetMahjongCallBuiltins(size_t* count) {
    *count = sizeof kMahjongCallBuiltins / sizeof kMahjongCallBuiltins[0];
    return kMahjongCallBuiltins;
}
