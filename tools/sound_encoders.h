// Sound files made by the project's own tools for the demo, the tests and
// the benchmarks: 16-bit PCM WAV bytes and Ogg Vorbis bytes (libvorbisenc,
// VBR quality).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A 16-bit PCM WAV file of interleaved samples.
std::string EncodePcmWav(const std::vector<int16_t>& samples, int channels, int rate);

// An Ogg Vorbis file of `frames` frames; `frame(index, out)` writes one
// frame's samples (-1 to 1, one a channel) and is called for every frame in
// order. Empty when the encoder refuses the format.
std::string EncodeVorbisFrames(int channels, int rate, float quality, int serial, size_t frames,
                               const std::function<void(size_t index, float* out)>& frame);
// The same of interleaved 16-bit samples.
std::string EncodeVorbis(const std::vector<int16_t>& samples, int channels, int rate, float quality = 0.3f,
                         int serial = 1234);
