// Fuzz target: a system file of arbitrary bytes (given without its 40,000
// name-mark bytes, which are put back as zeros at their place). Whatever is
// read is written again, and that file reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/user_data_path.h"
#include "engine/variables.h"
#include "shell/system_file.h"
#include "tests/support/scratch.h"

namespace {

constexpr size_t kNameMarksAt = 24;
constexpr size_t kNameMarksSize = 40000;

void Forget(const std::string& folder) {
    FreeVariableTable(GetEternalVars());
    ResetSystemFile();
    std::remove((folder + "/savedata/lumeto_system.lss").c_str());
    std::remove((folder + "/savedata/lumeto_system.bak").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string kFolder = [] {
        const std::string folder = MakeScratchFolder("fuzz-system");
        SetUserDataDir(folder.c_str());
        return folder;
    }();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= kNameMarksAt) bytes.insert(kNameMarksAt, kNameMarksSize, '\0');
    Forget(kFolder);
    WriteWholeFile(kFolder + "/savedata/lumeto_system.lss", bytes);
    const bool read = ReadSystemFile();
    if (read && GetEternalVars()->count > 0) {
        const std::string written = EncodeSystemFile();
        WriteSystemFile();
        FreeVariableTable(GetEternalVars());
        ResetSystemFile();
        if (!ReadSystemFile() || EncodeSystemFile() != written) std::abort();
    }
    Forget(kFolder);
    return 0;
}
