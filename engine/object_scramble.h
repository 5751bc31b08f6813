// The code-block transform of scrambled objects ("LumetoObjX1.000"): one
// replaceable in-place transform used by the loader to descramble and by
// the object writer to scramble.
#pragma once
#include <cstddef>
#include <cstdint>

// Transforms `size` bytes in place; `forward` true scrambles, false
// descrambles. Transform(forward) followed by Transform(!forward) must give
// the original bytes back.
using TObjectScrambleTransform = void (*)(uint8_t* code, size_t size, bool forward);

// The built-in default: every byte is XORed with a key stream from a 32-bit
// linear congruential generator (state = state x 1103515245 + 12345,
// starting at 0x4C4D5831 ^ size; the key byte is bits 16-23 of the new
// state), so scrambling and descrambling are the same operation and a
// block's key depends on its length.
void DefaultObjectScramble(uint8_t* code, size_t size, bool forward);

// Replaces the transform; null means none is known, so scrambled objects
// are refused as unreadable.
void SetObjectScrambleTransform(TObjectScrambleTransform transform);
TObjectScrambleTransform GetObjectScrambleTransform();

// The current transform; false (nothing changed) when none is known.
bool DescrambleObjectCode(uint8_t* code, size_t size);
bool ScrambleObjectCode(uint8_t* code, size_t size);
