// Inline built-ins of skip, auto and fast-forward state, read marks and the
// choice flags.
#include <string>

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "engine/object_loader.h"
#include "engine/objects.h"
#include "engine/skip_modes.h"
#include "engine/values.h"
#include "platform/input_state.h"
#include "platform/virtual_keys.h"
#include "engine/host_hooks.h"

namespace {

// Lets scripts read and change the skip, auto and read-mark state, which itself lives in the
// skip-mode layer and not here. A built-in takes its arguments from the script stack, calls that
// layer or a host hook, and leaves one int on the stack through Finish. Where a flag is both read
// and changed, the read comes first, and the menu is told only after the change. Nothing here
// waits, so a call is over when its function returns.
constexpr size_t kPathMax = 259;

// Setters push a 0 as well, so a script finds one value on the stack after whichever call it made.
// The returned 0 reports the call as complete; an unfinished wait returns 1 instead.
int Finish(int result) {
    PushInt(result);
    return 0;
}

int IsFastModeBuiltin(int) { return Finish(IsSkipping() ? 1 : 0); }
int IsFastForwardBuiltin(int) { return Finish(IsFastForward()); }

// The state is read before the mode changes, so the script learns whether there was a fast-forward
// to stop.
int StopFastForwardBuiltin(int) {
    const int was = IsFastForward();
    if (was) SetSkipMode(kSkipModeStopForward);
    return Finish(was);
}

// Pushes 0 whether or not the jump was started, so a script cannot tell from the result that the
// flag was off.
int JumpNextChoiceBuiltin(int) {
    if (IsNextChoiceEnabled()) {
        GetHostHooks().postMiddleClick();
        SetSkipMode(kSkipModeNextChoice);
    }
    return Finish(0);
}

int SetFastStatBuiltin(int argumentCount) {
    SetFastStat(IntArgument(argumentCount, 0));
    return Finish(0);
}

int GetFastStatBuiltin(int) {
    // The key's down state is the top bit of a 16-bit signed value, so a held key reads as
    // negative.
    const bool ctrlHeld = platform::GetAsyncKeyState(platform::VK_CONTROL) < 0;
    return Finish(ctrlHeld ? GetFastStat() : 0);
}

int IsAutoModeBuiltin(int) { return Finish(IsAutoMode()); }

int AutoModeConfigBuiltin(int argumentCount) {
    SetAutoSkipAllowed(IntArgument(argumentCount, 0));
    return Finish(0);
}

int FastModeConfigBuiltin(int argumentCount) {
    SetFastModeFlg_AR(IntArgument(argumentCount, 0));
    return Finish(0);
}

int FastModeDisableBuiltin(int) { return Finish(LockSkipping()); }

int FastModeEnableBuiltin(int) {
    UnlockSkipping();
    return Finish(0);
}

int IsAlreadyReadBuiltin(int) { return Finish(IsAlreadyRead()); }

int IsReadBuiltin(int argumentCount) {
    std::string path = TextArgument(argumentCount, 0);
    // Longer names are cut to 259 bytes before the lookup, so two names that differ only after
    // that point ask for the same record.
    if (path.size() > kPathMax) path.resize(kPathMax);
    // Records are looked up under the stored form of an object name, so the script's spelling is
    // converted first.
    const std::string stored = MakeStoredObjectName(path.c_str());
    return Finish(GetReadMarkHooks().hasRecord(stored.c_str()) ? 1 : 0);
}

int SetAlwaysReadBuiltin(int argumentCount) {
    // The list upper-cases and bounds the text itself.
    SetAlwaysReadList(TextArgument(argumentCount, 0).c_str());
    return Finish(0);
}

// The menu's choice jumps follow the flags.
int EnableNextChoiceBuiltin(int) {
    SetNextChoiceFlag(1);
    GetHostHooks().refreshMenuState();
    return Finish(0);
}

int EnablePrevChoiceBuiltin(int) {
    SetPrevChoiceFlag(1);
    GetHostHooks().refreshMenuState();
    return Finish(0);
}

// Reading uses the flag up: the old value is kept for the result, the flag is cleared, and only
// then is the menu refreshed, so that it sees the cleared flag.
int GetNextChoiceBuiltin(int) {
    const int flag = IsNextChoiceEnabled();
    SetNextChoiceFlag(0);
    GetHostHooks().refreshMenuState();
    return Finish(flag);
}

// Works as GetNextChoiceBuiltin does, on the flag for the previous choice.
int GetPrevChoiceBuiltin(int) {
    const int flag = IsPrevChoiceEnabled();
    SetPrevChoiceFlag(0);
    GetHostHooks().refreshMenuState();
    return Finish(flag);
}

const TBuiltinEntry kSkipStateBuiltins[] = {
    PlainBuiltin("is_fast_mode", IsFastModeBuiltin),
    PlainBuiltin("is_fast_forward", IsFastForwardBuiltin),
    PlainBuiltin("stop_fast_forward", StopFastForwardBuiltin),
    PlainBuiltin("jump_next_choice", JumpNextChoiceBuiltin),
    PlainBuiltin("set_fast_stat", SetFastStatBuiltin),
    PlainBuiltin("get_fast_stat", GetFastStatBuiltin),
    PlainBuiltin("is_auto_mode", IsAutoModeBuiltin),
    PlainBuiltin("auto_mode_config", AutoModeConfigBuiltin),
    PlainBuiltin("fast_mode_config", FastModeConfigBuiltin),
    PlainBuiltin("fast_mode_disable", FastModeDisableBuiltin),
    PlainBuiltin("fast_mode_enable", FastModeEnableBuiltin),
    PlainBuiltin("is_already_read", IsAlreadyReadBuiltin),
    PlainBuiltin("is_read", IsReadBuiltin),
    PlainBuiltin("set_always_read", SetAlwaysReadBuiltin),
    PlainBuiltin("enable_next_choice", EnableNextChoiceBuiltin),
    PlainBuiltin("enable_prev_choice", EnablePrevChoiceBuiltin),
    PlainBuiltin("get_next_choice", GetNextChoiceBuiltin),
    PlainBuiltin("get_prev_choice", GetPrevChoiceBuiltin),
};

}  // namespace

void RegisterSkipStateBuiltins() { RegisterBuiltins(kSkipStateBuiltins); }
