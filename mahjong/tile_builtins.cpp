// The wall and hand built-ins. Each loads the whole mahjong state first and
// stores it back just before it pushes its result, on every path.
#include "mahjong/tile_builtins.h"

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "mahjong/hands.h"
#include "mahjong/mahjong_state.h"
#include "mahjong/seat_winds.h"
#include "mahjong/wall.h"

namespace {

// Builds and shuffles the wall for the player count and sets the draws
// left; another count changes nothing.
int BuiltinShuffleWall(int) {
    MahjongLoadVars();
    TMahjongState& state = GetMahjongState();
    if (BuildMahjongWall(state.players)) state.drawsLeft = GetDrawsLeftAtStart(state.players);
    return FinishMahjongBuiltin(0);
}

int BuiltinDraw(int) {
    MahjongLoadVars();
    return FinishMahjongBuiltin(MahjongDrawFromWall());
}

int BuiltinDrawKind(int argumentCount) {
    const int32_t kind = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    return FinishMahjongBuiltin(MahjongDrawKind(kind));
}

int BuiltinReturnTile(int argumentCount) {
    const int32_t id = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    MahjongReturnToWall(id);
    return FinishMahjongBuiltin(0);
}

int BuiltinSetSeatWinds(int) {
    MahjongLoadVars();
    SetSeatWinds(&GetMahjongState());
    return FinishMahjongBuiltin(0);
}

int BuiltinSortHand(int argumentCount) {
    const int32_t player = IntArgument(argumentCount, 0);
    MahjongLoadVars();
    SortPlayerHand(&GetMahjongState(), player);
    return FinishMahjongBuiltin(0);
}

int BuiltinDealPlayerHand(int) {
    MahjongLoadVars();
    DealPlayerHand(&GetMahjongState());
    return FinishMahjongBuiltin(0);
}

const TBuiltinEntry kMahjongTileBuiltins[] = {
    PlainBuiltin("pi_kakimaze", BuiltinShuffleWall),
    PlainBuiltin("MahjongDraw", BuiltinDraw),
    PlainBuiltin("pi_get", BuiltinDrawKind),
    PlainBuiltin("MahjongReturnTile", BuiltinReturnTile),
    PlainBuiltin("kaze_set", BuiltinSetSeatWinds),
    PlainBuiltin("pi_sort", BuiltinSortHand),
    PlainBuiltin("MahjongDealPlayerHand", BuiltinDealPlayerHand),
};

}  // namespace

void RegisterMahjongTileBuiltins() { RegisterBuiltins(kMahjongTileBuiltins); }

const TBuiltinEntry* GetMahjongTileBuiltins(size_t* count) {
    *count = sizeof kMahjongTileBuiltins / sizeof kMahjongTileBuiltins[0];
    return kMahjongTileBuiltins;
}
