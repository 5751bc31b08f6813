// The dropped file's name.
#include "shell/services/dropped_file.h"

#include <cstring>

#include "engine/bounded_text.h"

namespace {

// One static buffer holds the name, so a pointer from GetDroppedFile shows every later set or
// clear.
char DroppedFile[260];

}  // namespace

void SetDroppedFile(const char* name) { CopyBounded(DroppedFile, sizeof DroppedFile, name); }
void ClearDroppedFile() { std::memset(DroppedFile, 0, sizeof DroppedFile); }
const char* GetDroppedFile() { return DroppedFile; }
