// System requests as the player posts them through menus and keys and the
// interpreter carries them out between passes: which script event each code
// raises (or what it does instead), with the mouse disabled or not and with
// another request's screen active; a code posted twice runs once; the bracket
// of system_request_begin and _end around the click areas and the movie; the
// quick save and quick load; and a key whose load reaches the run loop.
#include "shell/system_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/inline_builtins.h"
#include "engine/vm_reset.h"
#include "platform/headless/headless_control.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/all_builtins.h"
#include "shell/click_areas.h"
#include "shell/run_loop.h"
#include "shell/save_files.h"
#include "shell/save_point.h"
#include "shell/services/main_window.h"
#include "shell/services/mouse_state.h"
#include "shell/services/registry.h"
#include "shell/user_files.h"
#include "sound/movie.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/support/scratch.h"

namespace {

// What the script's handlers noted, in the order they ran.
std::vector<std::string> Notes;

int TestNoteBuiltin(int argumentCount) {
    std::string note = TextArgument(argumentCount, 0);
    for (int k = 1; k < argumentCount; ++k) note += " " + std::to_string(IntArgument(argumentCount, k));
    Notes.push_back(note);
    PushInt(0);
    return 0;
}

const TBuiltinEntry kTestBuiltins[] = {PlainBuiltin("test_note", TestNoteBuiltin)};

// The request events and the names their handlers note.
struct TEventName {
    uint32_t key;
    const char* name;
};
const TEventName kEvents[] = {
    {kLoadScreenEvent, "load screen"}, {kSaveScreenEvent, "save screen"},   {kF11Event, "f11"},
    {kFullScreenEvent, "full screen"}, {kWindowModeEvent, "window mode"},   {kExitDialogEvent, "exit dialog"},
    {kNextChoiceEvent, "next choice"}, {kPrevChoiceEvent, "prev choice"},   {kHelpEvent, "help"},
    {kConfigEvent, "config"},          {kRequestInterruptEvent, "interrupt"},
};

std::string HandlerName(const char* name) {
    std::string function = "on_";
    for (const char* c = name; *c != '\0'; ++c) function += *c == ' ' ? '_' : *c;
    return function;
}

// The main function waits for good; each handler notes its event (the wide
// mode's with its one argument).
std::string RequestScript() {
    std::string text = R"(
.func main
again:
    PushIntConst 1
    CallBuiltinDrop wait 1
    Jump again
.func on_wide_mode
    PushVariable local int _mode slot=-2
    PushStringConst "wide mode"
    CallBuiltinDrop test_note 2
    PushIntConst 0
    ReturnFromFunction
)";
    for (const TEventName& event : kEvents) {
        text += ".func " + HandlerName(event.name) + "\n    PushStringConst \"" + event.name +
                "\"\n    CallBuiltinDrop test_note 1\n    PushIntConst 0\n    ReturnFromFunction\n";
    }
    return text;
}

// As a menu command or key posts a request.
void Request(int code) {
    if (AcceptSystemRequest(code) != 0) PostSystemRequest(code);
}

class SystemRequestsTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        RegisterAllBuiltins();
        RegisterBuiltins(kTestBuiltins);
        ResetMainWindowState();
        platform::TWindowDesc desc;
        desc.caption = "requests";
        desc.clientWidth = 640;
        desc.clientHeight = 480;
        desc.proc = MainWindowProc;
        window = platform::CreateWindow(desc);
        ASSERT_NE(window, platform::kNoWindow);
        SetMainWindow(window);
        ClearSystemRequests();
        ResetMouseState();
        ResetSaveFiles();
        Notes.clear();
    }
    void TearDown() override {
        ClearSystemRequests();
        FreeSetAsideClickAreas();
        ReleaseEventAll();
        ResetMouseState();
        ResetSaveFiles();
        platform::DestroyWindow(window);
        platform::TMessage left;
        while (platform::PeekMessage(&left, true)) {
        }
        ResetMainWindowState();
        BuiltinCallFixture::TearDown();
    }

    // Thread 0 runs the request script with every handler registered.
    void StartScript() {
        TScriptObject* object = Load("requests", RequestScript());
        ASSERT_NE(object, nullptr);
        main_thread->frames[0].code = Function(object, "main");
        for (const TEventName& event : kEvents)
            AddEventHandler(event.key, Function(object, HandlerName(event.name).c_str()), 0, false);
        AddEventHandler(kWideModeEvent, Function(object, "on_wide_mode"), 0, false);
        Passes(1);
        Notes.clear();
    }
    // The event a request raises at the end of a pass runs in the next.
    static int Passes(int count) {
        for (int k = 0; k < count; ++k) {
            platform::AdvanceVirtualClock(16);
            if (const int result = RunInterpreterPass()) return result;
        }
        return 0;
    }

    TWindowHandle window = platform::kNoWindow;
    // Each test's registry values (QuickNum, the confirmations) are its own.
    TScratchSettings settings_;
};

