// The run loop (see run_loop.h).
#include "shell/run_loop.h"

#include <cstdio>
#include <string>

#include "engine/errors.h"
#include "engine/events.h"
#include "engine/interpreter.h"
#include "engine/objects.h"
#include "engine/restart_object.h"
#include "engine/values.h"
#include "engine/vm_reset.h"
#include "graphics/display.h"
#include "graphics/full_screen.h"
#include "graphics/sprites.h"
#include "platform/exit.h"
#include "platform/time.h"
#include "platform/text_codec.h"
#include "shell/services/config_getters.h"
#include "shell/services/main_window.h"
#include "engine/message_boxes.h"
#include "shell/save_files.h"
#include "shell/startup.h"
#include "sound/movie.h"

namespace {

constexpr char kNoEntryMessage[] = "[%s]実行関数が設定されていません。";

// The start or restart object, with the frame at its entry. False when the
// object has no entry function (reported).
bool EnterStartObject() {
    std::string name = "start";
    std::string reportedName = "start.lms";
    if (GetRestartObject()[0] != '\0') {
        name = GetRestartObject();
        reportedName = name;
        ClearRestartObject();
    }
    TScriptObject* object = LoadScriptObject(name.c_str());
    uint8_t* entry = GetObjectEntry(object);
    if (entry == nullptr) {
        if (GetReleaseMode() == 1) {
            // Release mode silences the report, and there is nowhere to start:
            // end here rather than restart without end.
            ShowErrorBox(platform::FromUtf8(kNoEntryMessage).c_str(), reportedName.c_str());
            CallExitHook();  // the orderly part of every -1 exit
            platform::ExitProgram(-1);
        }
        ReportScriptError(kNoEntryMessage, reportedName.c_str());  // takes its format as UTF-8
        return false;
    }
    CurrentFrame->code = entry;
    return true;
}

// The start event's three arguments: the loaded save's message-window flag
// (0 on a fresh start), an empty text, and whether the run came from a load.
void RaiseStartEvent(bool cameFromLoad) {
    if (cameFromLoad) {
        LoadSoundState();
        PushInt(GetSavedWindowFlag());
    } else {
        PushInt(0);
    }
    PushString("");
    PushInt(cameFromLoad ? 1 : 0);
    RaiseEvent(kStartEventKey, 3, 0);
}

// What every return of the interpreter undoes: the display's dirty-tile use,
// another display page, the window reduction, a playing movie.
void AfterInterpreterReturn() {
    ReleaseDisplayDirtyMapUse(GetDisplayPage());
    SetDisplayPage(GetMainPage());
    ApplyWindowReduction();
    CloseMovie();
}

}  // namespace

void RunOnce() {
    InitExec();
    // A start object without an entry is reported; Retry tries the next run
    // (the developer may have fixed the object meanwhile).
    if (!EnterStartObject()) return;
    bool cameFromLoad = false;
    for (;;) {
        RaiseStartEvent(cameFromLoad);
        const int result = RunInterpreter();
        AfterInterpreterReturn();
        if (result != kVmLoadSave) return;
        InitExec();
        if (ApplyLoad() == 0) return;
        cameFromLoad = true;
    }
}

void RunLoop() {
    for (;;) {
        RunOnce();
        // A start object whose main thread ends at once makes the interpreter
        // return before it ever pumps the window's messages: take them here, so a close, Ctrl+C or SIGTERM still ends the game,
        // and give the processor a millisecond before the next run.
        PumpMessages();
        platform::SleepMs(1);
    }
}
