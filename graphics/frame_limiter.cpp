// The frame limiter (see frame_limiter.h), on the multimedia clock.
#include "graphics/frame_limiter.h"

#include <cstdint>

#include "graphics/dirty_tiles.h"
#include "platform/time.h"
#include "shell/services/env_file.h"

namespace {

constexpr int kMaxFps = 80;
int MaxFps = -1;  // -1: not read yet
uint32_t LastFrameTime = 0;

}  // namespace

int IsFrameDue(int forced) {
    if (GetRedrawLock() > 0) return 0;
    if (MaxFps < 0) {
        // Held to 1..80: 0 or a negative value would leave no interval to
        // divide by.
        const int fps = GetEnvInt("MAX_FPS", 1000);
        MaxFps = fps >= kMaxFps ? kMaxFps : fps <= 1 ? 1 : fps;
    }
    const uint32_t now = platform::GetTickMs();
    if (!forced) {
        int64_t apart = static_cast<int32_t>(now - LastFrameTime);
        if (apart < 0) apart = -apart;
        if (apart < 1000 / MaxFps) return 0;
    }
    LastFrameTime = now;
    return 1;
}

void ResetFrameLimiter() {
    MaxFps = -1;
    LastFrameTime = 0;
}
