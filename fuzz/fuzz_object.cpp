// Fuzz target: a script object read from arbitrary bytes is either refused
// or every address it hands out lies inside its own code block or is the
// block's end (an offset past the code, which runs nothing).
#include <cstdint>
#include <cstdlib>

#include "engine/objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TScriptObject* object = LoadScriptObjectFromBytes("fuzz", data, size);
    if (object != nullptr) {
        const uint8_t* const end = object->code + object->codeSize;
        for (uint32_t i = 0; i < object->functionCount; ++i) {
            const uint8_t* code = FindFunctionInObject(object, object->functions[i].nameHash);
            if (code == nullptr || (code != end && FindObjectByCode(code) != object)) std::abort();
        }
        if (const uint8_t* entry = GetObjectEntry(object)) {
            if (entry != end && FindObjectByCode(entry) != object) std::abort();
        }
        // Touch the whole block: a wrong size shows up under the sanitizers.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < object->codeSize; ++i) sum = sum + object->code[i];
    }
    FreeAllObjects();
    return 0;
}
