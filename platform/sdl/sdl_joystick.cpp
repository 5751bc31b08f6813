// SDL's joysticks and game controllers as the two joysticks the input layer
// polls: the first and second device in SDL's order. A device SDL knows a
// controller layout for is read through the game-controller interface (left
// stick, D-pad, A B X Y as buttons 1 to 4), any other through the joystick
// interface (axes 0 and 1, hat 0, buttons 1 to 4).
#include <SDL.h>

#include "platform/joystick_device.h"

namespace platform {
namespace {

struct TSdlStick {
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
};

TSdlStick Sticks[kJoystickCount];
bool SubsystemStarted = false;

bool StartSubsystem() {
    if (SubsystemStarted) return true;
    // SDL would freeze a joystick's state while no window of ours has the
    // keyboard; the input layer's focus filter decides instead, as the
    // device is read the same way whatever window is in front.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
    SubsystemStarted = true;
    return true;
}

void CloseStick(TSdlStick& stick) {
    if (stick.controller) SDL_GameControllerClose(stick.controller);
    else if (stick.joystick) SDL_JoystickClose(stick.joystick);
    stick = TSdlStick{};
}

bool OpenStick(TSdlStick& stick, int deviceIndex) {
    if (SDL_IsGameController(deviceIndex)) {
        stick.controller = SDL_GameControllerOpen(deviceIndex);
        if (stick.controller) stick.joystick = SDL_GameControllerGetJoystick(stick.controller);
    }
    if (!stick.joystick) stick.joystick = SDL_JoystickOpen(deviceIndex);
    if (!stick.joystick) {
        stick = TSdlStick{};
        return false;
    }
    stick.id = SDL_JoystickInstanceID(stick.joystick);
    return true;
}

// SDL's axes run from -32768 to 32767.
uint32_t ScaleAxis(Sint16 value) { return static_cast<uint32_t>(static_cast<int32_t>(value) + 32768); }

// A pressed direction pad puts its axis at the end.
void ApplyPad(bool left, bool right, bool up, bool down, TJoystickReading* reading) {
    if (left) reading->x = 0;
    if (right) reading->x = 65535;
    if (up) reading->y = 0;
    if (down) reading->y = 65535;
}

void ReadController(SDL_GameController* controller, TJoystickReading* reading) {
    reading->x = ScaleAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX));
    reading->y = ScaleAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    ApplyPad(SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT) != 0,
             SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) != 0,
             SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_UP) != 0,
             SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN) != 0, reading);
    const SDL_GameControllerButton buttons[] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
                                                SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};
    reading->buttons = 0;
    for (int k = 0; k < 4; ++k)
        if (SDL_GameControllerGetButton(controller, buttons[k])) reading->buttons |= 1u << k;
}

void ReadPlainJoystick(SDL_Joystick* joystick, TJoystickReading* reading) {
    const int axes = SDL_JoystickNumAxes(joystick);
    reading->x = axes > 0 ? ScaleAxis(SDL_JoystickGetAxis(joystick, 0)) : 32768;
    reading->y = axes > 1 ? ScaleAxis(SDL_JoystickGetAxis(joystick, 1)) : 32768;
    if (SDL_JoystickNumHats(joystick) > 0) {
        const Uint8 hat = SDL_JoystickGetHat(joystick, 0);
        ApplyPad((hat & SDL_HAT_LEFT) != 0, (hat & SDL_HAT_RIGHT) != 0, (hat & SDL_HAT_UP) != 0,
                 (hat & SDL_HAT_DOWN) != 0, reading);
    }
    const int buttons = SDL_JoystickNumButtons(joystick);
    reading->buttons = 0;
    for (int k = 0; k < 4 && k < buttons; ++k)
        if (SDL_JoystickGetButton(joystick, k)) reading->buttons |= 1u << k;
}

bool Read(int index, TJoystickReading* reading) {
    if (!StartSubsystem()) return false;
    // Devices plugged in or taken away since the last read, and fresh states.
    SDL_JoystickUpdate();
    TSdlStick& stick = Sticks[index];
    const SDL_JoystickID wanted = index < SDL_NumJoysticks() ? SDL_JoystickGetDeviceInstanceID(index) : -1;
    if (stick.joystick && stick.id != wanted) {
        // Gone (it cannot be read), or another device now holds the place.
        const bool gone = SDL_JoystickGetAttached(stick.joystick) == SDL_FALSE;
        CloseStick(stick);
        if (gone) return false;
    }
    if (!stick.joystick && (wanted < 0 || !OpenStick(stick, index))) return false;
    if (SDL_JoystickGetAttached(stick.joystick) == SDL_FALSE) {
        CloseStick(stick);
        return false;
    }
    if (stick.controller) ReadController(stick.controller, reading);
    else ReadPlainJoystick(stick.joystick, reading);
    return true;
}

void CloseAll() {
    for (TSdlStick& stick : Sticks) CloseStick(stick);
    if (SubsystemStarted) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    SubsystemStarted = false;
}

}  // namespace

extern const TJoystickDevice kSdlJoystickDevice = {
    .read = Read,
    .closeAll = CloseAll,
};

}  // namespace platform
