// Script threads: the thread list and ids, call frames, spawning, and the
// end-of-thread transitions run between interpreter passes.
#include "engine/threads.h"

#include <cstdlib>
#include <cstring>

#include "engine/engine_clock.h"
#include "engine/interpreter.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/events.h"
#include "engine/random.h"
#include "engine/skip_modes.h"
#include "platform/exit.h"
#include "engine/message_boxes.h"

TScriptThread* CurrentThread = nullptr;
TCallFrame* CurrentFrame = nullptr;

namespace {

struct TThreadList {
    TScriptThread* head = nullptr;
    TScriptThread* tail = nullptr;
    int count = 0;
    int32_t id_counter = 0;
    bool seeded = false;
    bool wrapped = false;
    TScriptThread** snapshot = nullptr;
};
TThreadList ThreadList;

TThreadResetHook reset_hooks[8];
int reset_hook_count = 0;

int32_t NextThreadId() {
    if (!ThreadList.seeded) {
        ThreadList.id_counter = static_cast<int32_t>(static_cast<uint32_t>(EngineRand() % 16386) << 16);
        if (ThreadList.id_counter == 0) ThreadList.id_counter = 1;
        ThreadList.seeded = true;
    }
    for (;;) {
        int32_t candidate = ThreadList.id_counter;
        ThreadList.id_counter = static_cast<int32_t>(static_cast<uint32_t>(ThreadList.id_counter) + 1);
        if (ThreadList.id_counter == -2) {
            ThreadList.id_counter = 1;
            ThreadList.wrapped = true;
        }
        if (!ThreadList.wrapped || !FindThread(candidate)) return candidate;
    }
}

// Frame 0 of an empty stack: slot 0 holds an int 0, the frame starts at 1.
void StartEmptyStack(TScriptThread* thread) {
    TScriptValue* slot = &thread->stack[0];
    slot->hash = 0;
    slot->type = kTypeInt;
    slot->scope = kScopeLocal;
    slot->raw = 0;
    thread->frames[0].stack_pointer = 1;
    thread->frames[0].locals_base = 1;
}

void ReleaseStackRange(TScriptThread* thread, int from, int to) {
    if (from < 0) from = 0;
    if (to > thread->stack_capacity) to = thread->stack_capacity;
    for (int k = from; k < to; ++k) ReleaseValue(&thread->stack[k]);
}

void Unlink(TScriptThread* thread) {
    if (thread->prev) thread->prev->next = thread->next;
    else ThreadList.head = thread->next;
    if (thread->next) thread->next->prev = thread->prev;
    else ThreadList.tail = thread->prev;
    thread->prev = thread->next = nullptr;
    --ThreadList.count;
}

// State 1 between passes: frames with a return hook run it, the others
// return at once. Returns whether any frame had a hook.
bool StartReturnHooks(TScriptThread* thread) {
    bool any = false;
    for (int k = 0; k <= thread->frame_index; ++k) {
        TCallFrame& f = thread->frames[k];
        if (f.return_hook) {
            f.code = f.return_hook;
            f.return_hook = nullptr;
            f.wake_tick = 0;
            f.wait_word = 0;
            any = true;
        } else {
            f.code = nullptr;
        }
    }
    return any;
}

// State 3 with a restart position: frame 0 starts again there on a stack
// that holds an int 0 below the new frame.
void RestartThread(TScriptThread* thread) {
    TCallFrame& f0 = thread->frames[0];
    int top = thread->frames[thread->frame_index].stack_pointer;
    ReleaseStackRange(thread, f0.stack_pointer, top);
    for (int k = 1; k <= thread->frame_index; ++k) std::memset(&thread->frames[k], 0, sizeof(TCallFrame));
    int sp = f0.stack_pointer;
    TScriptValue* slot = &thread->stack[sp];
    slot->hash = 0;
    slot->type = kTypeInt;
    slot->scope = kScopeLocal;
    slot->raw = 0;
    uint8_t* restart = thread->restart_position;
    std::memset(&f0, 0, sizeof(TCallFrame));
    f0.stack_pointer = sp + 1;
    f0.locals_base = sp + 1;
    f0.code = restart;
    thread->frame_index = 0;
    thread->restart_position = nullptr;
    thread->state = kThreadRestarted;
    if (thread == CurrentThread) CurrentFrame = &thread->frames[0];
    // The slot pushed at sp + 1 later needs room: keep the growth rule.
    if (f0.stack_pointer >= thread->stack_capacity - kTableHeadroom) GrowValueStack(thread);
}

}  // namespace

