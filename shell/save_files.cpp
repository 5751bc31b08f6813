// The load side of the save files as the run loop uses it (see
// save_files.h). Save files cannot be read yet: a load request is reported
// and the run starts again from the start object.
#include "shell/save_files.h"

#include <cstdio>

#include "engine/debug_log.h"

namespace {

int SavedWindowFlag = 0;

}  // namespace

int ApplyLoad() {
    SavedWindowFlag = 0;
    std::fprintf(stderr, "lumeto: loading a save is not available yet; the game starts again\n");
    DebugLog("ApplyLoad : save files cannot be read yet; starting again");
    return 0;
}

void LoadSoundState() {}

int GetSavedWindowFlag() { return SavedWindowFlag; }
