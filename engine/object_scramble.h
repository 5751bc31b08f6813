// The code-block transform of scrambled objects ("LumetoObjX1.000"): one
// replaceable in-place transform used by the loader to descramble and by
// the object writer to scramble. None is built in: without one the loader
// reads plain objects only and refuses scrambled ones as unreadable, and
// the writer refuses to write them. Whoever holds the transform a game's
// objects were made with installs it before the first load.
#pragma once
#include <cstddef>
#include <cstdint>

// Transforms `size` bytes in place; `forward` true scrambles, false
// descrambles. Transform(forward) followed by Transform(!forward) must give
// the original bytes back.
using TObjectScrambleTransform = void (*)(uint8_t* code, size_t size, bool forward);

// Replaces the transform; null (the start state) means none is known.
void SetObjectScrambleTransform(TObjectScrambleTransform transform);
TObjectScrambleTransform GetObjectScrambleTransform();

// The current transform; false (nothing changed) when none is known.
bool DescrambleObjectCode(uint8_t* code, size_t size);
bool ScrambleObjectCode(uint8_t* code, size_t size);
