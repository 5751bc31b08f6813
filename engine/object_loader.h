// The ".lmo" object file: its layout, the checked reader of an object image
// and the list maintenance the loader does (LoadScriptObject and
// LoadScriptObjectFromBytes are declared in engine/objects.h).
//
// Layout, little-endian: 16-byte magic ("LumetoObjV1.000" plain or
// "LumetoObjX1.000" scrambled, zero-padded), u32 entry offset (0xFFFFFFFF
// none), u32 line count, u32 function count n, n x {u32 name hash, u32 code
// offset}, u32 code size s, s bytes of code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/objects.h"

inline constexpr size_t kObjectMagicSize = 16;
inline constexpr char kPlainObjectMagic[kObjectMagicSize] = "LumetoObjV1.000";
inline constexpr char kScrambledObjectMagic[kObjectMagicSize] = "LumetoObjX1.000";
inline constexpr size_t kObjectHeaderSize = 28;  // up to the function table
inline constexpr size_t kMaxObjectNameLength = kObjectNameSize - 1;

enum TObjectReadError : int32_t {
    kObjectReadOk = 0,
    kObjectShortHeader,      // fewer bytes than the header, table or code size word
    kObjectBadMagic,         // neither magic
    kObjectShortCode,        // the code block runs past the end of the file
    kObjectUnknownScramble,  // scrambled, and no transform is known
    kObjectNoMemory,
};

// A checked object image: allocated tables ready to move into a record
// (each with 32 spare zero bytes behind it).
struct TObjectImage {
    bool scrambled = false;
    uint32_t entryOffset = kNoEntry;
    uint32_t lineCount = 0;
    uint32_t functionCount = 0;
    uint32_t codeSize = 0;
    TFunctionEntry* functions = nullptr;
    uint8_t* code = nullptr;  // descrambled
};

// Reads and checks an image from (bytes, size): every count and size is
// checked against the bytes before use, and the code is descrambled. Entry
// and function offsets are kept as they are, also past the code.
// On an error nothing stays allocated.
TObjectReadError ReadObjectImage(const uint8_t* bytes, size_t size, TObjectImage* image);
void FreeObjectImage(TObjectImage* image);

// The name an object is stored and looked up under: the file-name part
// without folder and extension, + ".lmo", upper-cased (double-byte
// characters kept). `fileName` receives the same before upper-casing, for
// the data-file layer.
std::string MakeObjectFileName(const char* name);
std::string MakeStoredObjectName(const char* name);
// The file-name part of an object name: no folder (after '\', '/' or ':')
// and nothing from its last dot on; double-byte characters kept whole.
std::string ObjectBaseName(const char* name);

// Registers "scenario", then "scenario9" down to "scenario1".
void RegisterScenarioArchives();

// List maintenance shared with engine/objects.cpp.
void InsertObject(TScriptObject* object);
bool IsObjectListed(const TScriptObject* object);
// Moves the object's code and table into the kept list (freed by
// FreeRetiredObjectCode once nothing points into them).
void RetireObjectCode(TScriptObject* object);
