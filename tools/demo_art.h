// The demo game's pictures and sounds, drawn and synthesised by code so the
// project ships no artwork: lumeto-demo-assets writes them as files at build
// time, and the tests that look at the running demo compute from the same
// functions what its screens and its sound must hold.
#pragma once
#include <cstdint>
#include <vector>

// A picture: rows top to bottom, four bytes a pixel (r, g, b, a), a = 255
// opaque and 0 transparent.
struct TDemoImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// One pixel of a picture (r | g << 8 | b << 16, the scripts' colour order)
// and its alpha.
uint32_t DemoImageColour(const TDemoImage& image, int x, int y);
int DemoImageAlpha(const TDemoImage& image, int x, int y);

// The morning park (bg_park.png), the evening path (bg_evening.jpg) and the
// café (bg_cafe.png): 640 x 480, opaque.
TDemoImage DrawDemoPark();
TDemoImage DrawDemoEvening();
TDemoImage DrawDemoCafe();
// Mina, the speaker (mina.png): 200 x 360 with soft edges in its alpha.
TDemoImage DrawDemoCharacter();
// The message window's frame (window.bmp): 600 x 130, opaque.
TDemoImage DrawDemoWindowFrame();

// A sound: interleaved 16-bit samples.
struct TDemoSound {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;
};

// The music: an intro (bgm_intro.ogg) that plays once and a part that
// loops after it (bgm_loop.ogg), both stereo. Mina's voice line
// (mina_01.ogg, mono) and the chime of a choice (chime.wav, stereo).
TDemoSound SynthDemoMusicIntro();
TDemoSound SynthDemoMusicLoop();
TDemoSound SynthDemoVoice();
TDemoSound SynthDemoChime();

// Every sound is built from plain tones, so a test can tell the sounds
// apart in a mix by these: a note only the intro plays, one that every bar
// of the looping part plays, the voice's pitch and the chime's upper tone.
inline constexpr int kDemoSoundRate = 44100;
inline constexpr double kDemoIntroNoteHz = 523.25;
inline constexpr double kDemoLoopNoteHz = 392.0;
inline constexpr double kDemoVoiceHz = 880.0;
inline constexpr double kDemoChimeHz = 2093.0;
// Lengths in milliseconds.
inline constexpr int kDemoIntroMs = 1600;
inline constexpr int kDemoLoopMs = 2400;
inline constexpr int kDemoVoiceMs = 900;
inline constexpr int kDemoChimeMs = 700;
