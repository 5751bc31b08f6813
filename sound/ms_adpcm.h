// The Microsoft ADPCM decoder (WAVE format tag 2): blocks of a header per
// channel and 4-bit codes, decoded to interleaved 16-bit PCM.
#pragma once
#include <cstdint>

#include "sound/wave_format.h"

// Decodes `inputLength` bytes of whole and partial blocks of `adpcmFormat`
// (the file's "fmt " record with its samples per block and coefficients)
// into `output`, which holds 4 bytes per input byte. Returns the bytes of
// 16-bit PCM written: 0 for a block whose predictor index has no
// coefficient pair, for more than 2 channels or a format without its
// coefficient table. Input that ends inside a block gives the frames
// completed so far. `playbackFormat` is the stream's PCM format.
int32_t DecodeMsAdpcm(const TWaveFormat& adpcmFormat, const uint8_t* input, const TWaveFormat& playbackFormat,
                      uint8_t* output, int32_t inputLength);
