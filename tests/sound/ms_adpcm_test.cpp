// The MS-ADPCM decoder: against libavcodec's adpcm_ms decoder on files made
// by libavcodec's encoder, and on hand-made blocks for its edge cases.
#include "tests/support/scratch.h"
#include "sound/ms_adpcm.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sound/sound_streams.h"
#include "sound/wav_reader.h"
#include "sound_fixtures.h"
#include "sound_game.h"

namespace {

// Both tests write a WAV file, decode it once through our sound stream and once through
// libavcodec, and compare the two sample vectors. Going through the stream also covers opening the
// file and reading its format.
class MsAdpcmFileTest : public SoundGameTest {
protected:
    // Our decoding of a file, the way the stream's refills decode it.
    std::vector<int16_t> DecodeOurs(const std::string& name, int* samplesPerBlock) {
        TSoundStream* stream = NewTestStream(name.c_str());
        // The method returns a value, so a fatal ASSERT cannot be used here. If opening leaves no
        // format, the result is empty and samplesPerBlock keeps the caller's value, and the size
        // checks in the tests then fail.
        EXPECT_EQ(OpenStreamWave(stream, stream->file, stream->fileContainerPath), 0);
        std::vector<int16_t> samples;
        if (stream->fileFormat) {
            // The first two extra bytes hold the samples per block, low byte first.
            samples = DecodeStreamData(*stream);
            *samplesPerBlock = stream->fileFormat->extra[0] | stream->fileFormat->extra[1] << 8;
        }
        FreeTestStream(stream);
        return samples;
    }
};

// libavcodec's encoder only ever picks the first coefficient pair, so every
// sample of its files must come out as libavcodec decodes it.
TEST_F(MsAdpcmFileTest, FilesOfLibavcodecsEncoderDecodeSampleForSampleAsLibavcodecDoes) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::string name = "voice" + std::to_string(channels) + ".wav";
        ASSERT_TRUE(
            WriteMsAdpcmWav(DiskPath(name), MakeTestSignal(channels, 22050, 30000, 7), channels, 22050));
        std::vector<int16_t> oracle;
        int blockAlign = 0;
        ASSERT_TRUE(DecodeWithAvcodec(DiskPath(name), &oracle, &blockAlign));
        int samplesPerBlock = 0;
        const std::vector<int16_t> ours = DecodeOurs(name, &samplesPerBlock);
        // Guards against two empty results passing as equal. The count exceeds the 30000 frames
        // put in because the last block is decoded whole.
        ASSERT_GT(oracle.size(), 30000u * channels);
        EXPECT_EQ(ours, oracle);
    }
}

// The same files with their blocks' predictor indices rewritten to use all
// seven coefficient pairs. Pairs 0 to 2 (multiples of 256) agree with
// libavcodec exactly. With pairs 3 to 6 the two decoders round a negative
// prediction differently (an arithmetic shift here, a division toward zero
// there), so only the header frames must agree and some samples differ.
TEST_F(MsAdpcmFileTest, EveryCoefficientPairAgreesWithLibavcodecUpToItsRoundingOfNegativePredictions) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::string name = "pairs" + std::to_string(channels) + ".wav";
        ASSERT_TRUE(
            WriteMsAdpcmWav(DiskPath(name), MakeTestSignal(channels, 22050, 30000, 9), channels, 22050));
        std::string bytes = ReadDiskFile(DiskPath(name));
        // The sample data starts after the four-letter chunk name and its four-byte size.
        const size_t data = bytes.find("data") + 8;
        const size_t blockAlign = 1024;
        size_t blocks = 0;
        // Only whole blocks are rewritten and counted. A block opens with one predictor byte per
        // channel, so in stereo block 6 the left channel gets pair 6 and the right one pair 0.
        for (size_t at = data; at + blockAlign <= bytes.size(); at += blockAlign, ++blocks)
            for (int c = 0; c < channels; ++c) bytes[at + c] = static_cast<char>((blocks + c) % 7);
        ASSERT_TRUE(WriteWholeFile(DiskPath(name), bytes));

        std::vector<int16_t> oracle;
        int oracleBlockAlign = 0;
        ASSERT_TRUE(DecodeWithAvcodec(DiskPath(name), &oracle, &oracleBlockAlign));
        int samplesPerBlock = 0;
        const std::vector<int16_t> ours = DecodeOurs(name, &samplesPerBlock);
        ASSERT_EQ(ours.size(), oracle.size());
        // Confirms that the assumed 1024-byte blocks match what was decoded; the index arithmetic
        // below depends on it.
        ASSERT_EQ(ours.size(), blocks * samplesPerBlock * channels);
        size_t roundingDifferences = 0;
        for (size_t block = 0; block < blocks; ++block) {
            for (int c = 0; c < channels; ++c) {
                // Must stay the same formula as the one that wrote the predictor bytes above.
                const size_t pair = (block + c) % 7;
                for (int i = 0; i < samplesPerBlock; ++i) {
                    // Samples are interleaved: whole frames first, then the channel within the
                    // frame.
                    const size_t at = (block * samplesPerBlock + i) * channels + c;
                    // The first two frames of a block are stored in its header and involve no
                    // prediction, so they agree for every pair.
                    if (pair <= 2 || i < 2) {
                        ASSERT_EQ(ours[at], oracle[at])
                            << "block " << block << " channel " << c << " sample " << i;
                    } else if (ours[at] != oracle[at]) {
                        ++roundingDifferences;
                    }
                }
            }
        }
        // Without a single difference, the rewritten indices would not have reached pairs 3 to 6
        // and the comparison would prove little.
        EXPECT_GT(roundingDifferences, 0u);
    }
}

