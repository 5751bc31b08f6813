// The Microsoft ADPCM decoder.
#include "sound/ms_adpcm.h"

#include <algorithm>
#include <vector>

#include "engine/byte_reader.h"

namespace {

// Turns blocks of Microsoft ADPCM into interleaved 16-bit samples. A block opens with a header
// that gives each channel its coefficient pair, step size and two samples; after that every 4-bit
// code becomes one sample, predicted from the two before it and corrected by a multiple of the
// step. The channel state is built anew for each block, so no block depends on another. This
// table, in 1/256ths, sets how the step grows or shrinks after a code.
constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                 768, 614, 512, 409, 307, 230, 230, 230};
// Without a floor a shrinking step would reach 0 and stay there, since it only changes by
// multiplication.
constexpr int kMinDelta = 16;
constexpr int kMaxChannels = 2;

// sample1 is the latest sample and sample2 the one before it.
struct TChannelState {
    int coefficient1;
    int coefficient2;
    int delta;
    int sample1;
    int sample2;
};

int16_t ReadSigned16(const uint8_t* p) {
    return static_cast<int16_t>(LoadLe16(p));
}

// Writes the low byte first whatever the machine's own order; `value` must already be within 16
// bits.
void PutSample(uint8_t* out, int value) {
    const uint16_t bits = static_cast<uint16_t>(static_cast<int16_t>(value));
    out[0] = static_cast<uint8_t>(bits & 0xFF);
    out[1] = static_cast<uint8_t>(bits >> 8);
}

// The decoder's arithmetic is 32-bit: a damaged block whose delta keeps
// growing wraps around as in 32-bit two's complement instead of
// overflowing.
int32_t Wrap32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// With samples 100 and 50, coefficients 256 and 0 and a step of 16, code 15 means -1: the
// prediction is 100 and the sample 84. The step becomes 230 * 16 / 256 = 14 and is raised to 16.
int DecodeNibble(TChannelState& state, int code) {
    const int signedCode = code > 7 ? code - 16 : code;
    // An arithmetic shift: predictions round toward minus infinity.
    const int32_t prediction = Wrap32(static_cast<int64_t>(state.sample1) * state.coefficient1 +
                                      static_cast<int64_t>(state.sample2) * state.coefficient2) >>
                               8;
    const int32_t step = Wrap32(static_cast<int64_t>(signedCode) * state.delta);
    const int sample = std::clamp<int32_t>(Wrap32(static_cast<int64_t>(prediction) + step), -32768, 32767);
    state.delta =
        std::max(Wrap32(static_cast<int64_t>(kAdaptation[code & 15]) * state.delta) >> 8, kMinDelta);
    // The older sample must be saved before sample1 is overwritten.
    state.sample2 = state.sample1;
    state.sample1 = sample;
    return sample;
}

}  // namespace

int32_t DecodeMsAdpcm(const TWaveFormat& adpcmFormat, const uint8_t* input, const TWaveFormat& playbackFormat,
                      uint8_t* output, int32_t inputLength) {
    (void)playbackFormat;  // the output is always 16-bit with the file's channels
    const int channels = adpcmFormat.channels;
    if (channels < 1 || channels > kMaxChannels || !input || !output || inputLength <= 0) return 0;
    // Samples per block, coefficient count and pairs, as the reader checked.
    const std::vector<uint8_t>& extra = adpcmFormat.extra;
    if (extra.size() < 4) return 0;
    const int samplesPerBlock = LoadLe16(extra.data());
    const size_t pairs = LoadLe16(extra.data() + 2);
    // Each pair takes 4 bytes after the two counts, so 7 pairs need 32 bytes in all.
    if (extra.size() < 4 + 4 * pairs) return 0;

    const size_t length = static_cast<size_t>(inputLength);
    const size_t headerSize = 7 * static_cast<size_t>(channels);
    size_t in = 0;
    size_t frames = 0;
    uint8_t* out = output;
    // A rest too short for a header is ignored. `output` must have room for 2 bytes per channel
    // for each frame decoded.
    while (length - in >= headerSize) {
        TChannelState state[kMaxChannels] = {};
        const uint8_t* header = input + in;
        for (int c = 0; c < channels; ++c) {
            const size_t predictor = header[c];
            // An unknown pair gives 0 for the whole call, even when earlier blocks were decoded.
            if (predictor >= pairs) return 0;
            state[c].coefficient1 = ReadSigned16(extra.data() + 4 + 4 * predictor);
            state[c].coefficient2 = ReadSigned16(extra.data() + 6 + 4 * predictor);
        }
        // The header is ordered by field, not by channel. In stereo the pair numbers are bytes 0
        // and 1, the steps 2 to 5, sample1 6 to 9 and sample2 10 to 13.
        for (int c = 0; c < channels; ++c) state[c].delta = ReadSigned16(header + channels + 2 * c);
        for (int c = 0; c < channels; ++c) state[c].sample1 = ReadSigned16(header + 3 * channels + 2 * c);
        for (int c = 0; c < channels; ++c) state[c].sample2 = ReadSigned16(header + 5 * channels + 2 * c);
        in += headerSize;
        // The block's first frame is sample 2, its second sample 1.
        for (int c = 0; c < channels; ++c, out += 2) PutSample(out, state[c].sample2);
        for (int c = 0; c < channels; ++c, out += 2) PutSample(out, state[c].sample1);
        frames += 2;

        int byte = 0;
        bool lowNext = false;  // the high nibble of a byte comes first
        // Starts at 2 because the header supplied two frames. In stereo one byte makes a frame,
        // first channel in the high half; in mono it makes two frames.
        for (int i = 2; i < samplesPerBlock; ++i) {
            uint8_t* frameStart = out;
            for (int c = 0; c < channels; ++c) {
                int code;
                if (lowNext) {
                    code = byte & 0x0F;
                    lowNext = false;
                } else {
                    if (in >= length) {
                        // Input ends inside a frame: only whole frames count.
                        return static_cast<int32_t>(frames * 2 * channels);
                    }
                    byte = input[in++];
                    code = byte >> 4;
                    lowNext = true;
                }
                PutSample(frameStart + 2 * c, DecodeNibble(state[c], code));
            }
            out += 2 * channels;
            ++frames;
        }
    }
    // Bytes, not frames: 500 stereo frames give 2000.
    return static_cast<int32_t>(frames * 2 * channels);
}
