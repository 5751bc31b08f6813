// The WAV stream reader: the RIFF chunk walk, the playback format and the
// refill units.
#include "sound/wav_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/byte_reader.h"
#include "engine/debug_log.h"
#include "sound/sound_files.h"
#include "sound/sound_streams.h"
#include "sound/wave_format.h"

namespace {

constexpr size_t kRiffHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;

bool ReadExactly(FILE* file, void* out, size_t length) {
    return std::fread(out, 1, length, file) == length;
}

void LogUnplayable(const char* name, const TWaveFormat& format, const char* why) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "OpenStreamWave : [%s] format tag %u, block align %u: %s; the stream ends", name,
                  format.formatTag, format.blockAlign, why);
    DebugLog(text);
}

// The playback format and units once the data chunk is found; false for a
// format the device can take no data of.
bool SetPlayback(TSoundStream* stream, const char* name) {
    const TWaveFormat& file = *stream->fileFormat;
    FreeWaveFormat(stream->playbackFormat);
    if (file.formatTag == kWaveFormatPcm) {
        TWaveFormat playback = file;
        // Some writers leave the average at 0; play times divide by it.
        if (playback.avgBytesPerSec == 0)
            playback.avgBytesPerSec = playback.blockAlign * playback.samplesPerSec;
        stream->playbackFormat = NewWaveFormat(playback);
        stream->unitIn = stream->unitOut = kStreamPcmUnit - kStreamPcmUnit % file.blockAlign;
    } else {
        stream->playbackFormat = NewWaveFormat(MakePcm16Format(file.channels, file.samplesPerSec));
        stream->unitIn = kStreamCodedUnit - kStreamCodedUnit % file.blockAlign;
        stream->unitOut = 4 * stream->unitIn;
    }
    const char* why = nullptr;
    if (file.formatTag != kWaveFormatPcm && file.formatTag != kWaveFormatMsAdpcm)
        why = "no decoder for it";
    else if (stream->unitIn == 0)
        why = "no whole block fits a refill";
    if (!why) return true;
    LogUnplayable(name, file, why);
    return false;
}

// The chunk walk over an open file positioned after the RIFF header, with
// `position` bytes of the file's `size` behind it.
int WalkChunks(TSoundStream* stream, FILE* file, const char* name, char* containerPath, const char* located,
               int32_t entryOffset, int64_t size) {
    int64_t position = kRiffHeaderSize;
    for (;;) {
        uint8_t header[kChunkHeaderSize];
        if (position + static_cast<int64_t>(kChunkHeaderSize) > size ||
            !ReadExactly(file, header, sizeof header))
            return 1;
        position += kChunkHeaderSize;
        const uint32_t chunkSize = LoadLe32(header + 4);
        const int64_t remaining = size - position;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            // A size past the end of the file is damage, not a format.
            if (chunkSize > remaining) return 1;
            std::vector<uint8_t> body(chunkSize);
            TWaveFormat format;
            if (!ReadExactly(file, body.data(), body.size()) ||
                !ParseWaveFormat(body.data(), body.size(), &format))
                return 1;
            FreeWaveFormat(stream->fileFormat);
            stream->fileFormat = NewWaveFormat(format);
            position += chunkSize;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!stream->fileFormat) return 1;
            const TWaveFormat& format = *stream->fileFormat;
            if (format.blockAlign == 0 || format.channels == 0 || format.samplesPerSec == 0) return 1;
            std::memcpy(containerPath, located, kStreamNameSize);
            stream->dataOffset = entryOffset + static_cast<int32_t>(position);
            stream->readCount = 0;
            stream->endReached = 0;
            // The data ends with the file, whatever its chunk claims.
            const int64_t data = std::min<int64_t>(chunkSize, remaining);
            stream->dataSize = static_cast<int32_t>(data - data % format.blockAlign);
            if (!SetPlayback(stream, name)) {
                stream->dataSize = 0;
                stream->endTime = -1;
                stream->stopTime = -1;
            }
            return 0;
        } else {
            // Skipped by exactly its size: no pad byte after an odd size.
            if (chunkSize > remaining || std::fseek(file, static_cast<long>(chunkSize), SEEK_CUR) != 0)
                return 1;
            position += chunkSize;
        }
    }
}

}  // namespace

int OpenStreamWave(TSoundStream* stream, const char* name, char* containerPath) {
    if (!stream || !name || !std::strstr(name, ".wav")) return -1;
    if (!containerPath) return 1;
    char located[kStreamNameSize];
    int32_t entryOffset = 0;
    int32_t size = 0;
    FILE* file = OpenSoundFile(name, located, sizeof located, &entryOffset, &size);
    if (!file) return 1;
    uint8_t riff[kRiffHeaderSize];
    int result = 1;
    if (size >= static_cast<int32_t>(kRiffHeaderSize) && ReadExactly(file, riff, sizeof riff))
        result = WalkChunks(stream, file, name, containerPath, located, entryOffset, size);
    std::fclose(file);
    return result;
}
