// The object list: lookups by name, by code address and by function hash,
// running an object's entry, and the code kept alive after a reload.
#include "engine/objects.h"


#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/errors.h"
#include "engine/events.h"
#include "engine/interpreter_translation.h"
#include "engine/operators.h"
#include "engine/threads.h"

namespace {

// Keeps the loaded objects on one linked list and answers name, address and function-hash lookups
// by walking it. A reload hands an object's old code and table to RetireObjectCode, which moves
// them to RetiredCode so that frames and handlers already pointing there stay valid. FindCodeBlock
// looks at both places, while FindObjectByCode sees only the list. FreeRetiredObjectCode later
// frees the blocks that no thread or event handler points into, and FreeAllObjects frees
// everything without that test. Both change plain globals without a lock, so callers must not
// overlap.
TScriptObject* ObjectListHead = nullptr;

// Code and function tables of earlier loads that frames, handlers or
// targets may still point into.
struct TRetiredCode {
    uint8_t* code;
    uint32_t codeSize;
    TFunctionEntry* functions;
};
std::vector<TRetiredCode> RetiredCode;
// Goes up when code is moved aside or everything is freed, so a cache can compare counts instead
// of checking its addresses.
uint32_t CodeGeneration = 0;

TReadMark* NoReadMarkLink(const char*, uint32_t) { return nullptr; }
bool NoReadMarkRecord(const char*) { return false; }
TReadMarkHooks ReadMarkHooks{NoReadMarkLink, NoReadMarkRecord};

bool InBlock(const void* address, const uint8_t* code, uint32_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(address);
    // Half-open range: with size 100, code + 99 is inside and code + 100 is not. A block of size 0
    // holds nothing.
    return code != nullptr && p >= code && p < code + size;
}

bool FrameHoldsCode(const TCallFrame& frame, const uint8_t* begin, uint32_t size) {
    // Each code pointer of the frame counts, since an event target or hook may lead into old code
    // even when the running position does not.
    return InBlock(frame.code, begin, size) || InBlock(frame.eventTargetA, begin, size) ||
           InBlock(frame.eventTargetB, begin, size) || InBlock(frame.eventTargetC, begin, size) ||
           InBlock(frame.unwindTarget, begin, size) || InBlock(frame.returnHook, begin, size) ||
           InBlock(frame.codeBegin, begin, size);
}

bool AnyThreadHoldsCode(const uint8_t* begin, uint32_t size) {
    for (TScriptThread* t = GetThreadListHead(); t != nullptr; t = t->next) {
        if (InBlock(t->restartPosition, begin, size)) return true;
        // Only frames up to frameIndex are in use; the kMaxFrames test keeps the index inside the
        // array.
        for (int k = 0; k <= t->frameIndex && k < kMaxFrames; ++k) {
            if (FrameHoldsCode(t->frames[k], begin, size)) return true;
        }
    }
    return false;
}

}  // namespace

int GetObjectCount() {
    int count = 0;
    for (TScriptObject* o = ObjectListHead; o != nullptr; o = o->next) ++count;
    return count;
}

TScriptObject* FindObjectByName(const char* storedName) {
    for (TScriptObject* o = ObjectListHead; o != nullptr; o = o->next) {
        if (CompareScriptTextNoCase(o->name, storedName) == 0) return o;
    }
    return nullptr;
}

TScriptObject* FindObjectByCode(const void* address) {
    if (address == nullptr) return nullptr;
    for (TScriptObject* o = ObjectListHead; o != nullptr; o = o->next) {
        if (InBlock(address, o->code, o->codeSize)) return o;
    }
    return nullptr;
}

// Null also while the frame still runs code from before a reload; LookUpFunction then goes by list
// order alone.
TScriptObject* GetCurrentObject() { return CurrentFrame ? FindObjectByCode(CurrentFrame->code) : nullptr; }

bool FindCodeBlock(const void* address, const uint8_t** begin, const uint8_t** end) {
    if (TScriptObject* o = FindObjectByCode(address)) {
        *begin = o->code;
        *end = o->code + o->codeSize;
        return true;
    }
    // A frame may still run a block from an earlier load, which belongs to no listed object, so
    // the kept blocks are tried next.
    for (const TRetiredCode& r : RetiredCode) {
        if (InBlock(address, r.code, r.codeSize)) {
            *begin = r.code;
            *end = r.code + r.codeSize;
            return true;
        }
    }
    return false;
}

uint8_t* CodeAddressAt(const TScriptObject* object, uint32_t offset) {
    // With codeSize 100, offset 40 gives code + 40, while 100 and 500 both give code + 100.
    return object->code + (offset < object->codeSize ? offset : object->codeSize);
}

uint8_t* FindFunctionInObject(const TScriptObject* object, uint32_t hash) {
    if (object == nullptr || object->code == nullptr) return nullptr;
    for (uint32_t i = 0; i < object->functionCount; ++i) {
        if (object->functions[i].nameHash == hash) return CodeAddressAt(object, object->functions[i].codeOffset);
    }
    return nullptr;
}

namespace {

uint8_t* LookUpFunctionFrom(const TScriptObject* current, uint32_t hash) {
    if (uint8_t* code = FindFunctionInObject(current, hash)) return code;
    for (TScriptObject* o = ObjectListHead; o != nullptr; o = o->next) {
        // Already searched above. Among the others the most recently inserted object wins when
        // several have the same hash.
        if (o == current) continue;
        if (uint8_t* code = FindFunctionInObject(o, hash)) return code;
    }
    return nullptr;
}

}  // namespace

