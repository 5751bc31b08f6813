// The system file "savedata\lumeto_system.lss": the persistent '#' variables
// and the name marks. Read at the first reset of the process, written after
// every save and at exit. The last copy that read back whole is kept beside
// it ("savedata\lumeto_system.bak"), and a file that cannot be read never
// replaces that copy.
#pragma once
#include <cstdint>
#include <string>

// Reads the system file (else its kept copy) into the persistent variables
// and the name marks; false when neither could be read (the persistent
// table then starts empty).
bool ReadSystemFile();
// Writes the persistent variables and the name marks (nothing when saving is
// disabled or no persistent variable exists).
void WriteSystemFile();

// The name marks: 10,000 CRC-32 words, 0 = free.
uint32_t* GetNameMarks();

// The file's bytes for the current persistent variables (tests).
std::string EncodeSystemFile();
// Forgets the header and name marks (tests).
void ResetSystemFile();
