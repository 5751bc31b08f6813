// The open movie and the player choice (see movie.h). Movies cannot be
// opened yet, so there is never one to close.
#include "sound/movie.h"

#include <cstdio>

#include "engine/debug_log.h"

namespace {

int MoviePlayMethod = 2;

}  // namespace

void CloseMovie() {}

int IsMovieOpen() { return 0; }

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
