// The software mixer through the headless sink on the virtual clock: bytes
// reach the sink exactly, gains and pans, cursors of looping and one-shot
// buffers, frequency changes, and the two-part lock around the ring's end.
#include "platform/sound_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless_audio.h"
#include "platform/time.h"

namespace platform {
namespace {

// Plays buffers through the mixer into a sink that keeps the samples it is given, on a clock that
// moves only when a test advances it, so results can be compared sample by sample and byte by
// byte. A test chooses an output format and starts the mixer, fills buffers through a lock, sets
// them playing, advances the clock and then looks at the captured samples or the cursors. The
// mixer, the clock and the capture are shared by the whole process, so SetUp opens the mixer at a
// fixed time and TearDown closes it. The order is fixed: open, set the format, start, then create
// buffers.
constexpr TPcmFormat kStereo44{44100, 2, 16};

class SoundMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseVirtualClock(true);
        // Earlier tests have moved the shared clock, so it is put back to one known value before
        // the mixer opens.
        SetVirtualClock(50000);
        ASSERT_TRUE(OpenMixer(kHeadlessAudioOutput));
    }
    // Some tests have already closed the mixer by now, so CloseMixer has to accept a second call.
    void TearDown() override { CloseMixer(); }

    // With capture off the sink keeps no samples and only moves the cursors; Play needs it on.
    void Start(const TPcmFormat& output = kStereo44, bool capture = true) {
        ASSERT_TRUE(SetMixerFormat(output));
        ASSERT_TRUE(StartMixer());
        HeadlessAudioSetCapture(capture);
    }
    // A buffer holding `bytes`, written through a lock of the whole buffer.
    static TMixerBuffer* MakeBuffer(const TPcmFormat& format, const std::string& bytes) {
        TMixerBuffer* buffer = CreateMixerBuffer(format, static_cast<uint32_t>(bytes.size()));
        // ASSERT macros work only in functions that return void, so this one uses EXPECT and
        // returns null itself.
        EXPECT_NE(buffer, nullptr);
        if (!buffer) return nullptr;
        Write(buffer, 0, bytes);
        return buffer;
    }
    static void Write(TMixerBuffer* buffer, uint32_t offset, const std::string& bytes) {
        void* part1 = nullptr;
        void* part2 = nullptr;
        uint32_t bytes1 = 0;
        uint32_t bytes2 = 0;
        // If the range runs past the end of the ring, the second part holds the rest, starting at
        // offset 0; otherwise bytes2 is 0 and part2 is not touched.
        ASSERT_TRUE(LockMixerBuffer(buffer, offset, static_cast<uint32_t>(bytes.size()), &part1, &bytes1,
                                    &part2, &bytes2));
        std::memcpy(part1, bytes.data(), bytes1);
        if (bytes2) std::memcpy(part2, bytes.data() + bytes1, bytes2);
        // The unlock takes exactly the pointers the lock gave. It is also the moment the bytes
        // enter the buffer, so leaving it out would leave the old sound playing.
        ASSERT_TRUE(UnlockMixerBuffer(buffer, part1, bytes1, part2, bytes2));
    }
    // What the sink got over the next `ms` milliseconds.
    static std::vector<int16_t> Play(uint32_t ms) {
        // The first take throws away what was captured earlier, so the result covers only the time
        // added here. At 44.1 kHz stereo, 10 ms give 441 frames, or 882 samples.
        HeadlessAudioTakeCapture();
        AdvanceVirtualClock(ms);
        return HeadlessAudioTakeCapture();
    }
    static uint32_t Cursor(TMixerBuffer* buffer) {
        uint32_t play = 0;
        uint32_t write = 0;
        EXPECT_TRUE(GetMixerBufferPosition(buffer, &play, &write));
        // This mixer keeps no gap between the two cursors, so one value in bytes can stand for
        // both.
        EXPECT_EQ(play, write);
        return play;
    }
    static bool Playing(TMixerBuffer* buffer) {
        bool playing = false;
        EXPECT_TRUE(GetMixerBufferStatus(buffer, &playing, nullptr));
        return playing;
    }
};

