// Skip, auto and fast-forward flags, IsSkipping, the back-to-title question
// and the engine-state reset ForExec.
#include "engine/skip_modes.h"

#include <cstring>
#include <string>

#include "engine/engine_clock.h"
#include "engine/interpreter.h"
#include "platform/input_state.h"
#include "engine/host_hooks.h"
#include "engine/vm_reset.h"
#include "platform/code_page_text.h"

namespace {

struct TSkipFlags {
    int skipAll;
    int skipRead;
    int alreadyRead;
    int autoMode;
    int fastForward;
};

TSkipFlags SkipFlags;
int NextChoiceFlag;
int PrevChoiceFlag;
int AutoSkipAllowed;
int FastModeFlgAR;
int SkipLock;
int BackToTitleFlag;
char AlwaysReadList[kAlwaysReadListMax + 1];

// CapsLock standing in for the skip or auto switch: the environment key
// CAPSMODE chooses which (0 skip read text, 1 auto, other values neither).
// Like the input slots, CapsLock reads as off while the mouse is disabled
// and no system request is current.
bool IsCapsLockOnFor(int capsMode) {
    const THostHooks& host = GetHostHooks();
    return host.getEnvInt("CAPSMODE", 0) == capsMode && host.isMouseDisabled() == 0 && platform::IsCapsLockToggled();
}
bool IsCapsSkipOn() {
    return IsCapsLockOnFor(0);
}
bool IsCapsAutoOn() {
    return IsCapsLockOnFor(1);
}

// Holding cancel while CapsLock skips ends the CapsLock skip: the pending
// clicks are consumed so they do not also advance the text.
bool CancelHeldDuringCapsSkip() {
    THostHooks& host = GetHostHooks();
    if (host.isInputDown(kInputCancel) == 0) return false;
    host.takeInputTrigger(kInputDecide);
    host.takeInputTrigger(kInputCancel);
    host.takeInputTrigger(kInputMiddle);
    host.setCapsLock(0);
    host.pumpMessages();
    return true;
}

}  // namespace

void SetSkipMode(int mode) {
    SkipFlags.fastForward = 0;
    if (mode == kSkipModeMenu) mode = GetHostHooks().getEnvInt("FERNMENU", 0) != 0 ? kSkipModeFast : kSkipModeForce;
    switch (mode) {
        case kSkipModeOff:
        case kSkipModeStopForward:
            SkipFlags.skipAll = 0;
            SkipFlags.skipRead = 0;
            SkipFlags.autoMode = 0;
            break;
        case kSkipModeFast:
            SkipFlags.skipAll = FastModeFlgAR != 0 ? 0 : 1;
            SkipFlags.skipRead = FastModeFlgAR != 0 ? 1 : 0;
            SkipFlags.autoMode = 0;
            break;
        case kSkipModeReadText:
            // skip-all stays as it is: entered while skipping everything, it goes on.
            SkipFlags.skipRead = 1;
            SkipFlags.autoMode = 0;
            break;
        case kSkipModeAuto:
            SkipFlags.skipAll = 0;
            SkipFlags.skipRead = 0;
            SkipFlags.autoMode = 1;
            break;
        case kSkipModeForce:
            SkipFlags.skipAll = 1;
            SkipFlags.skipRead = 0;
            SkipFlags.autoMode = 0;
            break;
        case kSkipModeNextChoice:
            SkipFlags.skipAll = 1;
            SkipFlags.skipRead = 0;
            SkipFlags.autoMode = 0;
            SkipFlags.fastForward = 1;
            break;
        default:
            break;
    }
}

bool IsSkipping() {
    if (SkipLock != 0) return false;
    if (SkipFlags.skipAll != 0 || SkipFlags.fastForward != 0) return true;
    if (IsCapsSkipOn() || SkipFlags.skipRead != 0) {
        if (SkipFlags.alreadyRead == 0) {
            // Read skipping ends at the first unread line.
            SkipFlags.skipRead = 0;
            return false;
        }
        if (IsCapsSkipOn() && CancelHeldDuringCapsSkip()) {
            SkipFlags.skipRead = 0;
            return false;
        }
        return true;
    }
    if (IsAutoMode() != 0 && AutoSkipAllowed != 0) return true;
    return false;
}

