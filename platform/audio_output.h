// The audio output record: where the software mixer's blocks go. Each
// backend fills one (headless: a memory sink on the engine's clock; sdl: an
// SDL audio device); the mixer (sound_mixer.h) drives whichever is in use.
#pragma once
#include <cstdint>

namespace platform {

// A PCM layout: 8-bit unsigned or 16-bit signed little-endian samples, one
// or two channels interleaved.
struct TPcmFormat {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
};

inline uint32_t PcmBlockAlign(const TPcmFormat& format) {
    return static_cast<uint32_t>(format.channels) * (format.bits / 8u);
}

struct TAudioOutput {
    const char* name;
    // Takes 16-bit blocks of `format` from RenderMix once started; false when
    // the output cannot play that format.
    bool (*open)(const TPcmFormat& format);
    // Starts pulling the mix.
    void (*start)();
    // Stops pulling and lets the device go; RenderMix is not called after.
    void (*close)();
    // Brings the mix up to date before a buffer's cursor is read or its
    // state changes. An output that pulls on its own thread leaves it null;
    // the headless sink mixes here what its clock says has played.
    void (*catchUp)();
};

extern const TAudioOutput kHeadlessAudioOutput;
extern const TAudioOutput kSdlAudioOutput;

// The output of the backend in use (platform/backend.h), unless one was
// chosen with SelectAudioOutput.
const TAudioOutput& GetAudioOutput();
// Chooses the output the next OpenMixer uses (null: follow the backend).
// For test programs, which drive both outputs and ones of their own.
void SelectAudioOutput(const TAudioOutput* output);

}  // namespace platform
