// The wall: building and shuffling it, the plain draw, draws of a chosen
// kind, reservations for the favoured computer player's target hand, the
// return of a tile into the undrawn part, and the counts per kind. The wall
// lives only in engine memory for the whole run: it is no script variable
// and no save holds it.
#pragma once
#include <cstdint>

#include "mahjong/tiles.h"

inline constexpr int kWallSlots = 150;

struct TMahjongWall {
    // Slots 0 to size-1 hold the shuffled tiles, the rest -1.
    int32_t tiles[kWallSlots];
    // 1 on a tile kept for the favoured computer player's target hand.
    int32_t reserved[kWallSlots];
    // The slots below it are drawn and never read again.
    int32_t position;
    // Tiles of the built wall (0 before the first build). Kept with the wall
    // so that a player count changed by a script after the build never
    // makes the draws read past the tiles that were laid.
    int32_t size;
    // Per kind: tiles at or after the position that are not reserved, and
    // all tiles at or after the position.
    int32_t freeCount[kKindCount];
    int32_t undrawnCount[kKindCount];
};

// The program's wall (read-only view for queries and tests).
const TMahjongWall& GetMahjongWall();
// Back to the start of a run: no tiles, every draw yields -1.
void ResetMahjongWall();

// Builds and shuffles the wall for 2, 3 or 4 players with the engine's
// generator; false (nothing changed) for another count.
bool BuildMahjongWall(int32_t players);

// The next unreserved tile, or -1.
int32_t MahjongDrawFromWall();
// A tile of the kind, a reserved one first, or -1.
int32_t MahjongDrawKind(int32_t kind);
// An unreserved tile of the kind, or -1.
int32_t MahjongDrawFreeKind(int32_t kind);
// Keeps a tile of the kind in place for the target hand; its id, or -1.
int32_t MahjongReserveKind(int32_t kind);
// Puts a drawn tile back at a random undrawn place. Nothing happens before
// the first draw or for an id that is not a tile.
void MahjongReturnToWall(int32_t id);
// Undrawn and free counts of a kind (0 outside the kinds).
int32_t MahjongUndrawnCount(int32_t kind);
int32_t MahjongFreeCount(int32_t kind);
