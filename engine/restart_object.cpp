// The restart object's name.
#include "engine/restart_object.h"

#include <cstring>

#include "engine/bounded_text.h"

namespace {

char RestartObjectName[260];

}  // namespace

int SetRestartObject(const char* name) {
    CopyBounded(RestartObjectName, sizeof RestartObjectName, name);
    // The length is that of the stored copy: a 300-byte name is cut to 259 bytes and returns 260,
    // an empty one returns 1.
    return static_cast<int>(std::strlen(RestartObjectName)) + 1;
}

const char* GetRestartObject() { return RestartObjectName; }
void ClearRestartObject() { RestartObjectName[0] = '\0'; }
