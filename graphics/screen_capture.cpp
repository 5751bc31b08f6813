// Screen capture (see screen_capture.h). The capture dialog and the picture
// writer are not built yet.
#include "graphics/screen_capture.h"

#include <cstdio>

#include "engine/debug_log.h"

int SaveCaptureDialog() {
    static bool NoticeGiven = false;
    if (!NoticeGiven) {
        NoticeGiven = true;
        const char* notice = "lumeto: screen capture is not built yet; nothing is saved";
        std::fprintf(stderr, "%s\n", notice);
        DebugLog(notice);
    }
    return -1;
}
