// The read-mark list (one bit per script line already shown, per object) and
// its file "savedata\lumeto_readmark.lss". The reader and writer come with
// the save files; until then the list is empty and nothing is written.
#pragma once

// Reads the read-mark file once per process (every reset calls it).
void LoadReadMarks();
// Teardown: writes the list to the file and frees it.
void SaveReadMarks();
