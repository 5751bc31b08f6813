// Fuzz target: a movie file of arbitrary bytes opened by the movie decoder
// through the data-file layer and, when it opens, a second of its pictures
// and sound decoded as the player would. Whatever the bytes, the pictures
// stay inside the buffer they are converted into and the sound is whole
// sample frames.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "engine/archives.h"
#include "platform/path_resolver.h"
#include "sound/movie_decoder.h"

namespace {

[[noreturn]] void Fail(int line) {
    std::fprintf(stderr, "fuzz_movie: check at line %d failed\n", line);
    std::abort();
}

std::string Folder;

void RemoveFolder() {
    std::error_code error;
    std::filesystem::remove_all(Folder, error);
}

void SetUpOnce() {
    if (!Folder.empty()) return;
    Folder = MakeScratchFolder(std::filesystem::temp_directory_path().string(), "lumeto-fuzz-movie");
    if (Folder.empty()) Fail(__LINE__);
    std::atexit(RemoveFolder);
    SetDataDir(platform::DiskPathToEngine(Folder).c_str());
}

constexpr int kWidth = 24;
constexpr int kHeight = 16;
constexpr int kStride = kWidth * 3 + 8;  // 8 guard bytes behind each row

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (!WriteWholeFile(Folder + "/f.mpg", std::string(reinterpret_cast<const char*>(data), size))) Fail(__LINE__);
    TMovieDecoder* decoder = OpenMovieDecoder("f.mpg", true);
    if (!decoder) return 0;
    if (GetMovieWidth(decoder) <= 0 || GetMovieHeight(decoder) <= 0) Fail(__LINE__);
    std::vector<uint8_t> picture(static_cast<size_t>(kStride) * kHeight + 64, 0xA5);
    std::vector<uint8_t> sound(4096);
    for (int64_t ms = 0; ms <= 1000; ms += 100) {
        DecodeMovieVideo(decoder, ms, picture.data(), kWidth, kHeight, kStride);
        for (int row = 0; row < kHeight; ++row)
            for (int k = kWidth * 3; k < kStride; ++k)
                if (picture[static_cast<size_t>(row) * kStride + k] != 0xA5) Fail(__LINE__);
        for (size_t k = static_cast<size_t>(kStride) * kHeight; k < picture.size(); ++k)
            if (picture[k] != 0xA5) Fail(__LINE__);
        const size_t got = ReadMovieAudio(decoder, sound.data(), sound.size());
        if (got > sound.size() || got % kMovieAudioFrameBytes != 0) Fail(__LINE__);
    }
    if (SeekMovie(decoder, 0)) DecodeMovieVideo(decoder, 0, picture.data(), kWidth, kHeight, kStride);
    CloseMovieDecoder(decoder);
    return 0;
}
