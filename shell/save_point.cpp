// The save point, its copies, the thumbnail and the save flags.
#include "shell/save_point.h"

#include <cstring>

#include "engine/objects.h"
#include "engine/threads.h"
#include "engine/variables.h"
#include "graphics/backlog.h"
#include "graphics/message_window.h"
#include "graphics/pages.h"
#include "platform/code_page_text.h"
#include "shell/save_blob.h"
#include "sound/saved_sound.h"

namespace {

// Holds one save point in memory and refills it from the running script. CaptureSavePoint releases
// the old copy tables, deep-copies the script's values, records the call frames with code
// addresses turned into offsets, then adds the sound, window and backlog state to the header. The
// Get functions for the header, frames, tables and thumbnail give access to this same state, so
// callers can change it in place. A table's count in the header has to stay in step with the
// table, which the Release functions see to when they empty one.
TSaveHeader SavePointHeader;
TSaveFrame SavePointFrames[kSavePointFrameCount];
std::vector<TScriptValue> SavedGlobals;
std::vector<TScriptValue> SavedThreadVars;
std::vector<TScriptValue> SavedLocals;
std::vector<uint8_t> SaveThumbnail;
bool HeaderReady = false;
bool SaveMenuEnabled = false;
bool SavePointEnabled = false;
bool LoadRequested = false;

void ReleaseTable(std::vector<TScriptValue>& table) {
    // Values go through ReleaseValue before clear drops the elements, because afterwards they
    // can't be reached. On an empty table a second call does nothing.
    for (TScriptValue& value : table) ReleaseValue(&value);
    table.clear();
}

void CopyTable(TDeepCopier& copier, std::vector<TScriptValue>& table, const TScriptValue* values, int count) {
    // The table gets its full size before the copying, so the element addresses given to
    // CopyValueDeep don't move. A count of 0 or below leaves it empty. Earlier values must already
    // be released, since the copies are written over the entries.
    table.resize(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) CopyValueDeep(copier, &table[static_cast<size_t>(i)], &values[i]);
}

// A target as an offset from its object's code start; 0 for none.
int32_t TargetOffset(const uint8_t* target, const TScriptObject* object) {
    if (target == nullptr || object == nullptr) return 0;
    // An address means nothing after a restart, while the distance from the code start still does:
    // a target 40 bytes in becomes 40.
    return static_cast<int32_t>(target - object->code);
}

}  // namespace

TSaveHeader& GetSavePointHeader() { return SavePointHeader; }
TSaveFrame* GetSavePointFrames() { return SavePointFrames; }
std::vector<TScriptValue>& GetSavedGlobals() { return SavedGlobals; }
std::vector<TScriptValue>& GetSavedThreadVars() { return SavedThreadVars; }
std::vector<TScriptValue>& GetSavedLocals() { return SavedLocals; }
std::vector<uint8_t>& GetSaveThumbnail() { return SaveThumbnail; }

void SetSaveMenuEnabled(bool on) { SaveMenuEnabled = on; }
bool IsSaveMenuEnabled() { return SaveMenuEnabled; }
void SetSavePointEnabled(bool on) { SavePointEnabled = on; }
bool IsSavePointEnabled() { return SavePointEnabled; }
void SetLoadRequested(bool on) { LoadRequested = on; }
bool IsLoadRequested() { return LoadRequested; }

void SetSavePointComment(const char* text) {
    // EncodeSaveHeader writes all 128 bytes of the field, so the clear keeps the tail of a longer
    // earlier comment out of the record.
    std::memset(SavePointHeader.comment, 0, sizeof SavePointHeader.comment);
    platform::CopyTextBounded(SavePointHeader.comment, sizeof SavePointHeader.comment, text);
}

void CaptureSavePoint() {
    // The checks come before the releases: when a flag is off or thread 0 is missing, the previous
    // save point stays whole.
    if (!SavePointEnabled || !SaveMenuEnabled) return;
    TScriptThread* thread = FindThread(0);
    if (thread == nullptr) return;
    // The releases also zero the three counts in the header, so they have to run before the new
    // counts are set.
    ReleaseSavePointGlobals();
    ReleaseSavePointThreadGlobals();
    ReleaseSavePointLocals();
    TSaveHeader& header = SavePointHeader;
    std::memcpy(header.magic, kSaveMagic, 16);
    const TVariableTable* globals = GetGlobalVars();
    const TCallFrame& innermost = thread->frames[thread->frameIndex];
    header.frameIndex = thread->frameIndex;
    header.globalCount = globals->count;
    header.threadVarCount = thread->varCount;
    // The stack is copied from its bottom up to the innermost frame's stack pointer, so the outer
    // frames' values are included.
    header.localCount = innermost.stackPointer;
    // Arrays shared among the tables are shared among the copies too.
    TDeepCopier copier;
    CopyTable(copier, SavedGlobals, globals->values, globals->count);
    CopyTable(copier, SavedThreadVars, thread->vars, thread->varCount);
    CopyTable(copier, SavedLocals, thread->stack, innermost.stackPointer);
    for (int k = 0; k <= thread->frameIndex && k < kSavePointFrameCount; ++k) {
        const TCallFrame& frame = thread->frames[k];
        TSaveFrame& saved = SavePointFrames[k];
        std::memset(&saved, 0, sizeof saved);
        const TScriptObject* object = frame.code != nullptr ? FindObjectByCode(frame.code) : nullptr;
        if (object != nullptr) platform::CopyTextBounded(saved.objectName, sizeof saved.objectName, object->name);
        saved.codeOffset = TargetOffset(frame.code, object);
        saved.base = frame.localsBase;
        saved.stackPointer = frame.stackPointer;
        saved.discardResult = frame.discardResult;
        saved.currentLine = frame.currentLine;
        saved.targetA = TargetOffset(frame.eventTargetA, object);
        saved.targetB = TargetOffset(frame.eventTargetB, object);
        saved.targetC = TargetOffset(frame.eventTargetC, object);
        saved.unwindTarget = TargetOffset(frame.unwindTarget, object);
        saved.returnHook = TargetOffset(frame.returnHook, object);
    }
    SaveSoundState(&header.sound);
    header.windowFlag = IsConsoleOn() != 0 ? 1 : 0;
    std::memcpy(header.backlog, GetBacklogBuffer(), kBacklogSize);
    // The load resumes at the call of save_point itself (2-byte opcode,
    // 4-byte selector, 2-byte argument count), which then captures the
    // loaded state at once.
    SavePointFrames[thread->frameIndex].codeOffset -= 8;
}

