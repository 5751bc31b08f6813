// The desktop's screen saver: whether it may start, and holding it off while
// the game runs.
#pragma once

namespace platform {

bool IsScreenSaverEnabled();
void SetScreenSaverEnabled(bool on);

}  // namespace platform
