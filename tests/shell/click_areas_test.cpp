// Click areas and gesture mode driven by pointer and key events on the
// headless backend's virtual clock: which script handlers run, with what,
// and in what order; the keyboard focus; the list set aside for a system
// request; the bounds of the list.
#include <gtest/gtest.h>

#include "graphics/display.h"
#include "graphics/pages.h"

#include <string>
#include <vector>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "platform/headless/headless_control.h"
#include "platform/input_state.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/all_builtins.h"
#include "shell/click_areas.h"
#include "shell/mouse_gestures.h"
#include "shell/services/input.h"
#include "shell/services/input_state.h"
#include "shell/services/main_window.h"
#include "shell/services/mouse_state.h"
#include "tests/support/vm_fixture.h"

namespace {

// What the script handlers noted, in the order they ran.
std::vector<std::string> Notes;
std::vector<uint32_t> NoteTimes;
// Gesture tests: a handler that runs again with the same values every step
// (drag move) is noted once.
bool CollapseRepeats = false;

// test_note: a tag on top, then the values the handler passes on.
int TestNoteBuiltin(int argumentCount) {
    std::string note = TextArgument(argumentCount, 0);
    for (int k = 1; k < argumentCount; ++k) note += (k == 1 ? " " : ",") + std::to_string(IntArgument(argumentCount, k));
    if (!(CollapseRepeats && !Notes.empty() && Notes.back() == note)) {
        Notes.push_back(note);
        NoteTimes.push_back(platform::GetTickMs());
    }
    PushInt(0);
    return 0;
}

const TBuiltinEntry kTestBuiltins[] = {PlainBuiltin("test_note", TestNoteBuiltin)};

// A handler that notes its name and its first `noted` arguments.
std::string NoteHandler(const std::string& name, int noted, const std::string& extra = "") {
    std::string text = ".func " + name + "\n";
    for (int k = noted - 1; k >= 0; --k) text += "    PushVariable local int _a slot=" + std::to_string(-2 - k) + "\n";
    text += "    PushStringConst \"" + name + "\"\n";
    text += "    CallBuiltinDrop test_note " + std::to_string(noted + 1) + "\n" + extra;
    text += "    PushIntConst 0\n    ReturnFromFunction\n";
    return text;
}

std::string Push(int32_t value) { return "    PushIntConst " + std::to_string(value) + "\n"; }
std::string PushHash(const char* name) { return std::string("    PushIntConst ") + HashText(name) + "\n"; }

struct TArea {
    int id, x, y, width, height;
    int hotKey = 0;
};

std::string AddArea(const TArea& area) {
    return Push(area.hotKey) + PushHash("click") + PushHash("leave") + PushHash("enter") + Push(area.height) +
           Push(area.width) + Push(area.y) + Push(area.x) + Push(area.id) + "    CallBuiltinDrop clickarea_add 9\n";
}

constexpr const char* kPollLoop = R"(
poll:
    CallBuiltinDrop clickarea_poll 0
    PushIntConst 1
    CallBuiltinDrop wait 1
    Jump poll
)";

std::string AreaHandlers() {
    return NoteHandler("enter", 1) + NoteHandler("leave", 1) + NoteHandler("click", 1) + NoteHandler("decide", 2) +
           NoteHandler("cancel", 2) + NoteHandler("middle", 2) + NoteHandler("wheel", 3);
}

// The fallback words of a case: which of decide, cancel, middle, wheel are set.
struct TFallbacks {
    bool decide = false, cancel = false, middle = false, wheel = false;
};

std::string PollScript(const std::vector<TArea>& areas, TFallbacks fallbacks = {}) {
    std::string text = ".func main\n    CallBuiltinDrop clickarea_clear 0\n";
    for (const TArea& area : areas) text += AddArea(area);
    const auto word = [](bool set, const char* name) { return set ? PushHash(name) : Push(0); };
    text += word(fallbacks.wheel, "wheel") + word(fallbacks.middle, "middle") + word(fallbacks.cancel, "cancel") +
            word(fallbacks.decide, "decide") + "    CallBuiltinDrop clickarea_set_fallbacks 4\n";
    return text + kPollLoop + AreaHandlers();
}

enum TAction { kMove, kLeftClick, kRightClick, kMiddleClick, kLeftDown, kLeftUp, kRightDown, kRightUp,
               kLeftDoubleClick, kWheelForward, kWheelBack, kKey, kPause };
