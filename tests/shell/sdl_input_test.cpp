// Input through the sdl backend under SDL's dummy video driver: keys and
// buttons pushed into SDL's event queue reach the scripts in the next pass,
// and SDL virtual joysticks and game controllers, moved and pressed, give
// the synthesized keys; one that goes away switches the joystick off.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include "engine/dispatcher.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/all_builtins.h"
#include "shell/services/input.h"
#include "shell/services/input_joystick.h"
#include "shell/services/input_state.h"
#include "shell/services/main_window.h"
#include "shell/services/mouse_state.h"
#include "tests/support/vm_fixture.h"
#include "script_run_helpers.h"
#include "sdl_window_fixture.h"

namespace {

// Runs scripts on a main thread, feeds them input at the SDL end and looks at what arrives at the
// script end. The fixture switches to the sdl backend, opens a window and loads two objects: one
// whose event targets record in a global which of them fired, and one that just waits. A test
// starts a thread on one of them, runs frame passes, injects events or moves a virtual device, and
// runs further passes before it checks. INT32_MIN is what that global is expected to give before a
// target fires. Input and joystick state outlive a test, so tear-down resets them before it leaves
// the backend.
constexpr int32_t kStillWaiting = INT32_MIN;

// Waits for ever, again and again, whatever is pressed.
constexpr const char* kIdleScript = R"(
.func idle
loop:
    PushIntConst -1
    CallBuiltinDrop wait 1
    Jump loop
)";

class SdlInputTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        // SDL reads the driver variable when its video part starts, so it must be set before the
        // switch to the sdl backend. The flag is kept so that TearDown unsets the variable only if
        // this set-up added it.
        hadVideoDriver_ = sdl_window_fixture::ChooseDummyVideoDriver();
        ASSERT_TRUE(platform::SwitchBackend(platform::kSdlBackend)) << SDL_GetError();
        // Starting the controller part also starts SDL's joystick part, which the virtual devices
        // need. SDL counts these starts, so TearDown has to pair this one with a quit.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        ClearBuiltins();
        RegisterAllBuiltins();
        ResetMainWindowState();
        ResetJoystickState();
        window = sdl_window_fixture::OpenMainWindow("sdl input", 320, 240, &sdlId);
        ASSERT_NE(window, platform::kNoWindow);
        InitInput();
        object = Load("clicks", kEventTargetsScript);
        ASSERT_NE(object, nullptr);
        idle = Load("idle", kIdleScript);
        ASSERT_NE(idle, nullptr);
    }
    void TearDown() override {
        ResetJoystickState();
        ClearInputSlots();
        ResetMainWindowState();
        ClearBuiltins();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        sdl_window_fixture::LeaveSdlBackend(hadVideoDriver_);
        VmFixture::TearDown();
    }
    // A fresh main thread in its click wait.
    void StartClickWait() { StartMainThread(object, "targets"); }
    // Frees the threads of the previous case and empties the globals, so that a value fired in one
    // case cannot satisfy the next. Frame 0 is then pointed straight at the function, and the next
    // pass starts there.
    void StartMainThread(const TScriptObject* holder, const char* function) {
        FreeAllThreads();
        ClearVariableTable(GetGlobalVars());
        main_thread = NewThread(0);
        SwitchThread(main_thread);
        main_thread->frames[0].code = Function(holder, function);
    }
    void Passes(int count) { script_run::RunFramePasses(count); }
    // SDL copies the event into its queue, so the address of the parameter is enough. 1 means
    // queued; 0 would mean that an event filter dropped it. A failed assertion leaves Push, not
    // the calling test.
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    // Fills in both the key code and the scan code, as a real keyboard event has both, and ties
    // the event to the main window through its SDL id.
    SDL_Event Key(SDL_Keycode key, SDL_Scancode scan, bool down) const {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = sdlId;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scan;
        return event;
    }
    // The point (40, 30) lies well inside the 320 by 240 window, and clicks = 1 marks a single
    // click.
    SDL_Event Button(uint8_t button, bool down) const {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = sdlId;
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = 40;
        event.button.y = 30;
        return event;
    }
    // Reports just the slots it is asked about; a key held outside the list goes unnoticed.
    static std::set<int> HeldOf(std::initializer_list<int> slots) {
        std::set<int> held;
        for (int slot : slots)
            if (IsInputDown(slot)) held.insert(slot);
        return held;
    }

    TWindowHandle window = platform::kNoWindow;
    // SDL's own id of the window, not the platform handle; injected events carry it.
    uint32_t sdlId = 0;
    TScriptObject* object = nullptr;
    TScriptObject* idle = nullptr;
    bool hadVideoDriver_ = false;
};

TEST_F(SdlInputTest, KeysAndButtonsFromSdlsQueueReachTheScriptInTheNextPass) {
    struct TCase {
        const char* what;
        std::vector<SDL_Event> events;
        int32_t fired;
    };
    // Key and Button read sdlId, so the table has to be built inside the test, after SetUp has
    // opened the window.
    const TCase cases[] = {
        {"Enter decides", {Key(SDLK_RETURN, SDL_SCANCODE_RETURN, true), Key(SDLK_RETURN, SDL_SCANCODE_RETURN, false)}, 1},
        {"Esc cancels", {Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true), Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false)}, 2},
        {"the left button decides", {Button(SDL_BUTTON_LEFT, true), Button(SDL_BUTTON_LEFT, false)}, 1},
        {"the right button cancels", {Button(SDL_BUTTON_RIGHT, true), Button(SDL_BUTTON_RIGHT, false)}, 2},
        {"the middle button", {Button(SDL_BUTTON_MIDDLE, true), Button(SDL_BUTTON_MIDDLE, false)}, 3},
        {"the digit 9 records nothing", {Key(SDLK_9, SDL_SCANCODE_9, true), Key(SDLK_9, SDL_SCANCODE_9, false)},
         kStillWaiting},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        StartClickWait();
        // Lets the fresh thread run up to its click wait before anything is pressed.
        Passes(2);
        // Press and release are both queued before the next pass, so a click that begins and ends
        // within one frame must still be noticed.
        for (const SDL_Event& event : c.events) Push(event);
        // The pass pumps SDL's queue and takes the snapshot; the script
        // continues at its event target in the pass after.
        Passes(1);
        EXPECT_EQ(GlobalInt("@fired@GLOBAL"), kStillWaiting);
        Passes(1);
        // For the digit 9 this is the same value as one pass earlier: the key must not end the
        // wait.
        EXPECT_EQ(GlobalInt("@fired@GLOBAL"), c.fired);
    }
}

