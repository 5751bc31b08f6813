// Scratch folders and files for tests and benchmarks, and a settings store
// of the test's own. Folders go below the test process's private scratch
// folder (LUMETO_TEST_SCRATCH, which the test runner removes after a passing
// run), else below the system's temporary folder.
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_system.h"
#include "platform/settings_store.h"

// The process's scratch root.
inline std::string ScratchRoot() {
    const char* scratch = std::getenv("LUMETO_TEST_SCRATCH");
    if (scratch != nullptr && scratch[0] != '\0') return scratch;
    return std::filesystem::temp_directory_path().string();
}

// Creates a new empty folder below `parent` (created when missing) whose
// name starts with `tag`, and returns its path; empty on failure.
inline std::string MakeScratchFolder(const std::string& parent, const std::string& tag) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return {};
    std::string pattern = parent + "/" + tag + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) return {};
    return buffer.data();
}
inline std::string MakeScratchFolder(const std::string& tag) { return MakeScratchFolder(ScratchRoot(), tag); }

using platform::WriteWholeFile;

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadWholeFileText(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

// A settings store in a scratch folder of its own for the life of the
// record; the store goes back to the user's when it ends.
struct TScratchSettings {
    std::string folder;
    TScratchSettings() : folder(MakeScratchFolder("settings")) { platform::SetSettingsFolderForTest(folder); }
    ~TScratchSettings() {
        platform::SetSettingsFolderForTest("");
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    TScratchSettings(const TScratchSettings&) = delete;
    TScratchSettings& operator=(const TScratchSettings&) = delete;
};