struct TStep {
    TAction action;
    int a = 0;
    int b = 0;
};

class ClickAreasTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterAllBuiltins();
        RegisterBuiltins(kTestBuiltins);
        ResetMainWindowState();
        ResetMouseState();
        platform::TWindowDesc desc;
        desc.caption = "click areas";
        desc.x = 40;
        desc.y = 30;
        desc.clientWidth = 640;
        desc.clientHeight = 480;
        desc.proc = MainWindowProc;
        window = platform::CreateWindow(desc);
        ASSERT_NE(window, platform::kNoWindow);
        SetMainWindow(window);
        // The pointer maps 1:1 onto the page under the window.
        displayPage_ = NewPage(640, 480, 1);
        SetDisplayPage(displayPage_);
        InitInput();
        Notes.clear();
        NoteTimes.clear();
        CollapseRepeats = false;
    }
    void TearDown() override {
        SetDisplayPage(nullptr);
        FreePage(displayPage_, 1);
        EndGestureMode();
        FreeSetAsideClickAreas();
        platform::DestroyWindow(window);
        // The window procedure answers WM_DESTROY with a quit message, which
        // the next test's pump would take as the end of the program.
        platform::TMessage left;
        while (platform::PeekMessage(&left, true)) {
        }
        ResetMainWindowState();
        ResetMouseState();
        ClearInputSlots();
        ClearBuiltins();
        VmFixture::TearDown();
    }

    // A fresh main thread running `function` of a newly loaded object.
    void Start(const std::string& text, const char* function = "main") {
        FreeAllThreads();
        FreeAllObjects();
        ClearVariableTable(GetGlobalVars());
        ClearInputSlots();
        ResetMouseState();
        Notes.clear();
        NoteTimes.clear();
        main_thread = NewThread(0);
        SwitchThread(main_thread);
        TScriptObject* object = Load("areas", text);
        ASSERT_NE(object, nullptr);
        main_thread->frames[0].code = Function(object, function);
        Passes(1);
    }
    void Passes(int count) {
        for (int k = 0; k < count; ++k) {
            platform::AdvanceVirtualClock(16);
            RunInterpreterPass();
        }
    }
    // Each event is pumped at the end of a pass and seen by the scripts in
    // the next; a few passes let a leave and the enter after it both run.
    void Perform(const TStep& step) {
        switch (step.action) {
            case kMove: platform::HeadlessInjectMouseMove(window, step.a, step.b); break;
            case kLeftClick: Button(0, step.a, step.b); break;
            case kRightClick: Button(1, step.a, step.b); break;
            case kMiddleClick: Button(2, step.a, step.b); break;
            case kLeftDown: platform::HeadlessInjectMouseButton(window, 0, true, step.a, step.b); break;
            case kLeftUp: platform::HeadlessInjectMouseButton(window, 0, false, step.a, step.b); break;
            case kRightDown: platform::HeadlessInjectMouseButton(window, 1, true, step.a, step.b); break;
            case kRightUp: platform::HeadlessInjectMouseButton(window, 1, false, step.a, step.b); break;
            case kLeftDoubleClick: platform::HeadlessInjectMouseDoubleClick(window, 0, step.a, step.b); break;
            case kWheelForward: platform::HeadlessInjectWheel(window, 1, 0, 0); break;
            case kWheelBack: platform::HeadlessInjectWheel(window, -1, 0, 0); break;
            case kKey:
                platform::HeadlessInjectKey(window, static_cast<uint32_t>(step.a), true);
                platform::HeadlessInjectKey(window, static_cast<uint32_t>(step.a), false);
                break;
            case kPause: Passes((step.a + 15) / 16); return;
        }
        // A lone button change is pumped in the first pass and stepped in the
        // second; the gesture tests time it.
        Passes(step.action == kLeftDown || step.action == kLeftUp || step.action == kRightDown ||
                       step.action == kRightUp || step.action == kLeftDoubleClick
                   ? 2
                   : 3);
    }
    void Button(int button, int x, int y) {
        platform::HeadlessInjectMouseButton(window, button, true, x, y);
        platform::HeadlessInjectMouseButton(window, button, false, x, y);
    }
    std::vector<std::string> Run(const std::string& script, const std::vector<TStep>& steps) {
        Start(script);
        for (const TStep& step : steps) Perform(step);
        return Notes;
    }

    // A built-in called as opcode 0x0834 with int arguments (first on top).
    int32_t Result(const char* name, std::initializer_list<int32_t> arguments) {
        for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) PushInt(*it);
        uint32_t selectors[2];
        GetBuiltinSelectors(name, selectors);
        bool retry = false;
        DispatchBuiltin(selectors[0], static_cast<int>(arguments.size()), 0, &retry);
        return PopInt();
    }

    TWindowHandle window = platform::kNoWindow;
    TPage* displayPage_ = nullptr;
};

