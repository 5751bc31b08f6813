// The headless backend: no device at all. Windows are the shared layer's
// records and client pictures, input arrives through the control calls,
// boxes are answered from a queue tests fill, the clipboard is a string,
// and the clock is virtual (it moves only when advanced or slept).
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

std::mutex boxLock;
std::deque<int> boxAnswers;
std::vector<std::string> shownBoxTexts;
std::vector<std::string> shownBoxTitles;

std::string clipboard;
bool clipboardHasText = false;

std::set<TWindowHandle> textInputOn;
int textInputCalls = 0;
std::map<TWindowHandle, int> presentCounts;
bool capsLock = false;
int screenWidth = 1920;
int screenHeight = 1080;
TWindowHandle capture = kNoWindow;
int cursorX = 0;
int cursorY = 0;
bool cursorVisible = true;
const std::vector<TDisplayMode> kDefaultDisplayModes = {
    {640, 480, 32, 60},  {800, 600, 32, 60},   {1024, 768, 32, 60}, {1280, 720, 32, 60},
    {1280, 800, 32, 60}, {1280, 1024, 32, 60}, {1366, 768, 32, 60}, {1920, 1080, 32, 60},
};
std::vector<TDisplayMode> displayModes = kDefaultDisplayModes;

const char* ButtonsName(TBoxButtons buttons) {
    switch (buttons) {
        case TBoxButtons::OK: return "OK";
        case TBoxButtons::OKCancel: return "OK/Cancel";
        case TBoxButtons::YesNo: return "Yes/No";
        case TBoxButtons::RetryCancel: return "Retry/Cancel";
    }
    return "?";
}

// The answer that leaves the box without going round again: never Retry.
int WayOut(TBoxButtons buttons) {
    switch (buttons) {
        case TBoxButtons::OK: return 1;
        case TBoxButtons::OKCancel: return 2;
        case TBoxButtons::YesNo: return 7;
        case TBoxButtons::RetryCancel: return 2;
    }
    return 1;
}

bool Init() {
    // Batch runs may ask for real time (LUMETO_CLOCK=real); tests and the
    // default headless run use the virtual clock, which sleeping advances.
    const char* clock = std::getenv("LUMETO_CLOCK");
    UseVirtualClock(!(clock && std::string(clock) == "real"));
    return true;
}

// The device goes back to how it started; box answers and the record of
// shown boxes belong to the test and stay.
void Quit() {
    textInputOn.clear();
    presentCounts.clear();
    capture = kNoWindow;
    displayModes = kDefaultDisplayModes;
    screenWidth = 1920;
    screenHeight = 1080;
    capsLock = false;
    cursorX = cursorY = 0;
    cursorVisible = true;
}

bool CreateNative(const TNativeWindowState&) { return true; }
void DestroyNative(TWindowHandle window) {
    textInputOn.erase(window);
    presentCounts.erase(window);
    if (capture == window) capture = kNoWindow;
}
void UpdateNative(const TNativeWindowState&) {}
void RaiseNative(TWindowHandle) {}
TFrameInsets FrameInsets(TWindowHandle) { return {}; }

bool ScreenSize(int* width, int* height) {
    *width = screenWidth;
    *height = screenHeight;
    return true;
}

void Present(TWindowHandle window, const TClientPicture&, const TRect&) { ++presentCounts[window]; }

void Gather() {}
bool Wait(uint32_t) { return false; }

int ShowBox(const TMessageBoxRequest& request) {
    std::lock_guard<std::mutex> hold(boxLock);
    shownBoxTexts.push_back(request.textUtf8);
    shownBoxTitles.push_back(request.titleUtf8);
    if (!boxAnswers.empty()) {
        const int answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    }
    const int answer = WayOut(request.buttons);
    std::fprintf(stderr, "[box %s] %s: %s -> %d\n", ButtonsName(request.buttons), request.titleUtf8.c_str(),
                 request.textUtf8.c_str(), answer);
    return answer;
}

bool SetClipboard(const std::string& utf8) {
    clipboard = utf8;
    clipboardHasText = true;
    return true;
}

bool GetClipboard(std::string* utf8) {
    if (!clipboardHasText) return false;
    *utf8 = clipboard;
    return true;
}

void SetTextInput(TWindowHandle window, bool on) {
    ++textInputCalls;
    if (on) textInputOn.insert(window);
    else textInputOn.erase(window);
}

void SetMouseCapture(TWindowHandle window, bool on) { capture = on ? window : kNoWindow; }

bool GetCursor(int* x, int* y) {
    *x = cursorX;
    *y = cursorY;
    return true;
}

bool SetCursor(int x, int y) {
    cursorX = x;
    cursorY = y;
    return true;
}

void ShowCursorNative(bool show) { cursorVisible = show; }
bool CapsToggle() { return capsLock; }

bool DisplayMode(int index, TDisplayMode* mode) {
    if (index < 0 || static_cast<size_t>(index) >= displayModes.size()) return false;
    *mode = displayModes[static_cast<size_t>(index)];
    return true;
}

