// The headless backend: no device at all. Windows are the shared layer's
// records and client pictures, input arrives through the control calls,
// boxes are answered from a queue tests fill, the ClipboardText is a string,
// and the clock is virtual (it moves only when advanced or slept).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/dialog_internal.h"
#include "platform/headless/headless_control.h"
#include "platform/native_events.h"
#include "platform/time.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

// Plays the part of a desktop with plain variables: the functions listed in kHeadlessBackend read
// and write them, and the Headless calls at the end let a test set or inspect the same values.
// Injected input goes straight to the shared Deliver functions, and mouse moves and buttons first
// place the cursor. Message boxes and modal dialogs are answered without a player, from a queue or
// a driver, or else by a way out. BoxLock guards the box answers and records; the other variables
// have no lock here.
std::mutex BoxLock;
std::deque<int> BoxAnswers;
// Runs in step with ShownBoxTitles: the same index is the same box.
std::vector<std::string> ShownBoxTexts;
std::vector<std::string> ShownBoxTitles;

std::string ClipboardText;
// Tells a clipboard holding an empty text from one never filled.
bool ClipboardHasText = false;

std::set<TWindowHandle> TextInputOn;
std::map<TWindowHandle, int> PresentCounts;
bool CapsLock = false;
int ScreenWidth = 1920;
int ScreenHeight = 1080;
// Monitors besides the primary one, as a test sets them (none by default).
std::vector<TRect> OtherMonitors;
// While false, WorkAreaRect is not read and the work area follows the screen size.
bool WorkAreaSet = false;
TRect WorkAreaRect;
// One set of insets serves every window.
TFrameInsets WindowFrame;
TWindowHandle CaptureWindow = kNoWindow;
int CursorX = 0;
int CursorY = 0;
bool CursorVisible = true;
bool CursorClipped = false;
TRect CursorClip;
TCursorShape CursorShape = kCursorArrow;
const std::vector<TDisplayMode> kDefaultDisplayModes = {
    {640, 480, 32, 60},  {800, 600, 32, 60},   {1024, 768, 32, 60}, {1280, 720, 32, 60},
    {1280, 800, 32, 60}, {1280, 1024, 32, 60}, {1366, 768, 32, 60}, {1920, 1080, 32, 60},
};
// A copy that tests may replace. It must stay below the defaults, since variables of one source
// file are initialised in order.
std::vector<TDisplayMode> DisplayModes = kDefaultDisplayModes;

const char* ButtonsName(TBoxButtons buttons) {
    switch (buttons) {
        case TBoxButtons::kButtonsOk: return "OK";
        case TBoxButtons::kButtonsOkCancel: return "OK/Cancel";
        case TBoxButtons::kButtonsYesNo: return "Yes/No";
        case TBoxButtons::kButtonsRetryCancel: return "Retry/Cancel";
    }
    return "?";
}

// The answer that leaves the box without going round again: never Retry.
int WayOut(TBoxButtons buttons) {
    // These are the Win32 results: 1 is OK, 2 is Cancel and 7 is No.
    switch (buttons) {
        case TBoxButtons::kButtonsOk: return 1;
        case TBoxButtons::kButtonsOkCancel: return 2;
        case TBoxButtons::kButtonsYesNo: return 7;
        case TBoxButtons::kButtonsRetryCancel: return 2;
    }
    return 1;
}

bool Init() {
    // Batch runs may ask for real time (LUMETO_CLOCK=real); tests and the
    // default headless run use the virtual clock, which sleeping advances.
    const char* clock = std::getenv("LUMETO_CLOCK");
    // Just the exact word "real" gives real time; any other value, or none, keeps the virtual
    // clock.
    UseVirtualClock(!(clock && std::string(clock) == "real"));
    return true;
}

// The device goes back to how it started; box answers and the record of
// shown boxes belong to the test and stay.
void Quit() {
    TextInputOn.clear();
    PresentCounts.clear();
    CaptureWindow = kNoWindow;
    DisplayModes = kDefaultDisplayModes;
    ScreenWidth = 1920;
    ScreenHeight = 1080;
    OtherMonitors.clear();
    WorkAreaSet = false;
    WindowFrame = TFrameInsets{};
    CapsLock = false;
    CursorX = CursorY = 0;
    CursorVisible = true;
    CursorClipped = false;
    CursorClip = TRect{};
    CursorShape = kCursorArrow;
}

bool CreateNative(const TNativeWindowState&) { return true; }
// Drops what is kept by handle, so a window that later gets the same handle starts without text
// input, presents or capture.
void DestroyNative(TWindowHandle window) {
    TextInputOn.erase(window);
    PresentCounts.erase(window);
    if (CaptureWindow == window) CaptureWindow = kNoWindow;
}
void UpdateNative(const TNativeWindowState&) {}
void RaiseNative(TWindowHandle) {}
TFrameInsets FrameInsets(TWindowHandle) { return WindowFrame; }

