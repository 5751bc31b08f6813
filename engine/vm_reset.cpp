// InitExec and ExecOut: the virtual machine's reset and teardown stages.
#include "engine/vm_reset.h"

#include <cstdio>

#include "engine/control_opcodes.h"
#include "engine/errors.h"
#include "engine/events.h"
#include "engine/host_hooks.h"
#include "engine/objects.h"
#include "engine/script_position.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/variables.h"

namespace {

constexpr int kGlobalTableCapacity = 1024;
constexpr int kStagesPerPoint = 16;

struct TStageSlot {
    TVmStage stage;
    const char* label;
};

struct TStagePoint {
    TStageSlot slots[kStagesPerPoint];
    int count;
};

TStagePoint StageTable[kVmStagePointCount];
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

bool RegisterVmStage(TVmStagePoint point, TVmStage stage, const char* label) {
    if (point < 0 || point >= kVmStagePointCount || stage == nullptr) return false;
    TStagePoint& entry = StageTable[point];
    if (entry.count >= kStagesPerPoint) return false;
    entry.slots[entry.count++] = TStageSlot{stage, label};
    return true;
}

void RunVmStages(TVmStagePoint point) {
    if (point < 0 || point >= kVmStagePointCount) return;
    const TStagePoint& entry = StageTable[point];
    for (int i = 0; i < entry.count; ++i) {
        if (entry.slots[i].label != nullptr) ShowStage(entry.slots[i].label);
        entry.slots[i].stage();
    }
}

void ClearVmStages() {
    for (TStagePoint& entry : StageTable) entry.count = 0;
}

void SetTeardownObserver(TTeardownObserver observer) {
    TeardownObserver = observer;
}

bool IsVmInitialised() {
    return VmInitialised;
}

void InitExec() {
    RunVmStages(kStageResetFirst);
    ClearSkipFlags();
    RunVmStages(kStageResetMedia);
    PurgeEventHandlers();
    RunVmStages(kStageResetMessageWindow);
    ForExec();

    // The persistent table exists from the first reset (or first store) on;
    // only before that is the system file read.
    if (GetEternalVars()->values == nullptr) RunVmStages(kStageResetPersistent);

    TVariableTable* globals = GetGlobalVars();
    if (globals->values != nullptr) {
        ClearVariableTable(globals);
    } else {
        ReserveVariableTable(globals, kGlobalTableCapacity);
    }

    RunVmStages(kStageResetSavePoint);

    FreeAllThreads();
    // The call sites' resolved targets may point into code retired by a
    // reload; they go before that code is freed, and with the threads gone
    // no frame points into it either.
    ClearResolvedCallTargets();
    FreeRetiredObjectCode();
    TScriptThread* mainThread = NewThread(0);
    SwitchThread(mainThread);
    RunVmStages(kStageResetLast);
    VmInitialised = true;
}

void ExecOut() {
    RunVmStages(kStageTeardownFirst);
    RunVmStages(kStageTeardownThumbnail);

    ShowStage("eternal");
    FreeVariableTable(GetEternalVars());

    ShowStage("global");
    ReleaseGlobalsStage();

    RunVmStages(kStageTeardownSavePoint);

    ShowStage("LUMETO");
    FreeAllThreads();

    RunVmStages(kStageTeardownSprites);

    ShowStage("ReleaseEventAll");
    ReleaseEventAll();

    ShowStage("FreeLmtList");
    FreeThreadSnapshot();

    RunVmStages(kStageTeardownFonts);

    ShowStage("ForExec");
    ForExec();

    ShowStage("ExecOut - END");
    VmInitialised = false;
}