using TNotes = std::vector<std::string>;

TEST_F(ClickAreasTest, PointerEventsRaiseTheAreaHandlersInOrder) {
    const TArea first{1, 20, 20, 100, 100};
    const TArea overlapping{2, 70, 70, 100, 100};
    const TArea small{3, 10, 10, 20, 20};
    TFallbacks decide;
    decide.decide = true;
    TFallbacks cancelAndMiddle;
    cancelAndMiddle.cancel = cancelAndMiddle.middle = true;
    TFallbacks wheel;
    wheel.wheel = true;
    struct TCase {
        const char* what;
        std::string script;
        std::vector<TStep> steps;
        TNotes notes;
    };
    const TCase cases[] = {
        {"of two overlapping areas the first added is entered; moving on leaves it and enters the other; a "
         "click clicks the hovered one",
         PollScript({first, overlapping}),
         {{kMove, 80, 80}, {kMove, 150, 150}, {kLeftClick, 150, 150}},
         {"enter 1", "leave 1", "enter 2", "click 2"}},
        {"the right and bottom edges lie outside",
         PollScript({small}),
         {{kMove, 30, 15}, {kMove, 15, 30}, {kMove, 29, 29}, {kMove, 29, 30}},
         {"enter 3", "leave 3"}},
        {"a click on an area not hovered yet only enters it: no hovered area and no decide fallback",
         PollScript({first}),
         {{kMove, 300, 300}, {kLeftClick, 50, 50}},
         {"enter 1"}},
        {"a clicked area is not clicked again while the pointer stays; leaving it is seen",
         PollScript({first}),
         {{kMove, 50, 50}, {kLeftClick, 50, 50}, {kLeftClick, 50, 50}, {kMove, 300, 300}},
         {"enter 1", "click 1", "leave 1"}},
        {"the decide fallback gets the pointer when no area is hovered",
         PollScript({first}, decide),
         {{kLeftClick, 200, 210}},
         {"decide 200,210"}},
        {"the cancel and the middle fallback get the pointer",
         PollScript({first}, cancelAndMiddle),
         {{kRightClick, 200, 210}, {kMiddleClick, 220, 230}},
         {"cancel 200,210", "middle 220,230"}},
        {"a cancel or a middle click without its fallback calls nothing",
         PollScript({first}),
         {{kRightClick, 200, 210}, {kMiddleClick, 220, 230}},
         {}},
        {"the wheel handler gets the pointer and the mask: forward 1, back 2, Up 8, Down 16",
         PollScript({first}, wheel),
         {{kMove, 300, 310},
          {kWheelForward},
          {kWheelBack},
          {kKey, static_cast<int>(platform::VK_UP)},
          {kKey, static_cast<int>(platform::VK_DOWN)}},
         {"wheel 300,310,1", "wheel 300,310,2", "wheel 300,310,8", "wheel 300,310,16"}},
    };
    for (const TCase& c : cases) EXPECT_EQ(Run(c.script, c.steps), c.notes) << c.what;
}

