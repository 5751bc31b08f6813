// The screen-saver switch over the backend in use (see screen_saver.h).
#include "platform/screen_saver.h"

#include "platform/backend.h"

namespace platform {

bool IsScreenSaverEnabled() { return GetBackend().isScreenSaverEnabled(); }

void SetScreenSaverEnabled(bool on) { GetBackend().setScreenSaverEnabled(on); }

}  // namespace platform
