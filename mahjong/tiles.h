// The mahjong vocabulary: tile ids and kinds, hand slots and meld states,
// and the constant tables by kind that the wall and the players read.
#pragma once
#include <cstdint>

// A tile id is kind * 10 + copy (copy 0 to 3). Kinds 1-9 characters,
// 11-19 circles, 21-29 bamboo, 31-34 east, south, west, north, 35-37
// white, green, red; 0, 10, 20, 30, 38 and 39 are not used.
inline constexpr int kKindCount = 40;
inline constexpr int kCopiesPerKind = 4;
inline constexpr int kUsedKindCount = 34;
// Ends every list of tiles or kinds.
inline constexpr int32_t kEndOfList = -1;
// An empty hand slot: larger than every id, so it sorts last.
inline constexpr int32_t kEmptySlot = 600;
// The red fives: copies 0 and 1 of the 5 of circles.
inline constexpr int32_t kRedFiveFirst = 150;
inline constexpr int32_t kRedFiveSecond = 151;

// A hand: melds from slot 0 in groups of three slots (a kan's fourth tile
// is implied), then the concealed tiles; slot 13 holds the tile just drawn
// or called, or kEmptySlot.
inline constexpr int kHandSlots = 14;
inline constexpr int kMeldSlots = 3;
inline constexpr int kDrawnSlot = 13;
// Meld state per slot; all three slots of a meld carry it.
inline constexpr int32_t kMeldConcealed = 0;
inline constexpr int32_t kMeldChiFirst = 1;  // 1, 2, 3: the slot's place in the run
inline constexpr int32_t kMeldChiLast = 3;
inline constexpr int32_t kMeldPon = 4;
inline constexpr int32_t kMeldOpenKan = 5;
inline constexpr int32_t kMeldClosedKan = -1;

// Players: computer players 0 to 2, the human 3.
inline constexpr int kComCount = 3;
inline constexpr int kHumanPlayer = 3;

// The kind of a tile id (integer division, as the tables are indexed).
inline constexpr int32_t TileKind(int32_t id) { return id / 10; }
// Whether a kind indexes a table by kind (0 to 39).
inline constexpr bool IsKindIndex(int32_t kind) { return kind >= 0 && kind < kKindCount; }

// The 13 terminal and honour kinds, in the order the hand tests use.
inline constexpr int kTerminalHonourCount = 13;
inline constexpr int32_t kTerminalHonourKinds[kTerminalHonourCount] = {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37};
// 1 for the 34 used kinds, 0 for the others.
inline constexpr int32_t kValidKindFlags[kKindCount] = {
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // kinds 0-9
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // kinds 10-19
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // kinds 20-29
    0, 1, 1, 1, 1, 1, 1, 1, 0, 0,  // kinds 30-39
};
// The kind a dora indicator of each kind makes dora: the next number in a
// suit (9 back to 1), the next wind (north back to east), the next dragon
// (red back to white); 0 for the kinds not used.
inline constexpr int32_t kDoraSuccessorKinds[kKindCount] = {
    0, 2, 3, 4, 5, 6, 7, 8, 9, 1,  // kinds 0-9
    0, 12, 13, 14, 15, 16, 17, 18, 19, 11,  // kinds 10-19
    0, 22, 23, 24, 25, 26, 27, 28, 29, 21,  // kinds 20-29
    0, 32, 33, 34, 31, 36, 37, 35, 0, 0,  // kinds 30-39
};
// Tiles per kind: four of each used kind (four and two players, 136
// tiles), and the three-player set without characters 2 to 8 (108 tiles).
inline constexpr int32_t kFourPlayerCounts[kKindCount] = {
    0, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // kinds 0-9
    0, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // kinds 10-19
    0, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // kinds 20-29
    0, 4, 4, 4, 4, 4, 4, 4, 0, 0,  // kinds 30-39
};
inline constexpr int32_t kThreePlayerCounts[kKindCount] = {
    0, 4, 0, 0, 0, 0, 0, 0, 0, 4,  // kinds 0-9
    0, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // kinds 10-19
    0, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // kinds 20-29
    0, 4, 4, 4, 4, 4, 4, 4, 0, 0,  // kinds 30-39
};

// Whether a kind is one of the 34 used kinds.
inline constexpr bool IsUsedKind(int32_t kind) { return IsKindIndex(kind) && kValidKindFlags[kind] != 0; }
// Whether an id names one of the 136 real tiles (a used kind, copy 0 to 3).
inline constexpr bool IsTileId(int32_t id) { return id >= 0 && IsUsedKind(TileKind(id)) && id % 10 < kCopiesPerKind; }

// Wall size and draws left at the start of a hand for a player count;
// 0 for a count outside 2 to 4.
int GetWallSize(int32_t players);
int GetDrawsLeftAtStart(int32_t players);
// The count table for a player count, or null outside 2 to 4.
const int32_t* GetKindCounts(int32_t players);
