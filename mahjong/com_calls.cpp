// Computer-player calls (see com_calls.h).
#include "mahjong/com_calls.h"

#include <algorithm>
#include <cstdint>

#include "engine/random.h"
#include "mahjong/hands.h"
#include "mahjong/mahjong_state.h"
#include "mahjong/wall.h"

namespace {

// Decides whether a computer player takes the last discard for a pon or chi, and carries the call
// out. A try function checks the discard, the target hand, the room for a meld and the wall's
// supply, in that order, then lets MakePon or MakeChi write the meld. The meld's other two tiles
// are drawn from the wall, not taken from the hand. A new meld goes right behind the existing
// ones, and the target rows are rearranged so that target and hand slots still line up.
constexpr int32_t kNoPosition = -1;
constexpr int32_t kFourthCallProgress = 15;
constexpr int kFourthMeldStart = 9;
constexpr int kLastMeldSlot = 11;

// The slot of a meld that shows the called tile, by player count, caller
// and discarder.
constexpr int32_t kFourPlayerPositions[kComCount][4] = {{kNoPosition, 2, 1, 0}, {0, kNoPosition, 2, 1}, {1, 0, kNoPosition, 2}};
// Rows are com 0 and 1; column 2 is empty because CalledPosition admits no com 2 with three
// players.
constexpr int32_t kThreePlayerPositions[2][4] = {{kNoPosition, 2, kNoPosition, 0}, {0, kNoPosition, kNoPosition, 2}};

int32_t CalledPosition(const TMahjongState& state, int32_t com) {
    const int32_t d = state.lastDiscardPlayer;
    if (state.players == 2) return 1;
    // The discarder comes from the script state and must be a valid column before it indexes the
    // tables.
    if (d < 0 || d > 3) return kNoPosition;
    if (state.players == 4) return kFourPlayerPositions[com][d];
    if (state.players == 3 && com < 2) return kThreePlayerPositions[com][d];
    return kNoPosition;
}

bool IsFavoured(const TMahjongState& state, int32_t com) { return state.favouredCom == com; }

// Tiles of the kind the computer player can still get from the wall: the
// favoured one counts its reserved tiles too.
int32_t SupplyOf(const TMahjongState& state, int32_t com, int32_t kind) {
    // Must pair with DrawFor: the favoured player counts and draws by kind, the others count and
    // draw free tiles, so the count covers what the draw can reach.
    return IsFavoured(state, com) ? MahjongUndrawnCount(kind) : MahjongFreeCount(kind);
}

int32_t DrawFor(const TMahjongState& state, int32_t com, int32_t kind) {
    return IsFavoured(state, com) ? MahjongDrawKind(kind) : MahjongDrawFreeKind(kind);
}

bool DiscardedKind(const TMahjongState& state, int32_t com, int32_t kind) {
    const int32_t* discards = state.comDiscards + com * kDiscardSlots;
    for (int k = 0; k < kDiscardSlots && discards[k] != kEndOfList; ++k) {
        if (TileKind(discards[k]) == kind) return true;
    }
    return false;
}

// The tests every call shares; false ends the call.
bool MayCall(const TMahjongState& state, int32_t com, int32_t kind) {
    // A ready computer player makes no calls, nor does one that has discarded this kind itself.
    return state.comReady[com] == 0 && !DiscardedKind(state, com, kind);
}

// The kind of the last discard when the computer player may call it, else -1.
int32_t CallableDiscardKind(const TMahjongState& state, int32_t com) {
    // The helpers below index rows by com unchecked, so this test has to come first.
    if (com < 0 || com >= kComCount || !IsTileId(state.lastDiscard)) return -1;
    const int32_t kind = TileKind(state.lastDiscard);
    return MayCall(state, com, kind) ? kind : -1;
}

bool HasRoomForCall(const TMahjongState& state, int32_t com) {
    // Melds fill from slot 0, so a concealed slot 11 means that a fourth meld still fits. Call
    // mode 0 turns calls off.
    return state.comCallMode[com] != 0 && state.comMeldStates[com * kHandSlots + kLastMeldSlot] == kMeldConcealed;
}

// An odd draw moves the hand on, whether or not the call follows.
void AdvanceOnOddDraw(TMahjongState* state, int32_t com) {
    // The random number is taken even at the cap, so the sequence of draws does not depend on the
    // progress value.
    if (EngineRand() % 2 == 1 && state->comHandProgress[com] < INT32_MAX) state->comHandProgress[com]++;
}

// The meld area for a new call, or -1 when the hand has no room.
int StartCall(TMahjongState* state, int32_t com) {
    const int b = CountLeadingMeldSlots(state->comMeldStates + com * kHandSlots);
    if (b > kFourthMeldStart) return -1;
    // Three melds fill slots 0 to 8, so this is the fourth; its fixed progress replaces whatever
    // the odd draw left.
    if (b == kFourthMeldStart) state->comHandProgress[com] = kFourthCallProgress;
    return b;
}

void MakePon(TMahjongState* state, int32_t com, int32_t kind) {
    const int b = StartCall(state, com);
    if (b < 0) return;
    int32_t* hand = state->comHands + com * kHandSlots;
    int32_t* melds = state->comMeldStates + com * kHandSlots;
    for (int k = 0; k < 3; ++k) melds[b + k] = kMeldPon;
    hand[b] = state->lastDiscard;
    hand[b + 1] = DrawFor(*state, com, kind);
    hand[b + 2] = DrawFor(*state, com, kind);
    const int32_t* targetKinds = state->comTargetKinds + com * kHandSlots;
    const int32_t* targetMelds = state->comTargetMelds + com * kHandSlots;
    // Brings the pon's target slots to b. The search starts there because earlier targets belong
    // to melds already made.
    for (int slot = b; slot < kHandSlots; ++slot) {
        if (targetKinds[slot] == kind && targetMelds[slot] == kMeldPon) {
            MahjongMoveTargetMeld(com, b, slot);
            break;
        }
    }
    // RebuildComHand restores a ready hand from the prepared rows, so the meld must be stored
    // there too or it would be lost.
    std::copy(hand, hand + b + 3, state->comPreparedHands + com * kHandSlots);
    std::copy(melds, melds + b + 3, state->comPreparedMelds + com * kHandSlots);
    const int32_t position = CalledPosition(*state, com);
    // The flag is placed by seat: with four players, com 0 calling player 1's discard flags slot b
    // + 2.
    if (position != kNoPosition) state->comCalledFlags[com * kHandSlots + b + position] = 1;
}

void MakeChi(TMahjongState* state, int32_t com, int32_t kind, int slot) {
    const int b = StartCall(state, com);
    if (b < 0) return;
    // The target value is the tile's place in its run, counted from 1: slot 7 with value 2 gives a
    // run starting at slot 6.
    const int start = slot - (state->comTargetMelds[com * kHandSlots + slot] - 1);
    // Has to precede the loop, which reads the run's kinds from their new slots.
    MahjongMoveTargetMeld(com, b, start);
    const int row = com * kHandSlots;
    for (int j = 0; j < 3; ++j) {
        const int s = row + b + j;
        state->comMeldStates[s] = kMeldChiFirst + j;
        state->comPreparedMelds[s] = kMeldChiFirst + j;
        // The kinds of a run differ, so one slot takes the discard and its flag, and the other two
        // draw from the wall.
        if (state->comTargetKinds[s] == kind) {
            state->comHands[s] = state->lastDiscard;
            state->comPreparedHands[s] = state->lastDiscard;
            state->comCalledFlags[s] = 1;
        } else {
            const int32_t id = DrawFor(*state, com, state->comTargetKinds[s]);
            state->comHands[s] = id;
            state->comPreparedHands[s] = id;
        }
    }
}

}  // namespace

