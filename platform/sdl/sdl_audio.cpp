// The sdl audio output: an SDL audio device whose callback pulls the mix in
// steps of about 10 ms, far below the 100 ms between two refills of a
// stream, so no buffer runs dry between passes. SDL converts to whatever
// the hardware plays; the dummy driver pulls at the same pace without sound.
#include <SDL.h>

#include <cstdio>

#include "platform/audio_output.h"
#include "platform/sound_mixer.h"

namespace platform {
namespace {

SDL_AudioDeviceID Device = 0;
uint32_t FrameBytes = 0;

void Pull(void*, Uint8* stream, int length) {
    if (FrameBytes == 0 || length <= 0) return;
    RenderMix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / FrameBytes);
}

// Frames of one step: the power of two nearest 10 ms at the rate.
Uint16 StepFrames(uint32_t rate) {
    Uint16 frames = 64;
    while (frames < 4096 && frames * 100u < rate) frames = static_cast<Uint16>(frames * 2);
    return frames;
}

bool Open(const TPcmFormat& format) {
    if (Device != 0 || format.bits != 16) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "lumeto: SDL audio: %s\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.rate);
    wanted.format = AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = StepFrames(format.rate);
    wanted.callback = Pull;
    SDL_AudioSpec obtained{};
    FrameBytes = format.channels * 2u;
    // No changes allowed: SDL converts the mix to the device's own format.
    Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (Device == 0) {
        std::fprintf(stderr, "lumeto: SDL audio device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void Start() {
    if (Device != 0) SDL_PauseAudioDevice(Device, 0);
}

void Close() {
    if (Device == 0) return;
    // Returns once the callback has finished its last block.
    SDL_CloseAudioDevice(Device);
    Device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

extern const TAudioOutput kSdlAudioOutput = {
    .name = "sdl",
    .open = Open,
    .start = Start,
    .close = Close,
    .catchUp = nullptr,
};

}  // namespace platform
