// The read-mark list.
#include "shell/read_marks.h"

void LoadReadMarks() {
    // The read-mark reader is not built yet: the list stays empty.
}

void SaveReadMarks() {
    // An empty list writes nothing.
}