// Two's complement, low byte first: -100 is 0xFF9C and gives the bytes 9C FF. The braces build the
// string from single characters, so zero bytes are kept.
std::string Le16(int value) {
    const uint16_t bits = static_cast<uint16_t>(static_cast<int16_t>(value));
    return std::string{static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

// A mono block header: predictor, delta, sample 1, sample 2.
std::string MonoHeader(int predictor, int delta, int sample1, int sample2) {
    return std::string(1, static_cast<char>(predictor)) + Le16(delta) + Le16(sample1) + Le16(sample2);
}

// samplesPerBlock includes the two header samples: 6 in mono means 7 header bytes plus 2 bytes of
// four codes. The expected samples are interleaved.
struct TBlockCase {
    const char* shows;
    int channels;
    int samplesPerBlock;
    std::string input;
    std::vector<int16_t> expected;
};

TEST(MsAdpcmBlocks, DecodeAsTheAlgorithmSays) {
    // Each header field is given for both channels before the next: predictors, deltas, sample 1,
    // sample 2.
    const std::string stereoHeader =
        std::string{0, 0} + Le16(16) + Le16(16) + Le16(100) + Le16(-100) + Le16(10) + Le16(-10);
    // Pair 0 predicts the previous sample. For 1F 80 with delta 16, code 1 gives 0 + 16 = 16, F
    // means -1 and gives 16 - 16 = 0, 8 means -8 and gives 0 - 128 = -128, and 0 keeps -128. Pair
    // 3 weighs the last two samples by 192 and 64 over 256, so -1 and 0 give -192 / 256, which the
    // shift rounds to -1 and a division would make 0.
    const std::vector<TBlockCase> cases = {
        {"a block starts with sample 2, then sample 1; code 0 keeps the prediction",
         1,
         6,
         MonoHeader(0, 16, 100, 50) + std::string{0, 0},
         {50, 100, 100, 100, 100, 100}},
        {"high nibble first, codes above 7 negative, the delta adapts and stays at least 16",
         1,
         6,
         MonoHeader(0, 16, 0, 0) + "\x1F\x80",
         {0, 0, 16, 0, -128, -128}},
        {"a negative prediction rounds down (an arithmetic shift)",
         1,
         6,
         MonoHeader(3, 16, -1, 0) + std::string{0, 0},
         {0, -1, -1, -1, -1, -1}},
        {"samples are clamped to 16 bits",
         1,
         6,
         MonoHeader(0, 30000, 30000, 0) + std::string{0x78, 0},
         {0, 30000, 32767, -32768, -32768, -32768}},
        {"blocks follow each other",
         1,
         6,
         MonoHeader(0, 16, 100, 50) + std::string{0, 0} + MonoHeader(0, 16, 7, 3) + std::string{0, 0},
         {50, 100, 100, 100, 100, 100, 3, 7, 7, 7, 7, 7}},
        {"input ending inside a block gives the frames completed so far",
         1,
         6,
         MonoHeader(0, 16, 0, 0) + "\x1F",
         {0, 0, 16, 0}},
        {"fewer bytes than a block header give nothing", 1, 6, MonoHeader(0, 16, 0, 0).substr(0, 6), {}},
        {"a predictor index without a coefficient pair gives nothing for the whole call",
         1,
         6,
         MonoHeader(0, 16, 100, 50) + std::string{0, 0} + MonoHeader(7, 16, 0, 0) + std::string{0, 0},
         {}},
        {"stereo headers interleave the channels; one byte holds a frame, left nibble first",
         2,
         4,
         stereoHeader + "\x10\x0F",
         {10, -10, 100, -100, 116, -100, 116, -116}},
        {"more than two channels give nothing", 3, 4, std::string(30, '\0'), {}},
    };
    for (const TBlockCase& c : cases) {
        SCOPED_TRACE(c.shows);
        TWaveFormat format;
        format.formatTag = kWaveFormatMsAdpcm;
        format.channels = static_cast<uint16_t>(c.channels);
        format.samplesPerSec = 22050;
        format.bitsPerSample = 4;
        const std::string extra = MsAdpcmExtra(static_cast<uint16_t>(c.samplesPerBlock));
        format.extra.assign(extra.begin(), extra.end());
        const TWaveFormat playback = MakePcm16Format(format.channels, 22050);
        // A code byte becomes two 16-bit samples, so output never needs more than four times the
        // input. The 0xEE fill keeps unwritten bytes from passing as silence.
        std::vector<uint8_t> output(4 * c.input.size() + 16, 0xEE);
        const int32_t bytes = DecodeMsAdpcm(format, reinterpret_cast<const uint8_t*>(c.input.data()),
                                            playback, output.data(), static_cast<int32_t>(c.input.size()));
        // The decoder returns bytes, not samples. A mismatch stops here, before the copy below
        // relies on the size.
        ASSERT_EQ(bytes, static_cast<int32_t>(c.expected.size() * 2));
        ASSERT_LE(static_cast<size_t>(bytes), 4 * c.input.size());
        std::vector<int16_t> samples(c.expected.size());
        if (!samples.empty()) std::memcpy(samples.data(), output.data(), samples.size() * 2);
        EXPECT_EQ(samples, c.expected);
    }
}

}  // namespace
