// The system file and its kept copy.
#include "shell/system_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/byte_reader.h"
#include "engine/variables.h"
#include "platform/text_codec.h"
#include "shell/save_blob.h"
#include "shell/save_format.h"
#include "shell/services/config_getters.h"
#include "shell/user_files.h"

namespace {

constexpr const char* kSystemFile = "savedata\\lumeto_system.lss";
constexpr const char* kSystemCopy = "savedata\\lumeto_system.bak";
constexpr size_t kMaxSystemFileSize = size_t{512} << 20;

TSystemHeader SystemHeader;

// A checked system file: its header, and where its records and blob lie.
struct TSystemImage {
    TSystemHeader header;
    const uint8_t* records = nullptr;
    const uint8_t* blob = nullptr;
};

// The file whole and consistent, or false: magic, counts that fit the file,
// every record and blob reference.
bool CheckSystemFile(const std::string& bytes, TSystemImage* image) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < kSystemHeaderSize || !HasMagic(data, bytes.size(), kSystemMagic)) return false;
    DecodeSystemHeader(data, &image->header);
    const int64_t count = image->header.count;
    const int64_t blobSize = image->header.blobSize;
    if (count < 0 || blobSize < 0) return false;
    if (static_cast<uint64_t>(kSystemHeaderSize) + static_cast<uint64_t>(count) * kValueRecordSize +
            static_cast<uint64_t>(blobSize) > bytes.size())
        return false;
    image->records = data + kSystemHeaderSize;
    image->blob = image->records + count * kValueRecordSize;
    TBlobCheck check;
    check.blob = image->blob;
    check.size = static_cast<size_t>(blobSize);
    return CheckValueRecords(check, image->records, static_cast<int>(count));
}

void Install(const TSystemImage& image) {
    SystemHeader = image.header;
    TVariableTable* persistent = GetEternalVars();
    ReserveEternalVars(image.header.count);
    TBlobReader reader;
    reader.blob = image.blob;
    reader.size = static_cast<size_t>(image.header.blobSize);
    for (int i = 0; i < image.header.count; ++i) {
        TScriptValue value;
        DecodeValueRecord(reader, image.records + static_cast<size_t>(i) * kValueRecordSize, kScopePersistent, &value);
        *AppendVariable(persistent, value.hash) = value;
    }
}

bool ReadAndInstall(const char* name, bool* present) {
    std::string bytes;
    *present = ReadUserFile(name, &bytes, kMaxSystemFileSize);
    TSystemImage image;
    if (!*present || !CheckSystemFile(bytes, &image)) return false;
    Install(image);
    return true;
}

}  // namespace

bool ReadSystemFile() {
    std::memset(&SystemHeader, 0, sizeof SystemHeader);
    bool present = false;
    if (ReadAndInstall(kSystemFile, &present)) return true;
    // A damaged file: the kept copy holds the last state that read back.
    bool copyPresent = false;
    if (present && ReadAndInstall(kSystemCopy, &copyPresent)) return true;
    std::memset(&SystemHeader, 0, sizeof SystemHeader);
    ReserveEternalVars(0);
    // A missing file or a short header is a first run; a whole header
    // that could not be used is reported (the debugger output of the
    // original is stderr here), and a whole header with the magic still
    // gives its name marks.
    std::string bytes;
    if (!ReadUserFile(kSystemFile, &bytes, kMaxSystemFileSize) || bytes.size() < kSystemHeaderSize) return false;
    std::fprintf(stderr, "%s\n", "エターナルフラグの読み込みに失敗しました");
    if (HasMagic(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kSystemMagic)) {
        DecodeSystemHeader(reinterpret_cast<const uint8_t*>(bytes.data()), &SystemHeader);
        SystemHeader.count = 0;
        SystemHeader.blobSize = 0;
    }
    return false;
}

std::string EncodeSystemFile() {
    const TVariableTable* persistent = GetEternalVars();
    std::memcpy(SystemHeader.magic, kSystemMagic, 16);
    SystemHeader.count = persistent->count;
    std::string records;
    std::string blob;
    const TValueSpan span{persistent->values, persistent->count};
    EncodeValues(&span, 1, &records, &blob);
    SystemHeader.blobSize = static_cast<int32_t>(blob.size());
    std::string bytes;
    bytes.reserve(kSystemHeaderSize + records.size() + blob.size());
    EncodeSystemHeader(SystemHeader, &bytes);
    bytes += records;
    bytes += blob;
    return bytes;
}

void WriteSystemFile() {
    if (GetEnvLoadSaveDisable() == 1) return;
    if (GetEternalVars()->count <= 0) return;
    // The file that reads back whole becomes the kept copy before it is
    // replaced; a damaged one is never kept.
    std::string old;
    TSystemImage image;
    if (ReadUserFile(kSystemFile, &old, kMaxSystemFileSize) && CheckSystemFile(old, &image))
        WriteUserFile(kSystemCopy, old);
    WriteUserFile(kSystemFile, EncodeSystemFile());
}

uint32_t* GetNameMarks() { return SystemHeader.nameMarks; }

void ResetSystemFile() { std::memset(&SystemHeader, 0, sizeof SystemHeader); }
