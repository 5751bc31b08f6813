// The services' side of the engine's host hooks and reset stages.
#include "shell/services/service_hooks.h"

#include "engine/host_hooks.h"
#include "engine/interpreter.h"
#include "engine/vm_reset.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/input.h"
#include "shell/services/input_joystick.h"
#include "shell/services/input_state.h"
#include "shell/services/main_window.h"
#include "shell/services/message_boxes.h"
#include "shell/services/mouse_state.h"
#include "shell/services/registry.h"

namespace {

// Connects the engine to the shell by filling its hook tables with shell functions and naming two
// functions for its reset. InstallServiceHooks assigns just the slots it names and leaves the
// others as they were. SetMainWindowCaption looks up the main window at each call, so the hook
// holds no window handle.
void SetMainWindowCaption(const char* text) { platform::SetWindowText(GetMainWindow(), text); }

}  // namespace

void InstallServiceHooks() {
    THostHooks& host = GetHostHooks();
    host.showBox = PresentMessageBox;
    host.callErrorHook = CallErrorHook;
    host.pumpMessages = PumpMessages;
    host.addMessageHandler = AddMessageHandler;
    host.removeMessageHandler = RemoveMessageHandler;
    host.setWindowCaption = SetMainWindowCaption;
    host.getEnvInt = GetEnvInt;
    host.readProgramSetting = ReadProgramRegString;
    host.writeProgramSettingInt = WriteProgramRegInt;
    host.takeInputTrigger = TakeInputTrigger;
    host.isInputDown = IsInputDown;
    host.isMouseDisabled = IsMouseDisabled;
    host.setCapsLock = SetCapsLock;
    host.postMiddleClick = PostMiddleClick;
    host.autoOpenErrorLine = GetAutoOpenErrorLine;
    GetPassHooks().pollJoystick = PollJoystick;
    GetPassHooks().snapshotInput = SnapshotInput;

    // Clearing first keeps a repeated install from registering the two functions twice; stages set
    // up elsewhere have to be registered after this call.
    ClearVmStages();
    // A reset turns the mouse back on and shows the cursor again, whatever DisableMouse or
    // HideMouseCursor left behind.
    RegisterVmStage(kStageEngineState, EnableMouse);
    RegisterVmStage(kStageEngineState, ShowMouseCursor);
}