std::string Samples16(const std::vector<int16_t>& samples) {
    // Copies the words in the machine's own byte order, two bytes to a sample.
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// A given seed yields the same bytes on every run, so a failure can be repeated. As little-endian
// words, the fixed first bytes 00 80 and FF 7F are -32768 and 32767.
std::string RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    // The extremes of both sample widths are in there.
    if (count >= 8) bytes.replace(0, 8, std::string("\x00\x80\xFF\x7F\x00\xFF\x80\x7F", 8));
    return bytes;
}

// The sample a buffer byte or word stands for.
int SampleOf(const std::string& bytes, const TPcmFormat& format, size_t index) {
    // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    if (format.bits == 8) return (static_cast<uint8_t>(bytes[index]) - 128) * 256;
    int16_t sample;
    // Copied rather than read through a cast pointer, since string data need not be aligned for
    // 16-bit access. The index counts samples, not bytes.
    std::memcpy(&sample, bytes.data() + 2 * index, 2);
    return sample;
}

struct TExactCase {
    const char* shows;
    TPcmFormat buffer;
    TPcmFormat output;
};

TEST_F(SoundMixerTest, ABuffersSamplesReachTheSinkExactlyAtFullVolume) {
    // In each row the buffer and the output share one rate, so nothing is resampled and samples
    // can be compared for equality.
    const TExactCase cases[] = {
        {"16-bit stereo", {44100, 2, 16}, kStereo44},
        {"16-bit mono on both channels", {44100, 1, 16}, kStereo44},
        {"8-bit stereo, unsigned", {44100, 2, 8}, kStereo44},
        {"8-bit mono", {44100, 1, 8}, kStereo44},
        {"16-bit mono on a mono output", {22050, 1, 16}, {22050, 1, 16}},
        {"16-bit stereo on a mono output: the two channels' mean", {22050, 2, 16}, {22050, 1, 16}},
    };
    for (const TExactCase& c : cases) {
        SCOPED_TRACE(c.shows);
        // SetUp has opened the mixer already and the row before may have set another format, so
        // each row starts from a newly opened one.
        CloseMixer();
        ASSERT_TRUE(OpenMixer(kHeadlessAudioOutput));
        Start(c.output);
        const uint32_t frames = c.buffer.rate / 10;  // 100 ms
        const std::string bytes = RandomBytes(frames * PcmBlockAlign(c.buffer), frames);
        TMixerBuffer* buffer = MakeBuffer(c.buffer, bytes);
        ASSERT_TRUE(PlayMixerBuffer(buffer, false));
        // Plays 50 ms longer than the buffer lasts, so its end is seen too.
        const std::vector<int16_t> heard = Play(150);
        // The division drops a part frame just as the sink does: 22050 * 15 / 100 is 3307, not
        // 3307.5.
        ASSERT_EQ(heard.size(), static_cast<size_t>(c.output.rate * 15 / 100) * c.output.channels);
        for (uint32_t k = 0; k < frames; ++k) {
            const int left = SampleOf(bytes, c.buffer, k * c.buffer.channels);
            // A mono buffer sends its one sample to both channels.
            const int right = c.buffer.channels == 2 ? SampleOf(bytes, c.buffer, k * 2 + 1) : left;
            if (c.output.channels == 2) {
                ASSERT_EQ(heard[2 * k], left) << "frame " << k;
                ASSERT_EQ(heard[2 * k + 1], right) << "frame " << k;
            } else {
                // nearbyint rounds halves to the even number by default: a mean of 2.5 is heard as
                // 2 and 3.5 as 4. For a mono buffer left equals right, so the mean is the sample
                // itself.
                ASSERT_EQ(heard[k], static_cast<int>(std::nearbyint((left + right) / 2.0))) << "frame " << k;
            }
        }
        for (size_t i = static_cast<size_t>(frames) * c.output.channels; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], 0) << "after the end, sample " << i;
        EXPECT_FALSE(Playing(buffer));
        // A one-shot buffer that has run out goes back to the start instead of staying at its end.
        EXPECT_EQ(Cursor(buffer), 0u);
    }
}

