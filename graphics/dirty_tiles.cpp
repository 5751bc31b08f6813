// The dirty-tile map (see dirty_tiles.h). The map and the compositor that
// reads it are not built yet: a mark has nowhere to go, and the first one
// says so once.
#include "graphics/dirty_tiles.h"

#include <cstdio>

#include "engine/debug_log.h"

namespace {

bool NoticeGiven = false;

}  // namespace

void MarkPageRect(TPage*, const TRect&) {
    if (NoticeGiven) return;
    NoticeGiven = true;
    const char* notice = "lumeto: MarkPageRect: the dirty-tile map is not built yet; page changes are not recomposed";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}
