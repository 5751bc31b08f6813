// Inline built-ins of threads and the machine (thread_begin,
// thread_begin_child, thread_end, thread_is_exist, exit, reset_exec,
// set_restart_func, the skip-mode setters) and the waits on the
// engine clock (wait, timer_sync, draw_wait, set_timer_speed,
// timer_drop_lag).
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/dev_tools.h"
#include "engine/dispatcher.h"
#include "engine/engine_clock.h"
#include "engine/errors.h"
#include "engine/host_hooks.h"
#include "engine/inline_builtins.h"
#include "engine/interpreter.h"
#include "engine/objects.h"
#include "engine/operators.h"
#include "engine/restart_object.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "platform/exit.h"
#include "platform/time.h"
#include "platform/window.h"

namespace {

// Argument k's slot; null beyond the call's own arguments, so a short call
// record never reads its caller's values.
const TScriptValue* ArgumentSlot(int argumentCount, int k) {
    // Argument k lies k slots below the top. The last test guards a stack shorter than the count
    // claims: with stackPointer 2, k = 2 gives 2 - 1 - 2 = -1 and so null.
    if (k < 0 || k >= argumentCount || CurrentFrame->stackPointer - 1 - k < 0) return nullptr;
    return TopValue() - k;
}

}  // namespace

int32_t IntArgument(int argumentCount, int k) {
    const TScriptValue* v = ArgumentSlot(argumentCount, k);
    if (v == nullptr) return 0;
    return v->type == kTypeFloat ? FloatToIntTruncate(v->f) : v->i;
}

float FloatArgument(int argumentCount, int k) {
    const TScriptValue* v = ArgumentSlot(argumentCount, k);
    if (v == nullptr) return 0.0f;
    return v->type == kTypeFloat ? v->f : static_cast<float>(v->i);
}

std::string TextArgument(int argumentCount, int k) {
    const TScriptValue* v = ArgumentSlot(argumentCount, k);
    return v == nullptr ? std::string() : ValueText(v);
}