void CaptureThumbnail(int width, int height, const TPage* page) {
    if (width <= 0 || height <= 0) {
        SaveThumbnail.clear();
        SavePointHeader.thumbnailWidth = 0;
        SavePointHeader.thumbnailHeight = 0;
        return;
    }
    // An unusable page leaves the earlier thumbnail and its size in place, unlike a size of 0 or
    // below, which removes them.
    if (page == nullptr || page->is8Bit || page->width <= 0 || page->height <= 0) return;
    SaveThumbnail.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    SavePointHeader.thumbnailWidth = width;
    SavePointHeader.thumbnailHeight = height;
    const int64_t cellWidth = page->width / width;
    const int64_t cellHeight = page->height / height;
    // Four scattered points stand for a cell. For an 800x600 page and an 80x60 thumbnail the cell
    // is 10x10 and the points are (2,2), (4,6), (6,8) and (8,4). When the thumbnail is larger than
    // the page both ways, the cell is 0 and all four fall on one pixel.
    const int64_t points[4][2] = {{cellWidth / 5, cellHeight / 5},
                                  {2 * cellWidth / 5, 3 * cellHeight / 5},
                                  {3 * cellWidth / 5, 4 * cellHeight / 5},
                                  {4 * cellWidth / 5, 2 * cellHeight / 5}};
    uint8_t* out = SaveThumbnail.data();
    for (int row = 0; row < height; ++row) {
        // Scaling the row itself spreads the division's remainder: with 600 lines and 70 rows the
        // last row starts at 591, where 69 cells of 8 lines would reach just 552.
        const int64_t originY = static_cast<int64_t>(row) * page->height / height;
        for (int column = 0; column < width; ++column, out += 3) {
            const int64_t originX = static_cast<int64_t>(column) * page->width / width;
            int sums[3] = {0, 0, 0};
            for (const auto& point : points) {
                const int64_t x = std::min<int64_t>(originX + point[0], page->width - 1);
                const int64_t y = std::min<int64_t>(originY + point[1], page->height - 1);
                const uint8_t* pixel = page->bits + y * page->stride + x * 3;
                for (int c = 0; c < 3; ++c) sums[c] += pixel[c];
            }
            // Four samples of at most 255 add up to at most 1020, and 1020 >> 2 is 255, so the
            // average fits a byte.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sums[c] >> 2);
        }
    }
}

void ClearSaveLoadFlags() {
    SaveMenuEnabled = false;
    SavePointEnabled = false;
}

void ResetSavePoint() {
    // The first call prepares the header and leaves the live backlog alone. Later calls keep the
    // header's comment, sound block and thumbnail size.
    if (!HeaderReady) {
        std::memset(&SavePointHeader, 0, sizeof SavePointHeader);
        std::memcpy(SavePointHeader.magic, kSaveMagic, 16);
        HeaderReady = true;
        return;
    }
    ReleaseSavePointGlobals();
    ReleaseSavePointThreadGlobals();
    ReleaseSavePointLocals();
    std::memset(SavePointHeader.backlog, 0, sizeof SavePointHeader.backlog);
    ClearBacklog();
}

void FreeSaveThumbnail() {
    SaveThumbnail.clear();
    // After clear alone the vector would keep its memory.
    SaveThumbnail.shrink_to_fit();
}

void ReleaseSavePointGlobals() {
    ReleaseTable(SavedGlobals);
    SavePointHeader.globalCount = 0;
}

void ReleaseSavePointThreadGlobals() {
    ReleaseTable(SavedThreadVars);
    SavePointHeader.threadVarCount = 0;
}

void ReleaseSavePointLocals() {
    ReleaseTable(SavedLocals);
    SavePointHeader.localCount = 0;
}
