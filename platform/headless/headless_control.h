// Controls of the headless backend for tests and batch runs: box answers,
// the record of shown boxes, native input injection and the client picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input_state.h"
#include "platform/joystick.h"
#include "platform/window.h"

namespace platform {

// Answers for the next message boxes, taken in order (TBoxResult codes).
void HeadlessPushBoxAnswer(int result);
void HeadlessClearBoxAnswers();
// Texts of the boxes shown so far, UTF-8, in order.
std::vector<std::string> HeadlessShownBoxes();
void HeadlessClearShownBoxes();

// Titles of the boxes shown so far, UTF-8, in order (same length as above).
std::vector<std::string> HeadlessShownBoxTitles();

// Called once per idle turn of every modal dialog run with the dialog that
// waits for the player; it acts through the calls of platform/dialog.h
// (ClickControl, DragSlider ...). Without a driver a modal dialog gets the
// player's Cancel, and is ended with IDCANCEL when its procedure ignores
// that, with a line on stderr. Null removes the driver.
using THeadlessDialogDriver = void (*)(TWindowHandle dialog);
void HeadlessSetDialogDriver(THeadlessDialogDriver driver);

// Whether text input (the input method) is on for a window.
bool HeadlessIsTextInputOn(TWindowHandle window);

// The desktop's screen-saver switch as a test finds or sets it (read it back
// with platform::IsScreenSaverEnabled).
void HeadlessSetScreenSaverEnabled(bool on);

// Native input as a device would deliver it; it arrives as window messages
// at the next pump. Coordinates are client coordinates of `window`.
void HeadlessInjectKey(TWindowHandle window, uint32_t virtualKey, bool down, bool repeat = false);
void HeadlessInjectMouseMove(TWindowHandle window, int x, int y);
// button: 0 left, 1 right, 2 middle. Pointer events also move the cursor.
void HeadlessInjectMouseButton(TWindowHandle window, int button, bool down, int x, int y);
// The second press of a double click (button 0, 1 or 2).
void HeadlessInjectMouseDoubleClick(TWindowHandle window, int button, int x, int y);
void HeadlessInjectWheel(TWindowHandle window, int notches, int x, int y);
// The pointer leaves the window (WM_MOUSELEAVE when it was asked for).
void HeadlessInjectMouseLeave(TWindowHandle window);
void HeadlessInjectClose(TWindowHandle window);
void HeadlessInjectFocus(TWindowHandle window, bool gained);
// Paths are UTF-8 as a desktop delivers them.
void HeadlessInjectDrop(TWindowHandle window, const std::vector<std::string>& pathsUtf8);
void HeadlessSetCapsLock(bool on);

// Joystick `index` (0 or 1) plugged in with this reading (set again to move
// it), or taken away; none is plugged in at the start.
void HeadlessSetJoystick(int index, const TJoystickReading& reading);
void HeadlessUnplugJoystick(int index);

// The headless screen size (default 1920 x 1080) and its display modes
// (default: common sizes from 640 x 480 to 1920 x 1080 at 32 bits, 60 Hz).
void HeadlessSetScreenSize(int width, int height);
// Monitors besides the primary one (screen coordinates; none by default):
// the virtual screen is their bounds united with the primary screen's.
void HeadlessSetOtherMonitors(const std::vector<TRect>& monitors);
// The frame every window reports (none by default, as a window manager
// that tells no frame sizes).
void HeadlessSetFrameInsets(const TFrameInsets& insets);
void HeadlessSetDisplayModes(const std::vector<TDisplayMode>& modes);
// The primary screen's work area (null: the whole screen, the default).
void HeadlessSetWorkArea(const TRect* area);

// A window's client picture pixel (b | g << 8 | r << 16), 0 outside.
uint32_t HeadlessClientPixel(TWindowHandle window, int x, int y);
// Times the client picture was shown (EndPaint calls).
int HeadlessPresentCount(TWindowHandle window);

// Whether the mouse is captured by a window; the cursor position.
TWindowHandle HeadlessCaptureWindow();
void HeadlessGetCursor(int* x, int* y, bool* visible);
// The rectangle the device confines the cursor to (false while free) and
// the shape it shows.
bool HeadlessGetCursorClip(TRect* screenRect);
TCursorShape HeadlessGetCursorShape();

}  // namespace platform
