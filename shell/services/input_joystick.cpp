// Joystick selection, the focus filter and the poll that turns joystick
// flags into synthesized key events.
#include "shell/services/input_joystick.h"

#include <cstdlib>

#include "platform/input_state.h"
#include "platform/joystick.h"
#include "platform/time.h"
#include "platform/virtual_keys.h"
#include "shell/services/main_window.h"

namespace {

enum : uint32_t {
    kFlagButtonA = 1,  // button 1 or 3
    kFlagButtonB = 2,  // button 2 or 4
    kFlagLeft = 4,
    kFlagRight = 8,
    kFlagUp = 16,
    kFlagDown = 32,
};

struct TFlagKey {
    uint32_t flag;
    uint32_t key;
};
// Each table in the order the changes are synthesized.
constexpr TFlagKey kArrowKeys[] = {
    {kFlagButtonA, platform::VK_ESCAPE}, {kFlagButtonB, platform::VK_RETURN}, {kFlagUp, platform::VK_UP},
    {kFlagDown, platform::VK_DOWN},      {kFlagLeft, platform::VK_LEFT},      {kFlagRight, platform::VK_RIGHT},
};
constexpr TFlagKey kLetterKeys[] = {
    {kFlagButtonA, 'Z'}, {kFlagButtonB, 'X'}, {kFlagUp, 'I'}, {kFlagDown, 'M'}, {kFlagLeft, 'J'}, {kFlagRight, 'L'},
};
constexpr TFlagKey kSecondJoystickKeys[] = {
    {kFlagButtonA, platform::VK_RIGHT},  {kFlagButtonB, platform::VK_LEFT},   {kFlagUp, platform::VK_NUMPAD8},
    {kFlagDown, platform::VK_NUMPAD2},   {kFlagLeft, platform::VK_NUMPAD4},   {kFlagRight, platform::VK_NUMPAD6},
};

constexpr uint32_t kPollIntervalMs = 10;

int JoystickId = kJoystickNone;
int SavedSelection = kJoystickNone;
int JoystickMode = 1;
int JoystickBlocked = 0;
bool FilterInstalled = false;
bool ExitRoutineRegistered = false;
uint32_t LastFlags = 0;        // the first (or only) joystick
uint32_t LastFlagsSecond = 0;  // the second joystick in mode 2
bool HasPolled = false;
uint32_t LastPollTime = 0;
// Keys a synthesized press holds, so that they can be let go again.
bool HeldByJoystick[256] = {};

uint32_t FlagsOf(const platform::TJoystickReading& reading) {
    uint32_t flags = 0;
    if (reading.x < 10922) flags |= kFlagLeft;
    if (reading.x > 54612) flags |= kFlagRight;
    if (reading.y < 10922) flags |= kFlagUp;
    if (reading.y > 54612) flags |= kFlagDown;
    if ((reading.buttons & (1u | 4u)) != 0) flags |= kFlagButtonA;
    if ((reading.buttons & (2u | 8u)) != 0) flags |= kFlagButtonB;
    return flags;
}

void SynthesizeChanges(uint32_t before, uint32_t now, const TFlagKey (&keys)[6]) {
    const uint32_t changed = before ^ now;
    for (const TFlagKey& entry : keys) {
        if ((changed & entry.flag) == 0) continue;
        const bool press = (now & entry.flag) != 0;
        // Blocked: the flags still follow the joystick, but no key moves.
        if (JoystickBlocked != 0) continue;
        platform::SynthesizeKeyEvent(entry.key, press);
        HeldByJoystick[entry.key] = press;
    }
}

// Lets go of every key a joystick holds (unless the window is away, where
// losing the focus let them go already).
void ReleaseHeldKeys() {
    for (uint32_t key = 0; key < 256; ++key) {
        if (!HeldByJoystick[key]) continue;
        if (JoystickBlocked == 0) platform::SynthesizeKeyEvent(key, false);
        HeldByJoystick[key] = false;
    }
}

void RemoveFocusFilter() {
    if (!FilterInstalled) return;
    RemoveMessageHandler(JoystickFocusFilter);
    FilterInstalled = false;
}

void ReleaseJoystickAtExit() { ReleaseJoystick(); }

void InstallFocusFilter() {
    if (FilterInstalled) return;
    AddMessageHandler(JoystickFocusFilter);
    FilterInstalled = true;
    if (!ExitRoutineRegistered) {
        std::atexit(ReleaseJoystickAtExit);
        ExitRoutineRegistered = true;
    }
}

// A joystick that cannot be read switches the joystick off; selecting it
// again retries.
void TurnJoystickOff() {
    ReleaseHeldKeys();
    JoystickId = kJoystickNone;
    SavedSelection = kJoystickNone;
    RemoveFocusFilter();
}

// Both selected and the second gone: the first goes on alone. What the
// second held in mode 2 is let go as if its flags cleared.
void FallBackToFirst() {
    if (JoystickMode == 2) SynthesizeChanges(LastFlagsSecond, 0, kSecondJoystickKeys);
    LastFlagsSecond = 0;
    JoystickId = 0;
    SavedSelection = 0;
    InstallFocusFilter();
}

}  // namespace