TScriptThread* NewThread(int id) {
    auto* thread = static_cast<TScriptThread*>(MemAlloc(sizeof(TScriptThread)));
    std::memset(thread, 0, sizeof(TScriptThread));
    thread->id = id == -1 ? NextThreadId() : id;
    thread->var_capacity = kInitialThreadVarCapacity;
    thread->stack_capacity = kInitialStackCapacity;
    thread->vars = static_cast<TScriptValue*>(MemAlloc(kInitialThreadVarCapacity * sizeof(TScriptValue)));
    std::memset(thread->vars, 0, kInitialThreadVarCapacity * sizeof(TScriptValue));
    thread->stack = static_cast<TScriptValue*>(MemAlloc(kInitialStackCapacity * sizeof(TScriptValue)));
    std::memset(thread->stack, 0, kInitialStackCapacity * sizeof(TScriptValue));
    StartEmptyStack(thread);
    thread->state = kThreadRunning;
    thread->next = ThreadList.head;
    if (ThreadList.head) ThreadList.head->prev = thread;
    else ThreadList.tail = thread;
    ThreadList.head = thread;
    ++ThreadList.count;
    return thread;
}

TCallFrame* PushFrame(TScriptThread* thread) {
    int index = thread->frame_index + 1;
    if (index >= kMaxFrames) {
        ShowErrorRetryBox("スタックオーバーフロー : ネストが深すぎます");
        platform::ExitProgram(-1);
    }
    TCallFrame& caller = thread->frames[thread->frame_index];
    TCallFrame& frame = thread->frames[index];
    std::memset(&frame, 0, sizeof(TCallFrame));
    frame.stack_pointer = caller.stack_pointer;
    frame.locals_base = caller.stack_pointer;
    frame.code = caller.code;
    frame.current_line = caller.current_line;
    frame.code_begin = caller.code_begin;
    frame.code_end = caller.code_end;
    thread->frame_index = index;
    if (thread == CurrentThread) CurrentFrame = &frame;
    return &frame;
}

TScriptThread* SwitchThread(TScriptThread* thread) {
    TScriptThread* previous = CurrentThread;
    CurrentThread = thread;
    CurrentFrame = thread ? &thread->frames[thread->frame_index] : nullptr;
    return previous;
}

void ResetThread(TScriptThread* thread) {
    ReleaseStackRange(thread, 0, thread->frames[thread->frame_index].stack_pointer);
    // The owners of the font stack and the click areas free them here.
    for (int k = 0; k < reset_hook_count; ++k) reset_hooks[k](thread);
    thread->font_stack = nullptr;
    thread->click_areas = nullptr;
    PurgeThreadEventHandlers(thread->id);
    thread->frame_index = 0;
    thread->state = kThreadRunning;
    std::memset(thread->frames, 0, sizeof(thread->frames));
    StartEmptyStack(thread);
    if (thread == CurrentThread) CurrentFrame = &thread->frames[0];
}

void FreeThread(TScriptThread* thread) {
    // Children keep a parent link that no later record can take over: a new
    // thread may be allocated at the freed address, and must not pass for
    // their parent.
    static TScriptThread freedParent;
    for (TScriptThread* t = ThreadList.head; t; t = t->next)
        if (t->parent == thread) t->parent = &freedParent;
    ResetThread(thread);
    for (int k = 0; k < thread->var_count; ++k) ReleaseValue(&thread->vars[k]);
    Unlink(thread);
    std::free(thread->vars);
    std::free(thread->stack);
    // Code that runs between turns (message handlers, hooks) always finds a
    // live current thread while any thread exists.
    if (thread == CurrentThread) SwitchThread(ThreadList.head);
    std::free(thread);
}

void FreeAllThreads() {
    while (ThreadList.head) FreeThread(ThreadList.head);
    FreeThreadSnapshot();
}

TScriptThread* FindThread(int id) {
    for (TScriptThread* t = ThreadList.head; t; t = t->next)
        if (t->id == id) return t;
    return nullptr;
}

bool IsThreadValid(const TScriptThread* thread) {
    for (TScriptThread* t = ThreadList.head; t; t = t->next)
        if (t == thread) return true;
    return false;
}

