// Script threads and call frames: the thread list and its ids, frames,
// spawning, the end states a thread goes through and the between-pass
// helpers of the interpreter.
#pragma once
#include <cstdint>

#include "engine/values.h"

struct TFontState;
struct TClickArea;
struct TReadMark;

inline constexpr int kMaxFrames = 256;
inline constexpr int kInitialThreadVarCapacity = 1024;

// Wake-up tick of a frame that waits without a time-out.
inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// Read-mark record of a frame: not looked up yet / the object has none.
inline TReadMark* const kReadMarkUnknown = nullptr;
inline TReadMark* const kReadMarkNone = reinterpret_cast<TReadMark*>(static_cast<intptr_t>(-1));

struct TCallFrame {
    uint8_t* code;              // next opcode; null = the frame returns at once
    int32_t localsBase;        // first local; the argument count is just below
    int32_t stackPointer;      // first free slot
    int32_t discardResult;     // set by a call: 1 = the callee's result is dropped
    int32_t currentLine;
    uint8_t* eventTargetA;    // decide
    uint8_t* eventTargetB;    // cancel
    uint8_t* eventTargetC;    // middle button
    uint8_t* unwindTarget;
    uint8_t* returnHook;
    int32_t clickWait[6];      // click-area wait words
    TReadMark* readMark;       // kReadMarkUnknown, kReadMarkNone or the record
    uint32_t wakeTick;         // 0 = not waiting, kWaitForever, else engine-clock tick
    int32_t waitWord;          // second wait word of a waiting built-in
    // The code block that holds `code`, found by the interpreter when the
    // frame is entered (null until then); used to bound every operand read.
    const uint8_t* codeBegin;
    const uint8_t* codeEnd;
};

enum TThreadState : int32_t {
    kThreadRunning = 0,
    kThreadEnding = 1,
    kThreadRunningHooks = 2,
    kThreadEnded = 3,
    kThreadRestarted = 4,
    kThreadToFree = -1,
};

struct TScriptThread {
    int32_t frameIndex;
    int32_t id;
    int32_t varCount;
    int32_t varCapacity;
    int32_t stackCapacity;
    TScriptThread* parent;
    TScriptThread* prev;
    TScriptThread* next;
    TScriptValue* vars;
    TScriptValue* stack;
    TCallFrame frames[kMaxFrames];
    TFontState* fontStack;
    TClickArea* clickAreas;
    uint8_t* restartPosition;
    int32_t state;
    uint32_t eventFlagA;
    uint32_t eventFlagB;
    uint32_t eventFlagC;
};

// The running pair.
extern TScriptThread* CurrentThread;
extern TCallFrame* CurrentFrame;

// Creates a thread (id -1 = the next free id) at the head of the list.
TScriptThread* NewThread(int id);
// Grows the thread's value stack by 256 slots (the push primitives call it
// once the pointer reaches the capacity less 8).
void GrowValueStack(TScriptThread* thread);
// Enters a new frame on the thread; the 256th nested frame is fatal
// ("スタックオーバーフロー : ネストが深すぎます", exit code -1).
TCallFrame* PushFrame(TScriptThread* thread);
// Makes the thread current and returns the previous one (may be null).
TScriptThread* SwitchThread(TScriptThread* thread);
// Empties the stack and frames; thread variables, parent, restart position
// and event flags stay.
void ResetThread(TScriptThread* thread);
// ResetThread, thread variables released, unlinked and freed. When it was
// the current thread, the head of the list becomes current (null when none).
void FreeThread(TScriptThread* thread);
void FreeAllThreads();

TScriptThread* FindThread(int id);
bool IsThreadValid(const TScriptThread* thread);
TScriptThread* GetThreadListHead();
int GetThreadCount();

// A zero-terminated array of the threads in list order (newest first),
// replacing the previous snapshot; null when there is no thread.
TScriptThread** SnapshotThreads();
void FreeThreadSnapshot();

// Children whose parent is gone or not running are sent to state 1.
// Returns 1 when any thread is not running or an orphan was found.
int EndOrphanThreads();
// Milliseconds to sleep after a pass: 0 or more (see the interpreter).
int GetSleepTime();
// Every running thread goes to state 1 and the current turn ends.
void EndAllThreads();
// thread_begin: the first argument (top) is a function hash, the others its
// arguments; starts the thread and pushes its id.
void SpawnThread(int argumentCount);

// Between passes: applies the end transitions (hooks, restart, free) to
// every thread of a fresh snapshot. Returns false when no thread is left.
bool ProcessEndedThreads();

// Functions other subsystems register to free per-thread records (font
// stack, click areas) when a thread is reset; both fields are null after
// the hooks have run. At most 8.
using TThreadResetHook = void (*)(TScriptThread* thread);
void AddThreadResetHook(TThreadResetHook hook);

// Sets the next candidate id and the wrapped flag (tests of the id rule).
void SetNextThreadId(int32_t next, bool wrapped);
