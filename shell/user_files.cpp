// The player's files below the user-data folder.
#include "shell/user_files.h"

#include <cstdio>

#include "engine/user_data_path.h"
#include "platform/contained_files.h"
#include "platform/file_times.h"

// Reads, replaces, stamps and removes single files under the user-data folder, each named by an
// engine-style name. MakeUserDataRelative first turns the name into a relative path, and a name it
// refuses ends the call with failure. Contents then go through the platform's beneath-folder
// calls, while the time functions and removal use the full path from MakeUserDataPath. No state is
// kept between calls, and a handle is closed by the function that opened it.
bool ReadUserFile(const char* name, std::string* bytes, size_t limit) {
    std::string relative;
    if (!MakeUserDataRelative(name, &relative)) return false;
    std::FILE* file = platform::OpenFileBeneath(UserDataDir(), relative, "rb");
    if (file == nullptr) return false;
    bytes->clear();
    // One allocation for the whole file.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        // The measured size is only a hint for reserving memory; the loop below enforces the limit
        // on the bytes actually read.
        if (size > 0 && static_cast<uint64_t>(size) <= limit) bytes->reserve(static_cast<size_t>(size));
        std::rewind(file);
    }
    char chunk[65536];
    size_t got = 0;
    bool fits = true;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Checked before appending, so bytes never grows past limit. With limit 100000 and a
        // 150000-byte file, the first 65536 bytes are kept and the second chunk (131072 in total)
        // is refused, so bytes holds a partial file when false comes back.
        if (bytes->size() + got > limit) {
            fits = false;
            break;
        }
        bytes->append(chunk, got);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose.
    const bool whole = fits && !std::ferror(file);
    std::fclose(file);
    return whole;
}

bool ReadUserFileStart(const char* name, std::string* bytes, size_t count) {
    std::string relative;
    if (!MakeUserDataRelative(name, &relative)) return false;
    std::FILE* file = platform::OpenFileBeneath(UserDataDir(), relative, "rb");
    if (file == nullptr) return false;
    // Sized up front so that fread can write straight into the string; the resize below cuts off
    // the zeros a shorter file leaves.
    bytes->assign(count, '\0');
    const size_t got = std::fread(bytes->data(), 1, count, file);
    bytes->resize(got);
    const bool read = !std::ferror(file);
    std::fclose(file);
    return read;
}

bool WriteUserFile(const char* name, const std::string& bytes) {
    std::string relative;
    return MakeUserDataRelative(name, &relative) && platform::ReplaceFileBeneath(UserDataDir(), relative, bytes);
}

bool UserFileExists(const char* name) {
    std::string relative;
    if (!MakeUserDataRelative(name, &relative)) return false;
    // Existence means that the file can be opened for reading, so an unreadable file counts as
    // missing.
    std::FILE* file = platform::OpenFileBeneath(UserDataDir(), relative, "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

uint64_t GetUserFileTime(const char* name) {
    return UserFileExists(name) ? platform::GetFileWriteTime(MakeUserDataPath(name)) : 0;
}

bool SetUserFileTime(const char* name, uint64_t fileTime) {
    return UserFileExists(name) && platform::SetFileWriteTime(MakeUserDataPath(name), fileTime);
}

bool RemoveUserFile(const char* name) {
    std::string relative;
    return MakeUserDataRelative(name, &relative) && std::remove(MakeUserDataPath(name)) == 0;
}
