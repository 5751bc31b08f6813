// The replaceable transform of scrambled object code (none until one is set).
#include "engine/object_scramble.h"

namespace {

TObjectScrambleTransform Transform = nullptr;

}  // namespace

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
