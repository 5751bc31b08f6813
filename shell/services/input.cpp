// The input handler of the main window's chain: key, button, wheel and
// mouse-move messages into the live input slots through the key map, the
// skip and auto modes from Shift, Ctrl and CapsLock, the pointer's mode,
// and the input reset, CapsLock and Space-key switches.
#include "shell/services/input.h"

#include <cstdint>

#include "engine/skip_modes.h"
#include "platform/input_state.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/input_joystick.h"
#include "shell/services/input_state.h"
#include "shell/services/main_window.h"
#include "shell/services/mouse_state.h"

namespace {

// A child window's button going down, told to its parent. No child windows
// exist yet; the movie window will be one.
constexpr uint32_t WM_PARENTNOTIFY = 0x0210;

// Key-map bits: which slots a key records.
enum : uint16_t {
    kMapOwn = 1,
    kMapDecide = 2,
    kMapCancel = 4,
    kMapUp = 8,
    kMapDown = 16,
    kMapRight = 32,
    kMapLeft = 64,
    kMapMiddle = 128,
    kMapErase = 256,
};

// The bits in the order a press or release applies them.
struct TMapBit {
    uint16_t bit;
    int slot;  // -1: the key's own slot
};
constexpr TMapBit kMapOrder[] = {
    {kMapOwn, -1},          {kMapDecide, kInputDecide}, {kMapCancel, kInputCancel},
    {kMapMiddle, kInputMiddle}, {kMapUp, kInputUp},     {kMapDown, kInputDown},
    {kMapRight, kInputRight}, {kMapLeft, kInputLeft},   {kMapErase, kInputErase},
};

struct TKeyTable {
    uint16_t entry[256] = {};
};

constexpr TKeyTable MakeInitialKeyMap() {
    TKeyTable map;
    const uint8_t ownOnly[] = {0x05, 0x09, 0x0C, 0x17, 0x21, 0x22, 0x24, 0x2F, 0x40, 0x59, 0x61,
                               0x63, 0x65, 0x67, 0x69, 0x90, 0x91};
    for (uint8_t code : ownOnly) map.entry[code] = kMapOwn;
    for (int code = 0x30; code <= 0x38; ++code) map.entry[code] = kMapOwn;  // digits 0-8; 9 records nothing
    for (int code = 0x41; code <= 0x57; ++code) map.entry[code] = kMapOwn;  // A-W
    for (int code = 0x6A; code <= 0x6F; ++code) map.entry[code] = kMapOwn;  // numpad operators
    for (uint8_t code : {0x0D, 0x20, 0x58}) map.entry[code] = kMapOwn | kMapDecide;
    for (uint8_t code : {0x1B, 0x23, 0x2D, 0x2E, 0x5A, 0x60}) map.entry[code] = kMapOwn | kMapCancel;
    for (uint8_t code : {0x26, 0x68}) map.entry[code] = kMapOwn | kMapUp;
    for (uint8_t code : {0x28, 0x62}) map.entry[code] = kMapOwn | kMapDown;
    // Right shares its slot with numpad 4 and Left with numpad 6.
    for (uint8_t code : {0x27, 0x64}) map.entry[code] = kMapOwn | kMapRight;
    for (uint8_t code : {0x25, 0x66}) map.entry[code] = kMapOwn | kMapLeft;
    for (uint8_t code : {0x10, 0x11, 0x14}) map.entry[code] = kMapOwn | kMapMiddle;
    return map;
}

// Keys that leave the pointer in mouse mode: Shift, Ctrl, Space, F1-F24.
constexpr TKeyTable MakeNoSwitchKeys() {
    TKeyTable keys;
    for (uint8_t code : {0x10, 0x11, 0x20}) keys.entry[code] = 1;
    for (int code = 0x70; code <= 0x87; ++code) keys.entry[code] = 1;
    return keys;
}

TKeyTable KeyMap = MakeInitialKeyMap();
constexpr TKeyTable kNoSwitchKeys = MakeNoSwitchKeys();
int KeyboardLocked = 0;
int SkipKeyAutoFlag = 0;

bool IsInputDisabled() { return IsMouseDisabled() != 0; }

void ApplyKeyMap(uint32_t code, bool press) {
    const uint16_t entry = KeyMap.entry[code];
    for (const TMapBit& step : kMapOrder) {
        if ((entry & step.bit) == 0) continue;
        const int slot = step.slot < 0 ? static_cast<int>(code) : step.slot;
        if (press) RecordInputPress(slot);
        else RecordInputRelease(slot);
    }
}

// Shift skips read text, Ctrl everything (or as set_fast_mode with
// CTRLKEYDEF), CapsLock ends skipping; each remembers whether auto mode was
// on, so releasing Shift or Ctrl goes back to it. Fast-forward keeps running.
void SwitchSkipOnKeyDown(uint32_t code) {
    if (code == platform::VK_SHIFT) {
        // CapsLock skipping on: Shift changes nothing.
        if (platform::IsCapsLockToggled() && !IsInputDisabled()) return;
        SkipKeyAutoFlag |= IsAutoMode();
        if (IsFastForward() == 0) SetSkipMode(kSkipModeReadText);
    } else if (code == platform::VK_CONTROL) {
        SkipKeyAutoFlag |= IsAutoMode();
        if (IsFastForward() == 0) SetSkipMode(GetEnvCtrlKeyDef() == 0 ? kSkipModeForce : kSkipModeFast);
    } else if (code == platform::VK_CAPITAL) {
        SkipKeyAutoFlag |= IsAutoMode();
        if (IsFastForward() == 0) SetSkipMode(kSkipModeOff);
    }
}

void SwitchSkipOnKeyUp(uint32_t code) {
    if (code == platform::VK_SHIFT || code == platform::VK_CONTROL) {
        if (IsFastForward() == 0) SetSkipMode(SkipKeyAutoFlag != 0 ? kSkipModeAuto : kSkipModeOff);
        SkipKeyAutoFlag = 0;
    } else if (code == platform::VK_CAPITAL) {
        SkipKeyAutoFlag |= IsAutoMode();
        if (IsFastForward() == 0) SetSkipMode(kSkipModeOff);
    }
}

bool TabRecordsItsSlots(uint32_t code) {
    return code == platform::VK_TAB && (KeyMap.entry[code] & kMapOwn) != 0;
}

void OnKeyDown(uint32_t code) {
    SetLastKey(static_cast<int>(code));
    // Before the lock: the skip keys work while the keyboard is locked.
    SwitchSkipOnKeyDown(code);
    if (kNoSwitchKeys.entry[code] == 0) EnterKeyboardMode();
    if (KeyboardLocked != 0) return;
    if (TabRecordsItsSlots(code)) {
        // The held state only: the "pressed since" bit belongs to scripts.
        if (platform::IsKeyHeld(platform::VK_SHIFT)) {
            RecordPlainInputPress(kInputShiftTab);
            RecordPlainInputPress(kInputRight);
        } else {
            RecordPlainInputPress(kInputTab);
            RecordPlainInputPress(kInputLeft);
        }
    }
    ApplyKeyMap(code, true);
}

void OnKeyUp(uint32_t code) {
    SwitchSkipOnKeyUp(code);
    if (kNoSwitchKeys.entry[code] == 0) EnterKeyboardMode();
    if (KeyboardLocked != 0) return;
    if (TabRecordsItsSlots(code)) {
        RecordInputRelease(kInputTab);
        RecordInputRelease(kInputShiftTab);
        RecordInputRelease(kInputRight);
        RecordInputRelease(kInputLeft);
    }
    ApplyKeyMap(code, false);
}

// Client coordinates taken unsigned, so a captured point left of or above
// the window counts as outside.
void OnMousePosition(TLParam lParam) {
    const int x = static_cast<int>(platform::LowWord(static_cast<uint32_t>(lParam)));
    const int y = static_cast<int>(platform::HighWord(static_cast<uint32_t>(lParam)));
    if (IsWindowPointInView(x, y) == 0) {
        RecordInputRelease(kInputDecide);
        RecordInputRelease(kInputMiddle);
        RecordInputRelease(kInputCancel);
        return;
    }
    TrackMousePoint(x, y);
}

void OnButton(TWindowHandle window, int slot, bool press, TLParam lParam) {
    if (press) {
        platform::SetCapture(window);
        RecordInputPress(slot);
    } else {
        platform::ReleaseCapture();
        RecordInputRelease(slot);
    }
    OnMousePosition(lParam);
}

// A button going down in a child window: a click of its slot.
void OnParentNotify(TWParam wParam) {
    int slot = -1;
    switch (platform::LowWord(wParam)) {
        case platform::WM_LBUTTONDOWN: slot = kInputDecide; break;
        case platform::WM_RBUTTONDOWN: slot = kInputCancel; break;
        case platform::WM_MBUTTONDOWN: slot = kInputMiddle; break;
        default: return;
    }
    RecordInputPress(slot);
    RecordInputRelease(slot);
}

}  // namespace