// A script that keeps the poll's result reads the value of the handler that
// ran (0 when none did); one that drops it keeps nothing: the stack holds
// no handler results however many handlers run.
TEST_F(ClickAreasTest, HandlerResultsStandForThePollsResultAndNeverPileUp) {
    const auto returning = [](const char* name, int value) {
        return std::string(".func ") + name + "\n    PushIntConst " + std::to_string(value) + "\n    ReturnFromFunction\n";
    };
    const std::string kept = ".func main\n    CallBuiltinDrop clickarea_clear 0\n" + AddArea({1, 20, 20, 100, 100}) + R"(
poll:
    CallBuiltin clickarea_poll 0
    AddAssignIntPop global int @sum@GLOBAL
    PushIntConst 1
    CallBuiltinDrop wait 1
    Jump poll
)" + returning("enter", 100) + returning("leave", 3) + returning("click", 20);
    Start(kept);
    const int32_t stackPointer = main_thread->frames[0].stackPointer;
    Perform({kMove, 50, 50});
    Perform({kLeftClick, 50, 50});
    Perform({kMove, 300, 300});
    Perform({kPause, 160});
    EXPECT_EQ(GlobalInt("@sum@GLOBAL"), 123);
    EXPECT_EQ(main_thread->frames[0].stackPointer, stackPointer);

    // The per-frame handler runs every step.
    const std::string dropped = ".func main\n" + Push(0) + Push(0) + PushHash("every_frame") +
                                "    CallBuiltinDrop mouse_capture_init 3\n" + R"(
step:
    CallBuiltinDrop do_mouse_capture 0
    PushIntConst 1
    CallBuiltinDrop wait 1
    Jump step
)" + NoteHandler("every_frame", 2);
    Start(dropped);
    const int32_t before = main_thread->frames[0].stackPointer;
    Perform({kPause, 800});
    EXPECT_GE(Notes.size(), 40u);
    EXPECT_EQ(main_thread->frames[0].stackPointer, before);
}

TEST_F(ClickAreasTest, AreasOfAnOuterFunctionAreNotEnteredButTheirLeavingIsSeen) {
    // main polls area 1 until it is entered, then calls inner, which adds
    // area 2 one frame deeper and polls on its own.
    const std::string script = ".func main\n    CallBuiltinDrop clickarea_clear 0\n" + AddArea({1, 0, 0, 100, 100}) +
                               R"(
outer:
    CallBuiltinDrop clickarea_poll 0
    PushIntConst 1
    CallBuiltinDrop wait 1
    PushVariable global int @entered@GLOBAL
    JumpIfFalse outer
    CallScriptFunctionDrop inner 0
    ReturnFromFunction
.func inner
)" + AddArea({2, 200, 0, 100, 100}) +
                               kPollLoop +
                               NoteHandler("enter", 1, "    PushIntConst 1\n    AssignIntPop global int @entered@GLOBAL\n") +
                               NoteHandler("leave", 1) + NoteHandler("click", 1);
    const TNotes notes =
        Run(script, {{kMove, 50, 50}, {kMove, 150, 50}, {kMove, 50, 50}, {kLeftClick, 50, 50}, {kMove, 250, 50}});
    EXPECT_EQ(notes, (TNotes{"enter 1", "leave 1", "enter 2"}));
}

TEST_F(ClickAreasTest, ArrowKeysMoveTheKeyboardFocusOverHotKeyAreas) {
    // B lies to the right of A in line with it; C to the right too and
    // nearer, but below the line; D under A; E has no hot key.
    const TArea a{1, 100, 100, 50, 50, 'A'};
    const TArea b{2, 200, 110, 50, 50, 'B'};
    const TArea c{3, 160, 300, 50, 50, 'C'};
    const TArea d{4, 100, 200, 50, 50, 'D'};
    const TArea e{5, 100, 400, 50, 50};
    const std::string script = PollScript({a, b, c, d, e});
    const int left = static_cast<int>(platform::VK_LEFT), right = static_cast<int>(platform::VK_RIGHT);
    const int up = static_cast<int>(platform::VK_UP), down = static_cast<int>(platform::VK_DOWN);
    struct TCase {
        const char* what;
        std::vector<TStep> steps;
        TNotes notes;
    };
    const TCase cases[] = {
        {"the first key focuses the first hot-key area; Right takes the area in line before a nearer one off it; "
         "Down with none in line takes the nearest more than 16 px down; Left with none stays; Up goes back",
         {{kPause, 400}, {kKey, right}, {kKey, right}, {kKey, down}, {kKey, left}, {kKey, up}},
         {"enter 1", "leave 1", "enter 2", "leave 2", "enter 4", "leave 4", "enter 1"}},
        {"numpad 6 and numpad 2 move as Right and Down",
         {{kPause, 400}, {kKey, right}, {kKey, static_cast<int>(platform::VK_NUMPAD6)},
          {kKey, static_cast<int>(platform::VK_NUMPAD2)}},
         {"enter 1", "leave 1", "enter 2", "leave 2", "enter 4"}},
        // The click sends the logical mouse back to the real one, which lies
        // outside: the area is left again.
        {"a hot key focuses its area in one poll and clicks it in the next",
         {{kPause, 400}, {kKey, 'B'}, {kPause, 32}},
         {"enter 2", "click 2", "leave 2"}},
        {"within 400 ms of clickarea_clear the keys do nothing", {{kKey, right}, {kKey, right}}, {}},
        {"after that the focus starts by itself", {{kKey, right}, {kKey, right}, {kPause, 400}}, {"enter 1"}},
    };
    for (const TCase& row : cases) EXPECT_EQ(Run(script, row.steps), row.notes) << row.what;
}

