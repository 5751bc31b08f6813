// The sound block of a save until the stream engine owns it: nothing plays,
// so nothing is stored and nothing is started again.
#include "sound/saved_sound.h"

#include <cstdio>
#include <cstring>

#include "engine/debug_log.h"

namespace {

void SayNotBuilt() {
    static bool Said = false;
    if (Said) return;
    Said = true;
    const char* notice = "lumeto: the sound streams are not built yet; saves store no sound";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

}  // namespace

void SaveSoundState(TSavedSound* block) {
    SayNotBuilt();
    std::memset(block, 0, sizeof *block);
}

void RestoreSoundState(const TSavedSound&) { SayNotBuilt(); }