TEST_F(SoundMixerTest, PlayingBuffersAddUpAndTheSumIsClippedTo16Bits) {
    Start();
    struct TSumCase {
        int16_t first;
        int16_t second;
        int16_t heard;
    };
    // 20000 + 15000 is 35000, which must stop at 32767 and not wrap to a negative value. The last
    // row adds the two extremes and needs no clipping.
    const TSumCase cases[] = {
        {10000, -3000, 7000},
        {20000, 15000, 32767},
        {-20000, -15000, -32768},
        {32767, -32768, -1},
    };
    for (const TSumCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " + " << c.second);
        TMixerBuffer* first = MakeBuffer({44100, 1, 16}, Samples16(std::vector<int16_t>(441, c.first)));
        // This buffer has half the output's rate and so is resampled. All its samples are equal,
        // so interpolation gives the same value everywhere, even across the loop point.
        TMixerBuffer* second = MakeBuffer({22050, 2, 16}, Samples16(std::vector<int16_t>(442, c.second)));
        ASSERT_TRUE(PlayMixerBuffer(first, true));
        ASSERT_TRUE(PlayMixerBuffer(second, true));
        const std::vector<int16_t> heard = Play(10);
        ASSERT_EQ(heard.size(), 882u);
        for (int16_t sample : heard) ASSERT_EQ(sample, c.heard);
        // Both buffers loop, so they would go on sounding in the next row if they were not
        // destroyed.
        DestroyMixerBuffer(first);
        DestroyMixerBuffer(second);
    }
    EXPECT_EQ(CountMixerBuffers(), 0);
}

struct TGainCase {
    int32_t volume;
    int32_t pan;
    double left;  // gain of each channel, from 10^(attenuation / 2000)
    double right;
};

TEST_F(SoundMixerTest, VolumeAndPanGiveEachChannelItsGain) {
    Start();
    // Volume and pan are in hundredths of a decibel: -600 gives 10^(-0.3), about 0.501. A positive
    // pan weakens the left channel and a negative one the right, and this adds to the volume:
    // -5000 with pan 5000 puts the left at -10000, which is full silence, and the right at -5000,
    // about 0.00316.
    const TGainCase cases[] = {
        {0, 0, 1.0, 1.0},
        {-600, 0, 0.501187, 0.501187},
        {-2000, 0, 0.1, 0.1},
        {-10000, 0, 0.0, 0.0},
        {0, 600, 0.501187, 1.0},
        {0, -600, 1.0, 0.501187},
        {0, 10000, 0.0, 1.0},
        {0, -10000, 1.0, 0.0},
        {-600, -600, 0.501187, 0.251189},
        {-5000, 5000, 0.0, 0.00316228},
        {-300, 300, 0.501187, 0.707946},
    };
    std::vector<int16_t> frame;
    // The two channels differ in sign and size, so swapped channels or gains would show.
    for (int i = 0; i < 441; ++i) frame.insert(frame.end(), {20000, -16000});
    TMixerBuffer* buffer = MakeBuffer({44100, 2, 16}, Samples16(frame));
    // The buffer loops through all rows, so each change is made to a sound already playing.
    ASSERT_TRUE(PlayMixerBuffer(buffer, true));
    for (const TGainCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        ASSERT_TRUE(SetMixerBufferVolume(buffer, c.volume));
        // The clock stands still between the two calls, so no frame is mixed with only one of them
        // changed.
        ASSERT_TRUE(SetMixerBufferPan(buffer, c.pan));
        const std::vector<int16_t> heard = Play(10);
        ASSERT_EQ(heard.size(), 882u);
        for (size_t i = 0; i < heard.size(); i += 2) {
            // A gain of, say, 0.501187 rarely lands on a whole sample, so one step of rounding is
            // allowed.
            ASSERT_NEAR(heard[i], 20000 * c.left, 1.0);
            ASSERT_NEAR(heard[i + 1], -16000 * c.right, 1.0);
        }
    }
    // Values out of range are refused and change nothing.
    for (int32_t volume : {1, -10001}) EXPECT_FALSE(SetMixerBufferVolume(buffer, volume));
    for (int32_t pan : {10001, -10001}) EXPECT_FALSE(SetMixerBufferPan(buffer, pan));
    int32_t volume = 1;
    int32_t pan = 1;
    ASSERT_TRUE(GetMixerBufferVolume(buffer, &volume));
    ASSERT_TRUE(GetMixerBufferPan(buffer, &pan));
    // These are still the values of the last row, so the refused calls left no trace.
    EXPECT_EQ(volume, -300);
    EXPECT_EQ(pan, 300);
}