TEST_F(ClickAreasTest, TheListIsSetAsideAroundASystemRequestAndAStaleWordFindsNothing) {
    const TArea plain{1, 0, 0, 100, 100};
    const TArea hotKey{2, 300, 0, 100, 100, 'K'};
    Start(PollScript({plain, hotKey}));
    Perform({kPause, 400});
    Perform({kMove, 50, 50});
    SetAsideClickAreas(main_thread);
    // The request's screen starts empty: area 1 is not left meanwhile.
    EXPECT_EQ(CountClickAreas(main_thread), 0);
    EXPECT_EQ(CountSetAsideClickAreas(), 2);
    Perform({kMove, 50, 150});
    EXPECT_EQ(Notes, TNotes{"enter 1"});
    // Given back, area 1 is still hovered and is left now.
    RestoreClickAreas(main_thread);
    EXPECT_EQ(CountSetAsideClickAreas(), -1);
    Perform({kPause, 32});
    EXPECT_EQ(Notes, (TNotes{"enter 1", "leave 1"}));

    // The request's own area is entered, then freed when the list is given
    // back.
    SetAsideClickAreas(main_thread);
    TClickArea own{};
    own.id = 9;
    own.y = 200;
    own.width = own.height = 100;
    own.enterHandler = Crc32String("enter");
    own.leaveHandler = Crc32String("leave");
    own.clickHandler = Crc32String("click");
    const uint32_t ownSerial = AddClickArea(main_thread, own);
    ASSERT_NE(ownSerial, 0u);
    Perform({kMove, 50, 250});
    EXPECT_EQ(Notes, (TNotes{"enter 1", "leave 1", "enter 9"}));
    RestoreClickAreas(main_thread);
    EXPECT_EQ(CountClickAreas(main_thread), 2);
    Perform({kPause, 32});
    EXPECT_EQ(Notes, (TNotes{"enter 1", "leave 1", "enter 9"}));

    // The poll's current word still names the freed area. In keyboard mode
    // it is looked up, finds nothing, and the focus starts afresh on the
    // first hot-key area.
    EXPECT_EQ(static_cast<uint32_t>(main_thread->frames[0].clickWait[kWordCurrentArea]), ownSerial);
    EXPECT_EQ(FindClickArea(main_thread, ownSerial), nullptr);
    Perform({kKey, static_cast<int>(platform::VK_RIGHT)});
    EXPECT_EQ(Notes, (TNotes{"enter 1", "leave 1", "enter 9", "enter 2"}));

    // A second set-aside keeps the first list as the one to give back.
    SetAsideClickAreas(main_thread);
    AddClickArea(main_thread, own);
    SetAsideClickAreas(main_thread);
    EXPECT_EQ(CountClickAreas(main_thread), 0);
    EXPECT_EQ(CountSetAsideClickAreas(), 2);
    RestoreClickAreas(main_thread);
    EXPECT_EQ(CountClickAreas(main_thread), 2);
}

TEST_F(ClickAreasTest, AThreadsListIsBoundedAndClearedWithTheFrameWords) {
    TClickArea area{};
    area.width = area.height = 10;
    for (int k = 0; k < kMaxClickAreas; ++k) ASSERT_NE(AddClickArea(main_thread, area), 0u) << k;
    EXPECT_EQ(AddClickArea(main_thread, area), 0u);
    EXPECT_EQ(Result("clickarea_add", {7, 0, 0, 10, 10, 0, 0, 0}), 0);
    EXPECT_EQ(CountClickAreas(main_thread), kMaxClickAreas);
    EXPECT_EQ(BoxesContaining("clickarea_add : クリック領域は1024個までです"), 1);

    // clickarea_clear frees the list and clears every word but the wheel's.
    for (int32_t& word : main_thread->frames[0].clickWait) word = 77;
    EXPECT_EQ(Result("clickarea_clear", {}), 0);
    EXPECT_EQ(CountClickAreas(main_thread), 0);
    EXPECT_EQ(std::vector<int32_t>(std::begin(main_thread->frames[0].clickWait),
                                   std::end(main_thread->frames[0].clickWait)),
              (std::vector<int32_t>{0, 0, 0, 77, 0, 0}));
    // A thread reset frees what it holds.
    AddClickArea(main_thread, area);
    ResetThread(main_thread);
    EXPECT_EQ(main_thread->clickAreas, nullptr);
}