void MahjongMoveTargetMeld(int32_t com, int destination, int source) {
    if (com < 0 || com >= kComCount || destination == source) return;
    // A start of at most 11 keeps the three slots moved within the row.
    if (destination < 0 || source < 0 || destination > kLastMeldSlot || source > kLastMeldSlot) return;
    TMahjongState& state = GetMahjongState();
    for (int32_t* row : {state.comTargetKinds + com * kHandSlots, state.comTargetMelds + com * kHandSlots}) {
        if (source > destination) {
            // With destination 3 and source 9, slots 9 to 11 land on 3 to 5, and the old 3 to 8
            // move up to 6 to 11.
            std::rotate(row + destination, row + source, row + source + 3);
        } else {
            std::rotate(row + source, row + source + 3, row + destination + 3);
        }
    }
}

int32_t MahjongComTryPon(int32_t com) {
    TMahjongState& state = GetMahjongState();
    const int32_t kind = CallableDiscardKind(state, com);
    if (kind < 0) return 0;
    const int row = com * kHandSlots;
    bool wanted = false;
    for (int slot = 0; slot < kHandSlots && !wanted; ++slot) {
        wanted = state.comMeldStates[row + slot] == kMeldConcealed && state.comTargetMelds[row + slot] == kMeldPon &&
                 state.comTargetKinds[row + slot] == kind;
    }
    if (!wanted || !HasRoomForCall(state, com)) return 0;
    AdvanceOnOddDraw(&state, com);
    // The discard is one tile of the pon, so the wall must supply two more.
    if (SupplyOf(state, com, kind) < 2) return 0;
    MakePon(&state, com, kind);
    return 1;
}

int32_t MahjongComTryChi(int32_t com) {
    TMahjongState& state = GetMahjongState();
    const int32_t kind = CallableDiscardKind(state, com);
    if (kind < 0) return 0;
    const int row = com * kHandSlots;
    int chosen = -1;
    for (int slot = 0; slot < kHandSlots; ++slot) {
        const int32_t target = state.comTargetMelds[row + slot];
        if (state.comMeldStates[row + slot] != kMeldConcealed || target < kMeldChiFirst || target > kMeldChiLast ||
            state.comTargetKinds[row + slot] != kind)
            continue;
        // A middle match wins at once; otherwise the first end match stays. With the discard's
        // kind at slot 5 as value 3 and at slot 7 as value 2, slot 7 is chosen.
        if (target == 2) {
            chosen = slot;
            break;
        }
        if (chosen < 0) chosen = slot;
    }
    if (chosen < 0 || !HasRoomForCall(state, com)) return 0;
    AdvanceOnOddDraw(&state, com);
    const int32_t position = state.comTargetMelds[row + chosen];
    // Kinds still needed, by the discard's place in the run: kind 15 in the middle needs 14 and
    // 16, in first place 16 and 17.
    const int32_t offsets[3][2] = {{1, 2}, {-1, 1}, {-2, -1}};
    for (int32_t offset : offsets[position - 1]) {
        if (SupplyOf(state, com, kind + offset) < 1) return 0;
    }
    // Unlike a pon, a possible chi is still left to chance: one in two in call mode 2, one in four
    // in the other nonzero modes.
    const bool made = state.comCallMode[com] == 2 ? EngineRand() % 2 == 0 : EngineRand() % 4 == 0;
    if (!made) return 0;
    MakeChi(&state, com, kind, chosen);
    return 1;
}
