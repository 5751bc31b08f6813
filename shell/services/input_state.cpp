// The live and frame copies of the input slots and their queries.
#include "shell/services/input_state.h"

#include <cstdlib>
#include <cstring>

#include "engine/engine_clock.h"
#include "shell/services/mouse_state.h"

namespace {

TKeySlot LiveKeySlots[kInputSlotCount];
TKeySlot FrameKeySlots[kInputSlotCount];

bool ValidSlot(int slot) { return slot >= 0 && slot < kInputSlotCount; }

// While the mouse is disabled the scripts see no input at all.
bool IsInputDisabled() { return IsMouseDisabled() != 0; }

// Distance between two ticks of the wrapping clock, either way round.
uint32_t TickDistance(uint32_t a, int32_t b) {
    const uint32_t ahead = a - static_cast<uint32_t>(b);
    return ahead > 0x80000000u ? 0u - ahead : ahead;
}

}  // namespace

void RecordInputStamp(int slot) {
    if (!ValidSlot(slot)) return;
    // A stamp of 0 would read as "no press".
    const uint32_t tick = GetTick();
    LiveKeySlots[slot].stamp = static_cast<int32_t>(tick ? tick : 1);
}

void RecordInputPress(int slot) {
    if (!ValidSlot(slot)) return;
    LiveKeySlots[slot].down = 1;
    RecordInputStamp(slot);
}

void RecordInputRelease(int slot) {
    if (ValidSlot(slot)) LiveKeySlots[slot].down = 0;
}

void PostMiddleClick() {
    RecordInputPress(kInputMiddle);
    LiveKeySlots[kInputMiddle].down = 0;
}

void SnapshotInput() {
    if (IsInputDisabled()) {
        std::memset(FrameKeySlots, 0, sizeof(FrameKeySlots));
        return;
    }
    std::memcpy(FrameKeySlots, LiveKeySlots, sizeof(FrameKeySlots));
    SnapshotMousePosition();
}

void ClearInputSlots() {
    std::memset(LiveKeySlots, 0, sizeof(LiveKeySlots));
    std::memset(FrameKeySlots, 0, sizeof(FrameKeySlots));
}

uint32_t TakeInputTrigger(int slot) {
    if (!ValidSlot(slot) || IsInputDisabled()) return 0;
    const int32_t stamp = FrameKeySlots[slot].stamp;
    LiveKeySlots[slot].stamp = 0;
    if (stamp == 0 || TickDistance(GetTick(), stamp) >= 60) return 0;
    return static_cast<uint32_t>(stamp);
}

int IsInputDown(int slot) {
    if (!ValidSlot(slot) || IsInputDisabled()) return 0;
    const TKeySlot& s = FrameKeySlots[slot];
    if (s.down) return 1;
    return s.stamp != 0 && TickDistance(GetTick(), s.stamp) < 15 ? 1 : 0;
}