TEST_F(SdlInputTest, VirtualJoysticksAndControllersGiveTheSynthesizedKeys) {
    // axes, buttons and hats give the shape of the virtual device, move acts on it once it is
    // open, and held is the full expected set, so an extra key fails the row as well as a missing
    // one.
    struct TCase {
        const char* what;
        SDL_JoystickType type;
        int axes, buttons, hats;
        std::function<void(SDL_Joystick*)> move;
        std::set<int> held;
    };
    const int left = platform::VK_LEFT, right = platform::VK_RIGHT, down = platform::VK_DOWN;
    const int esc = platform::VK_ESCAPE, enter = platform::VK_RETURN;
    // The names count buttons from one while SDL counts from zero: "button 4" is index 3. Buttons
    // 1 and 3 are to give Esc with cancel, buttons 2 and 4 Enter with decide.
    const TCase cases[] = {
        {"controller: left stick to the left and A (button 1)", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0,
         [](SDL_Joystick* stick) {
             SDL_JoystickSetVirtualAxis(stick, 0, -32768);
             SDL_JoystickSetVirtualButton(stick, 0, 1);
         },
         {left, kInputLeft, esc, kInputCancel}},
        {"controller: D-pad down and Y (button 4)", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0,
         [](SDL_Joystick* stick) {
             SDL_JoystickSetVirtualButton(stick, 12, 1);  // dpdown
             SDL_JoystickSetVirtualButton(stick, 3, 1);   // y
         },
         {down, kInputDown, enter, kInputDecide}},
        {"joystick: axis 1 down and button 2", SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 1,
         [](SDL_Joystick* stick) {
             // SDL's vertical axes grow downwards, so the largest value, 32767, is fully down.
             SDL_JoystickSetVirtualAxis(stick, 1, 32767);
             SDL_JoystickSetVirtualButton(stick, 1, 1);
         },
         {down, kInputDown, enter, kInputDecide}},
        {"joystick: hat right and button 3", SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 1,
         [](SDL_Joystick* stick) {
             SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHT);
             SDL_JoystickSetVirtualButton(stick, 2, 1);
         },
         {right, kInputRight, esc, kInputCancel}},
    };
    // Asks for the four directions, Enter and Esc both as virtual keys and as input slots, twelve
    // in all, so a stray one shows in the comparison.
    const auto held = [] {
        return HeldOf({platform::VK_LEFT, platform::VK_UP, platform::VK_RIGHT, platform::VK_DOWN, platform::VK_RETURN,
                       platform::VK_ESCAPE, kInputDecide, kInputCancel, kInputUp, kInputDown, kInputRight, kInputLeft});
    };
    // The idle script goes back to its wait whenever it is woken, so a synthesized Enter or Esc
    // cannot end the thread and one thread serves all the rows.
    StartMainThread(idle, "idle");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int device = SDL_JoystickAttachVirtual(c.type, c.axes, c.buttons, c.hats);
        // Index 0 also shows that the previous row left no device behind and that the machine has
        // no other joystick; SelectJoystick(0) below relies on that.
        ASSERT_EQ(device, 0) << SDL_GetError();
        SDL_Joystick* stick = SDL_JoystickOpen(device);
        ASSERT_NE(stick, nullptr) << SDL_GetError();
        SelectJoystick(0);
        SetJoystickMode(1);
        Passes(2);
        EXPECT_TRUE(held().empty()) << "at rest";
        c.move(stick);
        Passes(1);
        EXPECT_EQ(held(), c.held);
        // Taken away: the joystick is switched off and lets go of its keys.
        SDL_JoystickClose(stick);
        ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
        Passes(2);
        EXPECT_EQ(GetJoystickId(), kJoystickNone);
        EXPECT_TRUE(held().empty());
    }
    // One that comes back can be selected again.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualButton(stick, 1, 1);  // b: button 2
    // The button is already down before the device is selected, so its keys have to come from the
    // state that is read after the selection, not from a new press.
    Passes(2);
    EXPECT_TRUE(held().empty()) << "not selected";
    SelectJoystick(0);
    Passes(1);
    EXPECT_EQ(held(), (std::set<int>{enter, kInputDecide}));
    // Taken away while another device is plugged in: that one moves to the
    // first place, but the joystick that was read is gone, so it is off.
    const int other = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    ASSERT_EQ(other, 1);
    SDL_JoystickClose(stick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    Passes(2);
    // Index 0 now belongs to the other device, so a joystick remembered by its index alone would
    // silently be read from the wrong one.
    EXPECT_EQ(GetJoystickId(), kJoystickNone);
    EXPECT_TRUE(held().empty());
    // The other device was attached at index 1 and moved to 0 when the first one went, so it is
    // detached as 0.
    SDL_JoystickDetachVirtual(0);
}

}  // namespace
