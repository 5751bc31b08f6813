// The open movie and the player choice (see movie.h). Movies cannot be
// opened yet, so there is never one to close, and no window that a hide
// could move.
#include "sound/movie.h"

#include <cstdio>

#include "engine/debug_log.h"

namespace {

int HideCount = 0;

void SayNoMovieWindow() {
    static bool Said = false;
    if (Said) return;
    Said = true;
    constexpr const char* kNotice = "lumeto: movie playback is not built yet; there is no movie window to hide or show";
    std::fprintf(stderr, "%s\n", kNotice);
    DebugLog(kNotice);
}

int MoviePlayMethod = 2;

}  // namespace

void CloseMovie() {}

int IsMovieOpen() { return 0; }

void HideMovie() {
    SayNoMovieWindow();
    ++HideCount;
}

void ShowMovie() {
    SayNoMovieWindow();
    --HideCount;
}

// No movie can be open yet: there is no window to place.
void PlaceMovieWindow() {}

int GetMovieHideCount() { return HideCount; }

void SetMoviePlayMethod(int method) {
    MoviePlayMethod = method;
    static bool NoticeGiven = false;
    if (NoticeGiven) return;
    NoticeGiven = true;
    const char* notice = "lumeto: movie playback is not built yet; the player choice is kept for it";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

int GetMoviePlayMethodInUse() { return MoviePlayMethod; }