struct TCursorCase {
    const char* shows;
    bool looping;
    // In Hz; 0 means the rate in the buffer's own format.
    uint32_t frequency;
    uint32_t ms;
    // In bytes from the start of the buffer, at two bytes a frame.
    uint32_t cursor;
    bool playing;
};

// One second of 44.1 kHz 16-bit mono (88200 bytes) on a 44.1 kHz output.
// Each row runs once mixed into the sink in 7 ms steps and once with the
// sink only moving the cursors, in two steps: both give the same cursor.
TEST_F(SoundMixerTest, CursorsOfLoopingAndOneShotBuffersFollowTheClock) {
    // After 999 ms 44055.9 frames have passed; only whole ones count, so the cursor is 44055 * 2 =
    // 88110. At twice the rate 750 ms take 66150 frames, which is once round the 44100 and 22050
    // more, or byte 44100.
    const TCursorCase cases[] = {
        {"looping, a quarter second in", true, 0, 250, 22050, true},
        {"looping, round once and a quarter", true, 0, 1250, 22050, true},
        {"looping, round three times exactly", true, 0, 3000, 0, true},
        {"once, a quarter second in", false, 0, 250, 22050, true},
        {"once, just before the end", false, 0, 999, 88110, true},
        {"once, at the end: stopped at 0", false, 0, 1000, 0, false},
        {"once, past the end", false, 0, 1250, 0, false},
        {"looping at half the rate", true, 22050, 1000, 44100, true},
        {"looping at twice the rate", true, 88200, 750, 44100, true},
        {"once at twice the rate ends at half a second", false, 88200, 600, 0, false},
    };
    for (bool mixed : {true, false}) {
        for (const TCursorCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.shows << (mixed ? " (mixed)" : " (cursors only)"));
            CloseMixer();
            ASSERT_TRUE(OpenMixer(kHeadlessAudioOutput));
            Start(kStereo44, mixed);
            // Nothing is written to the buffer, since only its cursor and status are read.
            TMixerBuffer* buffer = CreateMixerBuffer({44100, 1, 16}, 88200);
            ASSERT_NE(buffer, nullptr);
            ASSERT_TRUE(SetMixerBufferFrequency(buffer, c.frequency));
            ASSERT_TRUE(PlayMixerBuffer(buffer, c.looping));
            if (mixed) {
                for (uint32_t done = 0; done < c.ms; done += 7) {
                    // 7 ms are 308.7 frames, so the sink has to carry the fraction from step to
                    // step or the cursor would fall behind. The last step is cut to what is left:
                    // 250 ms are 35 steps of 7 and one of 5.
                    AdvanceVirtualClock(std::min<uint32_t>(7, c.ms - done));
                    // Makes the sink mix at every step; without it the whole time would be mixed
                    // in one go at the end.
                    HeadlessAudioCatchUp();
                }
            } else {
                AdvanceVirtualClock(c.ms / 2);
                HeadlessAudioCatchUp();
                // Takes the rest, so an odd time is not cut short: 999 is 499 and then 500. No
                // catch-up follows, so asking for the cursor must itself account for the time
                // passed.
                AdvanceVirtualClock(c.ms - c.ms / 2);
            }
            EXPECT_EQ(Cursor(buffer), c.cursor);
            EXPECT_EQ(Playing(buffer), c.playing);
        }
    }
}

