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
std::atomic<TWindowHandle> mainWindow{platform::kNoWindow};
char captionBuffer[260];

TMessageHandler handlerChain[kMessageHandlerSlots];
bool chainCleared = false;
int32_t messageResult = 0;

THookFunction errorHook = nullptr;
THookFunction exitHook = nullptr;
THookFunction dialogHook = nullptr;

}  // namespace

void SetMainWindow(TWindowHandle window) { mainWindow = window; }
TWindowHandle GetMainWindow() { return mainWindow; }

const char* GetWindowTitle() {
    const std::string caption = platform::GetWindowText(mainWindow.load());
    const size_t length = std::min(caption.size(), sizeof(captionBuffer) - 1);
    std::memcpy(captionBuffer, caption.data(), length);
    captionBuffer[length] = '\0';
    return captionBuffer;
}

TLResult MainWindowProc(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    const int32_t outerResult = messageResult;
    messageResult = 0;
    if (message == platform::WM_DESTROY) {
        // No handler sees the end of the window; the run ends with code 0.
        platform::PostQuitMessage(0);
        messageResult = outerResult;
        return 1;
    }
    int32_t claimed = 0;
    // Slots are re-read on every step: a handler removed during the walk
    // shifts the later ones down, and the one after it is skipped.
    for (int slot = 0; slot < kMessageHandlerSlots && chainCleared && handlerChain[slot]; ++slot)
        claimed |= handlerChain[slot](window, message, wParam, lParam);
    const int32_t candidate = messageResult;
    messageResult = outerResult;
    if (claimed != 0) return candidate;
    return platform::DefWindowProc(window, message, wParam, lParam);
}

int32_t SetMessageResult(int32_t value) {
    messageResult = value;
    return value;
}

int AddMessageHandler(TMessageHandler handler) {
    if (!chainCleared) {
        std::memset(handlerChain, 0, sizeof(handlerChain));
        chainCleared = true;
    }
    if (!handler) return 1;
    for (int slot = 0; slot < kMessageHandlerSlots; ++slot) {
        if (handlerChain[slot] == handler) return 1;
        if (!handlerChain[slot]) {
            handlerChain[slot] = handler;
            return 0;
        }
    }
    return 1;
}

int RemoveMessageHandler(TMessageHandler handler) {
    if (!chainCleared || !handler) return 1;
    for (int slot = 0; slot < kMessageHandlerSlots; ++slot) {
        if (handlerChain[slot] != handler) continue;
        for (int later = slot; later < kMessageHandlerSlots - 1; ++later) handlerChain[later] = handlerChain[later + 1];
        handlerChain[kMessageHandlerSlots - 1] = nullptr;
        return 0;
    }
    return 1;
}

int PumpMessages() { return platform::PumpPendingMessages(); }

void SetErrorHook(THookFunction hook) { errorHook = hook; }
void CallErrorHook() {
    if (errorHook) errorHook();
}
void SetExitHook(THookFunction hook) { exitHook = hook; }
void CallExitHook() {
    if (exitHook) exitHook();
}
void SetDialogHook(THookFunction hook) { dialogHook = hook; }
void CallDialogHook() {
    if (dialogHook) dialogHook();
}

void ResetMainWindowState() {
    mainWindow = platform::kNoWindow;
    std::memset(handlerChain, 0, sizeof(handlerChain));
    chainCleared = false;
    messageResult = 0;
    errorHook = exitHook = dialogHook = nullptr;
}
