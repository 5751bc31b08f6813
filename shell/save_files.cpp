// The save files (see save_files.h).
#include "shell/save_files.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/byte_reader.h"
#include "engine/data_files.h"
#include "engine/memory.h"
#include "engine/message_boxes.h"
#include "engine/interpreter.h"
#include "engine/object_loader.h"
#include "engine/objects.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/variables.h"
#include "graphics/backlog.h"
#include "graphics/blitters.h"
#include "graphics/dirty_tiles.h"
#include "graphics/pages.h"
#include "platform/code_page_text.h"
#include "platform/contained_files.h"
#include "platform/file_times.h"
#include "platform/text_codec.h"
#include "shell/menu_state.h"
#include "shell/save_blob.h"
#include "shell/save_point.h"
#include "shell/services/config_getters.h"
#include "shell/services/registry.h"
#include "shell/system_file.h"
#include "shell/system_requests.h"
#include "shell/user_files.h"
#include "sound/movie.h"
#include "sound/saved_sound.h"

namespace {

// Saves past this are damage: the header, a thumbnail of a screen, and
// every variable a game keeps come to a few megabytes.
constexpr size_t kMaxSaveFileSize = size_t{256} << 20;

// A save file whose every part was checked: where its sections lie.
struct TSaveImage {
    // The whole file as read. The section positions below are offsets rather than pointers, so
    // they stay right when the image is moved into Prepared.
    std::string bytes;
    TSaveHeader header;
    size_t thumbnail = 0;  // offsets into bytes
    size_t frames = 0;
    size_t records = 0;
    size_t blob = 0;
};

std::string LoadPath;
// Filled by PrepareImage and consumed by ApplyLoad; its contents count only while HavePrepared is
// true. A later request that passes the check replaces it.
TSaveImage Prepared;
bool HavePrepared = false;
int SavedWindowFlag = 0;
char CommentBuffer[kSaveCommentSize];
char DateBuffer[256];

// The pointer leads into the image's own bytes, so it must not be kept once the image is moved
// from or emptied.
const uint8_t* Bytes(const TSaveImage& image, size_t at) { return reinterpret_cast<const uint8_t*>(image.bytes.data()) + at; }

// An object name from a file is a name only: no folder, no drive.
bool IsPlainObjectName(const char* name) {
    return name[0] != '\0' && !platform::HasFolderSeparator(name) && std::strchr(name, ':') == nullptr;
}

// Loaded already, or a data file to load it from (the scenario archives
// registered as the loader would): never the loader's retry loop.
bool CanLoadObject(const char* name) {
    if (FindObjectByName(name) != nullptr) return true;
    const std::string file = MakeObjectFileName(name);
    if (DataFileExists(file.c_str())) return true;
    // The archives are registered only after the first lookup fails, then the same file name is
    // looked up again.
    RegisterScenarioArchives();
    return DataFileExists(file.c_str());
}

// The end is exclusive: with a codeSize of 100, offset 99 fits and 100 does not.
bool TargetFits(int32_t offset, const TScriptObject* object) {
    return offset >= 0 && static_cast<uint32_t>(offset) < object->codeSize;
}

// The header, then every section against the file's size, every frame
// against its object and the stack, every value against the blob.
bool CheckSaveImage(TSaveImage* image) {
    const std::string& bytes = image->bytes;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The length is tested first because decoding reads a full header from these bytes.
    if (bytes.size() < kSaveHeaderSize || !HasMagic(data, bytes.size(), kSaveMagic)) return false;
    TSaveHeader& header = image->header;
    DecodeSaveHeader(data, &header);
    // frameIndex is the index of the innermost frame, not a count: 0 means one stored frame, 2
    // means three. The upper bound keeps ApplyLoad inside the save point's frame array.
    if (header.frameIndex < 0 || header.frameIndex >= kSavePointFrameCount) return false;
    // Negative counts must go before the casts to unsigned below, where -1 would become an
    // enormous size. At least one local is required, while the other counts may be 0.
    if (header.thumbnailWidth < 0 || header.thumbnailHeight < 0 || header.globalCount < 0 ||
        header.threadVarCount < 0 || header.localCount < 1 || header.blobSize < 0)
        return false;
    // Width 0 means no thumbnail, whatever the height says. Otherwise it takes three bytes a
    // pixel, so 160 by 120 gives 57,600 bytes. The 64-bit product cannot wrap even for the largest
    // 32-bit sides.
    const uint64_t thumbnailBytes = header.thumbnailWidth == 0 ? 0
                                        : static_cast<uint64_t>(header.thumbnailWidth) *
                                              static_cast<uint64_t>(header.thumbnailHeight) * 3;
    const uint64_t frameBytes = static_cast<uint64_t>(header.frameIndex + 1) * kSaveFrameSize;
    const uint64_t valueCount = static_cast<uint64_t>(header.globalCount) + static_cast<uint64_t>(header.threadVarCount) +
                                static_cast<uint64_t>(header.localCount);
    const uint64_t total = kSaveHeaderSize + thumbnailBytes + frameBytes + valueCount * kValueRecordSize +
                           static_cast<uint64_t>(header.blobSize);
    // Bytes beyond the computed total are accepted; a file that is too short for its own counts is
    // refused.
    if (total > bytes.size()) return false;
    // The sections follow each other in the order BuildSaveBytes appends them: header, thumbnail,
    // frames, value records, blob. The total was checked first, so these offsets lie within the
    // file and fit size_t.
    image->thumbnail = kSaveHeaderSize;
    image->frames = image->thumbnail + static_cast<size_t>(thumbnailBytes);
    image->records = image->frames + static_cast<size_t>(frameBytes);
    image->blob = image->records + static_cast<size_t>(valueCount) * kValueRecordSize;

    for (int k = 0; k <= header.frameIndex; ++k) {
        TSaveFrame frame;
        DecodeSaveFrame(data + image->frames + static_cast<size_t>(k) * kSaveFrameSize, &frame);
        // The name is judged before anything is looked up or loaded under it, so a name with a
        // folder or drive in it never reaches LoadScriptObject.
        if (!IsPlainObjectName(frame.objectName) || !CanLoadObject(frame.objectName)) return false;
        TScriptObject* object = LoadScriptObject(frame.objectName);
        if (object == nullptr || !TargetFits(frame.codeOffset, object)) return false;
        // Zero means that the frame has no such target and passes. The code offset above has no
        // such exception: there 0 is simply the first byte of the code.
        for (int32_t target : {frame.targetA, frame.targetB, frame.targetC, frame.unwindTarget, frame.returnHook})
            if (target != 0 && !TargetFits(target, object)) return false;
        // Keeps 0 <= base <= stackPointer <= localCount. With 10 stored locals, base 4 and stack
        // pointer 10 pass, while a stack pointer of 11 would reach past the restored values.
        if (frame.base < 0 || frame.base > frame.stackPointer || frame.stackPointer > header.localCount) return false;
    }
    TSaveFrame innermost;
    DecodeSaveFrame(data + image->frames + static_cast<size_t>(header.frameIndex) * kSaveFrameSize, &innermost);
    // The stored locals must end exactly at the innermost frame's stack pointer: with 10 locals it
    // has to be 10. A smaller value passes the loop above but is refused here.
    if (innermost.stackPointer != header.localCount) return false;

    TBlobCheck check;
    check.blob = data + image->blob;
    // The size declared in the header is used, not what is left of the file, so trailing bytes do
    // not count as part of the blob.
    check.size = static_cast<size_t>(header.blobSize);
    return CheckValueRecords(check, data + image->records, static_cast<int>(valueCount));
}

void ShowWriteError() { ShowErrorBox("%s", platform::FromUtf8("ファイルの書き込みでエラーが発生しました").c_str()); }

// Thread 0's tables made anew for the stored counts.
void RebuildThreadTables(TScriptThread* thread, int varCount, int stackDepth) {
    // The old values are released while varCount still holds the old count, and before their array
    // is freed. Pointers into the former tables are dead afterwards, so ApplyLoad sets up the
    // frames and fills both tables after this call.
    ResetThread(thread);
    for (int k = 0; k < thread->varCount; ++k) ReleaseValue(&thread->vars[k]);
    std::free(thread->vars);
    std::free(thread->stack);
    // The spare 1024 entries leave room to grow: 300 stored variables give a capacity of 1324. The
    // whole capacity is zeroed, not just the part about to be filled.
    thread->varCapacity = varCount + 1024;
    thread->varCount = varCount;
    thread->vars = static_cast<TScriptValue*>(MemAlloc(static_cast<size_t>(thread->varCapacity) * sizeof(TScriptValue)));
    std::memset(thread->vars, 0, static_cast<size_t>(thread->varCapacity) * sizeof(TScriptValue));
    thread->stackCapacity = stackDepth + 1024;
    thread->stack = static_cast<TScriptValue*>(MemAlloc(static_cast<size_t>(thread->stackCapacity) * sizeof(TScriptValue)));
    std::memset(thread->stack, 0, static_cast<size_t>(thread->stackCapacity) * sizeof(TScriptValue));
}

// Does no range check itself. ApplyLoad may use it because CheckSaveImage has already passed the
// stored offsets through TargetFits.
uint8_t* CodeAt(const TScriptObject* object, int32_t offset) { return object->code + offset; }

// The header of a slot file, when it has the magic.
bool ReadSlotHeader(int slot, TSaveHeader* header, std::string* bytes) {
    std::string file;
    // A caller that passes a string gets the file's bytes in it; for the others a local string
    // serves as the buffer and is dropped on return.
    std::string& held = bytes != nullptr ? *bytes : file;
    const std::string path = SlotFilePath(slot);
    // The comment and the date need the header only; the callers that
    // rewrite or draw from the file take it whole.
    const bool read = bytes != nullptr ? ReadUserFile(path.c_str(), &held, kMaxSaveFileSize)
                                       : ReadUserFileStart(path.c_str(), &held, kSaveHeaderSize);
    if (!read || held.size() < kSaveHeaderSize) return false;
    const auto* data = reinterpret_cast<const uint8_t*>(held.data());
    if (!HasMagic(data, held.size(), kSaveMagic)) return false;
    // The header is written only on success. Just its length and magic were checked here, so a
    // caller must test the counts and sizes it uses against the file, as CopySlotThumbnail does.
    DecodeSaveHeader(data, header);
    return true;
}

// The captured save point as a save file's bytes; false when saving is
// disabled.
bool BuildSaveBytes(std::string* out) {
    if (GetEnvLoadSaveDisable() == 1) return false;
    // This is the save point's own header, not a copy: the thumbnail size and blobSize set below
    // stay changed in the captured save point.
    TSaveHeader& header = GetSavePointHeader();
    std::vector<uint8_t>& thumbnail = GetSaveThumbnail();
    // The header must agree with the bytes that follow. A size left standing without pixels would
    // shift the later sections when CheckSaveImage computes their offsets.
    if (thumbnail.empty()) header.thumbnailWidth = header.thumbnailHeight = 0;
    // ApplyLoad reads the records back in this order with one running pointer. The header's three
    // counts are not set here, so they must already match these sizes.
    const TValueSpan spans[3] = {{GetSavedGlobals().data(), static_cast<int>(GetSavedGlobals().size())},
                                 {GetSavedThreadVars().data(), static_cast<int>(GetSavedThreadVars().size())},
                                 {GetSavedLocals().data(), static_cast<int>(GetSavedLocals().size())}};
    std::string records;
    std::string blob;
    // The values are encoded before the header is written, because the header carries the size of
    // the blob.
    EncodeValues(spans, 3, &records, &blob);
    header.blobSize = static_cast<int32_t>(blob.size());
    std::string& bytes = *out;
    bytes.clear();
    bytes.reserve(kSaveHeaderSize + thumbnail.size() + records.size() + blob.size() +
                  static_cast<size_t>(header.frameIndex + 1) * kSaveFrameSize);
    // From here the append order is the file format; CheckSaveImage derives its section offsets
    // from the same order.
    EncodeSaveHeader(header, &bytes);
    if (header.thumbnailWidth != 0) bytes.append(reinterpret_cast<const char*>(thumbnail.data()), thumbnail.size());
    for (int k = 0; k <= header.frameIndex; ++k) EncodeSaveFrame(GetSavePointFrames()[k], &bytes);
    bytes += records;
    bytes += blob;
    return true;
}

// The whole file checked and kept for ApplyLoad; `shownName` names it in the
// box about a damaged file.
bool PrepareImage(TSaveImage* image, const std::string& path, const char* shownName) {
    // The kept image is replaced only after the check passes, so a refused file leaves the earlier
    // state of these variables alone.
    if (!CheckSaveImage(image)) {
        ShowWarningBox(platform::FromUtf8("セーブデータ[%s]は壊れているため読み込めません").c_str(), shownName);
        return false;
    }
    LoadPath = path;
    Prepared = std::move(*image);
    HavePrepared = true;
    return true;
}

}  // namespace

