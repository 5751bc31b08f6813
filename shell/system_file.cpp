// The system file.
#include "shell/system_file.h"

bool ReadSystemFile() {
    // The system-file reader is not built yet: nothing is read, as for a
    // first run without a system file.
    return false;
}

void WriteSystemFile() {
    // The system-file writer is not built yet.
}
