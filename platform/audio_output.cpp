// Choosing the audio output: the backend's own, or one a test program chose.
#include "platform/audio_output.h"

#include <atomic>
#include <string_view>

#include "platform/backend.h"

namespace platform {
namespace {

std::atomic<const TAudioOutput*> ChosenOutput{nullptr};

}  // namespace

const TAudioOutput& GetAudioOutput() {
    if (const TAudioOutput* chosen = ChosenOutput.load()) return *chosen;
    return std::string_view(GetBackendName()) == "sdl" ? kSdlAudioOutput : kHeadlessAudioOutput;
}

void SelectAudioOutput(const TAudioOutput* output) {
    ChosenOutput = output;
}

}  // namespace platform