std::string SlotFilePath(int slot) {
    char path[64];
    // This test comes before the quick saves, so 10001 never counts as one of them although it
    // lies in their range.
    if (slot < 0 || slot == 10001) return "savedata\\lumeto_last.sav";
    if (slot < 10000) {
        std::snprintf(path, sizeof path, "savedata\\lumeto_%04d.sav", slot);
        return path;
    }
    // With QuickNum 3, slot 10003 gives 11 % 8 = 3 and slot 10004 gives 2; slots eight apart share
    // a file. Adding 8 before the second remainder handles negatives: slot 10020 gives -6, then 2.
    // The 64-bit sum cannot overflow.
    const int64_t quick = ((static_cast<int64_t>(ReadProgramRegInt("QuickNum", 0)) + 10011 - slot) % 8 + 8) % 8;
    std::snprintf(path, sizeof path, "savedata\\lumeto_quick%d.sav", static_cast<int>(quick));
    return path;
}

std::string NumberedSlotPath(int number) {
    // The number is padded but not mapped to a special file: 7 gives "0007", 10001 gives "10001"
    // and -1 gives "-001", where SlotFilePath would name the last-play save for the latter two.
    char path[64];
    std::snprintf(path, sizeof path, "savedata\\lumeto_%04d.sav", number);
    return path;
}

