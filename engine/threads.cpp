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

// Keeps all script threads in one linked list, newest first, and takes them through their end
// states. Running code usually just marks a thread as ending; ProcessEndedThreads, run between
// passes, then starts its return hooks, restarts it or frees it. The push and pop primitives work
// on CurrentThread and CurrentFrame, so SpawnThread makes the new thread current while it fills
// the stack. Frames are stored inside the thread record, and a function that changes the frame
// index of the current thread must also repoint CurrentFrame.
TScriptThread* CurrentThread = nullptr;
TCallFrame* CurrentFrame = nullptr;

namespace {

struct TThreadList {
    TScriptThread* head = nullptr;
    TScriptThread* tail = nullptr;
    int count = 0;
    int32_t idCounter = 0;
    bool seeded = false;
    // Set once the id counter has started over; from then on a candidate id is checked against the
    // live threads.
    bool wrapped = false;
    // Owned here and replaced by each SnapshotThreads call; its entries may outlive the threads
    // they point to.
    TScriptThread** snapshot = nullptr;
};
TThreadList ThreadList;

TThreadResetHook ResetHooks[8];
int ResetHookCount = 0;

int32_t NextThreadId() {
    if (!ThreadList.seeded) {
        ThreadList.idCounter = static_cast<int32_t>(static_cast<uint32_t>(EngineRand() % 16386) << 16);
        // Id 0 marks the main thread in ProcessEndedThreads, so a generated id must not start
        // there.
        if (ThreadList.idCounter == 0) ThreadList.idCounter = 1;
        ThreadList.seeded = true;
    }
    for (;;) {
        int32_t candidate = ThreadList.idCounter;
        // Added as unsigned because signed overflow is undefined: after 2147483647 the ids go on
        // from -2147483648 upwards.
        ThreadList.idCounter = static_cast<int32_t>(static_cast<uint32_t>(ThreadList.idCounter) + 1);
        // Counting turns back before -2 and -1, and -1 is NewThread's request for a generated id.
        // After handing out -3 the next candidate is 1, which also skips 0.
        if (ThreadList.idCounter == -2) {
            ThreadList.idCounter = 1;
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
    // The argument count lies just below localsBase, so the int 0 in slot 0 reads as "no
    // arguments".
    thread->frames[0].stackPointer = 1;
    thread->frames[0].localsBase = 1;
}

// Releases slots from `from` up to but not including `to`, clamped to the allocated stack; the
// stack pointers are left to the caller.
void ReleaseStackRange(TScriptThread* thread, int from, int to) {
    if (from < 0) from = 0;
    if (to > thread->stackCapacity) to = thread->stackCapacity;
    for (int k = from; k < to; ++k) ReleaseValue(&thread->stack[k]);
}

// Takes the thread out of the list without freeing it. It must be in the list, since the count
// drops unconditionally.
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
    for (int k = 0; k <= thread->frameIndex; ++k) {
        TCallFrame& f = thread->frames[k];
        if (f.returnHook) {
            f.code = f.returnHook;
            // Cleared so that the hook runs once; the wait is cleared too, or the hook would first
            // sit out the wait of the interrupted frame.
            f.returnHook = nullptr;
            f.wakeTick = 0;
            f.waitWord = 0;
            any = true;
        } else {
            // With a hook on frame 1 of three, frame 2 returns at once, frame 1 runs its hook,
            // then frame 0 returns.
            f.code = nullptr;
        }
    }
    return any;
}

// State 3 with a restart position: frame 0 starts again there on a stack
// that holds an int 0 below the new frame.
void RestartThread(TScriptThread* thread) {
    TCallFrame& f0 = thread->frames[0];
    // Read before the frames are zeroed. If frame 0 ends at 5 and the top frame at 12, slots 5 to
    // 11 are released, slot 5 becomes the int 0 and the new frame starts at 6.
    int top = thread->frames[thread->frameIndex].stackPointer;
    ReleaseStackRange(thread, f0.stackPointer, top);
    for (int k = 1; k <= thread->frameIndex; ++k) std::memset(&thread->frames[k], 0, sizeof(TCallFrame));
    int sp = f0.stackPointer;
    TScriptValue* slot = &thread->stack[sp];
    slot->hash = 0;
    slot->type = kTypeInt;
    slot->scope = kScopeLocal;
    slot->raw = 0;
    uint8_t* restart = thread->restartPosition;
    std::memset(&f0, 0, sizeof(TCallFrame));
    f0.stackPointer = sp + 1;
    f0.localsBase = sp + 1;
    f0.code = restart;
    thread->frameIndex = 0;
    // Used up here, so the next end frees the thread unless a new restart position has been set.
    thread->restartPosition = nullptr;
    thread->state = kThreadRestarted;
    if (thread == CurrentThread) CurrentFrame = &thread->frames[0];
    // The slot pushed at sp + 1 later needs room: keep the growth rule.
    if (f0.stackPointer >= thread->stackCapacity - kTableHeadroom) GrowValueStack(thread);
}

}  // namespace

// An explicit id is taken without a check for duplicates. The record is zeroed first, so the
// parent, the hooks and the list links start out null.
TScriptThread* NewThread(int id) {
    auto* thread = static_cast<TScriptThread*>(MemAlloc(sizeof(TScriptThread)));
    std::memset(thread, 0, sizeof(TScriptThread));
    thread->id = id == -1 ? NextThreadId() : id;
    thread->varCapacity = kInitialThreadVarCapacity;
    thread->stackCapacity = kInitialStackCapacity;
    thread->vars = static_cast<TScriptValue*>(MemAlloc(kInitialThreadVarCapacity * sizeof(TScriptValue)));
    std::memset(thread->vars, 0, kInitialThreadVarCapacity * sizeof(TScriptValue));
    thread->stack = static_cast<TScriptValue*>(MemAlloc(kInitialStackCapacity * sizeof(TScriptValue)));
    std::memset(thread->stack, 0, kInitialStackCapacity * sizeof(TScriptValue));
    StartEmptyStack(thread);
    thread->state = kThreadRunning;
    // Linking at the head means that a list walk already under way does not meet the new thread.
    thread->next = ThreadList.head;
    if (ThreadList.head) ThreadList.head->prev = thread;
    else ThreadList.tail = thread;
    ThreadList.head = thread;
    ++ThreadList.count;
    return thread;
}

TCallFrame* PushFrame(TScriptThread* thread) {
    int index = thread->frameIndex + 1;
    // Frames 0 to 255 exist, so the call made from frame 255 ends the program.
    if (index >= kMaxFrames) {
        ShowErrorRetryBox("スタックオーバーフロー : ネストが深すぎます");
        platform::ExitProgram(-1);
    }
    TCallFrame& caller = thread->frames[thread->frameIndex];
    TCallFrame& frame = thread->frames[index];
    std::memset(&frame, 0, sizeof(TCallFrame));
    // The new frame starts where the caller's values end, which leaves the pushed arguments just
    // below its localsBase and its own depth at 0.
    frame.stackPointer = caller.stackPointer;
    frame.localsBase = caller.stackPointer;
    frame.code = caller.code;
    frame.currentLine = caller.currentLine;
    frame.codeBegin = caller.codeBegin;
    frame.codeEnd = caller.codeEnd;
    thread->frameIndex = index;
    if (thread == CurrentThread) CurrentFrame = &frame;
    return &frame;
}

TScriptThread* SwitchThread(TScriptThread* thread) {
    TScriptThread* previous = CurrentThread;
    CurrentThread = thread;
    CurrentFrame = thread ? &thread->frames[thread->frameIndex] : nullptr;
    return previous;
}

void ResetThread(TScriptThread* thread) {
    // All frames share one stack, so the top frame's pointer bounds every live slot; it has to be
    // read before the frames are zeroed.
    ReleaseStackRange(thread, 0, thread->frames[thread->frameIndex].stackPointer);
    // The owners of the font stack and the click areas free them here.
    for (int k = 0; k < ResetHookCount; ++k) ResetHooks[k](thread);
    thread->fontStack = nullptr;
    thread->clickAreas = nullptr;
    PurgeThreadEventHandlers(thread->id);
    thread->frameIndex = 0;
    thread->state = kThreadRunning;
    std::memset(thread->frames, 0, sizeof(thread->frames));
    StartEmptyStack(thread);
    if (thread == CurrentThread) CurrentFrame = &thread->frames[0];
}

void FreeThread(TScriptThread* thread) {
    // Children keep a parent link that no later record can take over: a new
    // thread may be allocated at the freed address, and must not pass for
    // their parent.
    static TScriptThread FreedParent;
    // FreedParent is never in the list, so IsThreadValid fails for it and EndOrphanThreads ends
    // these children.
    for (TScriptThread* t = ThreadList.head; t; t = t->next)
        if (t->parent == thread) t->parent = &FreedParent;
    ResetThread(thread);
    for (int k = 0; k < thread->varCount; ++k) ReleaseValue(&thread->vars[k]);
    // Unlinked before the switch below, so the head chosen there is never the thread being freed.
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

// Compares addresses without reading through the argument, so a pointer to a freed thread may be
// passed. It cannot tell a new thread at a reused address from the old one.
bool IsThreadValid(const TScriptThread* thread) {
    for (TScriptThread* t = ThreadList.head; t; t = t->next)
        if (t == thread) return true;
    return false;
}

TScriptThread* GetThreadListHead() { return ThreadList.head; }
int GetThreadCount() { return ThreadList.count; }

TScriptThread** SnapshotThreads() {
    FreeThreadSnapshot();
    // No array is made for an empty list, so callers must test for null before walking it.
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

// Where a child stands ahead of its parent in the list, it is looked at before the parent is
// marked, so a chain of descendants ends one generation per call.
int EndOrphanThreads() {
    int result = 0;
    for (TScriptThread* t = ThreadList.head; t; t = t->next) {
        if (t->parent && (!IsThreadValid(t->parent) || t->parent->state != kThreadRunning)) {
            if (t->state == kThreadRunning) {
                t->parent = nullptr;
                t->state = kThreadEnding;
            }
            // Also reached for an orphan that is already ending.
            result = 1;
        }
        if (t->state != kThreadRunning) result = 1;
    }
    return result;
}

int GetSleepTime() {
    if (IsSkipping()) return 0;
    uint32_t now = ComputeVirtualClock();
    // The result is 0 or 1, however far off the nearest wake-up is.
    int sleep = 1;
    for (TScriptThread* t = ThreadList.head; t; t = t->next) {
        const TCallFrame& f = t->frames[t->frameIndex];
        if (f.wakeTick == 0) return 0;
        if (f.wakeTick == kWaitForever) continue;
        // The signed difference stays right when the clock wraps: wake tick 5 at clock 0xFFFFFFFB
        // leaves 10. Overdue waits come out negative and count as 0 below.
        int32_t left = static_cast<int32_t>(f.wakeTick - now);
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
    // With a count of 3 and the hash in slot 9, this is slot 7. The pointer stays good during the
    // copying, because those pushes can only grow the new thread's stack.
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
        // PushValue stores the struct as it is, so the new stack takes over what the copy holds
        // and nothing is released here.
        PushValue(&copy);
    }
    // For two arguments the stack is int 0, two arguments and the count in slots 0 to 3, with
    // locals from slot 4.
    PushInt(argumentCount - 1);
    CurrentFrame->localsBase = CurrentFrame->stackPointer;
    SwitchThread(caller);
    PushInt(thread->id);
}

bool ProcessEndedThreads() {
    TScriptThread** snapshot = SnapshotThreads();
    if (!snapshot) return false;
    bool mainEnded = false;
    for (TScriptThread** p = snapshot; *p; ++p) {
        TScriptThread* t = *p;
        // Freeing an earlier entry runs reset hooks, so each pointer is checked before it is read.
        if (!IsThreadValid(t)) continue;
        // This state goes straight to freeing, without return hooks or a restart.
        if (t->state == kThreadToFree) {
            if (t->id == 0) mainEnded = true;
            FreeThread(t);
            continue;
        }
        if (t->state == kThreadEnding) {
            if (t->id == 0) mainEnded = true;
            if (StartReturnHooks(t)) {
                t->state = kThreadRunningHooks;
                continue;
            }
            // Falls into the next test, so a thread without hooks is freed or restarted in this
            // same call.
            t->state = kThreadEnded;
        }
        if (t->state == kThreadEnded) {
            if (t->restartPosition) RestartThread(t);
            else FreeThread(t);
        }
    }
    // The end of the main thread ends the others, which are handled on the next call. A main
    // thread just restarted is not in the running state and is left alone.
    if (mainEnded)
        for (TScriptThread* t = ThreadList.head; t; t = t->next)
            if (t->state == kThreadRunning) t->state = kThreadEnding;
    FreeThreadSnapshot();
    return ThreadList.count > 0;
}

void AddThreadResetHook(TThreadResetHook hook) {
    if (ResetHookCount < 8) ResetHooks[ResetHookCount++] = hook;
}

void SetNextThreadId(int32_t next, bool wrapped) {
    // Keeps NextThreadId from replacing the given counter with a random start.
    ThreadList.seeded = true;
    ThreadList.idCounter = next;
    ThreadList.wrapped = wrapped;
}
