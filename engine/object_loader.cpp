// Reading ".lmo" objects: the checked image reader, the name rules, the
// load-by-name loop with its Retry/Cancel box, reuse while the file time is
// unchanged and the read-mark link.
#include "engine/object_loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/bounded_text.h"
#include "engine/byte_reader.h"
#include "engine/data_files.h"
#include "engine/errors.h"
#include "engine/hash.h"
#include "engine/memory.h"
#include "engine/object_scramble.h"
#include "engine/threads.h"
#include "platform/code_page_text.h"
#include "platform/text_codec.h"
#include "engine/message_boxes.h"

namespace {

// Objects larger than this are taken as damaged rather than read and copied:
// a compiled scenario is a few megabytes, and a file's size is the only
// thing to judge it by before it is read.
constexpr int64_t kMaxObjectFileSize = int64_t{64} << 20;

// A zeroed block of `size` bytes plus the engine's 32 spare bytes, or null.
void* AllocateWithSlack(size_t size) { return std::calloc(1, size + 32); }


bool ReadWholeDataFile(const char* fileName, std::vector<uint8_t>* bytes) {
    int64_t size = 0;
    FILE* file = Ffopen(fileName, "rb", &size);
    if (size <= 0 || size > kMaxObjectFileSize) {
        std::fclose(file);
        return false;
    }
    bytes->resize(static_cast<size_t>(size));
    const size_t got = std::fread(bytes->data(), 1, bytes->size(), file);
    std::fclose(file);
    return got == bytes->size();
}

// Frames running an object's old code cache its old read-mark record, which
// a relink may have freed: they look the record up again at their next line.
void ForgetReadMark(TReadMark* record) {
    for (TScriptThread* t = GetThreadListHead(); t != nullptr; t = t->next) {
        for (int k = 0; k <= t->frameIndex && k < kMaxFrames; ++k) {
            if (t->frames[k].readMark == record) t->frames[k].readMark = kReadMarkUnknown;
        }
    }
}

// Moves a checked image into the record and links its read marks.
void InstallImage(TScriptObject* object, TObjectImage* image, const std::string& storedName, uint64_t fileTime) {
    const bool listed = IsObjectListed(object);
    if (listed) RetireObjectCode(object);
    std::memset(object->name, 0, sizeof(object->name));
    std::memcpy(object->name, storedName.data(), storedName.size());
    object->fileTime = fileTime;
    object->nameHash = Crc32String(object->name);
    object->functionCount = image->functionCount;
    object->codeSize = image->codeSize;
    object->entryOffset = image->entryOffset;
    object->lineCount = image->lineCount;
    object->functions = image->functions;
    object->code = image->code;
    image->functions = nullptr;
    image->code = nullptr;
    TReadMark* const oldReadMark = object->readMark;
    object->readMark = GetReadMarkHooks().linkObject(object->name, object->lineCount);
    if (listed && oldReadMark != nullptr && oldReadMark != object->readMark) ForgetReadMark(oldReadMark);
    if (!listed) InsertObject(object);
}

// The stored name, reported and cut when it is too long for the record.
std::string CheckedStoredName(const char* name) {
    std::string stored = MakeStoredObjectName(name);
    if (stored.size() > kMaxObjectNameLength) {
        ReportScriptError("ファイル名[%s]が長すぎます%d文字以内にしてください。", name,
                          static_cast<int>(kMaxObjectNameLength));
        stored = CutEngineText(stored, kMaxObjectNameLength);
    }
    return stored;
}

TScriptObject* RecordFor(const std::string& storedName) {
    if (TScriptObject* existing = FindObjectByName(storedName.c_str())) return existing;
    auto* object = static_cast<TScriptObject*>(MemAlloc(sizeof(TScriptObject)));
    std::memset(object, 0, sizeof(TScriptObject));
    return object;
}

void ShowLoadFailure(const char* name) {
    // A Korean text: it goes to the box as UTF-8, the name converted to match.
    const std::string text = "LumetoObj : 파일 [" + platform::ToUtf8(name) + "] 읽기에 실패했습니다";
    ShowErrorRetryBoxUtf8(text.c_str());  // Cancel ends the program
}

}  // namespace

