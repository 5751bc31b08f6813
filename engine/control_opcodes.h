// Control opcodes of the interpreter: calls and returns, jumps, case tests,
// switch, line marks, event targets, unwind and return hooks. Used by the
// dispatch loop (engine/interpreter.cpp).
#pragma once
#include <cstdint>

// Executes one control opcode (0x0800 and up) whose fixed operand at
// `operand` is bounds-checked and whose frame code pointer already stands
// behind that fixed part.
void ExecuteControlOpcode(uint16_t opcode, uint8_t* operand);

// Moves `argumentCount` arguments and their count from the caller into a
// new frame, the caller's discard flag set as given; false (the thread
// stopped after a report) when the caller's stack lacks them.
bool EnterCallee(int argumentCount, int discard);
// Points the new frame at `target`; `begin` and `end` bound its code block,
// null lets the dispatch loop find it.
void StartCallee(uint8_t* target, const uint8_t* begin = nullptr, const uint8_t* end = nullptr);

// The return opcode (also run for a frame whose code pointer is 0).
// `fromOpcode`: the code pointer stands behind a return opcode.
void ReturnFromFunction(bool fromOpcode);

// Jumps to the end of the `size`-byte offset operand at `operand` plus the
// offset; a target outside the code block stops the thread.
void JumpTo(uint8_t* operand, int size);
// Pops the top value and gives its truth (the value is released).
bool PopTruth();

// Call sites cache an index into this table of resolved targets. The table
// drops itself when the object code generation changes, and a cached
// target is used only while a live or kept code block holds it.
// ClearResolvedCallTargets empties it: a reset calls it before code kept
// from earlier loads is freed.
void ClearResolvedCallTargets();
int GetResolvedCallTargetCount();
