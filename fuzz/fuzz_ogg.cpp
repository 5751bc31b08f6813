// Fuzz target: an Ogg Vorbis file of arbitrary bytes opened by the stream
// reader and, when it opens, read in units as the stream thread reads it,
// looping twice. Whatever the bytes, no read returns more than it asked or
// less than nothing, and the decoder is freed whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scratch.h"
#include "engine/archives.h"
#include "platform/path_resolver.h"
#include "sound/ogg_reader.h"
#include "tools/archive_packer.h"

namespace {

constexpr int kMaxReads = 64;
std::string Folder;

void RemoveFolder() {
    std::error_code error;
    std::filesystem::remove_all(Folder, error);
}

void SetUpOnce() {
    if (!Folder.empty()) return;
    Folder = MakeScratchFolder(std::filesystem::temp_directory_path().string(), "lumeto-fuzz-ogg");
    if (Folder.empty()) std::abort();
    std::atexit(RemoveFolder);
    SetDataDir(platform::DiskPathToEngine(Folder).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (!WriteWholeFile(Folder + "/f.ogg", std::string(reinterpret_cast<const char*>(data), size)))
        std::abort();
    TOggDecoder* decoder = OpenOggDecoder("f.ogg", "", kLoopCountFinite + 2);
    if (!decoder) return 0;
    TWaveFormat format;
    if (GetOggWaveFormat(decoder, &format) != 0 || format.channels == 0) std::abort();
    // Odd sizes as well as the stream's unit.
    static const int32_t kSizes[] = {35280, 1, 4097, 35280, 7};
    for (int i = 0; i < kMaxReads && !(IsOggAtEnd(decoder) == 1 && GetOggLoopCount(decoder) == 0); ++i) {
        const int32_t wanted = kSizes[i % 5];
        uint8_t* block = nullptr;
        const int32_t got = ReadOggPcm(decoder, wanted, &block);
        if (got < 0 || got > wanted || !block) std::abort();
        // Touch every byte handed out: the sanitizer sees any outside.
        uint32_t sum = 0;
        for (int32_t k = 0; k < got; ++k) sum += block[k];
        (void)sum;
        std::free(block);
    }
    FreeOggDecoder(decoder);
    return 0;
}
