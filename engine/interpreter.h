// The interpreter: one pass over the script threads per loop turn, the
// dispatch of every opcode, and the hooks a pass calls after the threads.
#pragma once
#include <cstdint>

#include "engine/threads.h"

// State of the running slice.
enum TVmState : int32_t {
    kVmRun = 0,
    kVmYield = 1,        // a built-in waits: the thread's turn ends, the same call runs again
    kVmLoadSave = 2,     // stop the pass and return 2
    kVmEndTurn = 4,      // the thread's turn ends
    kVmRestart = 5,      // stop the pass and return 5
};

extern int32_t VmState;
inline void SetVmState(int32_t state) { VmState = state; }

// Runs passes until a save is to be loaded (2) or the machine restarts (5).
int RunInterpreter();
// One pass; returns 0 to go on, 2 or 5 to leave RunInterpreter. The loop of
// RunInterpreter is this call repeated (tests drive single passes).
int RunInterpreterPass();
// Runs the current thread from its current frame until VmState is not 0
// (the body of one thread's turn). Code runs from its block's translated
// form; every result, report, cache word and line mark is the one the
// instructions give run one by one.
void RunCurrentThread();

// Flags of the loop.
extern int32_t ClockPause;      // set by `wait`: the pass tick is frozen
extern int32_t FrameCounter;    // due frames counted
extern int32_t ForceNextFrame;  // argument of the frame-due test

// AGGSKIP value read once from the environment: 0, or min(key, 3) + 1.
int GetAggSkipValue();

// Reads the next 16-bit word of the current frame's code and advances it
// (0 and a reported error when the block ends).
uint16_t FetchCodeWord();

// Calls a script function whose n arguments the caller has pushed; the
// frame returns into the caller's code pointer.
void CallFunctionByHash(uint32_t hash, int argumentCount);
// The stack clean-up of a return (see the return opcode).
void UnwindStack(int base, int top, int discard);

// Reports a script error about the running code (bad target, truncated
// operand, ...) and stops the current thread's turn: the frame's code
// pointer is cleared so the thread ends on its next turn.
void AbortCurrentCode(const char* what);

// Checks that [address, address + size) lies inside the current frame's code
// block (false when the frame has no known block).
bool IsInCurrentCode(const uint8_t* address, uint32_t size);

// --- Steps of a pass owned by other parts of the program ------------------
// Each slot starts as a named no-op with the true answer of a machine that
// has none of them (no frame due, not full screen, no request pending, no
// read marks, no debugger) until its owner installs the real function at
// start-up. The message pump and the input triggers of a pass are host hooks
// (engine/host_hooks.h); the watch list is the engine's own.
struct TPassHooks {
    bool (*isFrameDue)(int force);          // frame limiter
    void (*updateFrame)();                  // produce a frame
    void (*trackMenuBar)();                 // full-screen menu-bar tracker
    bool (*isFullScreen)();
    void (*pollJoystick)();
    bool (*isRedrawLocked)();
    void (*interruptSystemRequest)();
    int (*processSystemRequest)();          // non-zero: load a save (return 2)
    void (*snapshotInput)();                // the input slots of the next pass
    // Attached script debugger: called at every line mark with the frame's
    // code pointer behind the mark. Installed only while a debugger is
    // attached (a line hook costs every mark a call).
    void (*lineHook)(int line);
    // Read marks of the object holding `code` (kReadMarkNone when none).
    TReadMark* (*findReadMark)(const uint8_t* code);
    // Bit `line` (0..65535) of a read-mark record: returns the old value and
    // sets it. The record's owner checks `line` against the record's size.
    int (*testAndSetReadMark)(TReadMark* record, int line);
    // The record's bitmap (byte line / 8, bit line % 8) and the number of
    // lines it holds, when its owner lets line marks test and set the bits
    // in place; null sends every mark through testAndSetReadMark. The bits
    // stay where they are until the record is freed or relinked, which
    // happens only outside a line mark.
    uint8_t* (*readMarkBits)(TReadMark* record, uint32_t* lineCount);
    // The three read-mark slots run inside the interpreter's loop: they must
    // not run scripts or change frames, stacks or variables.
};
TPassHooks& GetPassHooks();
// Puts every hook back to its no-op (tests).
void ResetPassHooks();

// Message-window text opcodes 0x0840-0x0842: the handler the message window
// installs. `operand` points behind the opcode word and `operandSize` is the
// whole operand checked against the block (count word included; 0 for
// 0x0841); the code pointer already stands behind it. Returns non-zero when
// the thread must yield; the opcode then runs again unless the handler moved
// the code pointer itself.
// Until one is installed the opcodes report that no message window exists
// and skip their operands.
using TTextOpcodeHandler = int (*)(uint16_t opcode, const uint8_t* operand, uint32_t operandSize);
void SetTextOpcodeHandler(TTextOpcodeHandler handler);

// Interpreter state back to its start values (flags, hooks kept).
void ResetInterpreterState();
