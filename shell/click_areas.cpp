// Click areas: the per-thread lists, the poll step with its keyboard focus,
// and the list set aside during a system request.
#include "shell/click_areas.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "engine/host_hooks.h"
#include "engine/skip_modes.h"
#include "platform/time.h"
#include "platform/virtual_keys.h"
#include "shell/handler_calls.h"
#include "shell/services/input_state.h"
#include "shell/services/mouse_state.h"

namespace {

// Arrow keys move the focus only this long after clickarea_clear.
constexpr uint32_t kFocusDelayMs = 400;
// Neighbours at this distance or more along the key's axis are not taken.
constexpr int64_t kFocusDistanceLimit = 9999;
// Without a neighbour in line, one more than this far off in the key's
// direction is taken.
constexpr int64_t kLooseFocusMargin = 16;

// Starts at 1 because 0 stands for no area in the frame words. All threads draw from this one
// counter, so two lists do not share a number until it wraps.
uint32_t NextSerial = 1;
// Real time of the last clickarea_clear.
uint32_t ClickAreaClearTime = 0;

// The held flag is separate from the head because an empty list can be set aside too: the head is
// then null, yet CountSetAsideClickAreas reports 0 areas and not -1.
struct TSetAsideList {
    TClickArea* head = nullptr;
    bool held = false;
};
TSetAsideList SetAside;

struct TPoint {
    int32_t x;
    int32_t y;
};

enum TFocusDirection : int { kNoDirection, kFocusLeft, kFocusUp, kFocusRight, kFocusDown };

// The next pointer is read before the delete, since the node can't be touched afterwards. An empty
// list is simply skipped.
void FreeList(TClickArea* head) {
    while (head != nullptr) {
        TClickArea* next = head->next;
        delete head;
        head = next;
    }
}

int CountList(const TClickArea* head) {
    int count = 0;
    for (; head != nullptr; head = head->next) ++count;
    return count;
}

uint32_t TakeSerial() {
    const uint32_t serial = NextSerial++;
    // After 4294967295 the counter wraps to 0, which is skipped so that no area gets the number
    // meaning none.
    if (NextSerial == 0) NextSerial = 1;
    return serial;
}

// Right and bottom edges excluded; computed wide, so no width a script
// gives can overflow.
bool Contains(const TClickArea& area, TPoint point) {
    // An area at x 10 with width 20 holds 10 to 29. A width or height of zero or less holds no
    // point at all.
    return point.x >= area.x && static_cast<int64_t>(point.x) < static_cast<int64_t>(area.x) + area.width &&
           point.y >= area.y && static_cast<int64_t>(point.y) < static_cast<int64_t>(area.y) + area.height;
}

// The centre of an area near the end of the 32-bit range is held at the limit instead of wrapping
// to the other side.
int32_t ClampToInt(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

TPoint LogicalMouse() { return TPoint{GetMouseX(), GetMouseY()}; }

// The logical mouse goes to the area's centre.
TPoint MoveMouseToCentre(const TClickArea& area) {
    SetMousePosition(ClampToInt(static_cast<int64_t>(area.x) + area.width / 2),
                     ClampToInt(static_cast<int64_t>(area.y) + area.height / 2));
    // Read back instead of returning the computed centre, so the rest of the poll tests against
    // the position the mouse service reports.
    return LogicalMouse();
}

TFocusDirection DirectionOfKey(int key) {
    switch (static_cast<uint32_t>(key)) {
        case platform::VK_LEFT: case platform::VK_NUMPAD4: return kFocusLeft;
        case platform::VK_UP: case platform::VK_NUMPAD8: return kFocusUp;
        case platform::VK_RIGHT: case platform::VK_NUMPAD6: return kFocusRight;
        case platform::VK_DOWN: case platform::VK_NUMPAD2: return kFocusDown;
        default: return kNoDirection;
    }
}

// Across the key's axis the two areas share more than half the extent of
// either of them.
bool IsInLine(const TClickArea& candidate, const TClickArea& current, TFocusDirection direction) {
    const bool horizontal = direction == kFocusLeft || direction == kFocusRight;
    const int64_t start = horizontal ? candidate.y : candidate.x;
    const int64_t extent = horizontal ? candidate.height : candidate.width;
    const int64_t currentStart = horizontal ? current.y : current.x;
    const int64_t currentExtent = horizontal ? current.height : current.width;
    // Negative when the two spans are apart. For y 100 height 40 against y 110 height 40 it is 140
    // - 110 = 30, more than half of 40, so they are in line.
    const int64_t overlap = std::min(start + extent, currentStart + currentExtent) - std::max(start, currentStart);
    // Either half is enough, so a button 20 high beside a panel 200 high is in line when it lies
    // fully within the panel's span: 20 is over 10, though not over 100.
    return overlap > extent / 2 || overlap > currentExtent / 2;
}

// How far the candidate's top-left corner lies in the key's direction
// (negative when it lies the other way).
int64_t DistanceAlong(const TClickArea& candidate, const TClickArea& current, TFocusDirection direction) {
    // Only the corners count, not the facing edges, so the widths and heights of the two areas
    // have no influence on which one is nearest.
    switch (direction) {
        case kFocusLeft: return static_cast<int64_t>(current.x) - candidate.x;
        case kFocusRight: return static_cast<int64_t>(candidate.x) - current.x;
        case kFocusUp: return static_cast<int64_t>(current.y) - candidate.y;
        case kFocusDown: return static_cast<int64_t>(candidate.y) - current.y;
        case kNoDirection: break;
    }
    return 0;
}

// The nearest hot-key area in the key's direction: first those in line
// with the current one, then any more than the loose margin away; the first
// in list order wins a tie.
TClickArea* FindFocusNeighbour(TClickArea* head, const TClickArea& current, TFocusDirection direction) {
    for (const bool inLine : {true, false}) {
        TClickArea* best = nullptr;
        // Starting from the limit lets one comparison do both jobs: a candidate must beat the best
        // so far, and one at exactly 9999 is already refused.
        int64_t bestDistance = kFocusDistanceLimit;
        for (TClickArea* area = head; area != nullptr; area = area->next) {
            // Compared by id and not by serial, so areas that share the current one's id are
            // passed over along with it. Areas without a hot key can't be reached by the arrow
            // keys.
            if (area->hotKey == 0 || area->id == current.id) continue;
            if (inLine && !IsInLine(*area, current, direction)) continue;
            const int64_t distance = DistanceAlong(*area, current, direction);
            // In the in-line pass a distance of 1 is enough; in the loose pass it takes 17.
            // Refusing an equal distance is what keeps the earlier area on a tie.
            if (distance <= (inLine ? 0 : kLooseFocusMargin) || distance >= bestDistance) continue;
            best = area;
            bestDistance = distance;
        }
        if (best != nullptr) return best;
    }
    return nullptr;
}

// What the keyboard step hands back to the poll: it may move the mouse position and turn a hot key
// into a decide press, and the later steps must use these values.
struct TPollState {
    TScriptThread* thread;
    TCallFrame* frame;
    TPoint mouse;
    bool decide;
};

// The words are stored signed, while serials and name hashes are unsigned. SetWord and Word cast
// in opposite directions, so a value with the top bit set comes back unchanged.
void SetWord(TCallFrame* frame, TClickAreaWord word, uint32_t value) {
    frame->clickWait[word] = static_cast<int32_t>(value);
}

uint32_t Word(const TCallFrame* frame, TClickAreaWord word) { return static_cast<uint32_t>(frame->clickWait[word]); }

// Every area with that hot key becomes current; one that is hovered or
// clicked already counts as a decide press.
void SelectByHotKey(TPollState* poll, int key) {
    // The loop does not stop at the first match: when several areas share a hot key, the last one
    // in the list determines the current word and the mouse position.
    for (TClickArea* area = poll->thread->clickAreas; area != nullptr; area = area->next) {
        if (area->hotKey != key) continue;
        SetWord(poll->frame, kWordCurrentArea, area->serial);
        SetWord(poll->frame, kWordFocusArea, 0);
        poll->mouse = MoveMouseToCentre(*area);
        area->keySelected = 1;
        // The state still comes from earlier polls here, so a first press on an outside area only
        // moves the mouse there and lets the enter step run.
        if (area->state == kAreaHovered || area->state == kAreaClicked) poll->decide = true;
    }
}

void MoveKeyboardFocus(TPollState* poll, int key) {
    TScriptThread* thread = poll->thread;
    TCallFrame* frame = poll->frame;
    // Looked up afresh in each poll: a serial whose area has been freed gives null, and the focus
    // is then placed anew below.
    TClickArea* current = FindClickArea(thread, Word(frame, kWordCurrentArea));
    const TFocusDirection direction = DirectionOfKey(key);
    if (current != nullptr && direction != kNoDirection) {
        if (TClickArea* winner = FindFocusNeighbour(thread->clickAreas, *current, direction)) {
            SetWord(frame, kWordCurrentArea, winner->serial);
            SetWord(frame, kWordFocusArea, winner->serial);
            poll->mouse = MoveMouseToCentre(*winner);
        }
    }
    // With nothing current, the last focus area returns, or else the first area with a hot key. An
    // arrow key therefore makes no step in this poll, since there was no area to step from.
    if (current == nullptr) {
        TClickArea* focus = FindClickArea(thread, Word(frame, kWordFocusArea));
        if (focus == nullptr) {
            focus = thread->clickAreas;
            while (focus != nullptr && focus->hotKey == 0) focus = focus->next;
            if (focus != nullptr) SetWord(frame, kWordFocusArea, focus->serial);
        }
        if (focus != nullptr) {
            SetWord(frame, kWordCurrentArea, focus->serial);
            poll->mouse = MoveMouseToCentre(*focus);
        }
    }
    // Zero must not reach SelectByHotKey as a key, because it would match every area that has no
    // hot key.
    if (key != 0) {
        SelectByHotKey(poll, key);
        return;
    }
    // A hot key focuses its area in one poll and clicks it in the next.
    for (TClickArea* area = thread->clickAreas; area != nullptr; area = area->next) {
        if (area->keySelected == 0) continue;
        // The second half of a hot-key press: the enter step has made the area hovered by now, so
        // selecting it again raises decide. If the mouse has moved off it meanwhile, the mark is
        // dropped and no click follows.
        if (!Contains(*area, poll->mouse)) area->keySelected = 0;
        else SelectByHotKey(poll, area->hotKey);
    }
}

void CallAreaHandler(THandlerCalls* calls, uint32_t hash, const TClickArea& area) {
    CallNamedHandler(calls, hash, {area.id, area.x, area.y, area.width, area.height});
}

// The wheel handler's mask of the triggers taken (each one consumed).
int TakeWheelMask() {
    // Separate tests, not a chain, so triggers that arrive together are all consumed and reported
    // in one call: wheel forward with down gives 1 + 16 = 17.
    int mask = 0;
    if (TakeInputTrigger(kInputWheelForward)) mask |= 1;
    if (TakeInputTrigger(kInputWheelBack)) mask |= 2;
    if (TakeInputTrigger(kInputErase)) mask |= 4;
    if (TakeInputTrigger(kInputUp)) mask |= 8;
    if (TakeInputTrigger(kInputDown)) mask |= 16;
    return mask;
}

}  // namespace

uint32_t AddClickArea(TScriptThread* thread, const TClickArea& area) {
    // Walks the links themselves, not the nodes, so the same assignment appends to an empty list
    // and to a filled one.
    TClickArea** tail = &thread->clickAreas;
    int count = 0;
    for (; *tail != nullptr; tail = &(*tail)->next) ++count;
    if (count >= kMaxClickAreas) return 0;
    auto* added = new (std::nothrow) TClickArea(area);
    // A failed allocation gives the same 0 as a full list. The serial is taken only after this
    // point, so a refused area uses up no number.
    if (added == nullptr) return 0;
    added->next = nullptr;
    added->serial = TakeSerial();
    *tail = added;
    return added->serial;
}

void FreeThreadClickAreas(TScriptThread* thread) {
    FreeList(thread->clickAreas);
    // The head must be cleared with the list, since resets, clears and restores can each come here
    // again for the same thread.
    thread->clickAreas = nullptr;
}

int CountClickAreas(const TScriptThread* thread) { return CountList(thread->clickAreas); }

TClickArea* FindClickArea(const TScriptThread* thread, uint32_t serial) {
    if (serial == 0) return nullptr;
    for (TClickArea* area = thread->clickAreas; area != nullptr; area = area->next)
        if (area->serial == serial) return area;
    return nullptr;
}

void ClearClickAreas() {
    FreeThreadClickAreas(CurrentThread);
    TCallFrame* frame = CurrentFrame;
    // Only the current frame's words are cleared. Serials left in other frames do no harm, because
    // FindClickArea no longer finds their areas.
    for (const TClickAreaWord word :
         {kWordDecideFallback, kWordCancelFallback, kWordMiddleFallback, kWordCurrentArea, kWordFocusArea})
        SetWord(frame, word, 0);
    SetSkipMode(kSkipModeOff);
    // Wheel triggers and a key from before the clear are thrown away, so they can't act on the
    // areas added next.
    TakeInputTrigger(kInputWheelForward);
    TakeInputTrigger(kInputWheelBack);
    TakeLastKey();
    SetMouseActive(1);
    ClickAreaClearTime = platform::GetTickMs();
}

void PollClickAreas(THandlerCalls* calls) {
    TScriptThread* thread = CurrentThread;
    // The poll runs in a fixed order: keyboard, wheel, decide, cancel, middle, leave, enter. Each
    // step that calls a handler returns at once, which is how at most one call is made.
    TPollState poll{thread, CurrentFrame, LogicalMouse(), thread->eventFlagA != 0};
    const bool cancel = thread->eventFlagB != 0;
    const bool middle = thread->eventFlagC != 0;
    // The presses are consumed whether or not a step below reacts to them, so a click that finds
    // no target is not kept for a later poll.
    thread->eventFlagA = thread->eventFlagB = thread->eventFlagC = 0;
    const int key = TakeLastKey();
    const int depth = thread->frameIndex;
    TCallFrame* frame = poll.frame;

    // In mouse mode or just after a clear, the marks are removed as well, so a hot-key press begun
    // earlier can't end in a click later. The key taken above is lost in that case.
    if (platform::GetTickMs() - ClickAreaClearTime < kFocusDelayMs || IsMouseActive() != 0) {
        for (TClickArea* area = thread->clickAreas; area != nullptr; area = area->next) area->keySelected = 0;
    } else {
        MoveKeyboardFocus(&poll, key);
    }
    // Taken only after the keyboard step, which may have moved the mouse to another area's centre.
    const TPoint mouse = poll.mouse;

    if (const uint32_t wheel = Word(frame, kWordWheelHandler); wheel != 0) {
        // Comes before the buttons: when a wheel trigger fires, a press seen in the same poll is
        // dropped, its flag being cleared already. Without a wheel handler the triggers are left
        // unconsumed.
        if (const int mask = TakeWheelMask(); mask != 0) {
            CallHandlerInts(calls, wheel, {mouse.x, mouse.y, mask});
            return;
        }
    }

    if (poll.decide) {
        // Areas added by an outer function stay inactive while a called one
        // polls its own.
        for (TClickArea* area = thread->clickAreas; area != nullptr; area = area->next) {
            // Only an area entered in an earlier poll can be clicked. Once clicked it takes no
            // second click until the mouse leaves it and enters again, which sets it back to
            // hovered.
            if (area->depth < depth || area->state != kAreaHovered) continue;
            CallAreaHandler(calls, area->clickHandler, *area);
            area->state = kAreaClicked;
            SetMousePosition(kRealMousePosition, 0);
            return;
        }
        if (const uint32_t fallback = Word(frame, kWordDecideFallback); fallback != 0) {
            CallHandlerInts(calls, fallback, {mouse.x, mouse.y});
            SetMousePosition(kRealMousePosition, 0);
            return;
        }
    }
    // A press without a fallback does not end the poll; the leave and enter steps still run.
    if (const uint32_t fallback = Word(frame, kWordCancelFallback); cancel && fallback != 0) {
        CallHandlerInts(calls, fallback, {mouse.x, mouse.y});
        return;
    }
    if (const uint32_t fallback = Word(frame, kWordMiddleFallback); middle && fallback != 0) {
        CallHandlerInts(calls, fallback, {mouse.x, mouse.y});
        return;
    }

    // Leaving is seen for every area, whatever its depth.
    bool stillIn = false;
    for (TClickArea* area = thread->clickAreas; area != nullptr; area = area->next) {
        if (area->state != kAreaHovered && area->state != kAreaClicked) continue;
        if (Contains(*area, mouse)) {
            stillIn = true;
            continue;
        }
        CallAreaHandler(calls, area->leaveHandler, *area);
        area->state = kAreaOutside;
        // In keyboard mode the word is kept, because MoveKeyboardFocus has already stored the area
        // being moved to; clearing it here would lose the new focus.
        if (IsMouseActive() != 0) SetWord(frame, kWordCurrentArea, 0);
        return;
    }
    // An area that was entered keeps the mouse until it is left, even where others overlap it.
    // Going from one area to a neighbour takes two polls, one to leave and one to enter.
    if (stillIn) return;

    for (TClickArea* area = thread->clickAreas; area != nullptr; area = area->next) {
        if (area->depth < depth || !Contains(*area, mouse)) continue;
        SetWord(frame, kWordCurrentArea, area->serial);
        // Entering an area without a hot key clears the focus word, so the keyboard later starts
        // from the first hot-key area instead of an old one.
        SetWord(frame, kWordFocusArea, area->hotKey != 0 ? area->serial : 0);
        CallAreaHandler(calls, area->enterHandler, *area);
        area->state = kAreaHovered;
        return;
    }
}

void SetAsideClickAreas(TScriptThread* thread) {
    if (SetAside.held) {
        FreeThreadClickAreas(thread);
        return;
    }
    SetAside.head = thread->clickAreas;
    SetAside.held = true;
    // Ownership passes to SetAside. Were the thread to keep the pointer, a reset would free the
    // list that is to be given back.
    thread->clickAreas = nullptr;
}

void RestoreClickAreas(TScriptThread* thread) {
    // Must come before the head is overwritten, or the areas made meanwhile would be leaked.
    FreeThreadClickAreas(thread);
    thread->clickAreas = SetAside.head;
    // Without this, FreeSetAsideClickAreas would later free a list that the thread owns again.
    SetAside = TSetAsideList{};
}

void FreeSetAsideClickAreas() {
    FreeList(SetAside.head);
    SetAside = TSetAsideList{};
}

int CountSetAsideClickAreas() { return SetAside.held ? CountList(SetAside.head) : -1; }

void InstallClickAreaHooks() {
    static bool Installed = false;
    if (Installed) return;
    Installed = true;
    AddThreadResetHook(FreeThreadClickAreas);
}
