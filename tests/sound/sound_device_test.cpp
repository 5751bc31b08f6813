// The sound device over the mixer: set-up and release with the keep-alive
// buffer, the one failure box per run, buffers holding their block, the
// volume nudge and the volume-to-attenuation conversion.
#include "sound/sound_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_control.h"
#include "platform/sound_mixer.h"
#include "platform/time.h"

namespace {

// Checks the sound device on the headless output, where a virtual clock replaces real playing
// time, so that a play cursor can be compared to the byte. The conversion table needs no device
// and runs as a plain test. The fixture selects the output but leaves the opening to each test,
// and its tear-down releases what was opened. Buffer counts include the keep-alive buffer, so a
// count of 1 at a test's end means that it left none of its own behind. The failure test stands
// apart from the fixture and runs in a child process.
struct TAttenuationCase {
    int32_t volume;
    int32_t full;
    int32_t expected;
};

TEST(VolumeToAttenuation, HundredthsOfADecibelTruncatedAndClamped) {
    // The expected value is 2000 x log10(volume / full), cut toward zero: 999 of 1000 gives -0.87
    // and so 0, 316 of 1000 gives -1000.6 and so -1000. The floor of -10000 also covers volumes of
    // 0 and below, which have no logarithm, and 1 of 100000000, whose -16000 is past it. A full
    // volume of 0 or less gives 0 instead of a division by it.
    const TAttenuationCase cases[] = {
        {1000, 1000, 0},        {707, 1000, -301},  {500, 1000, -602},  {250, 1000, -1204}, {1, 1000, -6000},
        {0, 1000, -10000},      {-5, 1000, -10000}, {2000, 1000, 0},    {5, 0, 0},          {5, -1, 0},
        {1, 100000000, -10000}, {999, 1000, 0},     {100, 1000, -2000}, {316, 1000, -1000},
    };
    for (const TAttenuationCase& c : cases)
        EXPECT_EQ(VolumeToAttenuation(c.volume, c.full), c.expected) << c.volume << " of " << c.full;
}

class SoundDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseVirtualClock(true);
        platform::HeadlessClearShownBoxes();
        platform::SelectAudioOutput(&platform::kHeadlessAudioOutput);
    }
    void TearDown() override {
        // The device goes first, while the output it was opened on is still selected.
        ReleaseSoundDevice();
        platform::SelectAudioOutput(nullptr);
    }
};

TEST_F(SoundDeviceTest, OpensOnceWithTheFirstFormatAndASilentKeepAliveBufferPlayingUntilReleased) {
    ASSERT_EQ(InitSoundDevice(), 0);
    EXPECT_EQ(IsSoundDeviceReady(), 1);
    platform::TPcmFormat format;
    ASSERT_TRUE(platform::HeadlessAudioIsOpen(&format));
    EXPECT_EQ(format.rate, 44100u);
    EXPECT_EQ(format.channels, 2);
    // The keep-alive buffer: the only one, and playing.
    EXPECT_EQ(platform::CountMixerBuffers(), 1);
    EXPECT_EQ(platform::CountMixerBuffers(true), 1);
    // Again: nothing new is made.
    EXPECT_EQ(InitSoundDevice(), 0);
    EXPECT_EQ(platform::CountMixerBuffers(), 1);
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());

    ReleaseSoundDevice();
    EXPECT_EQ(IsSoundDeviceReady(), 0);
    EXPECT_FALSE(platform::IsMixerOpen());
    EXPECT_FALSE(platform::HeadlessAudioIsOpen());
    // The next use makes everything anew.
    ASSERT_EQ(InitSoundDevice(), 0);
    EXPECT_EQ(platform::CountMixerBuffers(), 1);
}

TEST_F(SoundDeviceTest, TheKeepAliveBufferPlaysSilenceLooping) {
    ASSERT_EQ(InitSoundDevice(), 0);
    platform::HeadlessAudioSetCapture(true);
    // A buffer of our own, stopped, to see the keep-alive one beside it.
    std::vector<int16_t> block(4410, 1000);
    // The block is a constant 1000, so it would show in the capture if this stopped buffer were
    // mixed in.
    TSoundBufferNode* node = NewSoundBuffer(block.data(), 8820, MakePcm16Format(1, 44100));
    ASSERT_NE(node, nullptr);
    platform::AdvanceVirtualClock(2500);  // two and a half rounds of the keep-alive second
    const std::vector<int16_t> heard = platform::HeadlessAudioTakeCapture();
    // 2.5 s at 44100 Hz are 110250 frames of two samples each.
    ASSERT_EQ(heard.size(), 2u * 110250);
    for (int16_t sample : heard) ASSERT_EQ(sample, 0);
    // Past its one second it still plays: it loops.
    EXPECT_EQ(platform::CountMixerBuffers(true), 1);
    FreeSoundBuffer(node);
    EXPECT_EQ(platform::CountMixerBuffers(), 1);
}

