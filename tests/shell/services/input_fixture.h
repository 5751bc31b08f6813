// Test helper for the input layer: a main window on the headless backend
// with the input handler in its chain, a fresh input state, and an idle
// script thread so that interpreter passes run (pump, joystick poll,
// snapshot) on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "engine/dispatcher.h"
#include "engine/engine_clock.h"
#include "engine/inline_builtins.h"
#include "platform/headless/headless_control.h"
#include "platform/time.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/input.h"
#include "shell/services/input_joystick.h"
#include "shell/services/input_state.h"
#include "shell/services/main_window.h"
#include "shell/services/mouse_state.h"
#include "tests/support/vm_fixture.h"

// Waits for ever, again and again (a skip ends one wait, the next begins).
inline constexpr const char* kIdleScript = R"(
.func idle
loop:
    PushIntConst -1
    CallBuiltinDrop wait 1
    Jump loop
)";

class InputFixture : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterThreadWaitBuiltins();  // the idle script's wait
        ResetAll();
        platform::TWindowDesc desc;
        desc.caption = "input";
        desc.clientWidth = 640;
        desc.clientHeight = 480;
        desc.proc = MainWindowProc;
        window = platform::CreateWindow(desc);
        ASSERT_NE(window, platform::kNoWindow);
        SetMainWindow(window);
        InitInput();
        Drain();
        TScriptObject* object = Load("idle", kIdleScript);
        ASSERT_NE(object, nullptr);
        main_thread->frames[0].code = Function(object, "idle");
    }
    void TearDown() override {
        platform::DestroyWindow(window);
        // The window procedure answers WM_DESTROY with a quit message, which
        // a later pump would take as the end of the program.
        Drain();
        ResetMainWindowState();
        ResetAll();
        ClearBuiltins();
        VmFixture::TearDown();
    }
    static void ResetAll() {
        ResetJoystickState();
        SetSpaceKeyMode(0);
        ClearInputSlots();
        ResetInputCounters();
        ResetMouseState();
        FreeEnvFile();
        ResetConfigGetters();
        platform::HeadlessSetCapsLock(false);
        platform::HeadlessUnplugJoystick(0);
        platform::HeadlessUnplugJoystick(1);
    }
    // Handles what is queued without ending the process on WM_QUIT.
    static void Drain() {
        platform::TMessage message;
        while (platform::PeekMessage(&message, true)) {
            if (message.message == platform::WM_QUIT) continue;
            platform::TranslateMessage(message);
            if (message.message < platform::kFirstRegisteredMessage) platform::DispatchMessage(message);
        }
    }
    // A message through the window procedure, as the pump hands it over.
    TLResult Send(uint32_t message, TWParam wParam, TLParam lParam = 0) {
        return MainWindowProc(window, message, wParam, lParam);
    }
    void Key(uint32_t code, bool down) { Send(down ? platform::WM_KEYDOWN : platform::WM_KEYUP, code); }
    // One interpreter pass `ms` after the last one.
    void Pass(uint32_t ms) {
        platform::AdvanceVirtualClock(ms);
        RunInterpreterPass();
    }

    TWindowHandle window = platform::kNoWindow;
};
