// Fuzz target: a read-mark file of arbitrary bytes. The records read are
// written again whole, and that file reads back to the same records.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/user_data_path.h"
#include "shell/read_marks.h"
#include "tests/support/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string kFolder = [] {
        const std::string folder = MakeScratchFolder("fuzz-read-marks");
        SetUserDataDir(folder.c_str());
        return folder;
    }();
    const std::string file = kFolder + "/savedata/lumeto_readmark.lss";
    WriteWholeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    ResetReadMarks();
    LoadReadMarks();
    const std::string first = EncodeReadMarks();
    // Written and read again, the list turns round twice.
    WriteWholeFile(file, first);
    ResetReadMarks();
    LoadReadMarks();
    WriteWholeFile(file, EncodeReadMarks());
    ResetReadMarks();
    LoadReadMarks();
    if (EncodeReadMarks() != first) std::abort();
    ResetReadMarks();
    return 0;
}