int IsSkipAll() {
    return SkipFlags.skipAll;
}
int IsSkipRead() {
    return SkipFlags.skipRead;
}
int IsAutoFlag() {
    return SkipFlags.autoMode;
}
int IsAutoMode() {
    return (IsCapsAutoOn() || SkipFlags.autoMode != 0) ? 1 : 0;
}
int IsFastForward() {
    return SkipFlags.fastForward;
}
int IsAlreadyRead() {
    return SkipFlags.alreadyRead;
}
int IsNextChoiceEnabled() {
    return NextChoiceFlag;
}
int IsPrevChoiceEnabled() {
    return PrevChoiceFlag;
}

void SetAlreadyRead(int read) {
    SkipFlags.alreadyRead = read != 0 ? 1 : 0;
}
void SetNextChoiceFlag(int on) {
    NextChoiceFlag = on != 0 ? 1 : 0;
}
void SetPrevChoiceFlag(int on) {
    PrevChoiceFlag = on != 0 ? 1 : 0;
}

void SetFastStat(int bits) {
    SkipFlags.skipAll = bits & 1;
    SkipFlags.skipRead = (bits >> 1) & 1;
    SkipFlags.autoMode = (bits >> 2) & 1;
}

int GetFastStat() {
    return SkipFlags.skipAll + 2 * SkipFlags.skipRead + 4 * SkipFlags.autoMode;
}

int GetAutoSkipAllowed() {
    return AutoSkipAllowed;
}
void SetAutoSkipAllowed(int allowed) {
    AutoSkipAllowed = allowed;
}

int GetFastModeFlg_AR() {
    return FastModeFlgAR;
}

void SetFastModeFlg_AR(int value) {
    FastModeFlgAR = value;
    GetHostHooks().writeProgramSettingInt("FastModeFlg_AR", value);
}

void LoadFastModeFlg_AR(int value) {
    FastModeFlgAR = value;
}

int LockSkipping() {
    return SkipLock++ == 0 ? 1 : 0;
}
void UnlockSkipping() {
    SkipLock = 0;
}
int GetSkipLock() {
    return SkipLock;
}

void SetAlwaysReadList(const char* text) {
    const size_t length = text != nullptr ? strnlen(text, kAlwaysReadListMax) : 0;
    const std::string upper = platform::ToUpperText(std::string_view(text != nullptr ? text : "", length));
    std::memcpy(AlwaysReadList, upper.data(), length);
    AlwaysReadList[length] = '\0';
}

const char* GetAlwaysReadList() {
    return AlwaysReadList;
}

bool IsInAlwaysReadList(const char* objectName) {
    if (objectName == nullptr || objectName[0] == '\0' || AlwaysReadList[0] == '\0') return false;
    return std::strstr(AlwaysReadList, objectName) != nullptr;
}

void ClearSkipFlags() {
    SkipFlags = TSkipFlags{};
    NextChoiceFlag = 0;
    PrevChoiceFlag = 0;
}

void SetBackToTitleFlag() {
    BackToTitleFlag = 1;
}

int GetBackToTitleFlag() {
    return BackToTitleFlag;
}
void ClearBackToTitleFlag() {
    BackToTitleFlag = 0;
}

void ForExec() {
    // The engine clock becomes the multimedia time again.
    ClockPause = 0;
    ResetEngineClock();
    SkipLock = 0;
    RunVmStages(kStageEngineState);
    AlwaysReadList[0] = '\0';
}

void ResetSkipModeState() {
    ClearSkipFlags();
    AutoSkipAllowed = 0;
    FastModeFlgAR = 0;
    SkipLock = 0;
    BackToTitleFlag = 0;
    AlwaysReadList[0] = '\0';
}