uint8_t* LookUpFunction(uint32_t hash) { return LookUpFunctionFrom(GetCurrentObject(), hash); }

uint8_t* FindFunction(uint32_t hash) { return FindFunctionFrom(GetCurrentObject(), hash); }

uint8_t* FindFunctionFrom(const TScriptObject* current, uint32_t hash) {
    for (;;) {
        if (uint8_t* code = LookUpFunctionFrom(current, hash)) return code;
        // Shown even in a release game: without the function nothing can go on.
        SetReleaseMode(0);
        ReportScriptError(
            "関数 [%08X] がメモリ上に発見できませんでした。\n関数が存在する場合には、$load_libraryを忘れていませんか？\n"
            "グループ指定(@～～)は正しく行われていますか？",
            hash);
    }
}

uint8_t* GetObjectEntry(const TScriptObject* object) {
    // kNoEntry must be caught here: CodeAddressAt would turn it into the end of the code, which
    // looks like a real entry.
    if (object == nullptr || object->code == nullptr || object->entryOffset == kNoEntry) return nullptr;
    return CodeAddressAt(object, object->entryOffset);
}

TScriptObject* RunObjectEntry(const char* name) {
    TScriptObject* object = LoadScriptObject(name);
    if (CurrentThread != nullptr) ResetThread(CurrentThread);
    uint8_t* entry = GetObjectEntry(object);
    if (CurrentFrame != nullptr) {
        // All three pointers are set together, so the frame's bounds match the block it runs.
        CurrentFrame->code = entry;
        CurrentFrame->codeBegin = entry ? object->code : nullptr;
        CurrentFrame->codeEnd = entry ? object->code + object->codeSize : nullptr;
    }
    if (entry == nullptr) ReportScriptError("[%s]実行関数が設定されていません。", name);
    return object;
}

void RetireObjectCode(TScriptObject* object) {
    if (object->code != nullptr || object->functions != nullptr) {
        // Ownership passes to RetiredCode; the pointers are cleared below so that the block is not
        // freed twice.
        RetiredCode.push_back(TRetiredCode{object->code, object->codeSize, object->functions});
        ++CodeGeneration;
    }
    object->code = nullptr;
    object->functions = nullptr;
    object->codeSize = 0;
    object->functionCount = 0;
}

void InsertObject(TScriptObject* object) {
    object->next = ObjectListHead;
    ObjectListHead = object;
}

bool IsObjectListed(const TScriptObject* object) {
    for (TScriptObject* o = ObjectListHead; o != nullptr; o = o->next) {
        if (o == object) return true;
    }
    return false;
}

void FreeRetiredObjectCode() {
    std::vector<TRetiredCode> kept;
    for (const TRetiredCode& r : RetiredCode) {
        // Only threads and event handlers are asked. Cached function addresses do not keep a block
        // alive, which is why the generation count exists. An entry without code has no address to
        // hold and goes at once.
        const bool held = r.code != nullptr && (AnyThreadHoldsCode(r.code, r.codeSize) ||
                                                AnyEventHandlerInCode(r.code, r.code + r.codeSize));
        if (held) {
            kept.push_back(r);
            continue;
        }
        // The translation is keyed by the code address, so it goes before the memory can be
        // reused.
        DropCodeTranslation(r.code);
        std::free(r.code);
        std::free(r.functions);
    }
    RetiredCode.swap(kept);
}

int GetRetiredCodeCount() { return static_cast<int>(RetiredCode.size()); }

uint32_t GetObjectCodeGeneration() { return CodeGeneration; }

void FreeAllObjects() {
    // Every code block goes: addresses cached from any of them are void.
    if (ObjectListHead != nullptr || !RetiredCode.empty()) ++CodeGeneration;
    while (ObjectListHead != nullptr) {
        TScriptObject* o = ObjectListHead;
        // The next link is read before the record is freed. The read-mark record is not freed
        // here, as it belongs to the read-mark list.
        ObjectListHead = o->next;
        DropCodeTranslation(o->code);
        std::free(o->functions);
        std::free(o->code);
        std::free(o);
    }
    for (const TRetiredCode& r : RetiredCode) {
        DropCodeTranslation(r.code);
        std::free(r.code);
        std::free(r.functions);
    }
    RetiredCode.clear();
}

void SetReadMarkHooks(const TReadMarkHooks& hooks) {
    ReadMarkHooks.linkObject = hooks.linkObject ? hooks.linkObject : NoReadMarkLink;
    ReadMarkHooks.hasRecord = hooks.hasRecord ? hooks.hasRecord : NoReadMarkRecord;
}

const TReadMarkHooks& GetReadMarkHooks() { return ReadMarkHooks; }

void ForgetAllReadMarks() {
    for (TScriptObject* o = ObjectListHead; o != nullptr; o = o->next) o->readMark = nullptr;
    // Frames get kReadMarkUnknown rather than null, which objects use for having no record.
    for (TScriptThread* t = GetThreadListHead(); t != nullptr; t = t->next)
        for (int k = 0; k <= t->frameIndex && k < kMaxFrames; ++k) t->frames[k].readMark = kReadMarkUnknown;
}