int32_t InputMessageHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    switch (message) {
        case platform::WM_SETFOCUS:
        case platform::WM_KILLFOCUS:
            ReleaseEveryInputSlot();
            break;
        case platform::WM_KEYDOWN:
            if (wParam < 256) OnKeyDown(static_cast<uint32_t>(wParam));
            break;
        case platform::WM_KEYUP:
            if (wParam < 256) OnKeyUp(static_cast<uint32_t>(wParam));
            break;
        case platform::WM_SYSKEYDOWN:
        case platform::WM_SYSKEYUP:
            // System keys are never recorded; a locked keyboard swallows Alt
            // so that it opens no menu.
            if (KeyboardLocked != 0) {
                SetMessageResult(1);
                return 1;
            }
            break;
        case platform::WM_MOUSEWHEEL: {
            // The wheel stamps its slot without holding it.
            const int delta = platform::WheelDeltaFromWParam(wParam);
            if (delta > 0) RecordInputStamp(kInputWheelForward);
            else if (delta < 0) RecordInputStamp(kInputWheelBack);
            break;
        }
        case platform::WM_LBUTTONDOWN:
        case platform::WM_LBUTTONDBLCLK:
            OnButton(window, kInputDecide, true, lParam);
            break;
        case platform::WM_RBUTTONDOWN:
        case platform::WM_RBUTTONDBLCLK:
            OnButton(window, kInputCancel, true, lParam);
            break;
        case platform::WM_MBUTTONDOWN:
        case platform::WM_MBUTTONDBLCLK:
            OnButton(window, kInputMiddle, true, lParam);
            break;
        case platform::WM_LBUTTONUP:
            OnButton(window, kInputDecide, false, lParam);
            break;
        case platform::WM_RBUTTONUP:
            OnButton(window, kInputCancel, false, lParam);
            break;
        case platform::WM_MBUTTONUP:
            OnButton(window, kInputMiddle, false, lParam);
            break;
        case platform::WM_MOUSEMOVE:
            if (IsMouseTracking() != 0) platform::TrackMouseLeave(window);
            OnMousePosition(lParam);
            break;
        case platform::WM_MOUSELEAVE:
            EndMouseTracking();
            break;
        case WM_PARENTNOTIFY:
            OnParentNotify(wParam);
            break;
        default:
            break;
    }
    return 0;
}

void InitInput() {
    // Added once: a second add finds it in the chain and changes nothing.
    AddMessageHandler(InputMessageHandler);
    ClearInputSlots();
    KeyboardLocked = 0;
    SetJoystickMode(1);
}

void SetCapsLock(int on) {
    const bool wanted = on != 0;
    if (platform::IsCapsLockToggled() == wanted) return;
    platform::SynthesizeKeyEvent(platform::VK_CAPITAL, true);
    platform::SynthesizeKeyEvent(platform::VK_CAPITAL, false);
}

void SetSpaceKeyMode(int mode) {
    if (mode == 1) KeyMap.entry[platform::VK_SPACE] = kMapOwn | kMapErase;
    else if (mode == 0) KeyMap.entry[platform::VK_SPACE] = kMapOwn | kMapDecide;
}

int GetKeyMapEntry(int code) { return code >= 0 && code < 256 ? KeyMap.entry[code] : 0; }

int LockKeyboard() {
    const int wasUnlocked = KeyboardLocked == 0 ? 1 : 0;
    KeyboardLocked = 1;
    return wasUnlocked;
}