bool ScreenSize(int* width, int* height) {
    *width = ScreenWidth;
    *height = ScreenHeight;
    return true;
}

bool VirtualScreenBounds(TRect* bounds) {
    // Starts from the primary monitor at the origin and grows to take in the others. A monitor
    // from -1280,0 to 0,1024 beside 1920 x 1080 gives -1280,0 to 1920,1080. Left and top can thus
    // be negative but not above 0.
    TRect united{0, 0, ScreenWidth, ScreenHeight};
    for (const TRect& monitor : OtherMonitors) {
        united.left = std::min(united.left, monitor.left);
        united.top = std::min(united.top, monitor.top);
        united.right = std::max(united.right, monitor.right);
        united.bottom = std::max(united.bottom, monitor.bottom);
    }
    *bounds = united;
    return true;
}

// The work area a test set; the whole screen while none is set.
bool WorkArea(TRect* area) {
    if (WorkAreaSet) *area = WorkAreaRect;
    else *area = TRect{0, 0, ScreenWidth, ScreenHeight};
    return true;
}

// Counts the call and draws nothing; HeadlessClientPixel reads the pixels from the shared layer's
// picture.
void Present(TWindowHandle window, const TClientPicture&, const TRect&) { ++PresentCounts[window]; }

// There is nothing to collect, because the inject calls deliver their events at once.
void Gather() {}
// Returns at once without an event; the timeout is ignored and the clock is not moved here.
bool Wait(uint32_t) { return false; }

// Does not block. The box is recorded before it is answered, so tests see it whichever way the
// answer comes.
int ShowBox(const TMessageBoxRequest& request) {
    std::lock_guard<std::mutex> hold(BoxLock);
    ShownBoxTexts.push_back(request.textUtf8);
    ShownBoxTitles.push_back(request.titleUtf8);
    if (!BoxAnswers.empty()) {
        // A queued answer is returned as it is, without a check that the box has such a button.
        const int answer = BoxAnswers.front();
        BoxAnswers.pop_front();
        return answer;
    }
    // With no answer queued, a Retry/Cancel box gives 2, so a caller that repeats on Retry comes
    // to an end. The line on stderr shows which box a batch run passed.
    const int answer = WayOut(request.buttons);
    std::fprintf(stderr, "[box %s] %s: %s -> %d\n", ButtonsName(request.buttons), request.titleUtf8.c_str(),
                 request.textUtf8.c_str(), answer);
    return answer;
}

bool SetClipboard(const std::string& utf8) {
    ClipboardText = utf8;
    ClipboardHasText = true;
    return true;
}

bool GetClipboard(std::string* utf8) {
    // On false the caller's string is left as it was.
    if (!ClipboardHasText) return false;
    *utf8 = ClipboardText;
    return true;
}

void SetTextInput(TWindowHandle window, bool on) {
    if (on) TextInputOn.insert(window);
    else TextInputOn.erase(window);
}

// One window at most holds the capture. Turning it off clears it whichever window is passed.
void SetMouseCapture(TWindowHandle window, bool on) { CaptureWindow = on ? window : kNoWindow; }

bool GetCursor(int* x, int* y) {
    *x = CursorX;
    *y = CursorY;
    return true;
}

// Moves the position alone: no mouse event is delivered and CursorClip is not applied.
bool SetCursor(int x, int y) {
    CursorX = x;
    CursorY = y;
    return true;
}

void ShowCursorNative(bool show) { CursorVisible = show; }

void ClipCursorNative(const TRect* screenRect) {
    // Null lifts the clip. The rectangle is only recorded, for HeadlessGetCursorClip to report.
    CursorClipped = screenRect != nullptr;
    CursorClip = screenRect ? *screenRect : TRect{};
}

void SetCursorShapeNative(TCursorShape shape) { CursorShape = shape; }

// An injected pointer event moves the device's cursor there, as a real
// mouse does.
void FollowInjectedPointer(TWindowHandle window, int x, int y) {
    // Turns the client position into a screen position in place. If that fails, the cursor stays
    // where it was.
    if (!ClientToScreen(window, &x, &y)) return;
    CursorX = x;
    CursorY = y;
}
bool CapsToggle() { return CapsLock; }

bool DisplayMode(int index, TDisplayMode* mode) {
    // The sign is tested before the cast, which would turn a negative index into a huge one. False
    // past the end lets a caller count modes upwards from 0.
    if (index < 0 || static_cast<size_t>(index) >= DisplayModes.size()) return false;
    *mode = DisplayModes[static_cast<size_t>(index)];
    return true;
}

