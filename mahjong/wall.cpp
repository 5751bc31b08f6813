// The wall and its draws (see wall.h).
#include "mahjong/wall.h"

#include <algorithm>

#include "engine/random.h"

namespace {

// No tiles: every slot -1, nothing to draw.
constexpr TMahjongWall EmptyWall() {
    TMahjongWall wall{};
    for (int slot = 0; slot < kWallSlots; ++slot) wall.tiles[slot] = kEndOfList;
    return wall;
}

TMahjongWall Wall = EmptyWall();

// Takes the tile out of `slot` (at or after the position): the tile and
// flag standing at the position move into the vacated slot, and the
// position moves past them.
int32_t TakeSlot(int slot) {
    const int32_t id = Wall.tiles[slot];
    if (slot != Wall.position) {
        Wall.tiles[slot] = Wall.tiles[Wall.position];
        Wall.reserved[slot] = Wall.reserved[Wall.position];
    }
    // A reservation never stays behind on a drawn slot.
    Wall.reserved[Wall.position] = 0;
    Wall.position++;
    return id;
}

// The highest undrawn slot holding the kind whose reserved flag is `flag`
// (any flag when `flag` is negative), or -1.
int FindFromTop(int32_t kind, int32_t flag) {
    for (int slot = Wall.size - 1; slot >= Wall.position; --slot) {
        if (TileKind(Wall.tiles[slot]) != kind) continue;
        if (flag < 0 || Wall.reserved[slot] == flag) return slot;
    }
    return -1;
}

// Takes an unreserved tile of the kind out of `slot` (nothing for -1):
// both its undrawn and its free count go down.
int32_t TakeFreeSlot(int slot, int32_t kind) {
    if (slot < 0) return kEndOfList;
    Wall.undrawnCount[kind]--;
    Wall.freeCount[kind]--;
    return TakeSlot(slot);
}

}  // namespace

const TMahjongWall& GetMahjongWall() { return Wall; }

void ResetMahjongWall() { Wall = EmptyWall(); }

bool BuildMahjongWall(int32_t players) {
    const int32_t* counts = GetKindCounts(players);
    if (counts == nullptr) return false;
    Wall = EmptyWall();
    int filled = 0;
    for (int kind = 0; kind < kKindCount; ++kind) {
        Wall.freeCount[kind] = counts[kind];
        Wall.undrawnCount[kind] = counts[kind];
        for (int copy = 0; copy < counts[kind]; ++copy) Wall.tiles[filled++] = kind * 10 + copy;
    }
    const int size = GetWallSize(players);
    Wall.size = size;
    // Two passes of swaps with the runtime generator, as scripts that seed
    // it expect the same wall again.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < size; ++i) {
            const int j = EngineRand() % size;
            std::swap(Wall.tiles[i], Wall.tiles[j]);
        }
    }
    Wall.position = 0;
    return true;
}

int32_t MahjongDrawFromWall() {
    int slot = Wall.position;
    while (slot < Wall.size && Wall.reserved[slot] != 0) ++slot;
    if (slot >= Wall.size) return kEndOfList;
    const int32_t id = TakeSlot(slot);
    Wall.freeCount[TileKind(id)]--;
    Wall.undrawnCount[TileKind(id)]--;
    return id;
}

int32_t MahjongDrawKind(int32_t kind) {
    if (!IsKindIndex(kind)) return kEndOfList;
    int slot = FindFromTop(kind, 1);
    if (slot >= 0) {
        // Its free count went down when it was reserved.
        Wall.undrawnCount[kind]--;
        return TakeSlot(slot);
    }
    return TakeFreeSlot(FindFromTop(kind, -1), kind);
}

int32_t MahjongDrawFreeKind(int32_t kind) {
    if (!IsKindIndex(kind)) return kEndOfList;
    return TakeFreeSlot(FindFromTop(kind, 0), kind);
}

int32_t MahjongReserveKind(int32_t kind) {
    if (!IsKindIndex(kind)) return kEndOfList;
    const int slot = FindFromTop(kind, 0);
    if (slot < 0) return kEndOfList;
    Wall.reserved[slot] = 1;
    Wall.freeCount[kind]--;
    return Wall.tiles[slot];
}

void MahjongReturnToWall(int32_t id) {
    if (Wall.position <= 0) return;
    // Scripts hand the id in: anything but a real tile would put a foreign
    // value into the wall and count it under a kind outside the tables.
    if (!IsTileId(id)) return;
    const int32_t kind = TileKind(id);
    Wall.freeCount[kind]++;
    Wall.undrawnCount[kind]++;
    Wall.position--;
    const int j = Wall.position + EngineRand() % (Wall.size - Wall.position);
    Wall.tiles[Wall.position] = Wall.tiles[j];
    Wall.reserved[Wall.position] = Wall.reserved[j];
    Wall.tiles[j] = id;
    Wall.reserved[j] = 0;
}

int32_t MahjongUndrawnCount(int32_t kind) { return IsKindIndex(kind) ? Wall.undrawnCount[kind] : 0; }

int32_t MahjongFreeCount(int32_t kind) { return IsKindIndex(kind) ? Wall.freeCount[kind] : 0; }
