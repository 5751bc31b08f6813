// The read-mark list and its file.
#include "shell/read_marks.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_reader.h"
#include "engine/objects.h"
#include "platform/code_page_text.h"
#include "shell/save_format.h"
#include "shell/services/config_getters.h"
#include "shell/user_files.h"

// Keeps one bitmap of read lines per script object in a doubly linked list and carries it to and
// from a user file. LoadReadMarks fills the list, LinkReadMark finds, replaces or adds the record
// of an object by name, and TestAndSetReadMark changes bits in the record itself, so
// EncodeReadMarks sees them without a further step. The list owns the records and their bitmaps;
// other code holds bare pointers, which end with ResetReadMarks or with the replacement of a
// record.
struct TReadMark {
    char name[kSaveObjectNameSize];
    uint32_t bitmapSize;  // (line count + 7) / 8 + 16
    uint32_t lineCount;
    uint8_t* bitmap;
    TReadMark* next;
    TReadMark* prev;
};

namespace {

constexpr const char* kReadMarkFile = "savedata\\lumeto_readmark.lss";
// The name takes bytes 0 to 127, the bitmap size stands at 128 and the line count at 132. Three
// words written as zero and not read back complete the head: 128 + 5 * 4 = 148.
constexpr size_t kHeadSize = 148;
// A file past this is damage: a record's bitmap is at most 8 KiB (65536
// lines), and no game has that many objects.
constexpr size_t kMaxFileSize = size_t{256} << 20;

TReadMark* ReadMarkList = nullptr;
bool ReadMarksLoaded = false;

// Adds at the head, so of two records with the same name in the file the later one is found first.
// A load followed by a save reverses the order of the records.
void Link(TReadMark* record) {
    record->prev = nullptr;
    record->next = ReadMarkList;
    if (ReadMarkList != nullptr) ReadMarkList->prev = record;
    ReadMarkList = record;
}

void Unlink(TReadMark* record) {
    if (record->prev != nullptr) record->prev->next = record->next;
    else ReadMarkList = record->next;
    if (record->next != nullptr) record->next->prev = record->prev;
}

void FreeRecord(TReadMark* record) {
    delete[] record->bitmap;
    delete record;
}

TReadMark* NewRecord(const char* name, uint32_t lineCount, uint32_t bitmapSize) {
    // Starts zeroed because EncodeReadMarks writes the whole name array, including what follows
    // the terminator.
    auto* record = new TReadMark{};
    platform::CopyTextBounded(record->name, sizeof record->name, name);
    record->lineCount = lineCount;
    record->bitmapSize = bitmapSize;
    record->bitmap = new uint8_t[bitmapSize]();
    return record;
}

TReadMark* FindByName(const char* name) {
    for (TReadMark* record = ReadMarkList; record != nullptr; record = record->next)
        if (platform::CompareTextNoCase(record->name, name) == 0) return record;
    return nullptr;
}

// Computed in 64 bits because a line count near the 32-bit limit, as a damaged file may hold,
// would wrap when 7 is added. For 20 lines: 27 / 8 = 3, plus 16 gives 19 bytes.
uint64_t BitmapSizeFor(uint32_t lineCount) { return (uint64_t{lineCount} + 7) / 8 + 16; }

}  // namespace

void LoadReadMarks() {
    if (ReadMarksLoaded) return;
    // Set before the read, so a missing file is not looked for again at the next reset.
    ReadMarksLoaded = true;
    std::string bytes;
    if (!ReadUserFile(kReadMarkFile, &bytes, kMaxFileSize)) return;
    TByteReader reader = MakeByteReader(bytes.data(), bytes.size());
    while (ByteReaderHas(reader, kHeadSize)) {
        const uint8_t* head = reader.data + reader.position;
        char name[kSaveObjectNameSize];
        std::memcpy(name, head, sizeof name);
        // The file may hold a name without a terminator; the last byte is given up for one.
        name[sizeof name - 1] = '\0';
        const uint32_t bitmapSize = LoadLe32(head + 128);
        const uint32_t lineCount = LoadLe32(head + 132);
        // A record must hold the bitmap its line count needs, and the file
        // must hold the record whole.
        if (bitmapSize < BitmapSizeFor(lineCount) || !ByteReaderHas(reader, kHeadSize + bitmapSize)) break;
        TReadMark* record = NewRecord(name, lineCount, bitmapSize);
        std::memcpy(record->bitmap, head + kHeadSize, bitmapSize);
        Link(record);
        SkipBytes(reader, kHeadSize + bitmapSize);
    }
}

std::string EncodeReadMarks() {
    std::string bytes;
    for (const TReadMark* record = ReadMarkList; record != nullptr; record = record->next) {
        bytes.append(record->name, sizeof record->name);
        for (uint32_t word : {record->bitmapSize, record->lineCount, 0u, 0u, 0u})
            for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>(word >> (8 * k)));
        bytes.append(reinterpret_cast<const char*>(record->bitmap), record->bitmapSize);
    }
    return bytes;
}

void SaveReadMarks() {
    if (ReadMarkList != nullptr && GetEnvLoadSaveDisable() != 1) WriteUserFile(kReadMarkFile, EncodeReadMarks());
    ResetReadMarks();
    // The list is gone but was read: a later reset does not read it again.
    ReadMarksLoaded = true;
}

TReadMark* LinkReadMark(const char* storedName, uint32_t lineCount) {
    TReadMark* record = FindByName(storedName);
    // A count of 0 also drops an old record, and the function then returns null. With another
    // count the object starts from an empty bitmap: marks for 120 lines are not carried over to
    // 121.
    if (record != nullptr && (record->lineCount != lineCount || lineCount == 0)) {
        // The script was compiled again with another number of lines.
        Unlink(record);
        FreeRecord(record);
        record = nullptr;
    }
    if (lineCount == 0 || record != nullptr) return record;
    record = NewRecord(storedName, lineCount, static_cast<uint32_t>(BitmapSizeFor(lineCount)));
    Link(record);
    return record;
}

bool HasReadMark(const char* storedName) { return FindByName(storedName) != nullptr; }

TReadMark* FindReadMarkOfCode(const uint8_t* code) {
    const TScriptObject* object = FindObjectByCode(code);
    return object != nullptr ? object->readMark : nullptr;
}

int TestAndSetReadMark(TReadMark* record, int line) {
    if (record == nullptr || line < 0 || static_cast<uint32_t>(line) / 8 >= record->bitmapSize) return 0;
    uint8_t& byte = record->bitmap[line / 8];
    const uint8_t bit = static_cast<uint8_t>(1u << (line % 8));
    const int old = (byte & bit) != 0 ? 1 : 0;
    byte |= bit;
    return old;
}

uint8_t* GetReadMarkBits(TReadMark* record, uint32_t* lineCount) {
    if (record == nullptr) {
        *lineCount = 0;
        return nullptr;
    }
    *lineCount = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{record->bitmapSize} * 8, 0xFFFFFFFFu));
    return record->bitmap;
}

void ResetReadMarks() {
    // Comes before the loop because script objects keep pointers to these records, which
    // FindReadMarkOfCode hands out.
    ForgetAllReadMarks();
    while (ReadMarkList != nullptr) {
        TReadMark* record = ReadMarkList;
        Unlink(record);
        FreeRecord(record);
    }
    ReadMarksLoaded = false;
}