bool DesktopMode(TDisplayMode* mode) {
    *mode = TDisplayMode{screenWidth, screenHeight, 32, 60};
    return true;
}

// A desktop allows its screen saver until a program holds it off.
bool screenSaverEnabled = true;
bool ScreenSaverOn() { return screenSaverEnabled; }
void SetScreenSaver(bool on) { screenSaverEnabled = on; }

// Modal dialogs: the test's driver acts for the player; without one the
// dialog is cancelled as a box takes its way out, first as the player's
// Cancel and, when the procedure ignores that, by ending the run.
THeadlessDialogDriver dialogDriver = nullptr;
std::set<TWindowHandle> cancelledDialogs;

void IdleModalDialog(TWindowHandle dialog) {
    if (dialogDriver) {
        dialogDriver(dialog);
        return;
    }
    const TDialogModel* model = FindDialogModel(dialog);
    const std::string name = model ? model->name : std::string("?");
    if (cancelledDialogs.insert(dialog).second) {
        std::fprintf(stderr, "[dialog %s] no driver -> Cancel\n", name.c_str());
        PostMessage(dialog, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), static_cast<TLParam>(dialog));
        return;
    }
    EndDialog(dialog, IDCANCEL);
}

bool DrawsBoxesInWindow(TWindowHandle) { return false; }
bool BarHeights(TWindowHandle, int* menuBar, int* statusBar) {
    *menuBar = 0;
    *statusBar = 0;
    return true;
}

}  // namespace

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

void HeadlessSetScreenSaverEnabled(bool on) { screenSaverEnabled = on; }

void HeadlessSetDialogDriver(THeadlessDialogDriver driver) { dialogDriver = driver; }

void HeadlessPushBoxAnswer(int result) {
    std::lock_guard<std::mutex> hold(boxLock);
    boxAnswers.push_back(result);
}

void HeadlessClearBoxAnswers() {
    std::lock_guard<std::mutex> hold(boxLock);
    boxAnswers.clear();
}

std::vector<std::string> HeadlessShownBoxes() {
    std::lock_guard<std::mutex> hold(boxLock);
    return shownBoxTexts;
}

std::vector<std::string> HeadlessShownBoxTitles() {
    std::lock_guard<std::mutex> hold(boxLock);
    return shownBoxTitles;
}

void HeadlessClearShownBoxes() {
    std::lock_guard<std::mutex> hold(boxLock);
    shownBoxTexts.clear();
    shownBoxTitles.clear();
}

bool HeadlessIsTextInputOn(TWindowHandle window) { return textInputOn.count(window) != 0; }
int HeadlessTextInputCallCount() { return textInputCalls; }

void HeadlessInjectKey(TWindowHandle window, uint32_t virtualKey, bool down, bool repeat) {
    DeliverKey(window, virtualKey, down, repeat);
}

void HeadlessInjectChar(TWindowHandle window, uint32_t character) {
    PostMessage(window, WM_CHAR, character, 1);
}

void HeadlessInjectMouseMove(TWindowHandle window, int x, int y) { DeliverMouseMove(window, x, y); }

void HeadlessInjectMouseButton(TWindowHandle window, int button, bool down, int x, int y) {
    if (button < 0 || button > 4) return;
    DeliverMouseButton(window, static_cast<TMouseButton>(button), down, x, y, false);
}

void HeadlessInjectWheel(TWindowHandle window, int notches, int x, int y) { DeliverWheel(window, notches, x, y); }
void HeadlessInjectClose(TWindowHandle window) { DeliverClose(window); }
void HeadlessInjectFocus(TWindowHandle window, bool gained) { DeliverFocus(window, gained); }

void HeadlessInjectDrop(TWindowHandle window, const std::vector<std::string>& pathsUtf8) {
    DeliverDrop(window, pathsUtf8, 0, 0);
}

void HeadlessSetCapsLock(bool on) {
    capsLock = on;
    DeliverCapsLockToggle(on);
}

void HeadlessSetDisplayModes(const std::vector<TDisplayMode>& modes) { displayModes = modes; }

void HeadlessSetScreenSize(int width, int height) {
    screenWidth = width;
    screenHeight = height;
}

uint32_t HeadlessClientPixel(TWindowHandle window, int x, int y) {
    const TClientPicture picture = GetClientPicture(window);
    if (!picture.pixels || x < 0 || y < 0 || x >= picture.width || y >= picture.height) return 0;
    return picture.pixels[static_cast<size_t>(y) * picture.width + x];
}

int HeadlessPresentCount(TWindowHandle window) {
    auto found = presentCounts.find(window);
    return found == presentCounts.end() ? 0 : found->second;
}

TWindowHandle HeadlessCaptureWindow() { return capture; }

void HeadlessGetCursor(int* x, int* y, bool* visible) {
    *x = cursorX;
    *y = cursorY;
    *visible = cursorVisible;
}

}  // namespace platform
