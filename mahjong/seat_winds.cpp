// Seat winds (see seat_winds.h).
#include "mahjong/seat_winds.h"

#include <cstdint>

namespace {

// The non-negative remainder, in 64 bits so no script value overflows it.
int32_t PositiveMod(int64_t a, int64_t m) {
    const int64_t r = a % m;
    return static_cast<int32_t>(r < 0 ? r + m : r);
}

constexpr int32_t kEast = 0;
constexpr int32_t kWest = 2;

}  // namespace

void SetSeatWinds(TMahjongState* state) {
    const int64_t dealer = state->firstDealer;
    const int64_t counter = state->handCounter;
    switch (state->players) {
        case 4:
            // Computer player k sits at seat k, the human at seat 3; seat
            // (dealer + counter) mod 4 deals.
            for (int com = 0; com < kComCount; ++com) state->comWinds[com] = PositiveMod(com - dealer - counter, 4);
            state->myWind = PositiveMod(kHumanPlayer - dealer - counter, 4);
            break;
        case 3: {
            // Three seats: the human sits at seat 2, and a first dealer of 3
            // is the human's seat.
            const int64_t first = dealer == 3 ? 2 : dealer;
            for (int com = 0; com < 2; ++com) state->comWinds[com] = PositiveMod(com - first - counter, 3);
            state->myWind = PositiveMod(2 - first - counter, 3);
            break;
        }
        case 2: {
            const int64_t c = (dealer != 0 ? 2 : 0) + 2 * counter;
            const bool comDeals = PositiveMod(c, 4) == 0;
            state->comWinds[0] = comDeals ? kEast : kWest;
            state->myWind = comDeals ? kWest : kEast;
            break;
        }
        default: break;
    }
}
