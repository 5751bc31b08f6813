// InitExec and ExecOut: the virtual machine's reset and teardown stages.
#include "engine/vm_reset.h"

#include <cstdio>

#include "engine/control_opcodes.h"
#include "engine/errors.h"
#include "engine/events.h"
#include "engine/objects.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/variables.h"
#include "graphics/fonts.h"
#include "graphics/glyph_cache_file.h"
#include "graphics/message_window.h"
#include "graphics/sprite_release.h"
#include "shell/config_getters.h"
#include "shell/input.h"
#include "shell/menu_state.h"
#include "shell/read_marks.h"
#include "shell/save_point.h"
#include "shell/system_file.h"
#include "shell/system_requests.h"
#include "sound/sound_reset.h"

namespace {

constexpr int kGlobalTableCapacity = 1024;

TTeardownObserver TeardownObserver;
bool VmInitialised;

void ShowStage(const char* label) {
    SetDebugTitle(label);
    if (TeardownObserver != nullptr) TeardownObserver(label);
}

// The labels of the global stage name each variable by its place in the
// table and the table by its count, so that they read the same in every run.
void ReleaseGlobalsStage() {
    TVariableTable* globals = GetGlobalVars();
    char label[64];
    int count = globals->count;
    for (int i = 0; i < count; ++i) {
        std::snprintf(label, sizeof label, "global_Item_free : %d / type : %d", i, globals->values[i].type);
        ShowStage(label);
        ReleaseValue(&globals->values[i]);
    }
    globals->count = 0;
    std::snprintf(label, sizeof label, "global_free : %d", count);
    ShowStage(label);
    FreeVariableTable(globals);
}

}  // namespace

void SetTeardownObserver(TTeardownObserver observer) {
    TeardownObserver = observer;
}

bool IsVmInitialised() {
    return VmInitialised;
}

void InitExec() {
    ClearSystemRequests();
    ClearSaveLoadFlags();

    LoadReadMarks();
    InitInput();
    ClearSkipFlags();
    ResetSound();
    ResetSpriteAll();
    PurgeEventHandlers();
    ResetMessage();
    ForExec();

    // The persistent table exists from the first reset (or first store) on;
    // only before that is the system file read.
    if (GetEternalVars()->values == nullptr) ReadSystemFile();

    TVariableTable* globals = GetGlobalVars();
    if (globals->values != nullptr) {
        ClearVariableTable(globals);
    } else {
        ReserveVariableTable(globals, kGlobalTableCapacity);
    }

    ResetSavePoint();

    FreeAllThreads();
    // The call sites' resolved targets may point into code retired by a
    // reload; they go before that code is freed, and with the threads gone
    // no frame points into it either.
    ClearResolvedCallTargets();
    FreeRetiredObjectCode();
    TScriptThread* mainThread = NewThread(0);
    SwitchThread(mainThread);
    // The choice jumps and the other menu states follow the cleared flags.
    UpdateMenuState();
    VmInitialised = true;
}

void ExecOut() {
    SaveReadMarks();
    WriteSystemFile();
    WriteGlyphCache();
    ResetSound();

    ShowStage("thumbnail");
    FreeSaveThumbnail();

    ShowStage("eternal");
    FreeVariableTable(GetEternalVars());

    ShowStage("global");
    ReleaseGlobalsStage();

    ShowStage("save_global");
    ReleaseSavePointGlobals();
    ShowStage("save_threadglobal");
    ReleaseSavePointThreadGlobals();
    ShowStage("save_local");
    ReleaseSavePointLocals();

    ShowStage("LUMETO");
    FreeAllThreads();

    ShowStage("ReleaseSpriteAll");
    ReleaseSpriteAll();

    ShowStage("ReleaseEventAll");
    ReleaseEventAll();

    ShowStage("FreeLmtList");
    FreeThreadSnapshot();

    ShowStage("RemoveFont");
    RemoveFont();

    ShowStage("ForExec");
    ForExec();

    ShowStage("ExecOut - END");
    VmInitialised = false;
}
