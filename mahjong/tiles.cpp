// The player-count rules of the wall, and checks on the tables by kind.
#include "mahjong/tiles.h"

namespace {

// Maps a player count to its wall size, starting draws and tile table, while compile-time sums
// keep the tables at 136, 108 and 34.
constexpr int SumCounts(const int32_t (&counts)[kKindCount]) {
    int sum = 0;
    for (int32_t n : counts) sum += n;
    return sum;
}
static_assert(SumCounts(kFourPlayerCounts) == 136, "four of each of the 34 kinds");
static_assert(SumCounts(kThreePlayerCounts) == 108, "no characters 2 to 8 with three players");
static_assert(SumCounts(kValidKindFlags) == kUsedKindCount, "34 used kinds");

}  // namespace

// Must equal the sum of the table GetKindCounts returns: BuildMahjongWall lays tiles from the
// table but shuffles them and bounds its draws by this size.
int GetWallSize(int32_t players) {
    switch (players) {
        case 2: return 136;
        case 3: return 108;
        case 4: return 136;
        default: return 0;
    }
}

int GetDrawsLeftAtStart(int32_t players) {
    switch (players) {
        case 2: return 40;
        case 3: return 55;
        case 4: return 70;
        default: return 0;
    }
}

const int32_t* GetKindCounts(int32_t players) {
    switch (players) {
        case 2:
        case 4: return kFourPlayerCounts;
        case 3: return kThreePlayerCounts;
        default: return nullptr;
    }
}
