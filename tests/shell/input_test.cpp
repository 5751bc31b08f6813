// The input handler in the main window's chain: messages posted to the
// window reach the live input slots through the pump, and a press taken by
// the interpreter pass ends a script thread's click wait with the matching
// event target.
#include <gtest/gtest.h>

#include "shell/all_builtins.h"
#include "engine/dispatcher.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/services/input.h"
#include "shell/services/input_state.h"
#include "shell/services/main_window.h"
#include "tests/support/vm_fixture.h"

namespace {

constexpr int32_t kStillWaiting = INT32_MIN;

class InputHandlerTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterAllBuiltins();
        ResetMainWindowState();
        platform::TWindowDesc desc;
        desc.caption = "input";
        desc.clientWidth = 640;
        desc.clientHeight = 480;
        desc.proc = MainWindowProc;
        window = platform::CreateWindow(desc);
        ASSERT_NE(window, platform::kNoWindow);
        SetMainWindow(window);
        InitInput();
        object = Load("clicks", kEventTargetsScript);
    }
    void TearDown() override {
        SetSpaceKeyMode(0);
        platform::DestroyWindow(window);
        // The window procedure answers WM_DESTROY with a quit message, which
        // the next test's pump would take as the end of the program.
        platform::TMessage left;
        while (platform::PeekMessage(&left, true)) {
        }
        ResetMainWindowState();
        ClearInputSlots();
        ClearBuiltins();
        VmFixture::TearDown();
    }
    // A fresh main thread in its click wait; the posted messages are pumped
    // by the passes.
    int32_t FiredAfter(const std::vector<platform::TMessage>& messages) {
        FreeAllThreads();
        ClearVariableTable(GetGlobalVars());
        ClearInputSlots();
        main_thread = NewThread(0);
        SwitchThread(main_thread);
        main_thread->frames[0].code = Function(object, "targets");
        RunPasses(3);
        for (const platform::TMessage& m : messages) platform::PostMessage(window, m.message, m.wParam, m.lParam);
        RunPasses(3);
        return GlobalInt("@fired@GLOBAL");
    }
    TWindowHandle window = platform::kNoWindow;
    TScriptObject* object = nullptr;
};

platform::TMessage Message(uint32_t message, TWParam wParam, TLParam lParam = 0) {
    platform::TMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    return m;
}

TEST_F(InputHandlerTest, KeysAndButtonsPostedToTheWindowEndTheClickWait) {
    ASSERT_NE(object, nullptr);
    const TLParam inside = platform::MakeLParam(100, 100);
    struct TCase {
        const char* what;
        std::vector<platform::TMessage> messages;
        int32_t fired;
    };
    const TCase cases[] = {
        {"Enter decides", {Message(platform::WM_KEYDOWN, 0x0D), Message(platform::WM_KEYUP, 0x0D)}, 1},
        {"X decides", {Message(platform::WM_KEYDOWN, 0x58)}, 1},
        {"Esc cancels", {Message(platform::WM_KEYDOWN, 0x1B)}, 2},
        {"numpad 0 cancels", {Message(platform::WM_KEYDOWN, 0x60)}, 2},
        // Held, Ctrl would skip everything; pressed and let go it is a
        // middle click.
        {"Ctrl is the middle button", {Message(platform::WM_KEYDOWN, 0x11), Message(platform::WM_KEYUP, 0x11)}, 3},
        {"left button decides", {Message(platform::WM_LBUTTONDOWN, 0, inside)}, 1},
        {"right button cancels", {Message(platform::WM_RBUTTONDOWN, 0, inside)}, 2},
        {"middle button", {Message(platform::WM_MBUTTONDOWN, 0, inside)}, 3},
        {"the digit 9 records nothing", {Message(platform::WM_KEYDOWN, 0x39)}, kStillWaiting},
        {"F1 records nothing", {Message(platform::WM_KEYDOWN, 0x70)}, kStillWaiting},
        {"a system key is never recorded", {Message(platform::WM_SYSKEYDOWN, 0x0D)}, kStillWaiting},
        {"the wheel is no click", {Message(platform::WM_MOUSEWHEEL, platform::MakeWParam(0, 120))}, kStillWaiting},
        {"a code of 256 or more is ignored", {Message(platform::WM_KEYDOWN, 0x10D)}, kStillWaiting},
    };
    for (const TCase& row : cases) EXPECT_EQ(FiredAfter(row.messages), row.fired) << row.what;
}

TEST_F(InputHandlerTest, SpaceDecidesUnlessItIsTheEraseKey) {
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(FiredAfter({Message(platform::WM_KEYDOWN, platform::VK_SPACE)}), 1);
    SetSpaceKeyMode(1);
    EXPECT_EQ(FiredAfter({Message(platform::WM_KEYDOWN, platform::VK_SPACE)}), kStillWaiting);
    SnapshotInput();
    EXPECT_NE(TakeInputTrigger(kInputErase), 0u) << "Space stamps the erase slot instead";
}

// Slots the scripts read between passes: held flags follow presses and
// releases, the wheel only stamps, and losing the focus lets every key go.
TEST_F(InputHandlerTest, SlotsFollowPressReleaseWheelAndFocus) {
    ClearInputSlots();
    SetPassTick(5000);
    InputMessageHandler(window, platform::WM_KEYDOWN, 0x26, 0);  // Up
    SnapshotInput();
    EXPECT_EQ(IsInputDown(0x26), 1);
    EXPECT_EQ(IsInputDown(132), 1);
    InputMessageHandler(window, platform::WM_KILLFOCUS, 0, 0);
    SetPassTick(GetTick() + 100);
    SnapshotInput();
    EXPECT_EQ(IsInputDown(0x26), 0);
    EXPECT_EQ(IsInputDown(132), 0);

    InputMessageHandler(window, platform::WM_MOUSEWHEEL, platform::MakeWParam(0, -120), 0);
    SnapshotInput();
    EXPECT_NE(TakeInputTrigger(kInputWheelBack), 0u);
    EXPECT_EQ(TakeInputTrigger(kInputWheelForward), 0u);
    // The wheel shares its slot with Page Up/Down and stamps it only: a
    // held key stays held.
    InputMessageHandler(window, platform::WM_KEYDOWN, kInputWheelForward, 0);
    InputMessageHandler(window, platform::WM_MOUSEWHEEL, platform::MakeWParam(0, 120), 0);
    SnapshotInput();
    EXPECT_EQ(IsInputDown(kInputWheelForward), 1);
    InputMessageHandler(window, platform::WM_KEYUP, kInputWheelForward, 0);

    // Tab without Shift: its own slot, 128 and 135.
    InputMessageHandler(window, platform::WM_KEYDOWN, platform::VK_TAB, 0);
    SnapshotInput();
    EXPECT_EQ(IsInputDown(platform::VK_TAB), 1);
    EXPECT_EQ(IsInputDown(128), 1);
    EXPECT_EQ(IsInputDown(135), 1);
    InputMessageHandler(window, platform::WM_KEYUP, platform::VK_TAB, 0);
    SetPassTick(GetTick() + 100);
    SnapshotInput();
    EXPECT_EQ(IsInputDown(128), 0);
    EXPECT_EQ(IsInputDown(135), 0);
}

}  // namespace