TEST_F(SoundMixerTest, AFrequencyChangeResamplesFromWhereTheBufferIs) {
    Start();
    // A ramp: frame k holds 10 k - 5000, so a position p between frames
    // interpolates to 10 p - 5000.
    std::vector<int16_t> ramp;
    for (int k = 0; k < 2000; ++k) ramp.push_back(static_cast<int16_t>(10 * k - 5000));
    TMixerBuffer* buffer = MakeBuffer({22050, 1, 16}, Samples16(ramp));
    ASSERT_TRUE(PlayMixerBuffer(buffer, false));
    struct TStep {
        uint32_t frequency;
        double startPosition;  // source frame at the step's first output frame
        double framesPerOutput;
    };
    // Each start is the one before plus 441 output frames at that step's pace: 0 + 220.5, then +
    // 441 = 661.5, then + 882 = 1543.5. The half frame has to survive each change of frequency.
    const TStep steps[] = {
        {0, 0.0, 0.5},        // its own 22050 Hz on a 44100 Hz output
        {44100, 220.5, 1.0},  // from half a frame in, one frame per frame
        {88200, 661.5, 2.0},
        {0, 1543.5, 0.5},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.frequency);
        ASSERT_TRUE(SetMixerBufferFrequency(buffer, step.frequency));
        const std::vector<int16_t> heard = Play(10);
        ASSERT_EQ(heard.size(), 882u);
        for (size_t n = 0; n < 441; ++n) {
            const double expected = 10.0 * (step.startPosition + step.framesPerOutput * n) - 5000.0;
            // Equality is possible because all positions are whole or half frames and the ramp
            // climbs 10 a frame: position 220.5 gives 2205 - 5000 = -2795 exactly.
            ASSERT_EQ(heard[2 * n], expected) << "frame " << n;
            ASSERT_EQ(heard[2 * n + 1], expected) << "frame " << n;
        }
    }
    EXPECT_EQ(Cursor(buffer), 2u * 1764);  // 1543.5 + 220.5
    uint32_t frequency = 1;
    ASSERT_TRUE(GetMixerBufferFrequency(buffer, &frequency));
    // Setting 0 is reported back as 0, not turned into 22050.
    EXPECT_EQ(frequency, 0u);
    for (uint32_t hz : {99u, 200001u}) EXPECT_FALSE(SetMixerBufferFrequency(buffer, hz));
}

