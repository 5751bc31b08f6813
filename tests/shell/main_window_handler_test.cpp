// The main window handler: function keys, Alt keys and menu commands as
// tables of (environment, key or command) -> request posted, skip mode set,
// setting changed; the menu refresh; the close box with and without
// GUIEXITDLG; dropped files and the compiler's completion messages.
#include "shell/main_window_handler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/dev_tools.h"
#include "engine/errors.h"
#include "engine/interpreter.h"
#include "engine/message_boxes.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "graphics/full_screen.h"
#include "platform/backend.h"
#include "platform/clipboard.h"
#include "platform/file_drop.h"
#include "platform/headless/headless_control.h"
#include "platform/menu_bar.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "resources/menus.h"
#include "shell/menu_bar_link.h"
#include "shell/menu_state.h"
#include "shell/save_point.h"
#include "shell/services/config_getters.h"
#include "shell/services/desktop_builtins.h"
#include "shell/services/dropped_file.h"
#include "shell/services/env_file.h"
#include "shell/services/input_state.h"
#include "shell/services/main_menu.h"
#include "shell/services/main_window.h"
#include "shell/services/mouse_state.h"
#include "shell/services/registry.h"
#include "shell/startup.h"
#include "shell/system_requests.h"
#include "sound/movie.h"
#include "tests/support/box_hook.h"
#include "tests/support/scratch.h"

namespace {

// Turns the number printed on a function key into its virtual key code by counting on from VK_F1:
// F(1) is VK_F1 itself and F(12) lies eleven above it. The number is not checked, so callers keep
// to 1 to 12.
constexpr uint32_t F(int number) { return platform::VK_F1 + static_cast<uint32_t>(number - 1); }

// What GetFastStat gives for the skip modes the keys set.
constexpr int kStatNone = 0;
// The modes are separate bits that add up, so comparing the sum with one of them also proves the
// others are off: 4 matches only when auto is on and both skips are not.
constexpr int kStatForce = 1;  // skip-all
constexpr int kStatRead = 2;   // skip-read
constexpr int kStatAuto = 4;

// Gives each test a headless window whose procedure is MainWindowProc, with MainWindowHandler
// added to its chain. Messages go in through Send, which returns after they are handled, so the
// effects can be checked on the next line; what the handler itself posts needs PumpMessages first.
class MainWindowHandlerTest : public testing::Test {
protected:
    void SetUp() override {
        // The backend comes first, because the window below has to be created by the headless one
        // for its box and drop controls to apply.
        platform::SwitchBackend(platform::kHeadlessBackend);
        ResetMainWindowState();
        ResetMainWindowHandler();
        platform::TWindowDesc desc;
        desc.caption = "handler";
        desc.proc = MainWindowProc;
        window = platform::CreateWindow(desc);
        ASSERT_NE(window, platform::kNoWindow);
        SetMainWindow(window);
        AddMessageHandler(MainWindowHandler);
        // Release mode is the starting point the key table relies on: F11 posts request 91 there,
        // while in development mode it opens the editor. Tests of development behaviour switch to
        // 0 themselves.
        SetReleaseMode(1);
        // Queued answers and the list of shown boxes outlast a window. The close tests compare the
        // whole list, so it has to start empty.
        platform::HeadlessClearBoxAnswers();
        platform::HeadlessClearShownBoxes();
        UseEnvironment("");
    }
    void TearDown() override {
        // Repeated here for a test that ends before it takes its own hook off, which would
        // otherwise run at a later test's first box.
        SetBeforeBoxHook(nullptr);
        platform::HeadlessClearBoxAnswers();
        FreeEnvFile();
        ResetConfigGetters();
        SetMainMenu(TMenuModel{});
        ClearSystemRequests();
        ResetSkipModeState();
        ResetMouseState();
        ClearInputSlots();
        SetSaveMenuEnabled(false);
        SetDragAccept(0);
        ClearDroppedFile();
        SetTopmost(0);
        ResetMainWindowHandler();
        ResetMainWindowState();
        // gtest calls TearDown even after a fatal failure in SetUp, so there may be no window to
        // destroy.
        if (platform::IsWindow(window)) platform::DestroyWindow(window);
        SetReleaseMode(-1);
    }
    // A fresh environment file, menu and request, skip and input state.
    void UseEnvironment(const char* text, const char* variant = "LUMETO_MAIN") {
        // The old text is freed before the new one is parsed, since the tables call this once a
        // row: a NOCONFIG left from one row would turn the next row's F9 from nothing into request
        // 99.
        FreeEnvFile();
        ParseEnvText(text, std::strlen(text));
        ResetConfigGetters();
        SetMainMenu(BuildMenuModel(variant));
        ClearSystemRequests();
        ResetSkipModeState();
        ResetMouseState();
        ClearInputSlots();
        ResetInputCounters();
        // Saving ends up off whatever the row before had set, so a test that needs it on must
        // enable it after this call.
        SetSaveMenuEnabled(false);
    }
    // SendMessage runs the window procedure before it returns and hands back its result: 0 when
    // the message was left to the default procedure, 1 when a handler swallowed it.
    platform::TLResult Send(uint32_t message, platform::TWParam wParam, platform::TLParam lParam = 0) {
        return platform::SendMessage(window, message, wParam, lParam);
    }
    // The id fills the low word of wParam and leaves the high word 0, which is how Windows marks a
    // command that comes from a menu.
    platform::TLResult Command(int id) { return Send(platform::WM_COMMAND, static_cast<platform::TWParam>(id)); }
    // Looks the entry up on every call, so a test reads it from the menu that was set last and not
    // from one UseEnvironment has replaced.
    static const TMenuItem* Item(int id) { return FindMenuCommand(*GetMainMenu(), id); }

