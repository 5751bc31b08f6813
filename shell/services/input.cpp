// The input handler of the main window's chain, which feeds the live input
// slots from key, button and wheel messages, and the input reset, CapsLock
// and Space-key switches start-up uses (see input.h).
#include "shell/services/input.h"

#include <cstdint>

#include "engine/skip_modes.h"
#include "platform/input_state.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/services/input_state.h"
#include "shell/services/main_window.h"
#include "shell/services/mouse_state.h"

namespace {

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

constexpr int kSlotTab = 128;
constexpr int kSlotShiftTab = 129;
constexpr int kSlotUp = 132;
constexpr int kSlotDown = 133;
constexpr int kSlotRight = 134;
constexpr int kSlotLeft = 135;

// The bits in the order a press or release applies them.
struct TMapBit {
    uint16_t bit;
    int slot;  // -1: the key's own slot
};
constexpr TMapBit kMapOrder[] = {
    {kMapOwn, -1},          {kMapDecide, kInputDecide}, {kMapCancel, kInputCancel},
    {kMapMiddle, kInputMiddle}, {kMapUp, kSlotUp},      {kMapDown, kSlotDown},
    {kMapRight, kSlotRight}, {kMapLeft, kSlotLeft},     {kMapErase, kInputErase},
};

struct TKeyMap {
    uint16_t entry[256] = {};
};

constexpr TKeyMap MakeInitialKeyMap() {
    TKeyMap map;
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
    for (uint8_t code : {0x27, 0x64}) map.entry[code] = kMapOwn | kMapRight;
    for (uint8_t code : {0x25, 0x66}) map.entry[code] = kMapOwn | kMapLeft;
    for (uint8_t code : {0x10, 0x11, 0x14}) map.entry[code] = kMapOwn | kMapMiddle;
    return map;
}

TKeyMap KeyMap = MakeInitialKeyMap();

// A press of decide or cancel first ends skipping (fast-forward keeps
// running); every press marks the slot held and stamps it.
void PressSlot(int slot) {
    if ((slot == kInputDecide || slot == kInputCancel) && IsFastForward() == 0) SetSkipMode(kSkipModeOff);
    RecordInputPress(slot);
}

void ApplyKeyMap(uint32_t code, bool press) {
    const uint16_t entry = KeyMap.entry[code];
    for (const TMapBit& step : kMapOrder) {
        if ((entry & step.bit) == 0) continue;
        const int slot = step.slot < 0 ? static_cast<int>(code) : step.slot;
        if (press) PressSlot(slot);
        else RecordInputRelease(slot);
    }
}

void OnKeyDown(uint32_t code) {
    if (code == platform::VK_TAB && (KeyMap.entry[code] & kMapOwn) != 0) {
        if (platform::GetAsyncKeyState(platform::VK_SHIFT) < 0) {
            PressSlot(kSlotShiftTab);
            PressSlot(kSlotRight);
        } else {
            PressSlot(kSlotTab);
            PressSlot(kSlotLeft);
        }
    }
    ApplyKeyMap(code, true);
}

void OnKeyUp(uint32_t code) {
    if (code == platform::VK_TAB && (KeyMap.entry[code] & kMapOwn) != 0) {
        RecordInputRelease(kSlotTab);
        RecordInputRelease(kSlotShiftTab);
        RecordInputRelease(kSlotRight);
        RecordInputRelease(kSlotLeft);
    }
    ApplyKeyMap(code, false);
}

void ReleaseEverySlot() {
    for (int slot = 0; slot < kInputSlotCount; ++slot) RecordInputRelease(slot);
}

// Client coordinates taken unsigned, so a captured point left of or above
// the window counts as outside.
void OnMousePosition(TWindowHandle window, TLParam lParam) {
    const int x = static_cast<int>(platform::LowWord(static_cast<uint32_t>(lParam)));
    const int y = static_cast<int>(platform::HighWord(static_cast<uint32_t>(lParam)));
    platform::TRect client;
    if (!platform::GetClientRect(window, &client) || x >= client.right || y >= client.bottom) {
        RecordInputRelease(kInputDecide);
        RecordInputRelease(kInputMiddle);
        RecordInputRelease(kInputCancel);
        return;
    }
    RecordMousePosition(x, y);
}

void OnButton(TWindowHandle window, int slot, bool press, TLParam lParam) {
    if (press) {
        platform::SetCapture(window);
        PressSlot(slot);
    } else {
        platform::ReleaseCapture();
        RecordInputRelease(slot);
    }
    OnMousePosition(window, lParam);
}

}  // namespace

int32_t InputMessageHandler(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    switch (message) {
        case platform::WM_SETFOCUS:
        case platform::WM_KILLFOCUS:
            ReleaseEverySlot();
            break;
        case platform::WM_KEYDOWN:
            if (wParam < 256) OnKeyDown(static_cast<uint32_t>(wParam));
            break;
        case platform::WM_KEYUP:
            if (wParam < 256) OnKeyUp(static_cast<uint32_t>(wParam));
            break;
        case platform::WM_MOUSEWHEEL: {
            // The wheel stamps its slot without holding it.
            const int delta = platform::WheelDeltaFromWParam(wParam);
            const int slot = delta > 0 ? kInputWheelForward : (delta < 0 ? kInputWheelBack : -1);
            if (slot >= 0) RecordInputStamp(slot);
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
            OnMousePosition(window, lParam);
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

int GetSpaceKeyMode() { return KeyMap.entry[platform::VK_SPACE] == (kMapOwn | kMapErase) ? 1 : 0; }
