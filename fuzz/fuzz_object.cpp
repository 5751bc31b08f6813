// Fuzz target: a script object read from arbitrary bytes is either refused
// or every offset it hands out lies inside its own code block.
#include <cstdint>
#include <cstdlib>

#include "engine/objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TScriptObject* object = LoadScriptObjectFromBytes("fuzz", data, size);
    if (object != nullptr) {
        for (uint32_t i = 0; i < object->functionCount; ++i) {
            const uint8_t* code = FindFunctionInObject(object, object->functions[i].nameHash);
            if (code == nullptr || FindObjectByCode(code) != object) std::abort();
        }
        if (const uint8_t* entry = GetObjectEntry(object)) {
            if (FindObjectByCode(entry) != object) std::abort();
        }
        // Touch the whole block: a wrong size shows up under the sanitizers.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < object->codeSize; ++i) sum = sum + object->code[i];
    }
    FreeAllObjects();
    return 0;
}
