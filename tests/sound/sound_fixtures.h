// Sound fixtures made at test time: RIFF files chunk by chunk, Ogg Vorbis
// files from libvorbisenc, MS-ADPCM files from libavcodec's encoder, and the
// oracles the readers are checked against (libvorbisfile, libavcodec's
// MS-ADPCM decoder).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sound_encoders.h"  // EncodeVorbis

struct TSoundStream;

// One RIFF chunk: id, body, and the size its header claims (-1: the body's).
struct TRiffChunk {
    std::string id;
    std::string body;
    int64_t declaredSize = -1;
};

// "RIFF" <size> "WAVE" then the chunks, each body followed by nothing (no
// pad byte), as the reader walks them.
std::string MakeRiff(const std::vector<TRiffChunk>& chunks);
// A "fmt " body: the 16 core bytes, then the extra size and extra bytes when
// `withExtraSize` is set.
std::string MakeFmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avgBytes,
                        uint16_t blockAlign, uint16_t bits, bool withExtraSize = false,
                        const std::string& extra = "");
// A PCM WAV of the data bytes.
std::string MakePcmWav(uint16_t channels, uint16_t bits, uint32_t rate, const std::string& data);
// The standard MS-ADPCM extra bytes: samples per block, 7 coefficient pairs.
std::string MsAdpcmExtra(uint16_t samplesPerBlock, int pairs = 7);

// A test signal: a sweeping tone with some noise, interleaved 16-bit.
std::vector<int16_t> MakeTestSignal(int channels, int rate, int frames, uint32_t seed = 1);

// libvorbisfile's decoding of the bytes as floats (interleaved), with the
// stream's channels and rate; false when it cannot open them.
bool DecodeWithVorbisfile(const std::string& bytes, std::vector<float>* samples, int* channels, long* rate);
// Floats to 16 bits as the engine converts them: x 32767, truncated toward
// zero, clamped.
std::vector<int16_t> ConvertLikeEngine(const std::vector<float>& samples);

// Writes an MS-ADPCM WAV file of the samples with libavcodec's encoder and
// the wav muxer; false on failure.
bool WriteMsAdpcmWav(const std::string& diskPath, const std::vector<int16_t>& samples, int channels,
                     int rate);
// libavcodec's adpcm_ms decoding of the file (demuxed by libavformat),
// interleaved; false on failure.
bool DecodeWithAvcodec(const std::string& diskPath, std::vector<int16_t>* samples, int* blockAlign);

// Reads a whole disk file; empty when missing.
std::string ReadDiskFile(const std::string& diskPath);

// A zero-filled stream record as the stream list makes them, and its free.
TSoundStream* NewTestStream(const char* file, const char* loopFile = "", int32_t loops = 0);
void FreeTestStream(TSoundStream* stream);

// The stream's data as the refill reads it: the data chunk's bytes from the
// container at the data offset.
std::string ReadStreamData(const TSoundStream& stream);
// The data of a WAV stream decoded unit by unit as the refill decodes it
// (MS-ADPCM) or read as it is (PCM), as 16-bit samples.
std::vector<int16_t> DecodeStreamData(const TSoundStream& stream);