struct TRequestCase {
    const char* shows;
    int code;
    bool mouseDisabled;
    int active;  // the request whose screen is active, 0 none
    std::vector<std::string> notes;  // what the next passes ran
    int pendingAfter;
    int currentAfter;
};

const TRequestCase kRequestCases[] = {
    {"F3: the load screen", kRequestLoadScreen, false, 0, {"load screen"}, 0, 1},
    {"F2: the save screen", kRequestSaveScreen, false, 0, {"save screen"}, 0, 3},
    {"F11 in release mode", kRequestF11, false, 0, {"f11"}, 0, 91},
    {"full screen under IGNORESCREENMODE", kRequestFullScreen, false, 0, {"full screen"}, 0, 92},
    {"window mode under IGNORESCREENMODE", kRequestWindowMode, false, 0, {"window mode"}, 0, 93},
    {"wide mode, with the WideMode value", kRequestWideMode, false, 0, {"wide mode 1"}, 0, 94},
    {"the close box under GUIEXITDLG", kRequestExitDialog, false, 0, {"exit dialog"}, 0, 95},
    {"on to the next choice", kRequestNextChoice, false, 0, {"next choice"}, 0, 96},
    {"back to the previous choice", kRequestPrevChoice, false, 0, {"prev choice"}, 0, 97},
    {"the help screen", kRequestHelp, false, 0, {"help"}, 0, 98},
    {"the configuration screen", kRequestConfig, false, 0, {"config"}, 0, 99},
    {"an unknown code is taken off without an action", 42, false, 0, {}, 0, 42},
    {"the mouse disabled drops F3", kRequestLoadScreen, true, 0, {}, 0, 0},
    {"the mouse disabled drops F2", kRequestSaveScreen, true, 0, {}, 0, 0},
    {"the mouse disabled drops the help key", kRequestHelp, true, 0, {}, 0, 0},
    {"the close box passes with the mouse disabled", kRequestExitDialog, true, 0, {"exit dialog"}, 0, 95},
    {"a screen-mode switch passes with the mouse disabled", kRequestFullScreen, true, 0, {"full screen"}, 0, 92},
    {"wide mode passes with the mouse disabled", kRequestWideMode, true, 0, {"wide mode 1"}, 0, 94},
    {"F3 on the active load screen is refused", kRequestLoadScreen, false, kRequestLoadScreen, {}, 0, 0},
    {"F2 on the active load screen tells it and waits", kRequestSaveScreen, false, kRequestLoadScreen, {"interrupt"},
     kRequestSaveScreen, 0},
    {"F2 while a screen without a request is active", kRequestSaveScreen, false, kRequestUnnamed, {"interrupt"},
     kRequestSaveScreen, 0},
};

TEST_F(SystemRequestsTest, EachRequestDoesItsActionOnTheNextPass) {
    ASSERT_EQ(WriteProgramRegInt("WideMode", 1), 0);
    StartScript();
    for (const TRequestCase& row : kRequestCases) {
        SCOPED_TRACE(row.shows);
        ClearSystemRequests();
        EnableMouse();
        if (row.active == kRequestUnnamed) {
            BeginSystemRequest();
        } else if (row.active != 0) {
            Request(row.active);
            Passes(2);
            BeginSystemRequest();
        }
        ASSERT_EQ(GetActiveSystemRequest(), row.active);
        Notes.clear();
        if (row.mouseDisabled) DisableMouse();
        Request(row.code);
        Passes(3);
        EXPECT_EQ(Notes, row.notes);
        EXPECT_EQ(GetPendingSystemRequest(), row.pendingAfter);
        EXPECT_EQ(GetCurrentSystemRequest(), row.currentAfter);
        if (row.active != 0) EndSystemRequest();
    }
}