TEST_F(SoundMixerTest, ALockAroundTheRingsEndComesInTwoPartsWrittenAtUnlock) {
    Start();
    TMixerBuffer* buffer = CreateMixerBuffer({44100, 1, 16}, 1000);
    ASSERT_NE(buffer, nullptr);
    std::vector<int16_t> tail;
    std::vector<int16_t> head;
    for (int i = 0; i < 50; ++i) tail.push_back(static_cast<int16_t>(1000 + i));
    for (int i = 0; i < 50; ++i) head.push_back(static_cast<int16_t>(2000 + i));

    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    // The ring has 1000 bytes, so 200 from offset 900 are 100 up to the end and 100 from the
    // start.
    ASSERT_TRUE(LockMixerBuffer(buffer, 900, 200, &part1, &bytes1, &part2, &bytes2));
    EXPECT_EQ(bytes1, 100u);
    EXPECT_EQ(bytes2, 100u);
    ASSERT_NE(part2, nullptr);
    std::memcpy(part1, tail.data(), 100);
    std::memcpy(part2, head.data(), 100);
    // A second lock while one is open, and an unlock of parts the lock did
    // not give, are refused.
    void* other1 = nullptr;
    uint32_t otherBytes = 0;
    EXPECT_FALSE(LockMixerBuffer(buffer, 0, 10, &other1, &otherBytes, nullptr, nullptr));
    // The sizes are right but the parts are swapped; the next call has the right parts but claims
    // one byte more than was given. Neither refusal ends the lock, which is closed properly
    // further down.
    EXPECT_FALSE(UnlockMixerBuffer(buffer, part2, 100, part1, 100));
    EXPECT_FALSE(UnlockMixerBuffer(buffer, part1, 101, part2, 100));
    // Until the unlock the buffer still plays what it held.
    ASSERT_TRUE(SetMixerBufferPosition(buffer, 900));
    ASSERT_TRUE(PlayMixerBuffer(buffer, true));
    std::vector<int16_t> heard = Play(1);
    ASSERT_EQ(heard.size(), 88u);
    for (int16_t sample : heard) ASSERT_EQ(sample, 0);
    ASSERT_TRUE(UnlockMixerBuffer(buffer, part1, bytes1, part2, bytes2));

    // The silent millisecond moved the cursor on by 44 frames, so it is set back to the start of
    // the tail.
    ASSERT_TRUE(SetMixerBufferPosition(buffer, 900));
    heard = Play(2);  // 88 frames: the 50 at the end, then 38 from the start
    ASSERT_EQ(heard.size(), 176u);
    for (size_t n = 0; n < 88; ++n) ASSERT_EQ(heard[2 * n], n < 50 ? tail[n] : head[n - 50]) << n;

    // A lock hands out the bytes the buffer holds.
    ASSERT_TRUE(LockMixerBuffer(buffer, 850, 200, &part1, &bytes1, &part2, &bytes2));
    ASSERT_EQ(bytes1, 150u);
    const std::vector<uint8_t> zeros(50, 0);
    EXPECT_EQ(std::memcmp(part1, zeros.data(), 50), 0);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(part1) + 50, tail.data(), 100), 0);
    EXPECT_EQ(std::memcmp(part2, head.data(), 50), 0);
    // Zero sizes close the lock without writing anything. It must be closed here, or the locks
    // below would be refused for being second ones and not for their own arguments.
    ASSERT_TRUE(UnlockMixerBuffer(buffer, part1, 0, part2, 0));

    struct TBadLock {
        const char* shows;
        uint32_t offset;
        uint32_t bytes;
        bool withSecondPart;
    };
    const TBadLock bad[] = {
        {"an offset at the end", 1000, 10, true},
        {"no bytes", 0, 0, true},
        {"more bytes than the buffer holds", 0, 1001, true},
        {"a range that wraps with nowhere for its second part", 990, 20, false},
    };
    for (const TBadLock& c : bad) {
        SCOPED_TRACE(c.shows);
        EXPECT_FALSE(LockMixerBuffer(buffer, c.offset, c.bytes, &part1, &bytes1,
                                     c.withSecondPart ? &part2 : nullptr,
                                     c.withSecondPart ? &bytes2 : nullptr));
    }
}