bool WriteSaveFile(const char* path) {
    std::string bytes;
    // Disabled saving also returns false, but without an error box and before the system file is
    // touched.
    if (!BuildSaveBytes(&bytes)) return false;
    const bool written = WriteUserFile(path, bytes);
    if (!written) ShowWriteError();
    // Runs whether or not the save was written; the result reports the save file alone.
    WriteSystemFile();
    return written;
}

bool WriteSaveFileAt(const std::string& diskBase, const std::string& relative) {
    std::string bytes;
    if (!BuildSaveBytes(&bytes)) return false;
    const bool written = platform::ReplaceFileBeneath(diskBase, relative, bytes);
    if (!written) ShowWriteError();
    // As in WriteSaveFile, the system file follows even when the save could not be written.
    WriteSystemFile();
    return written;
}

bool PrepareLoad(const char* path, bool* missing) {
    *missing = false;
    TSaveImage image;
    // A failed read counts as missing only when the file does not exist. Otherwise the code goes
    // on to PrepareImage, where an empty buffer fails the length test and brings up the box about
    // a damaged file.
    if (!ReadUserFile(path, &image.bytes, kMaxSaveFileSize)) {
        *missing = !UserFileExists(path);
        if (*missing) return false;
    }
    return PrepareImage(&image, path, path);
}

