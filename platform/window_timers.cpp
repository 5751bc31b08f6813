// Window timers: due WM_TIMER messages made when the queue is empty.
#include "platform/window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/backend.h"
#include "platform/file_drop.h"
#include "platform/input_state.h"
#include "platform/text_codec.h"
#include "platform/time.h"
#include "platform/virtual_keys.h"
#include "platform/window_internal.h"

namespace platform {

bool TakeTimer(TMessage* out, bool remove) {
    const uint32_t now = GetTickMs();
    TTimer* best = nullptr;
    TWindowHandle bestHandle = kNoWindow;
    for (auto& [handle, record] : WindowRecords()) {
        for (TTimer& timer : record->timers) {
            if (static_cast<int32_t>(now - timer.dueAt) < 0) continue;
            if (!best || static_cast<int32_t>(timer.dueAt - best->dueAt) < 0) {
                best = &timer;
                bestHandle = handle;
            }
        }
    }
    if (!best) return false;
    *out = TMessage{bestHandle, WM_TIMER, best->id, 0, now};
    if (remove) best->dueAt = now + best->elapseMs;
    return true;
}

bool SetTimer(TWindowHandle window, uintptr_t id, uint32_t elapseMs) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    // As on Windows: at least 10 ms, and at most 0x7FFFFFFF, so a due time is
    // always ahead of now in the wrapping comparison.
    elapseMs = std::clamp<uint32_t>(elapseMs, 10, 0x7FFFFFFF);
    const uint32_t dueAt = GetTickMs() + elapseMs;
    for (TTimer& timer : record->timers) {
        if (timer.id == id) {
            timer.elapseMs = elapseMs;
            timer.dueAt = dueAt;
            return true;
        }
    }
    record->timers.push_back(TTimer{id, elapseMs, dueAt});
    return true;
}

bool KillTimer(TWindowHandle window, uintptr_t id) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    auto& timers = record->timers;
    const auto end = std::remove_if(timers.begin(), timers.end(), [&](const TTimer& t) { return t.id == id; });
    const bool found = end != timers.end();
    timers.erase(end, timers.end());
    // Timer messages are made when the pump finds the MessageQueue empty, so none
    // is pending; a WM_TIMER somebody posted stays, as on Windows.
    return found;
}

}  // namespace platform
