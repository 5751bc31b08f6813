// Wave format records: the standard 18-byte wave format fields, and for a
// file's own format the bytes of its "fmt " chunk behind them (an MS-ADPCM
// format's samples per block and coefficient table live there).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint16_t kWaveFormatPcm = 1;
inline constexpr uint16_t kWaveFormatMsAdpcm = 2;
// Bytes of the fields every "fmt " chunk holds (up to bits per sample).
inline constexpr size_t kWaveFormatCoreSize = 16;
// The whole standard record, extra size included.
inline constexpr size_t kWaveFormatRecordSize = 18;

struct TWaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    // Chunk bytes after the 18-byte record, as the file has them.
    std::vector<uint8_t> extra;
};

// Reads a "fmt " chunk body. False when it is shorter than its format needs:
// 16 bytes for any format, and for MS-ADPCM also the extra size, samples
// per block, coefficient count and every coefficient pair it declares.
bool ParseWaveFormat(const uint8_t* body, size_t length, TWaveFormat* format);

// The 16-bit PCM record of a rate and channel count (block align 2 x
// channels, average bytes per second block align x rate, extra size 0).
TWaveFormat MakePcm16Format(uint16_t channels, uint32_t rate);

// Playing time of `bytes` in milliseconds at the format's average bytes per
// second; 0 when that is 0, so no caller ever divides by it.
int64_t WaveBytesToMs(int64_t bytes, const TWaveFormat& format);

// Heap records owned by a stream (see sound_streams.h): a copy, and a free
// that takes null.
TWaveFormat* NewWaveFormat(const TWaveFormat& format);
void FreeWaveFormat(TWaveFormat* format);