bool RequestLoad(const char* path) {
    // The cause of a refusal is not passed on: a missing file gives false without a box, a damaged
    // one after its box.
    bool missing = false;
    if (!PrepareLoad(path, &missing)) return false;
    // The state changes come only after the check has succeeded, so a refused load lets the game
    // run on.
    SetVmState(kVmLoadSave);
    SetLoadRequested(true);
    SetSaveMenuEnabled(true);
    SetSavePointEnabled(true);
    EndSystemRequestForLoad();
    CloseMovie();
    return true;
}

bool RequestLoadKeepingState(const char* path) {
    bool missing = false;
    if (!PrepareLoad(path, &missing)) return false;
    SetVmState(kVmLoadSave);
    SetLoadRequested(true);
    return true;
}

bool RequestChosenFileLoad(const std::string& diskPath) {
    TSaveImage image;
    // A file that cannot be opened is refused without a box.
    std::FILE* file = platform::OpenRegularFile(diskPath, "rb");
    if (file == nullptr) return false;
    char chunk[65536];
    size_t got = 0;
    bool fits = true;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Tested before the append, so the buffer never passes the limit; a file of exactly 256
        // MiB is still accepted.
        if (image.bytes.size() + got > kMaxSaveFileSize) {
            fits = false;
            break;
        }
        image.bytes.append(chunk, got);
    }
    // fread returns 0 both at the end of the file and on an error, so ferror has to tell them
    // apart, and it must be asked before the file is closed.
    const bool whole = fits && std::ferror(file) == 0;
    std::fclose(file);
    // An oversized or partly read file stops at the first test, without a box; a damaged one is
    // reported by PrepareImage.
    if (!whole || !PrepareImage(&image, diskPath, platform::FromUtf8(diskPath).c_str())) return false;
    SetVmState(kVmLoadSave);
    SetLoadRequested(true);
    return true;
}

