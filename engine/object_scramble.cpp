// The replaceable transform of scrambled object code and its default.
#include "engine/object_scramble.h"

namespace {

TObjectScrambleTransform Transform = DefaultObjectScramble;

}  // namespace

void DefaultObjectScramble(uint8_t* code, size_t size, bool /*forward*/) {
    uint32_t state = 0x4C4D5831u ^ static_cast<uint32_t>(size);
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        code[i] ^= static_cast<uint8_t>(state >> 16);
    }
}

void SetObjectScrambleTransform(TObjectScrambleTransform transform) { Transform = transform; }

TObjectScrambleTransform GetObjectScrambleTransform() { return Transform; }

bool DescrambleObjectCode(uint8_t* code, size_t size) {
    if (Transform == nullptr) return false;
    Transform(code, size, false);
    return true;
}

bool ScrambleObjectCode(uint8_t* code, size_t size) {
    if (Transform == nullptr) return false;
    Transform(code, size, true);
    return true;
}
