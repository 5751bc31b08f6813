// InitExec and ExecOut: the virtual machine's reset and teardown stages.
#include "engine/vm_reset.h"

#include "engine/errors.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "graphics/fonts.h"
#include "graphics/glyph_cache_file.h"
#include "graphics/sprite_release.h"
#include "graphics/message_window.h"
#include "shell/input.h"
#include "shell/read_marks.h"
#include "shell/save_point.h"
#include "shell/system_file.h"
#include "shell/system_requests.h"
#include "sound/sound_reset.h"

namespace {

TTeardownObserver TeardownObserver;
bool SystemFileRead;
bool VmInitialised;

void ShowStage(const char* label) {
    if (TeardownObserver != nullptr) TeardownObserver(label);
}

}  // namespace

void SetTeardownObserver(TTeardownObserver observer) { TeardownObserver = observer; }

bool IsVmInitialised() { return VmInitialised; }

void InitExec() {
    ClearSystemRequests();
    ClearSaveLoadFlags();

    LoadReadMarks();
    InitInput();
    ClearSkipFlags();
    ResetSound();
    ResetSpriteAll();
    ResetMessage();
    ForExec();

    if (!SystemFileRead) {
        SystemFileRead = true;
        ReadSystemFile();
    }

    ResetSavePoint();

    FreeAllThreads();
    TScriptThread* mainThread = NewThread(0);
    SwitchThread(mainThread);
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

    ShowStage("global");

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

    ShowStage("FreeLmtList");
    FreeThreadSnapshot();

    ShowStage("RemoveFont");
    RemoveFont();

    ShowStage("ForExec");
    ForExec();

    ShowStage("ExecOut - END");
    SystemFileRead = false;
    VmInitialised = false;
}