int ApplyLoad() {
    // Cleared first, so a call that rebuilds nothing leaves the flag at 0 and not at the value of
    // an earlier load.
    SavedWindowFlag = 0;
    TScriptThread* thread = FindThread(0);
    int rebuilt = 0;
    if (HavePrepared && thread != nullptr) {
        // Cleared at once, so one prepared file is applied at most once.
        HavePrepared = false;
        TSaveImage& image = Prepared;
        TSaveHeader& header = GetSavePointHeader();
        // Copied into the save point's header, which outlives the image emptied below;
        // LoadSoundState reads the sound state from there.
        header = image.header;
        if (header.thumbnailWidth != 0) {
            GetSaveThumbnail().assign(Bytes(image, image.thumbnail),
                                      Bytes(image, image.thumbnail) + static_cast<size_t>(header.thumbnailWidth) *
                                                                          static_cast<size_t>(header.thumbnailHeight) * 3);
        } else {
            header.thumbnailHeight = 0;
        }
        TSaveFrame* frames = GetSavePointFrames();
        for (int k = 0; k <= header.frameIndex; ++k)
            DecodeSaveFrame(Bytes(image, image.frames + static_cast<size_t>(k) * kSaveFrameSize), &frames[k]);

        // Must come before the records are decoded, since they are written straight into the new
        // variable and stack arrays.
        RebuildThreadTables(thread, header.threadVarCount, header.localCount);
        thread->frameIndex = header.frameIndex;
        for (int k = 0; k <= header.frameIndex; ++k) {
            const TSaveFrame& saved = frames[k];
            TScriptObject* object = LoadScriptObject(saved.objectName);
            TCallFrame& frame = thread->frames[k];
            std::memset(&frame, 0, sizeof frame);
            if (object == nullptr) continue;  // checked at the request; kept as an empty frame
            // The file stores positions in the code as offsets, because an object's address
            // differs from run to run; here they become pointers into the object as it is loaded
            // now.
            frame.code = CodeAt(object, saved.codeOffset);
            frame.localsBase = saved.base;
            frame.stackPointer = saved.stackPointer;
            frame.discardResult = saved.discardResult;
            frame.currentLine = saved.currentLine;
            // Targets not stored stay null from the memset above. The check refused negative
            // offsets, so "> 0" here and "!= 0" below select alike.
            if (saved.targetA > 0) frame.eventTargetA = CodeAt(object, saved.targetA);
            if (saved.targetB > 0) frame.eventTargetB = CodeAt(object, saved.targetB);
            if (saved.targetC > 0) frame.eventTargetC = CodeAt(object, saved.targetC);
            if (saved.unwindTarget != 0) frame.unwindTarget = CodeAt(object, saved.unwindTarget);
            if (saved.returnHook != 0) frame.returnHook = CodeAt(object, saved.returnHook);
        }

        TVariableTable* globals = GetGlobalVars();
        ClearVariableTable(globals);
        // Room for the stored globals plus 1024 more is reserved before the loop appends them.
        ReserveVariableTable(globals, header.globalCount + 1024);
        TBlobReader reader;
        // The reader points into the image's bytes, so the image must stay whole until the last
        // value is decoded.
        reader.blob = Bytes(image, image.blob);
        reader.size = static_cast<size_t>(header.blobSize);
        // This pointer runs on through the three loops without being reset. With 5 globals and 3
        // thread variables, the first local is record 8, counted from 0.
        const uint8_t* record = Bytes(image, image.records);
        // Globals are decoded into a temporary first because AppendVariable needs the hash to make
        // the entry. Thread variables and locals go back by position instead.
        for (int i = 0; i < header.globalCount; ++i, record += kValueRecordSize) {
            TScriptValue value;
            DecodeValueRecord(reader, record, kScopeGlobal, &value);
            *AppendVariable(globals, value.hash) = value;
        }
        for (int i = 0; i < header.threadVarCount; ++i, record += kValueRecordSize)
            DecodeValueRecord(reader, record, kScopeThread, &thread->vars[i]);
        for (int i = 0; i < header.localCount; ++i, record += kValueRecordSize)
            DecodeValueRecord(reader, record, kScopeLocal, &thread->stack[i]);
        SetAlreadyRead(1);
        SavedWindowFlag = header.windowFlag;
        std::memcpy(GetBacklogBuffer(), header.backlog, kBacklogSize);
        SwitchThread(thread);
        // Execution resumes in the innermost stored frame, whose code pointer was set above.
        CurrentFrame = &thread->frames[thread->frameIndex];
        // Empties Prepared through the reference and so drops the file's bytes, now that nothing
        // decodes from them any more.
        image = TSaveImage{};
        rebuilt = 1;
    }
    // The save point is empty until the resumed save_point call captures.
    ReleaseSavePointGlobals();
    // These releases and the two enabling calls also run when nothing was rebuilt and 0 is
    // returned.
    ReleaseSavePointThreadGlobals();
    ReleaseSavePointLocals();
    SetSaveMenuEnabled(true);
    SetSavePointEnabled(true);
    UpdateMenuState();
    return rebuilt;
}