TEST_F(SystemRequestsTest, ARequestPostedTwiceRunsOnceAndAgainOnlyAfterItsEvent) {
    StartScript();
    // Two presses taken by one pump: the second post replaces the first.
    Request(kRequestLoadScreen);
    Request(kRequestLoadScreen);
    Passes(3);
    EXPECT_EQ(Notes, (std::vector<std::string>{"load screen"}));
    // A press after the event, before the script began its screen, raises it
    // again.
    Request(kRequestLoadScreen);
    Passes(3);
    EXPECT_EQ(Notes, (std::vector<std::string>{"load screen", "load screen"}));

    // The script begins its screen: F3 is refused, F2 interrupts once and
    // waits; the save screen follows the end of the load screen.
    Notes.clear();
    EXPECT_EQ(CallInt("system_request_begin", {}), 0);
    EXPECT_EQ(GetActiveSystemRequest(), kRequestLoadScreen);
    EXPECT_EQ(GetCurrentSystemRequest(), 0);
    Request(kRequestLoadScreen);
    Request(kRequestSaveScreen);
    Passes(5);
    EXPECT_EQ(Notes, (std::vector<std::string>{"interrupt"}));
    EXPECT_EQ(GetPendingSystemRequest(), kRequestSaveScreen);
    EXPECT_EQ(CallInt("system_request_end", {}), 0);
    Passes(3);
    EXPECT_EQ(Notes, (std::vector<std::string>{"interrupt", "save screen"}));
    EXPECT_EQ(GetActiveSystemRequest(), 0);
    EXPECT_EQ(GetCurrentSystemRequest(), kRequestSaveScreen);
}

TEST_F(SystemRequestsTest, NothingIsCarriedOutWhileTheRedrawLockIsHeld) {
    StartScript();
    GetPassHooks().isRedrawLocked = [] { return true; };
    Request(kRequestHelp);
    Passes(3);
    EXPECT_TRUE(Notes.empty());
    EXPECT_EQ(GetPendingSystemRequest(), kRequestHelp);
}

TClickArea Area(int id) {
    TClickArea area{};
    area.id = id;
    area.width = area.height = 10;
    return area;
}

TEST_F(SystemRequestsTest, TheBracketSetsTheClickAreasAsideAndHidesTheMovie) {
    StartScript();
    Request(kRequestConfig);
    Passes(2);
    AddClickArea(main_thread, Area(1));
    AddClickArea(main_thread, Area(2));
    const int hidden = GetMovieHideCount();
    EXPECT_EQ(CallInt("system_request_begin", {}), 0);
    EXPECT_EQ(GetActiveSystemRequest(), kRequestConfig);
    EXPECT_EQ(CountClickAreas(main_thread), 0) << "the screen starts with no areas";
    EXPECT_EQ(CountSetAsideClickAreas(), 2);
    EXPECT_EQ(GetMovieHideCount(), hidden + 1);
    AddClickArea(main_thread, Area(3));
    EXPECT_EQ(CallInt("system_request_end", {}), 0);
    EXPECT_EQ(GetActiveSystemRequest(), 0);
    EXPECT_EQ(GetCurrentSystemRequest(), 0);
    EXPECT_EQ(CountClickAreas(main_thread), 2) << "the screen's own area went, the old ones came back";
    EXPECT_EQ(CountSetAsideClickAreas(), -1);
    EXPECT_EQ(GetMovieHideCount(), hidden);

    // Begun with no request carried out: the unnamed request.
    EXPECT_EQ(CallInt("system_request_begin", {}), 0);
    EXPECT_EQ(GetActiveSystemRequest(), kRequestUnnamed);
    EXPECT_EQ(CallInt("system_request_end", {}), 0);
}

// A thread 0 whose save point a load can resume.
constexpr char kSaverScript[] = R"(
.func main
    CallBuiltinDrop save_point 0