// Follows the screen size a test has set, not the DisplayModes list; depth and rate are fixed at
// 32 bits and 60 Hz.
bool DesktopMode(TDisplayMode* mode) {
    *mode = TDisplayMode{ScreenWidth, ScreenHeight, 32, 60};
    return true;
}

// A desktop allows its screen saver until a program holds it off.
bool ScreenSaverEnabled = true;
bool ScreenSaverOn() { return ScreenSaverEnabled; }
void SetScreenSaver(bool on) { ScreenSaverEnabled = on; }

// Modal dialogs: the test's driver acts for the player; without one the
// dialog is cancelled as a box takes its way out, first as the player's
// Cancel and, when the procedure ignores that, by ending the run.
THeadlessDialogDriver DialogDriver = nullptr;
std::set<TWindowHandle> CancelledDialogs;

void IdleModalDialog(TWindowHandle dialog) {
    // A driver takes over completely: while one is set, a dialog it leaves alone is not cancelled
    // here.
    if (DialogDriver) {
        DialogDriver(dialog);
        return;
    }
    const TDialogModel* model = FindDialogModel(dialog);
    const std::string name = model ? model->name : std::string("?");
    // The insert succeeds once for a handle, so the first idle call asks politely and a later one
    // falls through to EndDialog.
    if (CancelledDialogs.insert(dialog).second) {
        std::fprintf(stderr, "[dialog %s] no driver -> Cancel\n", name.c_str());
        // Posted rather than sent, so the dialog procedure gets the Cancel through its message
        // queue and can do its usual cleaning up.
        PostMessage(dialog, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), static_cast<TLParam>(dialog));
        return;
    }
    // Reached when the dialog is still up after its Cancel; without this a procedure that ignores
    // the message would keep the run waiting.
    EndDialog(dialog, IDCANCEL);
}

// ShowBox answers on the spot, so no box needs drawing in a window.
bool DrawsBoxesInWindow(TWindowHandle) { return false; }
bool BarHeights(TWindowHandle, int* menuBar, int* statusBar) {
    *menuBar = 0;
    *statusBar = 0;
    return true;
}

}  // namespace

// The extern is needed: a const object at namespace scope is otherwise private to its source file.
extern const TBackend kHeadlessBackend = {
    .name = "headless",
    .init = Init,
    .quit = Quit,
    .createNativeWindow = CreateNative,
    .destroyNativeWindow = DestroyNative,
    .updateNativeWindow = UpdateNative,
    .raiseNativeWindow = RaiseNative,
    .getFrameInsets = FrameInsets,
    .getScreenSize = ScreenSize,
    .getVirtualScreenBounds = VirtualScreenBounds,
    .getWorkArea = WorkArea,
    .presentClient = Present,
    .gatherEvents = Gather,
    .waitEvent = Wait,
    .showMessageBox = ShowBox,
    .setClipboardText = SetClipboard,
    .getClipboardText = GetClipboard,
    .setTextInput = SetTextInput,
    .setMouseCapture = SetMouseCapture,
    .getCursorPos = GetCursor,
    .setCursorPos = SetCursor,
    .showCursor = ShowCursorNative,
    .clipCursor = ClipCursorNative,
    .setCursorShape = SetCursorShapeNative,
    .getCapsLockToggle = CapsToggle,
    .getDisplayMode = DisplayMode,
    .getDesktopDisplayMode = DesktopMode,
    .isScreenSaverEnabled = ScreenSaverOn,
    .setScreenSaverEnabled = SetScreenSaver,
    .idleModalDialog = IdleModalDialog,
    .drawsBoxesInWindow = DrawsBoxesInWindow,
    .getBarHeights = BarHeights,
};

// ---- test controls ------------------------------------------------------

void HeadlessSetScreenSaverEnabled(bool on) { ScreenSaverEnabled = on; }

// Null brings back the automatic cancelling.
void HeadlessSetDialogDriver(THeadlessDialogDriver driver) { DialogDriver = driver; }

// Answers are used up in the order pushed, one for each box; the number is what ShowBox returns,
// such as 1 for OK or 7 for No.
void HeadlessPushBoxAnswer(int result) {
    std::lock_guard<std::mutex> hold(BoxLock);
    BoxAnswers.push_back(result);
}

void HeadlessClearBoxAnswers() {
    std::lock_guard<std::mutex> hold(BoxLock);
    BoxAnswers.clear();
}

// Gives a copy made under the lock, so boxes shown later do not change it.
std::vector<std::string> HeadlessShownBoxes() {
    std::lock_guard<std::mutex> hold(BoxLock);
    return ShownBoxTexts;
}

std::vector<std::string> HeadlessShownBoxTitles() {
    std::lock_guard<std::mutex> hold(BoxLock);
    return ShownBoxTitles;
}