// Reads the header that ApplyLoad copied, so it belongs after a successful ApplyLoad.
void LoadSoundState() { RestoreSoundState(GetSavePointHeader().sound); }

int GetSavedWindowFlag() { return SavedWindowFlag; }

const char* GetSlotComment(int slot) {
    // The buffer is cleared first, so a slot without a valid save gives an empty string and not
    // the comment of the previous call.
    std::memset(CommentBuffer, 0, sizeof CommentBuffer);
    TSaveHeader header;
    if (ReadSlotHeader(slot, &header, nullptr)) std::memcpy(CommentBuffer, header.comment, sizeof CommentBuffer);
    return CommentBuffer;
}

const char* GetSlotDate(int slot) {
    DateBuffer[0] = '\0';
    TSaveHeader header;
    if (!ReadSlotHeader(slot, &header, nullptr)) return DateBuffer;
    // The date comes from the file's time, not from its contents, which is why SetSlotComment and
    // CopySave put that time back after writing. It counts 100-nanosecond ticks, so 10,000,000
    // make a second: 25,000,000 ticks become 2, the rest dropped. The cast to a signed type
    // precedes the subtraction, so a time before 1970 turns negative instead of wrapping.
    const uint64_t fileTime = GetUserFileTime(SlotFilePath(slot).c_str());
    const std::time_t seconds =
        static_cast<std::time_t>(fileTime / 10000000u) - static_cast<std::time_t>(platform::kFileTimeEpochOffsetSeconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_year counts from 1900, so 124 is 2024 and prints as 24; tm_mon starts at 0, hence the
    // added 1.
    std::snprintf(DateBuffer, sizeof DateBuffer, "%02d/%02d/%02d %02d:%02d:%02d", (local.tm_year + 1900) % 100,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return DateBuffer;
}

void SetSlotComment(int slot, const char* text) {
    TSaveHeader header;
    std::string bytes;
    if (!ReadSlotHeader(slot, &header, &bytes)) return;
    const std::string path = SlotFilePath(slot);
    // Read before the write, which would give the file a new time. A value of 0 is taken as no
    // time to restore.
    const uint64_t fileTime = GetUserFileTime(path.c_str());
    // Zero-filled, so a shorter text leaves nothing of the old comment behind it.
    char comment[kSaveCommentSize] = {};
    platform::CopyTextBounded(comment, sizeof comment, text);
    // The comment field starts at byte 16. Exactly as many bytes go in as come out, so the later
    // sections keep their offsets.
    bytes.replace(16, kSaveCommentSize, comment, kSaveCommentSize);
    if (WriteUserFile(path.c_str(), bytes) && fileTime != 0) SetUserFileTime(path.c_str(), fileTime);
}

void CopySave(int from, int to) {
    const std::string source = NumberedSlotPath(from);
    const std::string destination = NumberedSlotPath(to);
    if (source == destination) return;
    // A missing source leaves the destination as it is.
    std::string bytes;
    if (!ReadUserFile(source.c_str(), &bytes, kMaxSaveFileSize)) return;
    const uint64_t fileTime = GetUserFileTime(source.c_str());
    // The copy takes the source's time, so GetSlotDate shows the same date for both. The time is
    // set only after a successful write.
    if (WriteUserFile(destination.c_str(), bytes) && fileTime != 0) SetUserFileTime(destination.c_str(), fileTime);
}

// Takes the number literally, as CopySave does, so the last-play and quick saves cannot be reached
// this way.
void DeleteSave(int number) { RemoveUserFile(NumberedSlotPath(number).c_str()); }

int CopySlotThumbnail(int slot, TPage* page, int x, int y) {
    TSaveHeader header;
    std::string bytes;
    if (page == nullptr || !ReadSlotHeader(slot, &header, &bytes) || header.thumbnailWidth <= 0 ||
        header.thumbnailHeight <= 0)
        return -1;
    // ReadSlotHeader did not compare the stored size with the file, so that is done here before
    // any pixel is read. The 64-bit product keeps large sides from wrapping.
    const uint64_t size = static_cast<uint64_t>(header.thumbnailWidth) * static_cast<uint64_t>(header.thumbnailHeight) * 3;
    if (bytes.size() < kSaveHeaderSize + size) return -1;
    TPage* thumbnail = NewPage(header.thumbnailWidth, header.thumbnailHeight, 0);
    if (thumbnail == nullptr) return -1;
    // Rows lie packed in the file but stride bytes apart in the page, so they are copied one at a
    // time. A width of 161 makes 483 file bytes a row, whatever the stride.
    const size_t rowBytes = static_cast<size_t>(header.thumbnailWidth) * 3;
    for (int row = 0; row < header.thumbnailHeight; ++row)
        std::memcpy(thumbnail->bits + static_cast<size_t>(row) * static_cast<size_t>(thumbnail->stride),
                    bytes.data() + kSaveHeaderSize + static_cast<size_t>(row) * rowBytes, rowBytes);
    TRect source{0, 0, header.thumbnailWidth, header.thumbnailHeight};
    TRect destination{x, y, header.thumbnailWidth, header.thumbnailHeight};
    int result = -1;
    // The result stays -1 and the page is left undrawn unless clipping returns 0. The rectangle is
    // marked as clipped, not at the thumbnail's full size.
    if (ClipRectPair(thumbnail, &source, page, &destination) == 0) {
        CopyPageRect(thumbnail, source, page, destination);
        MarkPageRect(page, destination);
        result = 0;
    }
    // Reached whether or not anything was drawn, so the temporary page is released either way.
    FreePage(thumbnail, 1);
    return result;
}

void ResetSaveFiles() {
    Prepared = TSaveImage{};
    // With this cleared, the next ApplyLoad rebuilds nothing and returns 0.
    HavePrepared = false;
    LoadPath.clear();
    SavedWindowFlag = 0;
}