again:
    PushIntConst 1
    CallBuiltinDrop wait 1
    Jump again
)";

TEST_F(SystemRequestsTest, ALoadEndsTheRequestInProgressAndKeepsThePendingOne) {
    TScriptObject* object = Load("saver", kSaverScript);
    ASSERT_NE(object, nullptr);
    main_thread->frames[0].code = Function(object, "main");
    SetSaveMenuEnabled(true);
    SetSavePointEnabled(true);
    Passes(1);
    ASSERT_TRUE(WriteSaveFile(SlotFilePath(1).c_str()));

    Request(kRequestLoadScreen);
    Passes(1);
    AddClickArea(main_thread, Area(1));
    BeginSystemRequest();
    Request(kRequestSaveScreen);
    ASSERT_EQ(CountSetAsideClickAreas(), 1);
    EXPECT_EQ(CallInt("do_load", {Int(1)}), 0);
    EXPECT_EQ(VmState, kVmLoadSave);
    EXPECT_EQ(GetActiveSystemRequest(), 0);
    EXPECT_EQ(GetCurrentSystemRequest(), 0);
    EXPECT_EQ(CountSetAsideClickAreas(), -1) << "the set-aside areas were freed";
    EXPECT_EQ(GetPendingSystemRequest(), kRequestSaveScreen);
    SetVmState(kVmRun);
}

// ---- quick save and quick load --------------------------------------------------

class QuickSaveLoadTest : public SystemRequestsTest {
protected:
    void SetUp() override {
        SystemRequestsTest::SetUp();
        TScriptObject* object = Load("saver", kSaverScript);
        ASSERT_NE(object, nullptr);
        main_thread->frames[0].code = Function(object, "main");
        SetSaveMenuEnabled(true);
        SetSavePointEnabled(true);
        Passes(1);
        platform::HeadlessClearBoxAnswers();
        platform::HeadlessClearShownBoxes();
    }
    static std::vector<std::string> Boxes() { return platform::HeadlessShownBoxes(); }
};

TEST_F(QuickSaveLoadTest, QuickSaveWritesTheSlotAfterTheNewestAndWrapsAfterSeven) {
    ASSERT_EQ(WriteProgramRegInt("QuicksaveFailsafe", 0), 0);
    struct {
        int quickNum;
        int written;
    } cases[] = {{3, 4}, {7, 0}};
    for (const auto& row : cases) {
        WriteProgramRegInt("QuickNum", row.quickNum);
        SetLoadRequested(true);
        platform::HeadlessClearShownBoxes();
        Request(kRequestQuickSave);
        EXPECT_EQ(Passes(1), 0);
        EXPECT_TRUE(UserFileExists(QuickSavePath(row.written))) << row.quickNum;
        EXPECT_EQ(ReadProgramRegInt("QuickNum", -1), row.written);
        EXPECT_FALSE(IsLoadRequested());
        EXPECT_EQ(Boxes(), (std::vector<std::string>{"クイックセーブしました"}));
    }
}

TEST_F(QuickSaveLoadTest, QuickSaveAsksFirstAndNoWritesNothing) {
    ASSERT_EQ(WriteProgramRegInt("QuicksaveFailsafe", 1), 0);
    WriteProgramRegInt("QuickNum", 0);
    platform::HeadlessPushBoxAnswer(kBoxNo);
    Request(kRequestQuickSave);
    Passes(1);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"クイックセーブします。よろしいですか？"}));
    EXPECT_FALSE(UserFileExists(QuickSavePath(1)));
    EXPECT_EQ(ReadProgramRegInt("QuickNum", -1), 0);

    platform::HeadlessPushBoxAnswer(kBoxYes);
    Request(kRequestQuickSave);
    Passes(1);
    EXPECT_TRUE(UserFileExists(QuickSavePath(1)));
    EXPECT_EQ(ReadProgramRegInt("QuickNum", -1), 1);
}