TEST_F(ClickAreasTest, MouseQueriesReadTheFrameSnapshotInPageCoordinates) {
    SetPassTick(5000);
    RecordMousePosition(300, 200);
    SnapshotInput();
    SetViewMapping(TViewMapping{
        .isWindowPointInView = nullptr,
        .windowToPageX = [](int x) { return (x - 100) * 2; },
        .windowToPageY = [](int y) { return y / 2; },
        .pageToWindowX = nullptr,
        .pageToWindowY = nullptr,
    });
    EXPECT_EQ(Result("mouse_x", {}), 400);
    EXPECT_EQ(Result("mouse_y", {}), 100);
    SetViewMapping(TViewMapping{});

    struct TCase {
        const char* what;
        int slot;
        bool press;  // held, or a stamp only
        uint32_t after;
        int32_t mask;
    };
    const TCase cases[] = {
        {"decide held", kInputDecide, true, 100, 1},
        {"cancel held", kInputCancel, true, 100, 2},
        {"middle held", kInputMiddle, true, 100, 4},
        {"the wheel forward for 15 ms", kInputWheelForward, false, 14, 8},
        {"... and not after", kInputWheelForward, false, 15, 0},
        {"the wheel back", kInputWheelBack, false, 0, 16},
    };
    for (const TCase& c : cases) {
        ClearInputSlots();
        SetPassTick(5000);
        if (c.press) RecordInputPress(c.slot);
        else RecordInputStamp(c.slot);
        SnapshotInput();
        SetPassTick(5000 + c.after);
        EXPECT_EQ(Result("mouse_button_state", {}), c.mask) << c.what;
    }
}

// Gesture mode: handlers named L or R, then the gesture.
std::string GestureScript(bool wheel = false) {
    static const char* const kKinds[] = {"press", "click", "dblclick", "dragstart", "dragmove", "dragend", "aborted"};
    std::string text = ".func main\n";
    text += (wheel ? PushHash("wheel") : Push(0)) + Push(0) + Push(0) + "    CallBuiltinDrop mouse_capture_init 3\n";
    std::string handlers;
    for (const char* side : {"L", "R"}) {
        for (int k = 6; k >= 0; --k) text += PushHash((std::string(side) + kKinds[k]).c_str());
        text += std::string("    CallBuiltinDrop set_mouse_capture_") + (side[0] == 'L' ? "left" : "right") + " 7\n";
        for (const char* kind : kKinds) handlers += NoteHandler(std::string(side) + kind, 2);
    }
    text += R"(
step:
    CallBuiltinDrop do_mouse_capture 0
    PushIntConst 1
    CallBuiltinDrop wait 1
    Jump step
)";
    return text + handlers + NoteHandler("wheel", 3);
}

