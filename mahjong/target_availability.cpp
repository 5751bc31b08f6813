// Target-hand availability against the undrawn tiles (see
// target_availability.h).
#include "mahjong/target_availability.h"

#include "mahjong/wall.h"

int32_t MahjongTargetAvailable(int32_t com) {
    const TMahjongState& state = GetMahjongState();
    if (com < 0 || com >= kComCount) return 0;
    int32_t left[kKindCount];
    for (int kind = 0; kind < kKindCount; ++kind) left[kind] = MahjongUndrawnCount(kind);
    const int32_t* target = state.comTargetKinds + com * kHandSlots;
    const int32_t* meldStates = state.comMeldStates + com * kHandSlots;
    for (int slot = 0; slot < kHandSlots; ++slot) {
        if (meldStates[slot] != kMeldConcealed) continue;
        // The kinds come from a script variable: one outside the tables has
        // no tiles to draw.
        const int32_t kind = target[slot];
        if (!IsKindIndex(kind) || --left[kind] < 0) return 0;
    }
    return 1;
}