    TWindowHandle window = platform::kNoWindow;
};

// One row of the key and command table. Request and skip state are both compared in every row, so
// a row also states what must not happen: a key that sets a mode expects request 0, and one that
// posts a request expects kStatNone.
struct TInputCase {
    const char* what;
    const char* environment;
    uint32_t message;  // WM_KEYDOWN, WM_SYSKEYDOWN or WM_COMMAND
    uint32_t code;     // the key or the command id
    // Matters to the F2 action but not to command 40009: F2 gives request 3 with it and 0 without
    // it, while the command gives 3 even when it is false.
    bool saveMenu;     // scripts allow saving from the menu
    int request;       // the pending request afterwards (0 none)
    int fastStat;      // skip-all 1 + skip-read 2 + auto 4
};

constexpr uint32_t kKey = platform::WM_KEYDOWN;
// Windows reports a key pressed while Alt is held as WM_SYSKEYDOWN, so the Alt rows need only this
// message and no separate press of Alt.
constexpr uint32_t kAlt = platform::WM_SYSKEYDOWN;
constexpr uint32_t kMenu = platform::WM_COMMAND;

// Runs each row in a fresh environment: one message is sent, then the result, the pending request,
// the skip state and the number of clicks are compared.
TEST_F(MainWindowHandlerTest, KeysAndCommandsPostTheirRequestsAndSetTheirModes) {
    // Rows that differ in one column show what decides the outcome. Under OPALMENU, F4 with saving
    // allowed gives 3 because it stands for F2, while F2 itself gives 0 because it has become the
    // full-screen key.
    const TInputCase cases[] = {
        // The default variant.
        {"F2 asks for the save screen", "", kKey, F(2), true, 3, kStatNone},
        {"F2 does nothing while saving from the menu is off", "", kKey, F(2), false, 0, kStatNone},
        {"F3 asks for the load screen", "", kKey, F(3), false, 1, kStatNone},
        {"F6 is auto mode", "", kKey, F(6), false, 0, kStatAuto},
        {"F7 is read skip", "", kKey, F(7), false, 0, kStatRead},
        {"F8 is force skip", "", kKey, F(8), false, 0, kStatForce},
        {"F9 does nothing without NOCONFIG", "", kKey, F(9), false, 0, kStatNone},
        {"F9 asks for the configuration screen with NOCONFIG", "NOCONFIG 1\n", kKey, F(9), false, 99, kStatNone},
        {"F11 in release mode is request 91", "", kKey, F(11), false, 91, kStatNone},
        {"F12 asks for the help screen", "", kKey, F(12), false, 98, kStatNone},
        {"F1 without a help file does nothing", "", kKey, F(1), false, 0, kStatNone},
        {"F4 is the full-screen key's, not this handler's", "", kKey, F(4), true, 0, kStatNone},
        {"F10 has no action", "", kKey, F(10), true, 0, kStatNone},
        {"Alt+F2 saves under a name", "", kAlt, F(2), false, 4, kStatNone},
        {"Alt+F3 loads by name", "", kAlt, F(3), false, 2, kStatNone},
        // OPALMENU remaps the function keys.
        {"OPAL: F1 acts as F12", "OPALMENU 1\n", kKey, F(1), false, 98, kStatNone},
        {"OPAL: F4 acts as F2", "OPALMENU 1\n", kKey, F(4), true, 3, kStatNone},
        {"OPAL: F5 acts as F3", "OPALMENU 1\n", kKey, F(5), false, 1, kStatNone},
        {"OPAL: F9 is the previous choice", "OPALMENU 1\n", kKey, F(9), false, 97, kStatNone},
        {"OPAL: F2 acts as the full-screen key", "OPALMENU 1\n", kKey, F(2), true, 0, kStatNone},
        {"OPAL: F3 acts as F9 (nothing without NOCONFIG)", "OPALMENU 1\n", kKey, F(3), false, 0, kStatNone},
        {"OPAL: F3 acts as F9 with NOCONFIG", "OPALMENU 1\nNOCONFIG 1\n", kKey, F(3), false, 99, kStatNone},
        {"OPAL: F12 acts as F10", "OPALMENU 1\n", kKey, F(12), false, 0, kStatNone},
        {"OPAL: F6 keeps its meaning", "OPALMENU 1\n", kKey, F(6), false, 0, kStatAuto},
        {"OPAL: no Alt keys", "OPALMENU 1\n", kAlt, F(2), false, 0, kStatNone},
        {"OPAL: FNDISABLE does not stop F9's previous choice", "OPALMENU 1\nFNDISABLE 1\n", kKey, F(9), false, 97,
         kStatNone},
        // FNDISABLE stops F6 to F9 but not the menu commands.
        {"FNDISABLE 2: F6 does nothing", "FNDISABLE 2\n", kKey, F(6), false, 0, kStatNone},
        {"FNDISABLE 2: F7 does nothing", "FNDISABLE 2\n", kKey, F(7), false, 0, kStatNone},
        {"FNDISABLE 2: F8 does nothing", "FNDISABLE 2\n", kKey, F(8), false, 0, kStatNone},
        {"FNDISABLE 2: F9 does nothing", "FNDISABLE 2\nNOCONFIG 1\n", kKey, F(9), false, 0, kStatNone},
        {"FNDISABLE 2: F3 still works", "FNDISABLE 2\n", kKey, F(3), false, 1, kStatNone},
        {"FNDISABLE 2: command 40014 still works", "FNDISABLE 2\n", kMenu, 40014, false, 0, kStatAuto},
        // The variants without the Alt keys keep the commands.
        {"NOSAVEAS: no Alt+F2", "NOSAVEAS 1\n", kAlt, F(2), false, 0, kStatNone},
        {"NOSAVEAS: command 40011 still saves under a name", "NOSAVEAS 1\n", kMenu, 40011, false, 4, kStatNone},
        {"BRIGMENU: no Alt+F2", "BRIGMENU 1\n", kAlt, F(2), false, 0, kStatNone},
        {"BRIGMENU: command 40011 still saves under a name", "BRIGMENU 1\n", kMenu, 40011, false, 4, kStatNone},
        {"FERNMENU: no Alt+F3", "FERNMENU 1\n", kAlt, F(3), false, 0, kStatNone},
        // Menu commands.
        {"40009 save screen (the menu greys it, not the command)", "", kMenu, 40009, false, 3, kStatNone},
        {"40010 load screen", "", kMenu, 40010, false, 1, kStatNone},
        {"40012 load by name", "", kMenu, 40012, false, 2, kStatNone},
        {"40045 quick save", "", kMenu, 40045, false, 6, kStatNone},
        {"40046 quick load", "", kMenu, 40046, false, 5, kStatNone},
        {"40047 previous choice", "", kMenu, 40047, false, 97, kStatNone},
        {"40048 next choice", "", kMenu, 40048, false, 96, kStatNone},
        {"40042 help screen", "", kMenu, 40042, false, 98, kStatNone},
        {"40030 without NOCONFIG does nothing", "", kMenu, 40030, false, 0, kStatNone},
        {"40030 with NOCONFIG is the configuration screen", "NOCONFIG 1\n", kMenu, 40030, false, 99, kStatNone},
        {"40013 read skip", "", kMenu, 40013, false, 0, kStatRead},
        {"40008 force skip", "", kMenu, 40008, false, 0, kStatForce},
        {"40016 is no command", "", kMenu, 40016, true, 0, kStatNone},
    };
    for (const TInputCase& row : cases) {
        UseEnvironment(row.environment);
        // Has to follow UseEnvironment, which switches saving off.
        SetSaveMenuEnabled(row.saveMenu);
        // Read after UseEnvironment has reset the counters, so the difference below counts only
        // the clicks caused by this row's message.
        const int clicksBefore = GetInputEventCount();
        const platform::TLResult result = Send(row.message, row.code);
        EXPECT_EQ(result, 0) << row.what << ": the default procedure still gets it";
        EXPECT_EQ(GetPendingSystemRequest(), row.request) << row.what;
        EXPECT_EQ(GetFastStat(), row.fastStat) << row.what;
        // Every mode switch presses the middle button first.
        EXPECT_EQ(GetInputEventCount() - clicksBefore, row.fastStat != kStatNone ? 1 : 0) << row.what;
    }
}

// The same key is sent in both modes: C leaves the clipboard alone in release mode and copies the
// recorded message in development mode. A letter's virtual key code is its capital ASCII code,
// hence the plain 'C'.
TEST_F(MainWindowHandlerTest, DevelopmentKeysCopyTheShownTextAndLeaveF11ToTheEditor) {
    // A known text, so that an untouched clipboard can be told from one that was emptied or
    // overwritten.
    platform::WriteClipboardText("before");
    SetReleaseMode(1);
    Send(kKey, 'C');
    EXPECT_EQ(platform::ReadClipboardText(), "before") << "release mode: C is an ordinary key";

    SetReleaseMode(0);
    // The place given here becomes the heading of the copied text: "scene" and 12 turn into
    // "scene.lms(12)", followed by the message and a blank line.
    BeginMessageRecordAt("scene", 12);
    AppendMessageRecord("hello");
    Send(kKey, 'C');
    EXPECT_EQ(platform::ReadClipboardText(), "scene.lms(12)\nhello\r\n\r\n");
    Send(kKey, F(11));
    EXPECT_EQ(GetPendingSystemRequest(), 0) << "development mode: F11 opens the editor, no request";
    // TearDown has no reset for the development tools, so the test clears its message record
    // itself.
    ResetDevToolsState();
}

TEST_F(MainWindowHandlerTest, RequestsFromTheMenuAreDroppedWhileTheMouseIsDisabled) {
    // With saving allowed, F2 would post request 3. The 0 expected below can then come only from
    // the disabled mouse.
    SetSaveMenuEnabled(true);
    DisableMouse();
    Send(kKey, F(2));
    Command(40009);
    EXPECT_EQ(GetPendingSystemRequest(), 0);
    // The wide-mode request is not a pointer's action: it still goes.
    Command(40049);
    EXPECT_EQ(GetPendingSystemRequest(), 94);
}

TEST_F(MainWindowHandlerTest, CommandsChangeTheirSettings) {
    // JOYUSE is 2 and not 1, so the joystick checks further down can tell that the configured mode
    // is used and not a plain "on".
    UseEnvironment("JOYUSE 2\n", "LUMETO_MAIN_FERN");
    // Difficulty and game speed.
    Command(40021);
    // The difficulty commands run in step with their values from 40018 on: 40021 - 40018 = 3, and
    // 40018 itself gives 0.
    EXPECT_EQ(GetNanido(), 3);
    Command(40018);
    EXPECT_EQ(GetNanido(), 0);
    Command(40026);
    // Game speed counts from 40023 in the same way: 40026 gives 3 and 40024 gives 1.
    EXPECT_EQ(GetGameSpeed(), 3);
    Command(40024);
    EXPECT_EQ(GetGameSpeed(), 1);

    // Always on top toggles, without a registry write.
    SetTopmost(0);
    Command(40029);
    EXPECT_EQ(IsTopmost(), 1);
    Command(40029);
    EXPECT_EQ(IsTopmost(), 0);
    // The second argument is what a missing value reads as. Toggling stores 0 or 1 at most, so
    // getting -5 back shows that nothing was written.
    EXPECT_EQ(ReadProgramRegInt("TOPMOST", -5), -5);

    // The joystick: JOYUSE's mode on, then off, each stored and checked.
    Command(40039);
    EXPECT_EQ(GetJoyUse(), 2);
    // The default of -1 keeps a missing value apart from the 0 that is stored when the joystick is
    // switched off.
    EXPECT_EQ(ReadProgramRegInt("JoyUse", -1), 2);
    Command(40039);
    EXPECT_EQ(GetJoyUse(), 0);
    EXPECT_EQ(ReadProgramRegInt("JoyUse", -1), 0);

    // The movie player, stored and handed to the movie layer.
    for (const auto& [id, method] : {std::pair{40040, 0}, std::pair{40052, 1}, std::pair{40053, 2}}) {
        // The ids do not run in step with the methods, so they are listed in pairs. Registry and
        // movie layer are both read, as a choice that reached only one of them would be lost at
        // the next start or ignored until then.
        Command(id);
        EXPECT_EQ(ReadProgramRegInt("MoviePlayMethod", -1), method) << id;
        EXPECT_EQ(GetMoviePlayMethodInUse(), method) << id;
    }

    // Wide mode flips the stored value and the check mark, then asks the
    // scripts.
    UseEnvironment("WIDEMODEMENU 1\n");
    // A known starting value: the command flips what is stored, so 0 must become 1 on the first
    // choice and 0 again on the second, with the check mark following each time.
    WriteProgramRegInt("WideMode", 0);
    Command(40049);
    EXPECT_EQ(ReadProgramRegInt("WideMode", -1), 1);
    EXPECT_TRUE(Item(40049)->checked);
    EXPECT_EQ(GetPendingSystemRequest(), 94);
    Command(40049);
    EXPECT_EQ(ReadProgramRegInt("WideMode", -1), 0);
    EXPECT_FALSE(Item(40049)->checked);
}

// Lives outside the fixture because RecordKeys is a plain function with no test object to write
// to. It outlasts a test, so its user clears it first.
std::vector<std::pair<uint32_t, TWParam>> SeenKeys;
// Returns 0 so that it only watches: the message goes on as if this handler were not there.
int32_t RecordKeys(TWindowHandle, uint32_t message, TWParam wParam, TLParam) {
    if (message == platform::WM_KEYDOWN || message == platform::WM_KEYUP) SeenKeys.emplace_back(message, wParam);
    return 0;
}

TEST_F(MainWindowHandlerTest, BacklogCommandPressesAndReleasesPageUp) {
    SeenKeys.clear();
    AddMessageHandler(RecordKeys);
    // Generated keys go to the foreground window on Windows, so the test window is put there
    // before the command.
    platform::SetForegroundWindow(window);
    Command(40015);
    // The press and the release wait in the queue, so the recorder sees neither until the pump
    // runs.
    PumpMessages();
    const std::vector<std::pair<uint32_t, TWParam>> expected = {{platform::WM_KEYDOWN, platform::VK_PRIOR},
                                                                {platform::WM_KEYUP, platform::VK_PRIOR}};
    // Comparing the whole list proves one press and one release in that order; a press without its
    // release would leave Page Up held.
    EXPECT_EQ(SeenKeys, expected);
}

// Follows the exit command in two steps: it only posts WM_CLOSE, and the close then takes its
// usual way. GUIEXITDLG turns that into request 95, so no box has to be answered and the window
// stays.
TEST_F(MainWindowHandlerTest, ExitCommandClosesThroughTheCloseBox) {
    UseEnvironment("GUIEXITDLG 1\n");
    Command(kExitCommandId);
    EXPECT_TRUE(platform::IsWindow(window));
    EXPECT_EQ(GetPendingSystemRequest(), 0) << "posted as WM_CLOSE, not yet seen";
    PumpMessages();
    EXPECT_EQ(GetPendingSystemRequest(), 95);
}

TEST_F(MainWindowHandlerTest, SystemCommandsOfScreenSaverAndMonitorAreSwallowedInAutoModeOrWithTheJoystick) {
    const struct {
        const char* what;
        bool autoMode;
        int joystick;
        // Goes out as wParam. Windows keeps the low four bits of a system command for its own use,
        // so the row with SC_MONITORPOWER | 2 must be swallowed like the plain command.
        uint32_t command;
        platform::TLResult result;  // 1 swallowed, 0 the default procedure's
    } cases[] = {
        {"screen saver, nothing on", false, 0, platform::SC_SCREENSAVE, 0},
        {"screen saver in auto mode", true, 0, platform::SC_SCREENSAVE, 1},
        {"monitor power in auto mode", true, 0, platform::SC_MONITORPOWER, 1},
        {"monitor power with the joystick", false, 1, platform::SC_MONITORPOWER | 2, 1},
        {"another command in auto mode", true, 0, platform::SC_MOVE, 0},
    };
    for (const auto& row : cases) {
        // Both settings are written in every row, also when they are off, because this loop does
        // not call UseEnvironment and the row before may have left auto mode on.
        SetSkipMode(row.autoMode ? kSkipModeAuto : kSkipModeOff);
        SetJoyUse(row.joystick);
        EXPECT_EQ(Send(platform::WM_SYSCOMMAND, row.command), row.result) << row.what;
    }
    SetJoyUse(0);
}

// The commands whose check mark the refresh sets, and those it greys or
// enables.
const std::vector<int> kCheckedByRefresh = {40002, 40003, 40029, 40040, 40052, 40053, 40018, 40019,
                                            40020, 40021, 40022, 40023, 40024, 40025, 40026};
// Shares no id with the list above, so RefreshModel adds each command once and each entry is
// judged by one state only, its check mark or its greying.
const std::vector<int> kGreyedByRefresh = {40007, 40009, 40011, 40045, 40047, 40048};

bool Holds(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// A model holding every command the refresh touches (no variant holds 40029).
TMenuModel RefreshModel() {
    // All entries are top-level and carry their id as text. Their marks do not matter here, since
    // the test sets them before each refresh.
    TMenuModel model;
    for (const std::vector<int>* ids : {&kCheckedByRefresh, &kGreyedByRefresh}) {
        for (int id : *ids) {
            TMenuItem item;
            item.id = id;
            item.text = std::to_string(id);
            model.items.push_back(item);
        }
    }
    return model;
}

// Sends WM_INITMENU, the message Windows sends when a menu is entered, and compares every mark and
// grey state the refresh owns with the row.
TEST_F(MainWindowHandlerTest, EnteringTheMenuRefreshesItsMarksAndStates) {
    struct TRefreshCase {
        const char* what;
        const char* environment;
        bool saveMenu;
        bool mouseDisabled;
        int topmost;
        int nextChoice;
        int prevChoice;
        // A stored value stays for the rows after it, as UseEnvironment resets nothing in the
        // registry. That is why only a first row can go without one; it expects 40053, the same
        // mark as method 2.
        int moviePlayMethod;  // -1: no registry value (the first row only)
        // Value n checks command 40018 + n, so 4 expects 40022.
        int nanido;
        // Value n checks command 40023 + n, so 0 expects 40023 and 3 expects 40026.
        int gameSpeed;
        // 40003 stands in each row's list and 40002 in none, so these two marks do not depend on
        // the other columns.
        std::vector<int> checked;  // every other command is unchecked
        // 40009, 40011 and 40045 go grey together when saving is off or the mouse is disabled.
        // 40047 follows prevChoice and 40048 nextChoice, and 40007 is grey only under
        // CAPTUREDISABLE 1. The third row has the mouse disabled, prevChoice 1 and nextChoice 0,
        // which greys the three save entries and 40048.
        std::vector<int> greyed;   // every other command is enabled
    };
    const TRefreshCase cases[] = {
        {"defaults", "", false, false, 0, 0, 0, -1, 1, 1, {40003, 40053, 40019, 40024}, {40009, 40011, 40045, 40047, 40048}},
        {"saving allowed, both jumps, on top", "", true, false, 1, 1, 1, 0, 4, 0,
         {40003, 40029, 40040, 40022, 40023}, {}},
        {"saving allowed but the mouse disabled", "", true, true, 0, 0, 1, 1, 0, 3, {40003, 40052, 40018, 40026},
         {40009, 40011, 40045, 40048}},
        {"CAPTUREDISABLE 1 greys the capture", "CAPTUREDISABLE 1\n", true, false, 0, 1, 0, 2, 2, 2,
         {40003, 40053, 40020, 40025}, {40007, 40047}},
        {"CAPTUREDISABLE 2 does not", "CAPTUREDISABLE 2\n", true, false, 0, 1, 1, 2, 2, 2,
         {40003, 40053, 40020, 40025}, {}},
    };
    for (const TRefreshCase& row : cases) {
        UseEnvironment(row.environment);
        // Replaces the variant that UseEnvironment has just set, so it must come after that call.
        SetMainMenu(RefreshModel());
        SetSaveMenuEnabled(row.saveMenu);
        // Needs no counterpart for the other rows: UseEnvironment resets the mouse state at the
        // start of each.
        if (row.mouseDisabled) DisableMouse();
        SetTopmost(row.topmost);
        SetNextChoiceFlag(row.nextChoice);
        SetPrevChoiceFlag(row.prevChoice);
        if (row.moviePlayMethod >= 0) WriteProgramRegInt("MoviePlayMethod", row.moviePlayMethod);
        SetNanido(row.nanido);
        SetGameSpeed(row.gameSpeed);
        // Every mark the refresh owns starts the wrong way round.
        for (TMenuItem& item : GetMainMenu()->items) {
            // An entry the refresh forgot would keep this wrong state and fail below. In the first
            // row 40003 starts unchecked and 40002 checked, so both have to be written, not just
            // the one that ends up checked.
            if (Holds(kCheckedByRefresh, item.id)) item.checked = !Holds(row.checked, item.id);
            if (Holds(kGreyedByRefresh, item.id)) item.greyed = !Holds(row.greyed, item.id);
        }
        Send(platform::WM_INITMENU, 0);
        for (const TMenuItem& item : GetMainMenu()->items) {
            if (Holds(kCheckedByRefresh, item.id)) {
                EXPECT_EQ(item.checked, Holds(row.checked, item.id)) << row.what << ": " << item.id;
            }
            if (Holds(kGreyedByRefresh, item.id)) {
                EXPECT_EQ(item.greyed, Holds(row.greyed, item.id)) << row.what << ": " << item.id;
            }
        }
    }
}

// The refresh runs from scripts too (save_menu_enable): the shown bar
// follows it without the menu being entered.
TEST_F(MainWindowHandlerTest, TheRefreshHandsTheShownBarOn) {
    // The bar has to be shown first, or the refresh would have none to update and the lookup below
    // would find nothing.
    ShowMainMenuBar();
    // Fetches the bar on each call, so every check reads it as the last refresh left it. Only the
    // first title's children are searched, the file menu, and null means there is no bar or no
    // such entry.
    const auto saveOnBar = [this]() -> const platform::TMenuBarItem* {
        const platform::TMenuBar* bar = platform::GetMenuBar(window);
        if (bar == nullptr || bar->items.empty()) return nullptr;
        for (const platform::TMenuBarItem& item : bar->items[0].children)
            if (item.id == 40009) return &item;
        return nullptr;
    };
    UpdateMenuState();
    // Fatal, because the checks after it dereference the entry.
    ASSERT_NE(saveOnBar(), nullptr);
    EXPECT_TRUE(saveOnBar()->greyed);
    // The refresh after this line carries the new setting to the bar; no WM_INITMENU is sent in
    // this test.
    SetSaveMenuEnabled(true);
    UpdateMenuState();
    EXPECT_FALSE(saveOnBar()->greyed);
}

TEST_F(MainWindowHandlerTest, CloseBoxAsksOnceAndNoKeepsTheGameMarkedRunning) {
    // The mark of a running game is set beforehand, as it would be during play; after the answer
    // No it has to read "1" again.
    WriteProgramRegStringFlush("AbnormalTerminateFlg", "1");
    // A second close arrives while the question is open: it is ignored.
    static TWindowHandle Target = platform::kNoWindow;
    // The hook captures nothing, so the window and the result pass through static variables. -1 is
    // no result the second close is expected to give, so the 0 checked later proves that the hook
    // ran. Both are set again below because statics keep their values when the test is repeated in
    // one process.
    static platform::TLResult NestedResult = -1;
    Target = window;
    NestedResult = -1;
    // Runs while the first close is waiting for its box, the one moment at which a second close
    // can meet an open question.
    SetBeforeBoxHook([] {
        EXPECT_TRUE(IsCloseInProgress());
        NestedResult = platform::SendMessage(Target, platform::WM_CLOSE, 0, 0);
    });
    // The answer must be queued before the close is sent, since Send does not return until the box
    // has been answered.
    platform::HeadlessPushBoxAnswer(kBoxNo);
    Send(platform::WM_CLOSE, 0);
    SetBeforeBoxHook(nullptr);
    EXPECT_EQ(NestedResult, 0) << "the second close was sent";
    // One entry in the list means the nested close put up no question of its own.
    EXPECT_EQ(platform::HeadlessShownBoxes(), std::vector<std::string>{"종료하시겠습니까?"});
    EXPECT_FALSE(IsCloseInProgress());
    EXPECT_TRUE(platform::IsWindow(window));
    char flag[8];
    char winStat[8];
    ReadProgramRegString("AbnormalTerminateFlg", "", flag, sizeof flag);
    // The empty default makes sure that a "0" was really stored and is not just what a missing
    // value reads as.
    ReadProgramRegString("WinStat", "", winStat, sizeof winStat);
    EXPECT_STREQ(flag, "1") << "the settings write cleared it; No marks the game running again";
    EXPECT_STREQ(winStat, "0");

    // The next close asks again.
    platform::HeadlessPushBoxAnswer(kBoxNo);
    Send(platform::WM_CLOSE, 0);
    // The list has not been cleared since the first close, so 2 is one question from each. A close
    // still marked as in progress would have left it at 1.
    EXPECT_EQ(platform::HeadlessShownBoxes().size(), 2u);
}

TEST_F(MainWindowHandlerTest, CloseBoxWithGuiExitDialogAsksTheScriptsEvenWithTheMouseDisabled) {
    UseEnvironment("GUIEXITDLG 1\n");
    // A disabled mouse drops menu requests such as the save screen's, but request 95 must get
    // through, or the player could not close the game during such a scene.
    DisableMouse();
    Send(platform::WM_CLOSE, 0);
    EXPECT_EQ(GetPendingSystemRequest(), 95);
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty()) << "no question of our own";
    EXPECT_TRUE(platform::IsWindow(window));
    EXPECT_FALSE(IsCloseInProgress());
}

// ---- dropped files and the compiler -----------------------------------

TWParam SeenDrop = 0;
// Keeps the drop's handle so that Drop can ask about it after the pump. It is added after
// MainWindowHandler and returns 0, so it takes nothing away.
int32_t RecordDrop(TWindowHandle, uint32_t message, TWParam wParam, TLParam) {
    if (message == platform::WM_DROPFILES) SeenDrop = wParam;
    return 0;
}

// Adds a scratch folder and a shell script in the compiler's place. Drop sends a file through the
// window's queue, and CompilerArguments reads what the script wrote down, or finds nothing if it
// was never started.
class DroppedFileTest : public MainWindowHandlerTest {
protected:
    void SetUp() override {
        MainWindowHandlerTest::SetUp();
        folder_ = MakeScratchFolder("drops");
        AddMessageHandler(RecordDrop);
        // Must follow the base SetUp, which has chosen release mode.
        SetReleaseMode(0);
        // A compiler that records its arguments, one a line.
        const std::string compiler = folder_ + "/compiler.sh";
        // The script writes to args.tmp and renames it at the end. A rename within one folder
        // happens in one step, so the waiting test never reads a half-written list.
        ASSERT_TRUE(WriteWholeFile(compiler, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + folder_ +
                                                 "/args.tmp' && mv '" + folder_ + "/args.tmp' '" + folder_ + "/args'\n"));
        // Without the execute permission the script could not be started as a program.
        ASSERT_EQ(chmod(compiler.c_str(), 0755), 0);
        setenv(kDevToolsVariable, "1", 1);
        setenv(kCompilerVariable, compiler.c_str(), 1);
    }
    void TearDown() override {
        unsetenv(kDevToolsVariable);
        unsetenv(kCompilerVariable);
        FreeAllThreads();
        SetVmState(kVmRun);
        MainWindowHandlerTest::TearDown();
        // Comes last, after the variables that name the script in this folder have been removed.
        std::filesystem::remove_all(folder_);
    }
    // Drops the file and says whether the drop reached the later handler
    // already finished.
    bool Drop(const std::string& path) {
        // Cleared first, so that a handle from an earlier drop cannot pass for this one.
        SeenDrop = 0;
        platform::HeadlessInjectDrop(window, {path});
        PumpMessages();
        // A nonzero handle shows that the message reached the later handler; a file count of 0
        // shows that the drop had already been finished by then.
        return SeenDrop != 0 && platform::DragQueryFileCount(SeenDrop) == 0;
    }
    // What the compiler was started with (empty when it was not, within a
    // second).
    std::string CompilerArguments(int waitMs = 2000) const {
        const std::string path = folder_ + "/args";
        // The compiler is a process of its own, so its file turns up some time after the drop. The
        // loop looks every 10 ms: 200 times for the default of 2000, 30 times for 300.
        for (int k = 0; k < waitMs / 10 && !std::filesystem::exists(path); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(path) ? ReadWholeFileText(path) : std::string();
    }
    std::string folder_;
};

// Each row drops one file and checks the name kept afterwards; for a source it also checks that
// the compiler got the path.
TEST_F(DroppedFileTest, ASourceGoesToTheCompilerAndAnyOtherFileClearsTheName) {
    const struct {
        const char* what;
        int accept;
        const char* file;
        bool keptName;
    } cases[] = {
        {"not accepted: nothing taken", 0, "plain.lms", false},
        {"a source in capitals", 1, "Start.LMS", true},
        {"a text source", 2, "scene.txt", true},
        {"a picture", 1, "picture.png", false},
        {"a name ending in lms without the dot", 1, "notalms", false},
    };
    for (const auto& row : cases) {
        SetDragAccept(row.accept);
        // A marker that separates a name left alone from one that was cleared.
        SetDroppedFile("before");
        // Removes the previous row's arguments, or the wait below would end at once with the old
        // path.
        std::filesystem::remove(folder_ + "/args");
        const std::string path = folder_ + "/" + row.file;
        ASSERT_TRUE(WriteWholeFile(path, "source"));
        EXPECT_TRUE(Drop(path)) << row.what << ": the drop is finished";
        // Three outcomes: with accept 0 the marker stays, a source leaves its full path, and any
        // other file leaves an empty name. So "notalms" with accept 1 expects "", because the
        // ending needs its dot.
        const std::string expectedName = row.accept == 0 ? "before" : row.keptName ? path : "";
        EXPECT_EQ(std::string(GetDroppedFile()), expectedName) << row.what;
        if (row.keptName) {
            EXPECT_NE(CompilerArguments().find("/s" + path), std::string::npos) << row.what;
        }
    }
    // Neither a refused drop nor an unaccepted one started the compiler.
    std::filesystem::remove(folder_ + "/args");
    SetDragAccept(1);
    Drop(folder_ + "/picture.png");
    SetDragAccept(0);
    Drop(folder_ + "/plain.lms");
    // Proving that nothing started takes the whole wait each time, so it is kept to 300 ms.
    EXPECT_EQ(CompilerArguments(300), "");
}

TEST_F(DroppedFileTest, ANameTooLongForItsBufferIsNotCut) {
    SetDragAccept(1);
    // The last part alone is 264 characters long, 260 letters and ".lms". The file is never
    // written, as only its name matters here.
    const std::string longName = folder_ + "/" + std::string(260, 'a') + ".lms";
    SetDroppedFile("before");
    Drop(longName);
    // Empty and not "before": the old name is cleared, and no shortened path, which could name
    // another file, takes its place.
    EXPECT_STREQ(GetDroppedFile(), "");
    EXPECT_EQ(CompilerArguments(300), "");
}

// Sends each completion message to a run with one live thread. A restart shows in that thread's
// state, which changes to kThreadEnding.
TEST_F(DroppedFileTest, CompilerDoneRestartsTheRunOnlyInDropModeTwoWithANameHeld) {
    const struct {
        const char* what;
        uint32_t message;
        int accept;
        const char* name;
        bool restarted;
        const char* nameAfter;
    } cases[] = {
        {"finished, mode 2, a name", kCompilerDoneMessage, 2, "a.lms", true, "a.lms"},
        {"finished, mode 1", kCompilerDoneMessage, 1, "a.lms", false, "a.lms"},
        {"finished, mode 2, no name", kCompilerDoneMessage, 2, "", false, ""},
        {"finished without restart", kCompilerDoneNoRestartMessage, 2, "a.lms", false, ""},
    };
    for (const auto& row : cases) {
        // Each row needs its own live thread, since a restart in the row before has left that one
        // ending.
        FreeAllThreads();
        SetVmState(kVmRun);
        TScriptThread* thread = NewThread(0);
        // Clears the done mark, so the 1 expected below comes from this row's message.
        ResetDevToolsState();
        SetDragAccept(row.accept);
        SetDroppedFile(row.name);
        EXPECT_EQ(Send(row.message, 0), 0) << row.what;
        EXPECT_EQ(IsCompilerDone(), 1) << row.what;
        EXPECT_EQ(thread->state == kThreadEnding, row.restarted) << row.what;
        // The plain message keeps the name even when nothing restarts, while the one without
        // restart clears it.
        EXPECT_STREQ(GetDroppedFile(), row.nameAfter) << row.what;
    }
}

}  // namespace