TEST_F(QuickSaveLoadTest, QuickLoadTellsWhatIsWrongAndLoadsAWholeSave) {
    WriteProgramRegInt("QuickNum", 2);
    SetLoadRequested(false);
    // The default asks first (QUICKLOAD_FAILSAFE 2): No loads nothing and
    // says nothing more.
    platform::HeadlessPushBoxAnswer(kBoxNo);
    Request(kRequestQuickLoad);
    EXPECT_EQ(Passes(1), 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"クイックロードします。よろしいですか？"}));

    ASSERT_EQ(WriteProgramRegInt("QuickloadFailsafe", 0), 0);
    struct {
        const char* shows;
        const char* bytes;  // null: no file
        const char* box;
    } cases[] = {
        {"an empty slot", nullptr, "クイックセーブされていません"},
        {"a file of another kind", "LumetoSysV1.100 and more", "ロードに失敗しました"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.shows);
        RemoveUserFile(QuickSavePath(2));
        if (row.bytes != nullptr) {
            ASSERT_TRUE(WriteUserFile(QuickSavePath(2), row.bytes));
        }
        platform::HeadlessClearShownBoxes();
        Request(kRequestQuickLoad);
        EXPECT_EQ(Passes(1), 0);
        EXPECT_EQ(Boxes(), (std::vector<std::string>{row.box}));
        EXPECT_FALSE(IsLoadRequested());
    }

    ASSERT_TRUE(WriteSaveFile(QuickSavePath(2)));
    platform::HeadlessClearShownBoxes();
    SetLoadRequested(false);
    Request(kRequestQuickLoad);
    EXPECT_EQ(Passes(1), kVmLoadSave) << "the pass ends for the run loop's load";
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(IsLoadRequested());
    SetVmState(kVmRun);
}

// ---- a key's load through the run loop ------------------------------------------

constexpr uint32_t kF5 = platform::VK_F1 + 4;

// The main window handler's part for the test: F5 asks for the quick load,
// as a menu command would.
int32_t QuickLoadKey(TWindowHandle, uint32_t message, TWParam wParam, TLParam) {
    if (message == platform::WM_KEYDOWN && wParam == kF5) Request(kRequestQuickLoad);
    return 0;
}

// Saves @score 10 into the quick slot, then sets it to 99 and waits (giving
// up after 200 waits); the load resumes at the save point, where the run
// notes the score and ends.
constexpr char kQuickStart[] = R"(
.func $init@GLOBAL
    PushIntConst 0
    ReturnFromFunction
.entry
    CallBuiltinDrop save_menu_enable 0
    CallBuiltinDrop save_enable 0
    PushIntConst 10
    AssignIntPop global int @score@GLOBAL
    CallBuiltinDrop save_point 0
    PushVariable global int @score@GLOBAL
    PushStringConst "resumed"
    CallBuiltinDrop test_note 2
    PushVariable persistent int #saved@GLOBAL
    JumpIfTrue finish
    PushIntConst 1
    AssignIntPop persistent int #saved@GLOBAL
    PushIntConst 10003
    CallBuiltinDrop do_save 1
    PushIntConst 99
    AssignIntPop global int @score@GLOBAL
again:
    PushIntConst 1
    AddAssignIntPop global int @waits@GLOBAL
    PushVariable global int @waits@GLOBAL
    PushIntConst 200
    GreaterEqualInt
    JumpIfTrue give_up
    PushIntConst 1
    CallBuiltinDrop wait 1
    Jump again
give_up:
    PushStringConst "no load"
    CallBuiltinDrop test_note 1
finish:
    PushIntConst 0
    ReturnFromFunction
)";

TEST_F(SystemRequestsTest, AKeysQuickLoadReachesTheRunLoopsLoad) {
    WriteProgramRegInt("QuickNum", 0);
    WriteProgramRegInt("QuickloadFailsafe", 0);
    AddMessageHandler(QuickLoadKey);
    ASSERT_NE(Load("start", kQuickStart), nullptr);
    // The key is taken by the first pass's pump, after the script saved.
    platform::HeadlessInjectKey(window, kF5, true);
    platform::HeadlessInjectKey(window, kF5, false);
    RunOnce();
    EXPECT_EQ(Notes, (std::vector<std::string>{"resumed 10", "resumed 10"}));
    EXPECT_TRUE(UserFileExists(QuickSavePath(0)));
    RemoveMessageHandler(QuickLoadKey);
}

}  // namespace
