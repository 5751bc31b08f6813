// Fuzz target: a WAV file of arbitrary bytes opened by the stream reader
// and, when it opens, its data read and decoded unit by unit as the stream
// thread would. Whatever the bytes, an opened file's data lies inside the
// file, a PCM unit is whole blocks, and the MS-ADPCM decoder writes no more
// than 4 bytes per input byte. The bytes are also decoded directly as
// MS-ADPCM blocks, mono and stereo.
#include <algorithm>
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
#include "sound/ms_adpcm.h"
#include "sound/sound_files.h"
#include "sound/sound_streams.h"
#include "sound/wav_reader.h"
#include "sound/wave_format.h"
#include "tools/archive_packer.h"

namespace {

std::string Folder;

void RemoveFolder() {
    std::error_code error;
    std::filesystem::remove_all(Folder, error);
}

void SetUpOnce() {
    if (!Folder.empty()) return;
    Folder = MakeScratchFolder(std::filesystem::temp_directory_path().string(), "lumeto-fuzz-wav");
    if (Folder.empty()) std::abort();
    std::atexit(RemoveFolder);
    SetDataDir(platform::DiskPathToEngine(Folder).c_str());
}

// Decodes `length` bytes and checks the output bound; the guard bytes
// behind the output must stay untouched.
void Decode(const TWaveFormat& format, const uint8_t* input, size_t length) {
    const TWaveFormat playback = MakePcm16Format(format.channels, format.samplesPerSec);
    std::vector<uint8_t> output(4 * length + 64, 0xA5);
    const int32_t bytes = DecodeMsAdpcm(format, input, playback, output.data(), static_cast<int32_t>(length));
    if (bytes < 0 || static_cast<size_t>(bytes) > 4 * length) std::abort();
    for (size_t i = 4 * length; i < output.size(); ++i)
        if (output[i] != 0xA5) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (!WriteWholeFile(Folder + "/f.wav", std::string(reinterpret_cast<const char*>(data), size)))
        std::abort();
    auto* stream = static_cast<TSoundStream*>(std::calloc(1, sizeof(TSoundStream)));
    std::snprintf(stream->file, kStreamNameSize, "f.wav");
    if (OpenStreamWave(stream, stream->file, stream->fileContainerPath) == 0) {
        if (stream->dataSize < 0 || stream->dataOffset < 0 ||
            static_cast<size_t>(stream->dataOffset) + static_cast<size_t>(stream->dataSize) > size)
            std::abort();
        const TWaveFormat& file = *stream->fileFormat;
        if (stream->unitIn <= 0 && stream->dataSize > 0) std::abort();
        if (file.formatTag == kWaveFormatPcm && stream->unitIn % file.blockAlign != 0) std::abort();
        for (int32_t read = 0; read < stream->dataSize && stream->unitIn > 0; read += stream->unitIn) {
            const int32_t want = std::min(stream->unitIn, stream->dataSize - read);
            std::vector<uint8_t> unit(static_cast<size_t>(want));
            const int64_t got =
                ReadSoundContainer(stream->fileContainerPath, static_cast<int64_t>(stream->dataOffset) + read,
                                   unit.data(), unit.size());
            if (got != want) std::abort();
            if (file.formatTag == kWaveFormatMsAdpcm) Decode(file, unit.data(), unit.size());
        }
    }
    FreeWaveFormat(stream->fileFormat);
    FreeWaveFormat(stream->playbackFormat);
    std::free(stream);

    // The bytes as blocks of the standard coefficient table.
    if (size > 0) {
        for (uint16_t channels : {1, 2}) {
            TWaveFormat format = MakePcm16Format(channels, 22050);
            format.formatTag = kWaveFormatMsAdpcm;
            static const uint8_t kExtra[] = {0xF4, 0x03, 7,    0, 0,    1,    0,    0,    0,    2,    0,
                                             0xFF, 0,    0,    0, 0,    0xC0, 0,    0x40, 0,    0xF0, 0,
                                             0,    0,    0xCC, 1, 0x30, 0xFF, 0x88, 1,    0x18, 0xFF};
            format.extra.assign(kExtra, kExtra + sizeof kExtra);
            Decode(format, data, size);
        }
    }
    return 0;
}
