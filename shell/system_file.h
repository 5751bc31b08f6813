// The system file "savedata\lumeto_system.lss": the persistent '#' variables
// and the name marks. The reader and writer come with the save files; until
// then no system file is read or written.
#pragma once

// Reads the system file into the persistent variables; false when nothing
// was read (the persistent table then starts empty).
bool ReadSystemFile();
// Writes the persistent variables to the system file.
void WriteSystemFile();