TScriptThread* GetThreadListHead() { return ThreadList.head; }
int GetThreadCount() { return ThreadList.count; }

TScriptThread** SnapshotThreads() {
    FreeThreadSnapshot();
    if (!ThreadList.count) return nullptr;
    ThreadList.snapshot =
        static_cast<TScriptThread**>(MemAlloc((static_cast<size_t>(ThreadList.count) + 1) * sizeof(TScriptThread*)));
    int k = 0;
    for (TScriptThread* t = ThreadList.head; t; t = t->next) ThreadList.snapshot[k++] = t;
    ThreadList.snapshot[k] = nullptr;
    return ThreadList.snapshot;
}

void FreeThreadSnapshot() {
    std::free(ThreadList.snapshot);
    ThreadList.snapshot = nullptr;
}

int EndOrphanThreads() {
    int result = 0;
    for (TScriptThread* t = ThreadList.head; t; t = t->next) {
        if (t->parent && (!IsThreadValid(t->parent) || t->parent->state != kThreadRunning)) {
            if (t->state == kThreadRunning) {
                t->parent = nullptr;
                t->state = kThreadEnding;
            }
            result = 1;
        }
        if (t->state != kThreadRunning) result = 1;
    }
    return result;
}

int GetSleepTime() {
    if (IsSkipping()) return 0;
    uint32_t now = ComputeVirtualClock();
    int sleep = 1;
    for (TScriptThread* t = ThreadList.head; t; t = t->next) {
        const TCallFrame& f = t->frames[t->frame_index];
        if (f.wake_tick == 0) return 0;
        if (f.wake_tick == kWaitForever) continue;
        int32_t left = static_cast<int32_t>(f.wake_tick - now);
        if (left < sleep) sleep = left;
    }
    return sleep < 0 ? 0 : sleep;
}

void EndAllThreads() {
    for (TScriptThread* t = ThreadList.head; t; t = t->next)
        if (t->state == kThreadRunning) t->state = kThreadEnding;
    SetVmState(kVmEndTurn);
}

void SpawnThread(int argumentCount) {
    if (argumentCount < 1) {
        PushInt(-1);
        return;
    }
    TScriptValue* args = TopValue() - (argumentCount - 1);  // deepest argument
    uint32_t hash = static_cast<uint32_t>(TopValue()->i);
    uint8_t* entry = FindFunction(hash);
    TScriptThread* caller = CurrentThread;
    TScriptThread* thread = NewThread(-1);
    thread->frames[0].code = entry;
    SwitchThread(thread);
    for (int k = 0; k < argumentCount - 1; ++k) {
        TScriptValue copy;
        CopyValue(&copy, &args[k]);
        PushValue(&copy);
    }
    PushInt(argumentCount - 1);
    CurrentFrame->locals_base = CurrentFrame->stack_pointer;
    SwitchThread(caller);
    PushInt(thread->id);
}

bool ProcessEndedThreads() {
    TScriptThread** snapshot = SnapshotThreads();
    if (!snapshot) return false;
    bool main_ended = false;
    for (TScriptThread** p = snapshot; *p; ++p) {
        TScriptThread* t = *p;
        if (!IsThreadValid(t)) continue;
        if (t->state == kThreadToFree) {
            if (t->id == 0) main_ended = true;
            FreeThread(t);
            continue;
        }
        if (t->state == kThreadEnding) {
            if (t->id == 0) main_ended = true;
            if (StartReturnHooks(t)) {
                t->state = kThreadRunningHooks;
                continue;
            }
            t->state = kThreadEnded;
        }
        if (t->state == kThreadEnded) {
            if (t->restart_position) RestartThread(t);
            else FreeThread(t);
        }
    }
    if (main_ended)
        for (TScriptThread* t = ThreadList.head; t; t = t->next)
            if (t->state == kThreadRunning) t->state = kThreadEnding;
    FreeThreadSnapshot();
    return ThreadList.count > 0;
}

void AddThreadResetHook(TThreadResetHook hook) {
    if (reset_hook_count < 8) reset_hooks[reset_hook_count++] = hook;
}

void ResetThreadIds() {
    ThreadList.seeded = false;
    ThreadList.wrapped = false;
    ThreadList.id_counter = 0;
}

void SetNextThreadId(int32_t next, bool wrapped) {
    ThreadList.seeded = true;
    ThreadList.id_counter = next;
    ThreadList.wrapped = wrapped;
}
