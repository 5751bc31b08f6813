// Loaded script objects: the object list, the questions the interpreter asks
// about code (which object holds an address, where a function starts) and
// running an object's entry. The file format and reading are in
// engine/object_loader.h.
#pragma once
#include <cstddef>
#include <cstdint>

struct TReadMark;

inline constexpr size_t kObjectNameSize = 128;  // name field, terminating zero included
inline constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

// One function table entry.
struct TFunctionEntry {
    uint32_t nameHash;  // Crc32String of the decorated name ("$init@GLOBAL")
    uint32_t codeOffset;  // from the start of the code block
};

struct TScriptObject {
    char name[kObjectNameSize];  // upper-cased file name with ".LMO"
    uint64_t fileTime;          // GetDataFileTime when it was read (0 for archives)
    uint32_t nameHash;          // Crc32String of `name`
    uint32_t functionCount;
    uint32_t codeSize;
    uint32_t entryOffset;  // kNoEntry for none
    uint32_t lineCount;
    TReadMark* readMark;  // the object's read-mark record, or null
    TFunctionEntry* functions;
    uint8_t* code;
    TScriptObject* next;  // object list, newest first
};

int GetObjectCount();

// The loaded object whose stored name equals `storedName` ignoring case
// (the name as stored: upper case with ".LMO"), or null. Case is ignored a
// character at a time: the trail bytes of different double-byte characters
// (0x83 0x41, 0x83 0x61) are not letters.
TScriptObject* FindObjectByName(const char* storedName);

// The object whose code block holds the address (start included, end
// excluded), or null. Code kept alive from an object's previous load is not
// an object's code: it gives null.
TScriptObject* FindObjectByCode(const void* address);
// FindObjectByCode of the current frame's code pointer.
TScriptObject* GetCurrentObject();

// The code block (live or kept from a previous load) holding the address;
// false when none does. Bounds a frame's operand reads.
bool FindCodeBlock(const void* address, const uint8_t** begin, const uint8_t** end);

// The address of a code offset of the object. An offset at or past the end
// of the code gives the code's end, which lies in no object's code: the
// interpreter refuses to run there ("コードの範囲外を実行しようとしました").
uint8_t* CodeAddressAt(const TScriptObject* object, uint32_t offset);

// The first function with that name hash in one object (CodeAddressAt of
// its offset), or null.
uint8_t* FindFunctionInObject(const TScriptObject* object, uint32_t hash);
// The code address of the function: the current object first, then every
// object in list order. When no object has it, development mode is forced
// and "関数 [%08X] がメモリ上に発見できませんでした。..." is reported after
// every Retry; Cancel ends the program. Never returns null.
uint8_t* FindFunction(uint32_t hash);
// FindFunction with `current` (may be null) in place of the current
// object: for a frame about to run in another object.
uint8_t* FindFunctionFrom(const TScriptObject* current, uint32_t hash);
// The same search without any report: null when missing.
uint8_t* LookUpFunction(uint32_t hash);

// The entry address of the object (CodeAddressAt of the entry offset), or
// null when it has none.
uint8_t* GetObjectEntry(const TScriptObject* object);

// Loads the object, resets the current thread and points its frame 0 at the
// entry. Without an entry "[%s]実行関数が設定されていません。" is reported and
// the thread is left with code pointer 0 (it ends on its next turn).
// Returns the object.
TScriptObject* RunObjectEntry(const char* name);

// Frees every object (and the code kept from earlier loads); the list
// becomes empty. Code freed here and by FreeRetiredObjectCode drops its
// translation (engine/interpreter_translation.h) first.
void FreeAllObjects();
// Frees the code blocks kept alive from objects' previous loads. Called at
// each virtual-machine reset, when no frame, call cache or handler can
// point into them any more.
void FreeRetiredObjectCode();
int GetRetiredCodeCount();
// Counts reloads that moved an object's code aside, and FreeAllObjects. A cache of function
// addresses made under another count may point into old code and must be
// dropped before FreeRetiredObjectCode runs.
uint32_t GetObjectCodeGeneration();

// --- Read-mark link ---------------------------------------------------------
// The read-mark list belongs to the save files. Until it installs its own,
// the list is empty: no object gets a record and no name is found.
struct TReadMarkHooks {
    // Called by every load once the code is in: the record for the object
    // (upper-cased name, line count), made or reused by the list's rules;
    // null for none.
    TReadMark* (*linkObject)(const char* storedName, uint32_t lineCount);
    // Whether the list holds a record of that stored name (ignoring case).
    bool (*hasRecord)(const char* storedName);
};
void SetReadMarkHooks(const TReadMarkHooks& hooks);
// The list is freed (at exit, or by a test): every object and every frame
// forgets its record, so none is used after it is gone.
void ForgetAllReadMarks();
const TReadMarkHooks& GetReadMarkHooks();

// --- Loader entry points (engine/object_loader.cpp) -------------------------

// Loads by base name through the data-file layer and returns the record
// (never null; failures are shown in a Retry/Cancel loop, Cancel ends the
// program). Reuses a loaded object while its file time is unchanged.
TScriptObject* LoadScriptObject(const char* name);
// Loads from bytes already in memory (file time 0): tests and the fuzzer.
// A damaged or unreadable object gives null and changes nothing.
TScriptObject* LoadScriptObjectFromBytes(const char* name, const uint8_t* bytes, size_t size);