// Both lists are cleared under one lock, which keeps texts and titles paired.
void HeadlessClearShownBoxes() {
    std::lock_guard<std::mutex> hold(BoxLock);
    ShownBoxTexts.clear();
    ShownBoxTitles.clear();
}

bool HeadlessIsTextInputOn(TWindowHandle window) { return TextInputOn.count(window) != 0; }
// Sends the key event alone; CapsLock changes through HeadlessSetCapsLock, not through an injected
// key.
void HeadlessInjectKey(TWindowHandle window, uint32_t virtualKey, bool down, bool repeat) {
    DeliverKey(window, virtualKey, down, repeat);
}

void HeadlessInjectMouseMove(TWindowHandle window, int x, int y) {
    // The cursor moves first, so a handler that asks for its position during the event finds the
    // new one.
    FollowInjectedPointer(window, x, y);
    DeliverMouseMove(window, x, y);
}

void HeadlessInjectMouseButton(TWindowHandle window, int button, bool down, int x, int y) {
    // A button outside 0 to 4 is dropped before the cast to TMouseButton, and the cursor does not
    // move either.
    if (button < 0 || button > 4) return;
    FollowInjectedPointer(window, x, y);
    DeliverMouseButton(window, static_cast<TMouseButton>(button), down, x, y, false);
}

void HeadlessInjectMouseDoubleClick(TWindowHandle window, int button, int x, int y) {
    if (button < 0 || button > 2) return;
    FollowInjectedPointer(window, x, y);
    // Delivers a single press marked as double. The first click and the release are for the caller
    // to inject.
    DeliverMouseButton(window, static_cast<TMouseButton>(button), true, x, y, true);
}

// Unlike moves and buttons, the wheel leaves the cursor where it is.
void HeadlessInjectWheel(TWindowHandle window, int notches, int x, int y) { DeliverWheel(window, notches, x, y); }
void HeadlessInjectMouseLeave(TWindowHandle window) { DeliverMouseLeave(window); }
void HeadlessInjectClose(TWindowHandle window) { DeliverClose(window); }
void HeadlessInjectFocus(TWindowHandle window, bool gained) { DeliverFocus(window, gained); }

void HeadlessInjectDrop(TWindowHandle window, const std::vector<std::string>& pathsUtf8) {
    // The drop point is fixed at 0,0.
    DeliverDrop(window, pathsUtf8, 0, 0);
}

void HeadlessSetCapsLock(bool on) {
    // Stored before the delivery, so a handler that asks for the toggle sees the new state.
    CapsLock = on;
    DeliverCapsLockToggle(on);
}

// Replaces the whole list until Quit restores the defaults. With an empty list even index 0 fails.
void HeadlessSetDisplayModes(const std::vector<TDisplayMode>& modes) { DisplayModes = modes; }

void HeadlessSetWorkArea(const TRect* area) {
    // Null returns to the whole screen; the old rectangle stays stored but is no longer read.
    WorkAreaSet = area != nullptr;
    if (area) WorkAreaRect = *area;
}

// Changes the desktop mode and the virtual screen as well, and the work area while none is set. No
// event tells the windows.
void HeadlessSetScreenSize(int width, int height) {
    ScreenWidth = width;
    ScreenHeight = height;
}

void HeadlessSetOtherMonitors(const std::vector<TRect>& monitors) { OtherMonitors = monitors; }

void HeadlessSetFrameInsets(const TFrameInsets& insets) { WindowFrame = insets; }

uint32_t HeadlessClientPixel(TWindowHandle window, int x, int y) {
    const TClientPicture picture = GetClientPicture(window);
    // The answer is 0 without a picture or outside it, which a pixel of value 0 cannot be told
    // from.
    if (!picture.pixels || x < 0 || y < 0 || x >= picture.width || y >= picture.height) return 0;
    // Rows follow each other without gaps: at a width of 640, x 3 and y 2 give index 1283.
    return picture.pixels[static_cast<size_t>(y) * picture.width + x];
}

int HeadlessPresentCount(TWindowHandle window) {
    // Looked up with find, because operator[] would add an entry for a window never presented.
    auto found = PresentCounts.find(window);
    return found == PresentCounts.end() ? 0 : found->second;
}

TWindowHandle HeadlessCaptureWindow() { return CaptureWindow; }

void HeadlessGetCursor(int* x, int* y, bool* visible) {
    *x = CursorX;
    *y = CursorY;
    *visible = CursorVisible;
}

bool HeadlessGetCursorClip(TRect* screenRect) {
    // The rectangle is written only while a clip is in force, so check the result before reading
    // it.
    if (CursorClipped) *screenRect = CursorClip;
    return CursorClipped;
}

TCursorShape HeadlessGetCursorShape() { return CursorShape; }

}  // namespace platform
