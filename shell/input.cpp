// Input reset, CapsLock and the Space key's slot (see input.h). Key slots,
// the input handler and the joystick come with the input layer; until then
// no input is recorded, so every query sees nothing pressed.
#include "shell/input.h"

#include "platform/input_state.h"
#include "platform/virtual_keys.h"

namespace {

// The Space entry of the key map: own slot plus decide (3) or erase (257).
int spaceKeyEntry = 3;

}  // namespace

void InitInput() {}

void SetCapsLock(int on) {
    const bool wanted = on != 0;
    if (platform::IsCapsLockToggled() == wanted) return;
    platform::SynthesizeKeyEvent(platform::VK_CAPITAL, true);
    platform::SynthesizeKeyEvent(platform::VK_CAPITAL, false);
}

void SetSpaceKeyMode(int mode) {
    if (mode == 1) spaceKeyEntry = 257;
    else if (mode == 0) spaceKeyEntry = 3;
}

int GetSpaceKeyMode() { return spaceKeyEntry == 257 ? 1 : 0; }
