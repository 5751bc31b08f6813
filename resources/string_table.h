// The program's string table, kept as data (the strings a resource script
// would hold).
#pragma once

// Copies string `id` into `buffer` (at most length - 1 bytes, terminated)
// and returns the number of bytes copied; 0 (buffer unchanged) when the
// table has no such string.
int LoadResourceString(int id, char* buffer, int length);
