// The backlog buffer.
#include "graphics/backlog.h"

#include <cstring>

namespace {

uint8_t BacklogBuffer[kBacklogBufferSize];

}  // namespace

uint8_t* GetBacklogBuffer() { return BacklogBuffer; }

void ClearBacklog() { std::memset(BacklogBuffer, 0, sizeof BacklogBuffer); }