void PollJoystick() {
    if (JoystickId == kJoystickNone) return;
    const uint32_t now = platform::GetTickMs();
    if (HasPolled && now - LastPollTime < kPollIntervalMs) return;
    HasPolled = true;
    LastPollTime = now;

    platform::TJoystickReading first;
    platform::TJoystickReading second;
    bool withSecond = false;
    if (JoystickId == kJoystickBoth) {
        if (!platform::ReadJoystick(0, &first)) {
            TurnJoystickOff();
            return;
        }
        withSecond = platform::ReadJoystick(1, &second);
        if (!withSecond) FallBackToFirst();
    } else if (!platform::ReadJoystick(JoystickId, &first)) {
        TurnJoystickOff();
        return;
    }

    uint32_t flags = FlagsOf(first);
    if (JoystickMode == 2) {
        if (withSecond) {
            const uint32_t secondFlags = FlagsOf(second);
            SynthesizeChanges(LastFlagsSecond, secondFlags, kSecondJoystickKeys);
            LastFlagsSecond = secondFlags;
        }
        SynthesizeChanges(LastFlags, flags, kLetterKeys);
    } else {
        if (withSecond) flags |= FlagsOf(second);
        if (JoystickMode == 1) SynthesizeChanges(LastFlags, flags, kArrowKeys);
    }
    LastFlags = flags;
}

void SelectJoystick(int kind) {
    int id = kJoystickNone;
    switch (kind) {
        case 0: id = 0; break;
        case 1: id = 1; break;
        case 2: id = kJoystickBoth; break;
        default:
            ReleaseHeldKeys();
            JoystickId = kJoystickNone;
            RemoveFocusFilter();
            SavedSelection = kJoystickNone;
            return;
    }
    JoystickId = id;
    if (!FilterInstalled) {
        InstallFocusFilter();
        JoystickBlocked = 0;
        LastFlags = 0;
        LastFlagsSecond = 0;
    }
    SavedSelection = id;
}

void SetJoystickMode(int mode) {
    JoystickMode = mode;
    JoystickId = mode == 2 ? kJoystickBoth : SavedSelection;
    ReleaseHeldKeys();
}

int32_t JoystickFocusFilter(TWindowHandle, uint32_t message, TWParam wParam, TLParam) {
    switch (message) {
        case platform::WM_SETFOCUS: JoystickBlocked = 0; break;
        case platform::WM_KILLFOCUS: JoystickBlocked = 1; break;
        // A high word of 0xFFFF: the menu closed.
        case platform::WM_MENUSELECT: JoystickBlocked = platform::HighWord(wParam) == 0xFFFF ? 0 : 1; break;
        default: break;
    }
    return 0;
}

void ReleaseJoystick() { RemoveFocusFilter(); }

int GetJoystickId() { return JoystickId; }

void ResetJoystickState() {
    RemoveFocusFilter();
    JoystickId = SavedSelection = kJoystickNone;
    JoystickMode = 1;
    JoystickBlocked = 0;
    LastFlags = LastFlagsSecond = 0;
    HasPolled = false;
    LastPollTime = 0;
    for (bool& held : HeldByJoystick) held = false;
}
