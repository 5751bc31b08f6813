// The main window's procedure and handler chain, the message result word,
// the message pump and the hooks.
#include "shell/services/main_window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/exit.h"
#include "platform/window.h"

namespace {

// Atomic: the shutdown-signal thread reads it.
std::atomic<TWindowHandle> MainWindow{platform::kNoWindow};
char CaptionBuffer[260];

// Kept packed from slot 0: the first null entry ends both the walk and the search for a free slot.
TMessageHandler HandlerChain[kMessageHandlerSlots];
// Becomes true with the first AddMessageHandler call; until then the walk is skipped and removal
// reports 1.
bool ChainCleared = false;
// Belongs to the window procedure call in progress, which starts it at 0.
int32_t MessageResult = 0;

THookFunction ErrorHook = nullptr;
THookFunction ExitHook = nullptr;
THookFunction DialogHook = nullptr;

}  // namespace

void SetMainWindow(TWindowHandle window) { MainWindow = window; }
TWindowHandle GetMainWindow() { return MainWindow; }

const char* GetWindowTitle() {
    const std::string caption = platform::GetWindowText(MainWindow.load());
    // One byte is kept for the terminator, so a caption of 300 bytes is cut to 259.
    const size_t length = std::min(caption.size(), sizeof(CaptionBuffer) - 1);
    std::memcpy(CaptionBuffer, caption.data(), length);
    CaptionBuffer[length] = '\0';
    return CaptionBuffer;
}

TLResult MainWindowProc(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    // A handler may cause another message to be processed before it returns. Saving the word here
    // and restoring it on each way out keeps the inner call from overwriting the result the outer
    // handlers have set.
    const int32_t outerResult = MessageResult;
    MessageResult = 0;
    if (message == platform::WM_DESTROY) {
        // No handler sees the end of the window; the run ends with code 0.
        platform::PostQuitMessage(0);
        MessageResult = outerResult;
        return 1;
    }
    // The results are combined with OR, so a handler that claims the message does not stop the
    // later ones from seeing it.
    int32_t claimed = 0;
    // Slots are re-read on every step: a handler removed during the walk
    // shifts the later ones down, and the one after it is skipped.
    for (int slot = 0; slot < kMessageHandlerSlots && ChainCleared && HandlerChain[slot]; ++slot)
        claimed |= HandlerChain[slot](window, message, wParam, lParam);
    // Read before the outer value is put back, which would otherwise replace it.
    const int32_t candidate = MessageResult;
    MessageResult = outerResult;
    // A claimed message returns the word, 0 if no handler set one. Without a claim the word is
    // dropped and the default procedure decides.
    if (claimed != 0) return candidate;
    return platform::DefWindowProc(window, message, wParam, lParam);
}

int32_t SetMessageResult(int32_t value) {
    MessageResult = value;
    return value;
}

int AddMessageHandler(TMessageHandler handler) {
    // Clearing happens once, on the first call, even if that call passes a null handler and adds
    // nothing.
    if (!ChainCleared) {
        std::memset(HandlerChain, 0, sizeof(HandlerChain));
        ChainCleared = true;
    }
    if (!handler) return 1;
    for (int slot = 0; slot < kMessageHandlerSlots; ++slot) {
        // Testing for a duplicate before a free slot is enough, because a packed chain has no
        // entries after its first empty slot.
        if (HandlerChain[slot] == handler) return 1;
        if (!HandlerChain[slot]) {
            HandlerChain[slot] = handler;
            return 0;
        }
    }
    return 1;
}

int RemoveMessageHandler(TMessageHandler handler) {
    if (!ChainCleared || !handler) return 1;
    for (int slot = 0; slot < kMessageHandlerSlots; ++slot) {
        if (HandlerChain[slot] != handler) continue;
        // Closes the gap and keeps the order: with five handlers, removing slot 2 moves 3 to 2 and
        // 4 to 3. A hole would hide the later handlers from the walk.
        for (int later = slot; later < kMessageHandlerSlots - 1; ++later) HandlerChain[later] = HandlerChain[later + 1];
        HandlerChain[kMessageHandlerSlots - 1] = nullptr;
        return 0;
    }
    return 1;
}

int PumpMessages() { return platform::PumpPendingMessages(); }

void SetErrorHook(THookFunction hook) { ErrorHook = hook; }
void CallErrorHook() {
    if (ErrorHook) ErrorHook();
}
void SetExitHook(THookFunction hook) { ExitHook = hook; }
void CallExitHook() {
    if (ExitHook) ExitHook();
}
void SetDialogHook(THookFunction hook) { DialogHook = hook; }
void CallDialogHook() {
    if (DialogHook) DialogHook();
}

void ResetMainWindowState() {
    MainWindow = platform::kNoWindow;
    std::memset(HandlerChain, 0, sizeof(HandlerChain));
    // Makes the next AddMessageHandler start from a cleared chain again.
    ChainCleared = false;
    MessageResult = 0;
    ErrorHook = ExitHook = DialogHook = nullptr;
}
