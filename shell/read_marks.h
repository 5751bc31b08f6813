// The read-mark list (one bit per script line already shown, per object) and
// its file "savedata\lumeto_readmark.lss": read once per process, linked to
// each object as it loads, written at exit.
#pragma once
#include <cstdint>
#include <string>

struct TReadMark;

// Reads the read-mark file once per process (every reset calls it): records
// until one cannot be read whole; the list holds them newest first.
void LoadReadMarks();
// Teardown: writes the list to the file (nothing when it is empty or saving
// is disabled) and frees it.
void SaveReadMarks();

// The loader's link (engine/objects.h TReadMarkHooks): the record of an
// object by its stored name and line count, made, reused or replaced by the
// list's rules; null for an object without lines.
TReadMark* LinkReadMark(const char* storedName, uint32_t lineCount);
bool HasReadMark(const char* storedName);
// The line opcode's side (engine/interpreter.h TPassHooks): the record of
// the object holding `code`, and the old value of a line's bit, which is set.
TReadMark* FindReadMarkOfCode(const uint8_t* code);
int TestAndSetReadMark(TReadMark* record, int line);
// The record's bits for the line opcode to test and set in place, and how
// many lines they hold (every bit of the bitmap, as TestAndSetReadMark
// allows); null for no record.
uint8_t* GetReadMarkBits(TReadMark* record, uint32_t* lineCount);

// The file's bytes as the list would write them now (tests).
std::string EncodeReadMarks();
// Frees the list and forgets that it was read (tests).
void ResetReadMarks();
