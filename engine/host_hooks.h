// What the script engine asks of the program that runs it: the box presenter,
// the main window's message pump and handler chain, the game's configuration,
// the player's input and a few notices. The program fills the record at
// start-up, and tests fill it as they need; until then every slot answers as
// a program without a main window, an environment file or any input would
// (boxes go to the platform's own box, settings read as their defaults).
#pragma once
#include <cstdint>

#include "engine/message_boxes.h"
#include "platform/window_messages.h"

// Slots of the input layer that the engine reads: 33/34 wheel forward and
// back, 130 decide, 131 cancel, 136 middle button, 147 erase window.
enum TInputSlot : int {
    kInputWheelForward = 33,
    kInputWheelBack = 34,
    kInputDecide = 130,
    kInputCancel = 131,
    kInputMiddle = 136,
    kInputErase = 147,
};

// A handler of the main window's chain: non-zero means "handled".
using TMessageHandler = int32_t (*)(platform::TWindowHandle window, uint32_t message, platform::TWParam wParam,
                                    platform::TLParam lParam);

struct THostHooks {
    // Shows a whole text (engine text, or UTF-8 when `isUtf8`) as a box of
    // `kind` and returns the button (TBoxResult). Cancel in a Retry/Cancel
    // box ends the program with exit code -1.
    int (*showBox)(TBoxKind kind, const char* text, bool isUtf8);
    // Runs before an editor opens, as before an error box.
    void (*callErrorHook)();

    // Handles the main window's pending messages without waiting; their count.
    int (*pumpMessages)();
    // 0 when added (removed); 1 when not.
    int (*addMessageHandler)(TMessageHandler handler);
    int (*removeMessageHandler)(TMessageHandler handler);
    // The main window's caption (engine text).
    void (*setWindowCaption)(const char* text);

    // An environment-file integer, and the program key's settings.
    int (*getEnvInt)(const char* key, int defaultValue);
    // Fills `buffer` with the stored text or `defaultValue`; 0, or -1 when
    // nothing was stored.
    int (*readProgramSetting)(const char* name, const char* defaultValue, char* buffer, int length);
    int (*writeProgramSettingInt)(const char* name, int value);

    // The input slots of the current pass (slot numbers of the input layer).
    uint32_t (*takeInputTrigger)(int slot);  // stamp of a press in the last 60 ms (consumed), or 0
    int (*isInputDown)(int slot);
    int (*isMouseDisabled)();
    void (*setCapsLock)(int on);
    void (*postMiddleClick)();

    // The development option that opens the editor at a script error's line.
    int (*autoOpenErrorLine)();

    // Notices: the choice flags changed (menu states follow); the next sound
    // reset keeps what plays.
    void (*refreshMenuState)();
    void (*keepSoundOnce)();
};

THostHooks& GetHostHooks();
// Every slot back to its answer without a host (tests).
void ResetHostHooks();
