// The movie built-ins: window movies, their wait and volume, texture movies.
#include "sound/movie_builtins.h"

#include <string>

#include "engine/data_files.h"
#include "engine/dispatcher.h"
#include "engine/engine_clock.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "platform/code_page_text.h"
#include "shell/services/config_getters.h"
#include "shell/services/input_state.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"
#include "sound/movie.h"
#include "sound/sound_device.h"
#include "sound/sound_reset.h"
#include "sound/sound_streams.h"

namespace {

// Script commands that play, stop, query and wait for movies by calling the movie layer. A handler
// reads its arguments by position, puts defaults in place of optional ones left out, and ends
// through Finish with one integer for the script. The three play commands share one routine, which
// finds the file and quiets the sound before it starts a player. The wait is different: while the
// movie runs it sets a wake tick and returns 1 without a result. The play method is taken from the
// configuration again before a play or volume command, so a changed setting counts from the next
// one.
constexpr const char* kPlayMissing = "movie_play : ムービーファイル[%s]が存在しません";
constexpr const char* kTextureMissing = "movie_texture_play : ムービーファイル[%s]が存在しません";
constexpr const char* kAbnormalEnd = "AbnormalMovieTerminateFlg";
constexpr int kPathSize = 260;
// The wheel's virtual slots: presses made during the movie are dropped.
constexpr int kWheelForward = 33;
constexpr int kWheelBack = 34;

// The 0 returned tells the dispatcher the command is done; the only other value in use here is the
// 1 of an unfinished movie_wait.
int Finish(int32_t result) {
    PushInt(result);
    return 0;
}

// `k` counts from 0, so argument k is there only when the count is greater than k: movie_wait
// without arguments gives 0 > 0, false, and takes the default.
int32_t OptionalInt(int argumentCount, int k, int32_t otherwise) {
    return argumentCount > k ? IntArgument(argumentCount, k) : otherwise;
}

// Skipping with a decide target on the frame passes movies by.
bool IsPassingMovies() {
    return IsSkipping() && CurrentFrame && CurrentFrame->eventTargetA != nullptr;
}

// Only a probe: the file is closed again at once, and the player later opens it by name itself.
bool Opens(const char* name) {
    FILE* file = OpenDataFile(name, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// The name as given, else in the "movie" folder; false (with the message
// reported) when neither opens. Names are cut to 259 bytes.
bool FindMovieFile(const std::string& name, char* path, const char* missing) {
    char given[kPathSize];
    platform::CopyTextBounded(given, kPathSize, name.c_str());
    if (Opens(given)) {
        platform::CopyTextBounded(path, kPathSize, given);
        return true;
    }
    // The folder adds 6 bytes before the second cut, so a name longer than 253 bytes loses its end
    // here. The message below still shows the name without the folder.
    const std::string inFolder = std::string("movie\\") + given;
    platform::CopyTextBounded(path, kPathSize, inFolder.c_str());
    if (Opens(path)) return true;
    ReportScriptError(missing, given);
    return false;
}

void SetIgnoreFocusLoss(int on) {
    if (GetMovieHooks().setIgnoreFocusLoss) GetMovieHooks().setIgnoreFocusLoss(on);
}

enum TMovieVariant { kPlayOnce, kPlayRepeat, kPlayRange };

// movie_play and its variants. The registry flag is 1 for exactly the time
// a player runs, so a crash inside one is seen at the next start.
int PlayMovieBuiltin(int argumentCount, TMovieVariant variant) {
    SetMoviePlayMethod(GetMoviePlayMethod());
    // A flag still set from an earlier run refuses the play, and it is left set, so later plays
    // are refused too until something else clears it.
    if (ReadProgramRegInt(kAbnormalEnd, 0) != 0) return Finish(0);
    WriteProgramRegInt(kAbnormalEnd, 1);
    // The range variant has its two times at 1 and 2, which moves the shared arguments up:
    // stop-sound, x, y, width and height are at 3 to 7 there and at 1 to 5 otherwise.
    const int first = variant == kPlayRange ? 3 : 1;
    const int32_t stopSound = OptionalInt(argumentCount, first, 1);
    const int x = OptionalInt(argumentCount, first + 1, 0);
    const int y = OptionalInt(argumentCount, first + 2, 0);
    const int width = OptionalInt(argumentCount, first + 3, GetEnvClientWidth());
    const int height = OptionalInt(argumentCount, first + 4, GetEnvClientHeight());
    char path[kPathSize] = "";
    bool found = false;
    // A range play is not passed by while skipping. A passed or missing movie still runs on to the
    // flag reset below.
    if (variant == kPlayRange || !IsPassingMovies())
        found = FindMovieFile(TextArgument(argumentCount, 0), path, kPlayMissing);
    if (found) {
        if (stopSound != 0) {
            ResetSound();
            // A keep-once reset leaves the streams, and with them the device.
            if (CountStreams() == 0) ReleaseSoundDevice();
        }
        // Stays on after this command returns, since the movie may still be playing;
        // MovieStopBuiltin turns it off.
        SetIgnoreFocusLoss(1);
        PumpMessages();
        PumpMessages();
        if (variant == kPlayOnce) PlayMovie(path, x, y, width, height);
        else if (variant == kPlayRepeat) PlayMovieRepeat(path, x, y, width, height);
        else PlayMovieFromTo(path, x, y, width, height, IntArgument(argumentCount, 1), IntArgument(argumentCount, 2));
        PumpMessages();
        PumpMessages();
    }
    // Must be reached on every path that set the flag, or the next play would be refused. The
    // player's own result is not handed to the script, which gets 0 in any case.
    WriteProgramRegInt(kAbnormalEnd, 0);
    return Finish(0);
}

int MoviePlayBuiltin(int argumentCount) { return PlayMovieBuiltin(argumentCount, kPlayOnce); }
int MoviePlayRepeatBuiltin(int argumentCount) { return PlayMovieBuiltin(argumentCount, kPlayRepeat); }
int MoviePlayFromToBuiltin(int argumentCount) { return PlayMovieBuiltin(argumentCount, kPlayRange); }

// Messages are pumped between the close and the flag reset, so those handled there still find
// focus loss ignored.
int MovieStopBuiltin(int) {
    CloseMovie();
    PumpMessages();
    SetIgnoreFocusLoss(0);
    return Finish(0);
}

int MovieStatBuiltin(int) { return Finish(IsMoviePlaying()); }

int MovieVolumeBuiltin(int argumentCount) {
    SetMoviePlayMethod(GetMoviePlayMethod());
    SetMovieVolume(IntArgument(argumentCount, 0));
    return Finish(0);
}

// Until the movie ends or, when skippable, a decide, cancel or middle press
// raised one of the thread's event flags.
int MovieWaitBuiltin(int argumentCount) {
    const int32_t skippable = OptionalInt(argumentCount, 0, 1);
    TScriptThread* thread = CurrentThread;
    if (IsMoviePlaying()) {
        const bool flagged = thread->eventFlagA != 0 || thread->eventFlagB != 0 || thread->eventFlagC != 0;
        // A press counts only when the wait is skippable, and it ends just the wait: the movie is
        // not closed here.
        if (skippable == 0 || !flagged) {
            // Looks again 10 ticks on, so tick 5000 gives 5010. In this field 0 means no wake
            // time, so a sum that wraps to 0 must not be stored as it is.
            CurrentFrame->wakeTick = NonZeroWake(GetTick() + 10);
            return 1;
        }
    }
    TakeInputTrigger(kWheelForward);
    TakeInputTrigger(kWheelBack);
    // Cleared after a normal end as well, so a press made during the movie does not carry over
    // into a later wait.
    thread->eventFlagA = 0;
    thread->eventFlagB = 0;
    thread->eventFlagC = 0;
    CurrentFrame->wakeTick = 0;
    return Finish(0);
}

int MovieTexturePlayBuiltin(int argumentCount) {
    SetMoviePlayMethod(GetMoviePlayMethod());
    if (IsPassingMovies()) return Finish(0);
    char path[kPathSize];
    if (!FindMovieFile(TextArgument(argumentCount, 0), path, kTextureMissing)) return Finish(0);
    // With only a name given, the movie loops from 0 to its end.
    OpenMovieTexture(path, OptionalInt(argumentCount, 1, 1), OptionalInt(argumentCount, 2, 0),
                     OptionalInt(argumentCount, 3, -1));
    return Finish(0);
}

int MovieTextureBuiltin(int) { return Finish(static_cast<int32_t>(GetMovieTextureFrame())); }

// Closes whatever the direct player has open, so a window movie of that player goes too.
int MovieTextureStopBuiltin(int) {
    CloseMovieGraph();
    return Finish(0);
}

// Only movie_wait can return unfinished, so it alone is registered as a waiting command.
const TBuiltinEntry kMovieBuiltins[] = {
    PlainBuiltin("movie_play", MoviePlayBuiltin),
    PlainBuiltin("movie_play_repeat", MoviePlayRepeatBuiltin),
    PlainBuiltin("movie_play_fromto", MoviePlayFromToBuiltin),
    PlainBuiltin("movie_stop", MovieStopBuiltin),
    PlainBuiltin("movie_stat", MovieStatBuiltin),
    PlainBuiltin("movie_volume", MovieVolumeBuiltin),
    WaitingBuiltin("movie_wait", MovieWaitBuiltin),
    PlainBuiltin("movie_texture_play", MovieTexturePlayBuiltin),
    PlainBuiltin("movie_texture", MovieTextureBuiltin),
    PlainBuiltin("movie_texture_stop", MovieTextureStopBuiltin),
};

}  // namespace

void RegisterMovieBuiltins() {
    RegisterBuiltins(kMovieBuiltins);
}
