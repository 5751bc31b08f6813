// The main window: its handle and caption, the window procedure that hands
// every message to a chain of up to 256 handlers, the message result word,
// the message pump the interpreter calls once per pass, and the hooks run
// before boxes and before an error box ends the program.
#pragma once
#include <cstdint>

#include "engine/host_hooks.h"
#include "platform/window_messages.h"

// Window handles are the platform's 32-bit window ids (0 = none).
using TWindowHandle = platform::TWindowHandle;
using TWParam = platform::TWParam;
using TLParam = platform::TLParam;
using TLResult = platform::TLResult;

// A chain handler (TMessageHandler of engine/host_hooks.h): non-zero means
// "handled". Handlers set the value the window procedure returns with
// SetMessageResult.
// A hook: no arguments, no result.
using THookFunction = void (*)();

inline constexpr int kMessageHandlerSlots = 256;

void SetMainWindow(TWindowHandle window);
// platform::kNoWindow before the window exists.
TWindowHandle GetMainWindow();
// The main window's caption (at most 259 bytes, engine text); the buffer is
// reused by the next call.
const char* GetWindowTitle();

// The main window's procedure: walks the chain (see main_window.cpp).
TLResult MainWindowProc(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam);
// Sets the message result word; returns `value`.
int32_t SetMessageResult(int32_t value);
// 0 when added; 1 when already in the chain or the chain is full.
int AddMessageHandler(TMessageHandler handler);
// 0 when removed; 1 when not found.
int RemoveMessageHandler(TMessageHandler handler);
// Handles every pending message without waiting and returns their count.
// WM_QUIT ends the process with its wParam as exit code; registered
// messages (0xC000 and up) are taken but not dispatched.
int PumpMessages();

void SetErrorHook(THookFunction hook);
void CallErrorHook();
void SetExitHook(THookFunction hook);
void CallExitHook();
void SetDialogHook(THookFunction hook);
void CallDialogHook();

// Clears the chain, the result word, the hooks and the handle (tests).
void ResetMainWindowState();
