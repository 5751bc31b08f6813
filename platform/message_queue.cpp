// The message queue: posting and sending, the pump primitives, the
// translation of keys into characters and the default window procedure.
#include "platform/window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/backend.h"
#include "platform/exit.h"
#include "platform/file_drop.h"
#include "platform/input_state.h"
#include "platform/text_codec.h"
#include "platform/time.h"
#include "platform/virtual_keys.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

// Never destroyed: the signal thread may still post while the process
// runs its exit routines.
std::mutex& QueueLock = *new std::mutex;
std::deque<TMessage>& MessageQueue = *new std::deque<TMessage>;
// Live window ids for posting from other threads (guarded by QueueLock).
std::set<TWindowHandle>& PostableWindows = *new std::set<TWindowHandle>;
bool QuitPosted = false;
int QuitCode = 0;

// Posted messages first, then the quit message, then device input, each in
// the order it came.
bool TakeQueued(TMessage* out, bool remove) {
    std::lock_guard<std::mutex> hold(QueueLock);
    auto next = std::find_if(MessageQueue.begin(), MessageQueue.end(), [](const TMessage& m) { return !m.input; });
    if (next == MessageQueue.end() && QuitPosted) {
        *out = TMessage{kNoWindow, WM_QUIT, static_cast<TWParam>(static_cast<intptr_t>(QuitCode)), 0, GetTickMs()};
        if (remove) QuitPosted = false;
        return true;
    }
    if (next == MessageQueue.end()) next = MessageQueue.begin();
    if (next == MessageQueue.end()) return false;
    *out = *next;
    if (remove) MessageQueue.erase(next);
    return true;
}

}  // namespace

void AllowPosting(TWindowHandle window) {
    std::lock_guard<std::mutex> hold(QueueLock);
    PostableWindows.insert(window);
}

void RemoveQueuedFor(TWindowHandle window) {
    std::vector<TWParam> drops;
    {
        std::lock_guard<std::mutex> hold(QueueLock);
        PostableWindows.erase(window);
        for (const TMessage& m : MessageQueue)
            if (m.window == window && m.message == WM_DROPFILES) drops.push_back(m.wParam);
        MessageQueue.erase(std::remove_if(MessageQueue.begin(), MessageQueue.end(), [&](const TMessage& m) { return m.window == window; }),
                    MessageQueue.end());
    }
    // A drop nobody will read is freed with its message.
    for (TWParam drop : drops) DragFinish(drop);
}

bool PostMessage(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    // Posting may come from any thread, so only the locked id set is read.
    std::lock_guard<std::mutex> hold(QueueLock);
    if (window != kNoWindow && !PostableWindows.count(window)) return false;
    MessageQueue.push_back(TMessage{window, message, wParam, lParam, GetTickMs()});
    return true;
}

TLResult SendMessage(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return 0;
    TWindowProc proc = record->proc ? record->proc : DefWindowProc;
    return proc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    std::lock_guard<std::mutex> hold(QueueLock);
    QuitPosted = true;
    QuitCode = exitCode;
}

bool PeekMessage(TMessage* message, bool remove) {
    const TBackend& backend = GetBackend();
    if (backend.gatherEvents) backend.gatherEvents();
    TMessage taken;
    if (TakeQueued(&taken, remove) || TakePaint(&taken) || TakeTimer(&taken, remove)) {
        if (message) *message = taken;
        return true;
    }
    return false;
}

bool WaitMessage(uint32_t timeoutMs) {
    const uint32_t start = GetTickMs();
    for (;;) {
        if (PeekMessage(nullptr, false)) return true;
        const uint32_t waited = GetTickMs() - start;
        if (waited >= timeoutMs) return false;
        const TBackend& backend = GetBackend();
        const uint32_t slice = std::min<uint32_t>(timeoutMs - waited, 10);
        if (!backend.waitEvent || !backend.waitEvent(slice)) SleepMs(std::min<uint32_t>(slice, 1));
    }
}

uint32_t CharacterForKey(uint32_t key) {
    // The held state only: the "pressed since the last query" bit belongs to
    // the game's own GetAsyncKeyState calls.
    const bool shift = IsKeyHeld(VK_SHIFT);
    const bool control = IsKeyHeld(VK_CONTROL);
    if (key == VK_BACK || key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE) return key;
    if (key == VK_SPACE) return ' ';
    if (key >= 'A' && key <= 'Z') {
        if (control) return key - 'A' + 1;
        return shift != IsCapsLockToggled() ? key : key + ('a' - 'A');
    }
    if (key >= '0' && key <= '9' && !shift && !control) return key;
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return '0' + (key - VK_NUMPAD0);
    return 0;
}

bool PostInputMessage(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam, uint32_t character) {
    std::lock_guard<std::mutex> hold(QueueLock);
    if (window != kNoWindow && !PostableWindows.count(window)) return false;
    TMessage queued{window, message, wParam, lParam, GetTickMs()};
    queued.character = character;
    queued.input = true;
    MessageQueue.push_back(queued);
    return true;
}

void TranslateMessage(const TMessage& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return;
    if (message.character == 0) return;
    const uint32_t charMessage = message.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    std::lock_guard<std::mutex> hold(QueueLock);
    MessageQueue.push_front(TMessage{message.window, charMessage, message.character, message.lParam, message.time});
}

TLResult DispatchMessage(const TMessage& message) {
    if (message.window == kNoWindow) return 0;
    TWindowRecord* record = message.message == WM_PAINT ? FindWindowRecord(message.window) : nullptr;
    const uint32_t validations = record ? record->validations : 0;
    const TLResult result = SendMessage(message.window, message.message, message.wParam, message.lParam);
    // A paint that nobody validated would come back at once and keep the
    // pump from ever finding the MessageQueue empty; a region invalidated after the
    // handler's own BeginPaint stays for the next paint.
    if (record && FindWindowRecord(message.window) == record && record->validations == validations)
        ValidateRect(message.window, nullptr);
    return result;
}

TLResult DefWindowProc(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 (Alt held, not a repeat) is the close command.
            if (wParam == VK_F4 && (lParam & (1 << 29)) != 0 && (lParam & (1 << 30)) == 0)
                PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_PAINT:
            ValidateRect(window, nullptr);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            return 0;
    }
}

size_t GetQueuedMessageCount() {
    std::lock_guard<std::mutex> hold(QueueLock);
    return MessageQueue.size();
}

int PumpPendingMessages() {
    int count = 0;
    TMessage message;
    while (PeekMessage(&message, true)) {
        ++count;
        if (message.message == WM_QUIT) ExitProgram(static_cast<int>(message.wParam));
        TranslateMessage(message);
        if (message.message < kFirstRegisteredMessage) DispatchMessage(message);
    }
    return count;
}

void ResetMessageQueue() {
    std::lock_guard<std::mutex> hold(QueueLock);
    PostableWindows.clear();
    MessageQueue.clear();
    QuitPosted = false;
    QuitCode = 0;
}

}  // namespace platform