TEST_F(SoundDeviceTest, ANewBufferHoldsItsBlockAndPlaysOnceOrLooping) {
    ASSERT_EQ(InitSoundDevice(), 0);
    std::vector<int16_t> block;
    // The ramp runs from -30000 to 31733, inside 16 bits and with no value twice, so a block
    // copied to the wrong offset cannot compare equal.
    for (int i = 0; i < 8820; ++i) block.push_back(static_cast<int16_t>(i * 7 - 30000));
    TSoundBufferNode* node = NewSoundBuffer(block.data(), 17640, MakePcm16Format(1, 22050));
    ASSERT_NE(node, nullptr);
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    // The lock wraps: 17000 + 1280 is 640 bytes past the buffer's 17640, so the first part is its
    // last 640 bytes, from sample 8500 on, and the second its first 640.
    ASSERT_TRUE(LockSoundBuffer(node, 17000, 1280, &part1, &bytes1, &part2, &bytes2));
    EXPECT_EQ(bytes1, 640u);
    EXPECT_EQ(bytes2, 640u);
    EXPECT_EQ(std::memcmp(part1, block.data() + 8500, 640), 0);
    EXPECT_EQ(std::memcmp(part2, block.data(), 640), 0);
    ASSERT_TRUE(UnlockSoundBuffer(node, part1, 0, part2, 0));

    uint32_t play = 1;
    uint32_t write = 1;
    RestartSoundBuffer(node, 0);
    // 100 ms at 22050 Hz mono are 2205 samples, or 4410 bytes.
    platform::AdvanceVirtualClock(100);
    ASSERT_TRUE(GetSoundBufferPosition(node, &play, &write));
    EXPECT_EQ(play, 4410u);
    StopSoundBuffer(node);
    platform::AdvanceVirtualClock(100);
    ASSERT_TRUE(GetSoundBufferPosition(node, &play, &write));
    EXPECT_EQ(play, 4410u);
    // Playing goes on from the stopped cursor, whereas a restart goes back to byte 0.
    PlaySoundBuffer(node, 1);
    platform::AdvanceVirtualClock(400);  // 4410 + 17640 bytes: round once
    ASSERT_TRUE(GetSoundBufferPosition(node, &play, &write));
    EXPECT_EQ(play, 4410u);
    RestartSoundBuffer(node, 1);
    ASSERT_TRUE(GetSoundBufferPosition(node, &play, &write));
    EXPECT_EQ(play, 0u);
    SetSoundBufferPan(node, -2500);
    SetSoundBufferFrequency(node, 44100);
    int32_t pan = 0;
    uint32_t hz = 0;
    ASSERT_TRUE(platform::GetMixerBufferPan(node->buffer, &pan));
    ASSERT_TRUE(platform::GetMixerBufferFrequency(node->buffer, &hz));
    EXPECT_EQ(pan, -2500);
    EXPECT_EQ(hz, 44100u);
    FreeSoundBuffer(node);

    // Only PCM in a consistent layout makes a buffer.
    TWaveFormat adpcm = MakePcm16Format(1, 22050);
    adpcm.formatTag = kWaveFormatMsAdpcm;
    TWaveFormat misaligned = MakePcm16Format(2, 22050);
    // Two channels of 16 bits need a block of 4 bytes.
    misaligned.blockAlign = 2;
    EXPECT_EQ(NewSoundBuffer(block.data(), 17640, adpcm), nullptr);
    EXPECT_EQ(NewSoundBuffer(block.data(), 17640, misaligned), nullptr);
    EXPECT_EQ(platform::CountMixerBuffers(), 1);
}

TEST_F(SoundDeviceTest, SettingTheSameVolumeAgainNudgesItByOneHundredth) {
    ASSERT_EQ(InitSoundDevice(), 0);
    struct TNudgeCase {
        std::vector<int32_t> set;
        std::vector<int32_t> applied;
    };
    // The comparison is with the value last applied, not the one last asked for: after -500 and a
    // second -500 nudged to -501, a third -500 differs and is set as it stands. The nudge goes
    // down, except at the floor, where -10000 becomes -9999.
    const TNudgeCase cases[] = {
        {{-10000, -10000, -10000}, {-10000, -9999, -10000}},
        {{-300, 0, 0}, {-300, 0, -1}},
        {{0}, {-1}},  // a new buffer's last volume is 0
        {{-500, -500, -500, -700}, {-500, -501, -500, -700}},
    };
    std::vector<int16_t> block(100, 0);
    for (const TNudgeCase& c : cases) {
        TSoundBufferNode* node = NewSoundBuffer(block.data(), 200, MakePcm16Format(1, 22050));
        ASSERT_NE(node, nullptr);
        for (size_t i = 0; i < c.set.size(); ++i) {
            SetSoundBufferVolume(node, c.set[i]);
            int32_t volume = 1;
            ASSERT_TRUE(platform::GetMixerBufferVolume(node->buffer, &volume));
            EXPECT_EQ(volume, c.applied[i]) << "call " << i;
            EXPECT_EQ(node->lastVolume, c.applied[i]);
        }
        FreeSoundBuffer(node);
    }
}

// An output that takes no format at all.
bool RefuseFormat(const platform::TPcmFormat&) {
    return false;
}
const platform::TAudioOutput kRefusingOutput = {
    .name = "refusing",
    .open = RefuseFormat,
    .start = nullptr,
    .close = nullptr,
    .catchUp = nullptr,
};

// The failed flag lasts for the run, so the run is a child process.
TEST(SoundDeviceFailure, ADeviceThatTakesNoFormatWarnsOnceAndStaysOff) {
    // The first call returns 1 and shows the box, the later ones return -1 without another. The
    // child gives its verdict as the exit code, and the printed line is matched against its
    // stderr. _Exit leaves at once, without running destructors or exit handlers.
    EXPECT_EXIT(
        {
            platform::SelectAudioOutput(&kRefusingOutput);
            platform::HeadlessClearShownBoxes();
            const int first = InitSoundDevice();
            const int second = InitSoundDevice();
            const int third = InitSoundDevice();
            const std::vector<std::string> boxes = platform::HeadlessShownBoxes();
            const bool ok = first == 1 && second == -1 && third == -1 && IsSoundDeviceReady() == 0 &&
                            !platform::IsMixerOpen() && boxes.size() == 1 &&
                            boxes[0] == "DirectSoundのイニシャライズに失敗しました";
            std::fprintf(stderr, "results %d %d %d, %zu boxes\n", first, second, third, boxes.size());
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "results 1 -1 -1, 1 boxes");
}

}  // namespace
