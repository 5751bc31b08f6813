// Sound streams: the locks of the stream thread.
#include "sound/sound_streams.h"

std::recursive_mutex& StreamThreadLock() {
    static std::recursive_mutex Lock;
    return Lock;
}
