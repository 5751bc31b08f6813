// The sdl audio output under SDL's dummy driver: the device opens in the first primary format and pulls the
// mix in real time, so a one-shot buffer plays to its end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/sound_mixer.h"
#include "platform/time.h"

namespace platform {
namespace {

// SDL_AUDIODRIVER=dummy for the test, then as it was.
class SdlAudioOutput : public ::testing::Test {
protected:
    void SetUp() override {
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        hadDriver_ = driver != nullptr;
        if (driver) driver_ = driver;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        UseVirtualClock(false);
    }
    void TearDown() override {
        CloseMixer();
        if (hadDriver_)
            setenv("SDL_AUDIODRIVER", driver_.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    bool hadDriver_ = false;
    std::string driver_;
};

TEST_F(SdlAudioOutput, OpensUnderTheDummyDriverAndPlaysABufferToItsEnd) {
    ASSERT_TRUE(OpenMixer(kSdlAudioOutput));
    ASSERT_TRUE(SetMixerFormat({44100, 2, 16}));
    ASSERT_TRUE(StartMixer());
    // A fifth of a second of 22.05 kHz mono.
    TMixerBuffer* buffer = CreateMixerBuffer({22050, 1, 16}, 8820);
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(PlayMixerBuffer(buffer, false));
    const auto started = std::chrono::steady_clock::now();
    bool playing = true;
    uint32_t furthest = 0;
    while (playing && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        uint32_t cursor = 0;
        ASSERT_TRUE(GetMixerBufferPosition(buffer, &cursor, nullptr));
        furthest = std::max(furthest, cursor);
        ASSERT_TRUE(GetMixerBufferStatus(buffer, &playing, nullptr));
    }
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(playing);
    EXPECT_GT(furthest, 0u) << "the cursor was seen moving";
    // Pulled in real time: not long before its 200 ms.
    EXPECT_GE(took, std::chrono::milliseconds(150));
    uint32_t cursor = 1;
    ASSERT_TRUE(GetMixerBufferPosition(buffer, &cursor, nullptr));
    EXPECT_EQ(cursor, 0u);
    CloseMixer();
    EXPECT_FALSE(IsMixerOpen());
}

}  // namespace
}  // namespace platform