TEST_F(ClickAreasTest, GesturesTellClicksFromDragsAtTheirThresholds) {
    struct TCase {
        const char* what;
        std::vector<TStep> steps;
        TNotes notes;
    };
    const TCase cases[] = {
        {"released within 250 ms and 8 px: a click at the down point",
         {{kLeftDown, 100, 100}, {kPause, 48}, {kLeftUp, 100, 100}, {kPause, 400}},
         {"Lpress 100,100", "Lclick 100,100"}},
        {"moved 8 px and released: still a click",
         {{kLeftDown, 100, 100}, {kMove, 108, 92}, {kLeftUp, 108, 92}, {kPause, 400}},
         {"Lpress 100,100", "Lclick 100,100"}},
        {"held still for 250 ms: a drag that starts at the down point",
         {{kLeftDown, 100, 100}, {kPause, 400}, {kLeftUp, 100, 100}, {kPause, 48}},
         {"Lpress 100,100", "Ldragstart 100,100", "Ldragmove 100,100", "Ldragend 100,100"}},
        {"moved 9 px while held: a drag at once, moves follow the pointer",
         {{kLeftDown, 100, 100}, {kMove, 109, 100}, {kMove, 140, 120}, {kLeftUp, 140, 120}, {kPause, 48}},
         {"Lpress 100,100", "Ldragstart 100,100", "Ldragmove 109,100", "Ldragmove 140,120", "Ldragend 140,120"}},
        {"the other button during a drag aborts it at the down point, and the gesture ends",
         {{kLeftDown, 100, 100},
          {kPause, 300},
          {kRightDown, 100, 100},
          {kRightUp, 100, 100},
          {kLeftUp, 100, 100},
          {kPause, 400}},
         {"Lpress 100,100", "Ldragstart 100,100", "Ldragmove 100,100", "Laborted 100,100"}},
        // The double click's two handlers are called press first; the one
        // called last runs first.
        {"a double click gives no click",
         {{kLeftDown, 100, 100}, {kLeftUp, 100, 100}, {kPause, 32}, {kLeftDoubleClick, 100, 100},
          {kLeftUp, 100, 100}, {kPause, 400}},
         {"Lpress 100,100", "Ldblclick 100,100", "Lpress 100,100"}},
        {"the right button has its own handlers",
         {{kRightDown, 200, 150}, {kRightUp, 200, 150}, {kPause, 400}},
         {"Rpress 200,150", "Rclick 200,150"}},
    };
    CollapseRepeats = true;
    for (const TCase& c : cases) {
        EXPECT_EQ(Run(GestureScript(), c.steps), c.notes) << c.what;
        EndGestureMode();
    }
}

TEST_F(ClickAreasTest, AClickIsReportedOnlyOnceTheClickTimeHasPassed) {
    Start(GestureScript());
    platform::HeadlessInjectMouseButton(window, 0, true, 100, 100);
    Passes(1);  // pumped in this pass: the press time
    const uint32_t pressed = platform::GetTickMs();
    platform::HeadlessInjectMouseButton(window, 0, false, 100, 100);
    for (int k = 0; k < 40 && Notes.size() < 2; ++k) Passes(1);
    ASSERT_EQ(Notes, (TNotes{"Lpress 100,100", "Lclick 100,100"}));
    EXPECT_GT(NoteTimes[1] - pressed, kGestureClickTimeMs);
    EXPECT_LE(NoteTimes[1] - pressed, kGestureClickTimeMs + 16);
}

TEST_F(ClickAreasTest, AHeldButtonCapturesAndConfinesTheCursorToTheDisplay) {
    Start(GestureScript(true));
    int originX = 0, originY = 0;
    ASSERT_TRUE(platform::ClientToScreen(window, &originX, &originY));
    HideMouseCursor();
    // Something put the arrow back behind the hidden cursor's back.
    platform::SetCursorShape(platform::kCursorArrow);
    Perform({kLeftDown, 100, 100});
    EXPECT_EQ(platform::HeadlessCaptureWindow(), window);
    platform::TRect clip;
    ASSERT_TRUE(platform::HeadlessGetCursorClip(&clip));
    EXPECT_EQ(std::vector<int>({clip.left, clip.top, clip.right, clip.bottom}),
              std::vector<int>({originX, originY, originX + 640, originY + 480}));
    EXPECT_EQ(platform::HeadlessGetCursorShape(), platform::kCursorEmpty);
    Perform({kLeftUp, 100, 100});
    EXPECT_EQ(platform::HeadlessCaptureWindow(), platform::kNoWindow);
    EXPECT_FALSE(platform::HeadlessGetCursorClip(&clip));
    ShowMouseCursor();
    EXPECT_EQ(platform::HeadlessGetCursorShape(), platform::kCursorArrow);

    // The wheel handler in gesture mode; after mouse_capture_end the buttons
    // are no longer followed.
    Notes.clear();
    Perform({kWheelForward});
    EXPECT_EQ(Notes, TNotes{"wheel 100,100,1"});
    EndGestureMode();
    Perform({kLeftDown, 100, 100});
    EXPECT_EQ(GetGestureState().held[kGestureLeft], 0);
    EXPECT_FALSE(platform::HeadlessGetCursorClip(&clip));
}

}  // namespace