TObjectReadError ReadObjectImage(const uint8_t* bytes, size_t size, TObjectImage* image) {
    *image = TObjectImage{};
    TByteReader reader = MakeByteReader(bytes, size);
    char magic[kObjectMagicSize];
    if (!ReadBytes(reader, magic, sizeof(magic))) return kObjectShortHeader;
    if (std::memcmp(magic, kPlainObjectMagic, kObjectMagicSize) == 0) image->scrambled = false;
    else if (std::memcmp(magic, kScrambledObjectMagic, kObjectMagicSize) == 0) image->scrambled = true;
    else return kObjectBadMagic;

    uint32_t entry = 0, lines = 0, count = 0, codeSize = 0;
    if (!ReadU32(reader, &entry) || !ReadU32(reader, &lines) || !ReadU32(reader, &count)) return kObjectShortHeader;
    // The table and the size word must be in the file before anything is allocated.
    if (count > ByteReaderRemaining(reader) / 8) return kObjectShortHeader;
    const size_t tableAt = reader.position;
    SkipBytes(reader, static_cast<size_t>(count) * 8);
    if (!ReadU32(reader, &codeSize)) return kObjectShortHeader;
    if (codeSize > ByteReaderRemaining(reader)) return kObjectShortCode;
    const size_t codeAt = reader.position;

    // Entry and function offsets are not checked here: every address made
    // from one is bounded where it is made (see GetObjectEntry), and running
    // outside the code is the interpreter's error.
    if (image->scrambled && GetObjectScrambleTransform() == nullptr) return kObjectUnknownScramble;

    image->functions = static_cast<TFunctionEntry*>(AllocateWithSlack(static_cast<size_t>(count) * sizeof(TFunctionEntry)));
    image->code = static_cast<uint8_t*>(AllocateWithSlack(codeSize));
    if (image->functions == nullptr || image->code == nullptr) {
        FreeObjectImage(image);
        return kObjectNoMemory;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* row = bytes + tableAt + static_cast<size_t>(i) * 8;
        image->functions[i] = TFunctionEntry{LoadLe32(row), LoadLe32(row + 4)};
    }
    if (codeSize) std::memcpy(image->code, bytes + codeAt, codeSize);
    if (image->scrambled) DescrambleObjectCode(image->code, codeSize);
    image->entryOffset = entry;
    image->lineCount = lines;
    image->functionCount = count;
    image->codeSize = codeSize;
    return kObjectReadOk;
}

void FreeObjectImage(TObjectImage* image) {
    std::free(image->functions);
    std::free(image->code);
    image->functions = nullptr;
    image->code = nullptr;
}

std::string ObjectBaseName(const char* name) {
    if (name == nullptr) name = "";
    const std::string_view part = std::string_view(name).substr(platform::FileNameStart(name, true));
    size_t end = part.size();
    for (size_t i = 0; i < part.size(); i += platform::CharWidthAt(part, i)) {
        if (part[i] == '.') end = i;
    }
    return std::string(part.substr(0, end));
}

std::string MakeObjectFileName(const char* name) { return ObjectBaseName(name) + ".lmo"; }

std::string MakeStoredObjectName(const char* name) { return platform::ToUpperText(MakeObjectFileName(name)); }

void RegisterScenarioArchives() {
    RegisterArchive("scenario", 0);
    char archive[16];
    for (int k = 9; k >= 1; --k) {
        std::snprintf(archive, sizeof(archive), "scenario%d", k);
        RegisterArchive(archive, 0);
    }
}

TScriptObject* LoadScriptObject(const char* name) {
    if (name == nullptr) name = "";
    const std::string fileName = MakeObjectFileName(name);
    const std::string stored = CheckedStoredName(name);
    TScriptObject* existing = FindObjectByName(stored.c_str());
    if (existing != nullptr && existing->code != nullptr && GetDataFileTime(fileName.c_str()) == existing->fileTime) {
        return existing;
    }
    for (;;) {
        if (!DataFileExists(fileName.c_str())) RegisterScenarioArchives();
        TObjectReadError error = kObjectShortHeader;
        uint64_t fileTime = 0;
        TObjectImage image;
        if (DataFileExists(fileName.c_str())) {
            fileTime = GetDataFileTime(fileName.c_str());
            std::vector<uint8_t> bytes;
            if (ReadWholeDataFile(fileName.c_str(), &bytes)) error = ReadObjectImage(bytes.data(), bytes.size(), &image);
        }
        if (error == kObjectReadOk) {
            TScriptObject* object = RecordFor(stored);
            InstallImage(object, &image, stored, fileTime);
            return object;
        }
        ShowLoadFailure(name);  // Retry: look again from the registration step
    }
}

TScriptObject* LoadScriptObjectFromBytes(const char* name, const uint8_t* bytes, size_t size) {
    if (name == nullptr) name = "";
    TObjectImage image;
    if (ReadObjectImage(bytes, size, &image) != kObjectReadOk) return nullptr;
    std::string stored = MakeStoredObjectName(name);
    if (stored.size() > kMaxObjectNameLength) stored = CutEngineText(stored, kMaxObjectNameLength);
    TScriptObject* object = RecordFor(stored);
    InstallImage(object, &image, stored, 0);
    return object;
}
