// Wave format records: parsing a "fmt " chunk, PCM records, playing time.
#include "sound/wave_format.h"

#include <utility>

#include "engine/byte_reader.h"

namespace {

// Samples per block and the coefficient count come first in the extra bytes.
constexpr size_t kMsAdpcmHeadSize = 4;

}  // namespace

bool ParseWaveFormat(const uint8_t* body, size_t length, TWaveFormat* format) {
    TByteReader reader = MakeByteReader(body, length);
    TWaveFormat read;
    ReadU16(reader, &read.formatTag);
    ReadU16(reader, &read.channels);
    ReadU32(reader, &read.samplesPerSec);
    ReadU32(reader, &read.avgBytesPerSec);
    ReadU16(reader, &read.blockAlign);
    ReadU16(reader, &read.bitsPerSample);
    if (reader.failed) return false;
    if (ByteReaderRemaining(reader) >= 2) ReadU16(reader, &read.extraSize);
    read.extra.assign(body + reader.position, body + length);
    if (read.formatTag == kWaveFormatMsAdpcm) {
        // The decoder needs every coefficient the format declares.
        // The chunk's length counts, not its extra-size field.
        if (read.extra.size() < kMsAdpcmHeadSize) return false;
        const size_t pairs = LoadLe16(read.extra.data() + 2);
        if (read.extra.size() < kMsAdpcmHeadSize + 4 * pairs) return false;
    }
    *format = std::move(read);
    return true;
}

TWaveFormat MakePcm16Format(uint16_t channels, uint32_t rate) {
    TWaveFormat format;
    format.formatTag = kWaveFormatPcm;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.blockAlign = static_cast<uint16_t>(2 * channels);
    format.avgBytesPerSec = format.blockAlign * rate;
    format.bitsPerSample = 16;
    format.extraSize = 0;
    return format;
}

int64_t WaveBytesToMs(int64_t bytes, const TWaveFormat& format) {
    if (format.avgBytesPerSec == 0) return 0;
    return bytes * 1000 / static_cast<int64_t>(format.avgBytesPerSec);
}

TWaveFormat* NewWaveFormat(const TWaveFormat& format) {
    return new TWaveFormat(format);
}

void FreeWaveFormat(TWaveFormat* format) {
    delete format;
}