namespace {

constexpr size_t kPathMax = 259;

int Finish(int result) {
    PushInt(result);
    return 0;
}

// Does not go through Finish, because SpawnThread itself leaves the new thread's id on the stack.
int ThreadBeginBuiltin(int argumentCount) {
    SpawnThread(argumentCount);
    return 0;
}

// The parent is noted before the spawn, so it is the calling thread whatever the spawn does to
// CurrentThread. The child is then found by the id left on top; if no thread has that id, no link
// is made.
int ThreadBeginChildBuiltin(int argumentCount) {
    TScriptThread* parent = CurrentThread;
    SpawnThread(argumentCount);
    if (TScriptThread* child = FindThread(TopValue()->i)) child->parent = parent;
    return 0;
}

// Without an argument the calling thread ends itself. Id 0 is refused with a script error, also
// when thread 0 makes the call without an argument, and the script still gets its 0.
int ThreadEndBuiltin(int argumentCount) {
    const int id = argumentCount > 0 ? IntArgument(argumentCount, 0) : CurrentThread->id;
    if (id == 0) {
        ReportScriptError("thread(0)の終了には$system_end()を使用してください");
        return Finish(0);
    }
    TScriptThread* thread = FindThread(id);
    // Leaving kVmRun stops the loop in RunCurrentThread after this call, so a thread that ends
    // itself runs no further instruction in this turn.
    if (thread != nullptr && thread == CurrentThread) SetVmState(kVmEndTurn);
    if (thread == nullptr || !IsThreadValid(thread)) return Finish(0);
    // A running thread moves to kThreadEnding. In another state only the caller itself is marked
    // kThreadToFree, which the pass frees after the turn; a different thread that is already past
    // running is left as it is.
    if (thread->state == kThreadRunning) thread->state = kThreadEnding;
    else if (thread == CurrentThread) thread->state = kThreadToFree;
    return Finish(0);
}

int ThreadIsExistBuiltin(int argumentCount) {
    TScriptThread* thread = FindThread(IntArgument(argumentCount, 0));
    return Finish(thread != nullptr && IsThreadValid(thread) ? 1 : 0);
}

// The argument picks one of three cases: 0 or none ends all threads, a positive value first asks
// the host to keep the sound, and a negative value only asks for that and lets the threads go on.
int ExitBuiltin(int argumentCount) {
    const int keep = argumentCount > 0 ? IntArgument(argumentCount, 0) : 0;
    if (keep != 0) {
        GetHostHooks().keepSoundOnce();
        if (keep < 0) return Finish(0);
    }
    EndAllThreads();
    return Finish(0);
}

int ResetExecBuiltin(int argumentCount) {
    std::string name = TextArgument(argumentCount, 0);
    if (name.size() > kPathMax) name.resize(kPathMax);
    SetRestartObject(name.c_str());
    LoadObject(name.c_str());  // recompiles a changed source in development mode
    LoadScriptObject(name.c_str());
    // Comes last, when the restart object is set and loaded.
    EndAllThreads();
    return Finish(0);
}

int SetRestartFuncBuiltin(int argumentCount) {
    // The function key is a 32-bit pattern, so a value the script holds as a negative int keeps
    // its bits in the cast.
    CurrentThread->restartPosition = FindFunction(static_cast<uint32_t>(IntArgument(argumentCount, 0)));
    return Finish(0);
}

// The mode is a template parameter because the table takes plain function pointers; each mode so
// gets a function of its own.
template <int Mode>
int SetSkipModeBuiltin(int /*argumentCount*/) {
    SetSkipMode(Mode);
    return Finish(0);
}

// --- Waits ----------------------------------------------------------------

int EndWait(int result) {
    CurrentFrame->wakeTick = 0;
    CurrentFrame->waitWord = 0;
    PushInt(result);
    return 0;
}

// The first call stores the wake-up time and returns 1; later calls find wakeTick set and only
// test it, without reading the argument again. For example, a wait of 100 begun at tick 5000
// stores 5100 and ends at the first call with a tick of 5100 or more.
int WaitBuiltin(int argumentCount) {
    TCallFrame* frame = CurrentFrame;
    const uint32_t tick = GetTick();
    if (frame->wakeTick == 0) {
        const int32_t n = IntArgument(argumentCount, 0);
        if (n > 0) {
            frame->wakeTick = NonZeroWake(tick + static_cast<uint32_t>(n));
        } else if (n == 0) {
            frame->wakeTick = NonZeroWake(tick);
            if (GetHostHooks().getEnvInt("NOUPDATEONWAIT0", 0) != 0) ClockPause = 1;
        } else if (n == -2) {
            // The wake-up time already lies in the past, so the next call ends the wait. Until
            // then ClockPause makes the pass leave out frame update, message pump and sleep.
            frame->wakeTick = NonZeroWake(tick - 10);
            ClockPause = 1;
        } else {
            frame->wakeTick = kWaitForever;
        }
        return 1;
    }
    bool finished;
    // A thread that is no longer running does not wait, not even on kWaitForever. Skipping cuts
    // waits short only in thread 0; other threads keep their timing.
    if (CurrentThread->state != kThreadRunning) finished = true;
    else if (IsSkipping() && CurrentThread->id == 0) finished = true;
    else if (frame->wakeTick == kWaitForever) finished = false;
    else finished = IsWakeReached(frame->wakeTick, tick);
    if (!finished) return 1;
    ClockPause = 0;
    return EndWait(0);
}

// Waits until d ms after the time t and returns the time reached, which a script can pass as the
// next t to keep an even step.
int TimerSyncBuiltin(int argumentCount) {
    TCallFrame* frame = CurrentFrame;
    const uint32_t tick = GetTick();
    if (frame->wakeTick == 0) {
        uint32_t t = static_cast<uint32_t>(IntArgument(argumentCount, 0));
        const int32_t d = IntArgument(argumentCount, 1);
        // A t that is ten or more steps away from the present is replaced by the current tick.
        // With d = 16 the limit is 160 ms; a d of 0 always starts from the current tick. The
        // 64-bit product cannot overflow.
        if (std::llabs(static_cast<int64_t>(TicksUntil(tick, t))) >= 10 * static_cast<int64_t>(d)) t = tick;
        frame->wakeTick = NonZeroWake(t + static_cast<uint32_t>(d));
        return 1;
    }
    const int32_t ahead = TicksUntil(frame->wakeTick, tick);
    if (ahead > 0 && ahead <= kWaitWindowMs) return 1;
    const uint32_t late = tick - 10;
    // Up to 10 ms of lateness is hidden from the script, more is passed on less 10 ms. With a
    // wake-up at 1016, a tick of 1020 gives 1016, but a tick of 1050 gives 1040.
    const uint32_t result = TicksUntil(frame->wakeTick, late) >= 0 ? frame->wakeTick : late;
    return EndWait(static_cast<int32_t>(result));
}

// Waits until the pass has counted another frame: the first call notes FrameCounter in waitWord,
// and later calls compare. A second argument other than 0 leaves out the request for an early
// frame.
int DrawWaitBuiltin(int argumentCount) {
    TCallFrame* frame = CurrentFrame;
    const uint32_t tick = GetTick();
    if (frame->wakeTick == 0) {
        // One argument alone says nothing about forcing: only the second does.
        const int noForce = argumentCount >= 2 ? IntArgument(argumentCount, 1) : 0;
        frame->wakeTick = NonZeroWake(tick + 1);
        frame->waitWord = FrameCounter;
        if (noForce == 0) ForceNextFrame = 1;
        return 1;
    }
    if (GetPassHooks().isRedrawLocked()) return EndWait(0);
    // Equality still waits: begun at tick 100, the wake-up is 101 and the counter is first
    // compared at tick 102. If no frame has come by then, the wait is set again from the current
    // tick.
    if (TicksUntil(frame->wakeTick, tick) >= 0) return 1;
    if (FrameCounter == frame->waitWord) {
        frame->wakeTick = NonZeroWake(tick + 1);
        return 1;
    }
    return EndWait(0);
}

int SetTimerSpeedBuiltin(int argumentCount) {
    const float speed = FloatArgument(argumentCount, 0);
    const uint32_t now = platform::GetTickMs();
    if (speed == 1.0f) {
        // At normal speed the offset alone carries the clock on from its present value: tick 7000
        // with a system clock of 5000 gives 2000. Any other speed counts from a base at the
        // present moment, which must not be 0, the value set for normal speed.
        SetClockOffset(static_cast<int32_t>(GetTick() - now));
        SetClockBase(0);
    } else {
        SetClockBase(now ? now : 1);
    }
    SetClockSpeed(speed);
    return Finish(0);
}

// Takes the time that has passed since the pass tick was set out of the clock offset, so that slow
// work in a turn does not count as elapsed time. A lag of 400 lowers the offset by 400, one of
// 3000 only by 1000.
int TimerDropLagBuiltin(int /*argumentCount*/) {
    const uint32_t tick = GetTick();
    if (ClockPause) {
        const int32_t apart = TicksUntil(platform::GetTickMs(), tick);
        if (apart > 500 || apart < -500) ClockPause = 0;
        return Finish(0);
    }
    int32_t lag = TicksUntil(ComputeVirtualClock(), tick);
    if (lag > 1000) lag = 1000;
    // The subtraction is done unsigned, so it wraps where a signed one could overflow.
    if (lag > 0) SetClockOffset(static_cast<int32_t>(static_cast<uint32_t>(GetClockOffset()) - static_cast<uint32_t>(lag)));
    return Finish(0);
}

const TBuiltinEntry kThreadWaitBuiltins[] = {
    WaitingBuiltin("thread_begin", ThreadBeginBuiltin),
    WaitingBuiltin("thread_begin_child", ThreadBeginChildBuiltin),
    PlainBuiltin("thread_end", ThreadEndBuiltin),
    PlainBuiltin("thread_is_exist", ThreadIsExistBuiltin),
    PlainBuiltin("exit", ExitBuiltin),
    PlainBuiltin("reset_exec", ResetExecBuiltin),
    PlainBuiltin("set_restart_func", SetRestartFuncBuiltin),
    PlainBuiltin("reset_fast_mode", SetSkipModeBuiltin<kSkipModeOff>),
    PlainBuiltin("set_fast_mode", SetSkipModeBuiltin<kSkipModeFast>),
    PlainBuiltin("set_fast_mode_ar", SetSkipModeBuiltin<kSkipModeReadText>),
    PlainBuiltin("set_auto_mode", SetSkipModeBuiltin<kSkipModeAuto>),
    PlainBuiltin("set_fast_mode_force", SetSkipModeBuiltin<kSkipModeForce>),
    WaitingBuiltin("wait", WaitBuiltin),
    WaitingBuiltin("timer_sync", TimerSyncBuiltin),
    WaitingBuiltin("draw_wait", DrawWaitBuiltin),
    PlainBuiltin("set_timer_speed", SetTimerSpeedBuiltin),
    PlainBuiltin("timer_drop_lag", TimerDropLagBuiltin),
};

}  // namespace

void RegisterThreadWaitBuiltins() { RegisterBuiltins(kThreadWaitBuiltins); }
