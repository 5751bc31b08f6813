// The computer-player built-ins. Each loads the whole mahjong state first
// and stores it back just before it pushes its result.
#include "mahjong/com_player_builtins.h"

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "mahjong/com_players.h"
#include "mahjong/mahjong_state.h"
#include "mahjong/player_draws.h"

namespace {

// Exposes the computer players' turns, the human's draw and the adding of dora to scripts. The
// wrappers differ in their arguments and in whether the function they call has a result to pass
// on; where it has none, the script receives 0. The rules themselves live in com_players.h and
// player_draws.h, and the table near the end ties script names to wrappers.
int BuiltinThinkComDiscard(int argumentCount) {
    const int32_t com = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    // The result is the id of a tile drawn for the turn, not a hand slot; a com outside 0 to 2
    // gives kEndOfList.
    return FinishMahjongBuiltin(MahjongThinkComDiscard(com));
}

int BuiltinGetDiscardSlot(int argumentCount) {
    const int32_t com = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    // This one gives a slot, and the drawn slot for a com outside 0 to 2.
    return FinishMahjongBuiltin(MahjongGetDiscardSlot(com));
}

int BuiltinComSetReady(int argumentCount) {
    const int32_t com = IntArgument(argumentCount, 0);
    const int32_t id = IntArgument(argumentCount, 1);
    MahjongLoadVars();
    // 0 means that the target was not available or com was out of range, and the hand is
    // unchanged.
    return FinishMahjongBuiltin(MahjongComSetReady(com, id));
}

int BuiltinComSetComplete(int argumentCount) {
    const int32_t com = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    return FinishMahjongBuiltin(MahjongComSetComplete(com));
}

int BuiltinComResetHand(int argumentCount) {
    const int32_t com = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    MahjongComResetHand(com);
    return FinishMahjongBuiltin(0);
}

int BuiltinPlayerDraw(int) {
    MahjongLoadVars();
    return FinishMahjongBuiltin(MahjongPlayerDraw());
}

int BuiltinAddDora(int) {
    MahjongLoadVars();
    MahjongAddDora();
    return FinishMahjongBuiltin(0);
}

const TBuiltinEntry kMahjongComPlayerBuiltins[] = {
    PlainBuiltin("think_com_sute", BuiltinThinkComDiscard),
    PlainBuiltin("get_sutepos", BuiltinGetDiscardSlot),
    PlainBuiltin("com_set_tenpai", BuiltinComSetReady),
    PlainBuiltin("com_set_agari", BuiltinComSetComplete),
    PlainBuiltin("MahjongComResetHand", BuiltinComResetHand),
    PlainBuiltin("get_player_pi", BuiltinPlayerDraw),
    PlainBuiltin("MahjongAddDora", BuiltinAddDora),
};

}  // namespace

void RegisterMahjongComPlayerBuiltins() { RegisterBuiltins(kMahjongComPlayerBuiltins); }

const TBuiltinEntry* GetMahjongComPlayerBuiltins(size_t* count) {
    *count = sizeof kMahjongComPlayerBuiltins / sizeof kMahjongComPlayerBuiltins[0];
    // The table has static storage, so the pointer stays valid for the caller.
    return kMahjongComPlayerBuiltins;
}
