// The stream engine on the headless sink and the virtual clock: the device
// opened, the stream thread's steps run at their own instants, and what the
// sink mixed captured, with the signals and comparisons the stream tests
// share.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_control.h"
#include "platform/sound_mixer.h"
#include "platform/time.h"
#include "sound/sound_device.h"
#include "sound/sound_streams.h"
#include "sound/stream_thread.h"
#include "sound_fixtures.h"

class TSoundRig {
public:
    void Start() {
        platform::UseVirtualClock(true);
        platform::SetVirtualClock(50000);
        platform::SelectAudioOutput(&platform::kHeadlessAudioOutput);
        ASSERT_EQ(InitSoundDevice(), 0);
        // The first call starts the thread; its steps run on this thread.
        StopAllStreams();
        ASSERT_TRUE(IsStreamThreadDriven());
        TakeStreamReports();
        platform::HeadlessClearShownBoxes();
        platform::HeadlessAudioSetCapture(true);
        platform::HeadlessAudioTakeCapture();
    }
    void Stop() {
        StopAllStreams();
        TakeStreamReports();
        platform::HeadlessAudioSetCapture(false);
        ReleaseSoundDevice();
        platform::SelectAudioOutput(nullptr);
    }
    // Runs every step of the stream thread due in the next `ms`.
    static void PlayFor(uint32_t ms) { RunStreamThreadUntil(platform::GetTickMs() + ms); }
    // Runs exactly the next step, at its own instant.
    static void Step() { RunStreamThreadUntil(GetStreamThreadWakeTick()); }
    static std::vector<int16_t> TakeCapture() { return platform::HeadlessAudioTakeCapture(); }
};

// Stereo 16-bit frames where no sample is 0 and every frame of a stretch of
// thousands differs from its neighbours, so a frame out of place shows.
inline std::vector<int16_t> Signal(int frames, int seed) {
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<int16_t>(1000 + (i * 7 + seed * 1013) % 20000));
        samples.push_back(static_cast<int16_t>(-1000 - (i * 5 + seed * 733) % 20000));
    }
    return samples;
}

inline std::string SampleBytes(const std::vector<int16_t>& samples) {
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// A 44.1 kHz stereo PCM WAV of the samples.
inline std::string StereoWav(const std::vector<int16_t>& samples) {
    return MakePcmWav(2, 16, 44100, SampleBytes(samples));
}

// The samples as the sink holds them for a buffer at `attenuation`
// hundredths of a decibel, panned to the middle. A new stream's full volume
// is -1: setting 0 on a buffer that is already at 0 nudges it.
inline std::vector<int16_t> AsHeard(const std::vector<int16_t>& samples, int32_t attenuation = -1) {
    float left = 0.0f;
    float right = 0.0f;
    platform::MixerChannelGains(attenuation, 0, &left, &right);
    std::vector<int16_t> heard;
    heard.reserve(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const float v = static_cast<float>(samples[i]) * (i % 2 == 0 ? left : right);
        heard.push_back(static_cast<int16_t>(std::lrintf(v)));
    }
    return heard;
}

// Index of the first sample that is not 0 (a frame's first), or the size.
inline size_t FirstSound(const std::vector<int16_t>& capture) {
    for (size_t i = 0; i < capture.size(); ++i)
        if (capture[i] != 0) return i - i % 2;
    return capture.size();
}

// Whether `capture` holds `piece` exactly at `at`.
inline bool HoldsAt(const std::vector<int16_t>& capture, size_t at, const std::vector<int16_t>& piece) {
    if (at + piece.size() > capture.size()) return false;
    for (size_t i = 0; i < piece.size(); ++i)
        if (capture[at + i] != piece[i]) return false;
    return true;
}

inline bool IsSilentFrom(const std::vector<int16_t>& capture, size_t at) {
    for (size_t i = at; i < capture.size(); ++i)
        if (capture[i] != 0) return false;
    return true;
}