TEST_F(SoundMixerTest, WithLumetoAudioSinkSetTheSinkWritesWhatItHeardAsAWavFileWhenItCloses) {
    // SetUp opened the mixer without the variable, so it is closed here and opened again once the
    // variable is set.
    CloseMixer();
    const char* scratch = std::getenv("LUMETO_TEST_SCRATCH");
    const std::string path =
        (scratch ? std::string(scratch) : std::filesystem::temp_directory_path().string()) +
        "/lumeto-heard.wav";
    setenv("LUMETO_AUDIO_SINK", path.c_str(), 1);
    ASSERT_TRUE(OpenMixer(kHeadlessAudioOutput));
    ASSERT_TRUE(SetMixerFormat({22050, 1, 16}));
    ASSERT_TRUE(StartMixer());
    std::vector<int16_t> samples;
    // The values run from -15000 to 15969 and stay within 16 bits.
    for (int i = 0; i < 1000; ++i) samples.push_back(static_cast<int16_t>(i * 31 - 15000));
    TMixerBuffer* buffer = MakeBuffer({22050, 1, 16}, Samples16(samples));
    ASSERT_TRUE(PlayMixerBuffer(buffer, false));
    AdvanceVirtualClock(100);
    // The file is looked for only after this call, since closing is what writes it.
    CloseMixer();
    // Taken back at once, so the mixers of later tests write no file.
    unsetenv("LUMETO_AUDIO_SINK");

    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Far more room than the 4454 bytes expected, so a file that is too long is noticed too and
    // not cut to fit.
    std::string bytes(100000, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    // Removed before the checks, so a failing one does not leave the file behind.
    std::remove(path.c_str());
    // 100 ms at 22050 Hz: 2205 frames, the buffer's 1000 and then silence.
    ASSERT_EQ(bytes.size(), 44u + 2 * 2205);
    uint32_t riffSize = 0;
    uint32_t rate = 0;
    uint32_t dataSize = 0;
    // The fields lie at fixed offsets in the 44-byte header and are little-endian, so a plain copy
    // is right on a little-endian machine.
    std::memcpy(&riffSize, bytes.data() + 4, 4);
    std::memcpy(&rate, bytes.data() + 24, 4);
    std::memcpy(&dataSize, bytes.data() + 40, 4);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out the first eight bytes, the tag and the size itself: 4454 - 8 =
    // 4446.
    EXPECT_EQ(riffSize, bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.substr(20, 4), std::string("\x01\x00\x01\x00", 4));  // PCM, one channel
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(bytes.substr(32, 4), std::string("\x02\x00\x10\x00", 4));  // block align 2, 16 bits
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(dataSize, 2u * 2205);
    EXPECT_EQ(bytes.substr(44, 2000), Samples16(samples));
    // Samples end at 44 + 2000 = 2044, and the 1205 frames left of the 2205 are silence.
    EXPECT_EQ(bytes.substr(2044), std::string(2 * 1205, '\0'));
}

TEST_F(SoundMixerTest, FormatsTheMixerCannotPlayAreRefused) {
    const TPcmFormat badOutputs[] = {{44100, 2, 8}, {44100, 3, 16}, {4000, 2, 16}};
    for (const TPcmFormat& format : badOutputs) EXPECT_FALSE(SetMixerFormat(format));
    TPcmFormat format;
    // No format has been accepted yet, so there is none to report; a refused one must not be kept.
    EXPECT_FALSE(GetMixerFormat(&format));
    Start({22050, 1, 16});
    ASSERT_TRUE(GetMixerFormat(&format));
    EXPECT_EQ(format.rate, 22050u);
    EXPECT_EQ(format.channels, 1);

    struct TBadBuffer {
        const char* shows;
        TPcmFormat format;
        uint32_t bytes;
    };
    // Each row has one thing wrong. The 600 bytes are whole frames in the first four formats,
    // while 602 is 150 and a half frames of four bytes.
    const TBadBuffer cases[] = {
        {"24-bit samples", {44100, 2, 24}, 600},   {"three channels", {44100, 3, 16}, 600},
        {"a rate below 100 Hz", {50, 1, 16}, 600}, {"a rate above 200 kHz", {300000, 1, 16}, 600},
        {"part of a frame", {44100, 2, 16}, 602},  {"no bytes", {44100, 1, 8}, 0},
    };
    for (const TBadBuffer& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(CreateMixerBuffer(c.format, c.bytes), nullptr);
    }
    // A refused buffer must not stay registered with the mixer.
    EXPECT_EQ(CountMixerBuffers(), 0);
    CloseMixer();
    // Format and size are good here, so the closed mixer is the only reason for the null.
    EXPECT_EQ(CreateMixerBuffer({44100, 1, 16}, 600), nullptr);
}

}  // namespace
}  // namespace platform
