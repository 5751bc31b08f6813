// A function that runs ahead of every box the engine shows, as the main
// window's before-error hook does in the program: tests use it to play the
// player who mends a file before pressing Retry. The box itself is then shown
// as without a host (the headless answer queue answers it).
#pragma once
#include "engine/host_hooks.h"

namespace box_hook_detail {
inline void (*BeforeBox)() = nullptr;
inline int (*PlainPresenter)(TBoxKind, const char*, bool) = nullptr;
inline int PresentAfterHook(TBoxKind kind, const char* text, bool isUtf8) {
    if (BeforeBox != nullptr) BeforeBox();
    return PlainPresenter(kind, text, isUtf8);
}
}  // namespace box_hook_detail

// Null puts the plain presenter back.
inline void SetBeforeBoxHook(void (*before)()) {
    using namespace box_hook_detail;
    if (PlainPresenter == nullptr) {
        const THostHooks saved = GetHostHooks();
        ResetHostHooks();
        PlainPresenter = GetHostHooks().showBox;
        GetHostHooks() = saved;
    }
    BeforeBox = before;
    GetHostHooks().showBox = before != nullptr ? PresentAfterHook : PlainPresenter;
}
