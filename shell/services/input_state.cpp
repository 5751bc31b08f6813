// The live and frame copies of the input slots, their queries, the
// repeated-click filter, the event count and the last key.
#include "shell/services/input_state.h"

#include <cstring>

#include "engine/engine_clock.h"
#include "engine/skip_modes.h"
#include "shell/services/mouse_state.h"

namespace {

// Written as messages arrive, so it can change in the middle of a pass.
TKeySlot LiveKeySlots[kInputSlotCount];
// The queries take their answers from this copy, so a slot's held mark and stamp stay the same
// between two snapshots.
TKeySlot FrameKeySlots[kInputSlotCount];
int InputEventCount = 0;
int LastKey = 0;

struct TClickFilter {
    // Quick presses still to be swallowed; it counts only while mask is non-zero.
    int count = 0;
    int mask = 0;  // kFilterDecide | kFilterCancel | kFilterMiddle; 0 = off
    // Tick of the last press tested, kept up to date even while the filter is off.
    uint32_t lastPress = 0;
};
TClickFilter ClickFilter;

bool ValidSlot(int slot) { return slot >= 0 && slot < kInputSlotCount; }

// IsMouseDisabled answers 0 while a system request is current, so input then works even though the
// disable switch is set.
bool IsInputDisabled() { return IsMouseDisabled() != 0; }

// Distance between two ticks of the wrapping clock, either way round.
uint32_t TickDistance(uint32_t a, uint32_t b) {
    // The unsigned difference survives the wrap: a = 5 and b = 0xFFFFFFFB give 10. When b is the
    // later tick, as with a = 100 and b = 130, the result passes the halfway mark and is negated
    // to 30.
    const uint32_t ahead = a - b;
    return ahead > 0x80000000u ? 0u - ahead : ahead;
}

// Indexes the slot without a check, so callers test ValidSlot first.
void HoldAndStamp(int slot) {
    ++InputEventCount;
    LiveKeySlots[slot].down = 1;
    RecordInputStamp(slot);
}

int FilterBitOf(int slot) {
    switch (slot) {
        case kInputDecide: return kFilterDecide;
        case kInputCancel: return kFilterCancel;
        case kInputMiddle: return kFilterMiddle;
        default: return 0;
    }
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
    // Runs before the filter, so even a click that is swallowed below ends skipping.
    if ((slot == kInputDecide || slot == kInputCancel) && IsFastForward() == 0) SetSkipMode(kSkipModeOff);
    const int bit = FilterBitOf(slot);
    // Slots without a filter bit never reach the filter, so ordinary keys neither use up its count
    // nor end it.
    if (bit != 0 && FilterRepeatedClick(bit) != 0) return;
    HoldAndStamp(slot);
}

void RecordPlainInputPress(int slot) {
    if (ValidSlot(slot)) HoldAndStamp(slot);
}

void RecordInputRelease(int slot) {
    // The stamp stays, so a tap pressed and released between two snapshots is still seen by the
    // queries.
    if (ValidSlot(slot)) LiveKeySlots[slot].down = 0;
}

void PostMiddleClick() {
    if (FilterRepeatedClick(kFilterMiddle) == 0) {
        ++InputEventCount;
        RecordInputStamp(kInputMiddle);
    }
    LiveKeySlots[kInputMiddle].down = 0;
}

void ReleaseEveryInputSlot() {
    // Stamps are left alone; only ClearInputSlots wipes them as well.
    for (TKeySlot& slot : LiveKeySlots) slot.down = 0;
}

void SnapshotInput() {
    if (IsInputDisabled()) {
        // Only the frame slots are wiped: the live ones keep recording, and the frame mouse
        // position keeps its last value.
        std::memset(FrameKeySlots, 0, sizeof(FrameKeySlots));
    } else {
        std::memcpy(FrameKeySlots, LiveKeySlots, sizeof(FrameKeySlots));
        SnapshotMousePosition();
    }
    SnapshotMouseActive();
}

void ClearInputSlots() {
    std::memset(LiveKeySlots, 0, sizeof(LiveKeySlots));
    std::memset(FrameKeySlots, 0, sizeof(FrameKeySlots));
}

uint32_t TakeInputTrigger(int slot) {
    if (!ValidSlot(slot) || IsInputDisabled()) return 0;
    const int32_t stamp = FrameKeySlots[slot].stamp;
    // Cleared even when the stamp proves too old. The frame stamp remains, so a second call in the
    // same pass can answer again, but the next snapshot brings 0 unless a new press came. A stamp
    // of 1000 triggers up to tick 1059 and not at 1060.
    LiveKeySlots[slot].stamp = 0;
    if (stamp == 0 || TickDistance(GetTick(), static_cast<uint32_t>(stamp)) >= 60) return 0;
    return static_cast<uint32_t>(stamp);
}

int IsInputDown(int slot) {
    if (!ValidSlot(slot) || IsInputDisabled()) return 0;
    const TKeySlot& s = FrameKeySlots[slot];
    if (s.down) return 1;
    return s.stamp != 0 && TickDistance(GetTick(), static_cast<uint32_t>(s.stamp)) < 15 ? 1 : 0;
}

int GetInputEventCount() { return InputEventCount; }

void SetClickFilter(int mask) {
    ClickFilter.mask = mask;
    // lastPress is not reset, so the first click after arming is already swallowed if it follows
    // an earlier tested one by less than 350 ms.
    ClickFilter.count = 3;
}

int FilterRepeatedClick(int bit) {
    const uint32_t now = GetTick();
    // Has to be worked out before lastPress is overwritten, or every press would look quick.
    const bool quick = TickDistance(now, ClickFilter.lastPress) < 350;
    ClickFilter.lastPress = now;
    if ((ClickFilter.mask & bit) != 0 && quick) {
        // The count goes 3, 2, 1; the third swallowed press finds 1 and switches the mask off, so
        // the fourth passes.
        if (ClickFilter.count-- <= 1) ClickFilter.mask = 0;
        return 1;
    }
    ClickFilter.mask = 0;
    return 0;
}

void SetLastKey(int code) { LastKey = code; }

int TakeLastKey() {
    const int key = LastKey;
    LastKey = 0;
    return key;
}

void ResetInputCounters() {
    InputEventCount = 0;
    LastKey = 0;
    ClickFilter = TClickFilter{};
}
