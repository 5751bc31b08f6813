// The backlog: every control code and text the message window shows, kept
// for the history screen and its replay, and the voice log of the page
// shown last. The record buffer and its replay are not built yet: records
// handed over are dropped (the first says so once) and counted.
#pragma once
#include <cstddef>
#include <cstdint>

// The live 40,000-byte buffer that every save carries and a load puts back.
inline constexpr size_t kBacklogBufferSize = 40000;
uint8_t* GetBacklogBuffer();
// Every byte back to zero (each reset of the save point).
void ClearBacklog();

// A control code (the string the message window ran) as a code record.
void AppendBacklogCode(const char* code);
// A pending text, as the script handed it over, as a text record.
void AppendBacklogText(const char* text);
// Records handed over while the buffer is not built (tests).
int CountDroppedBacklogRecords();
void ResetDroppedBacklogRecords();

// While the suspend counter is above 0 nothing is logged.
int GetBacklogSuspendCount();
void SetBacklogSuspendCount(int count);
// Non-zero while a replay feeds the backlog back into the window.
int IsBacklogReplaying();
void SetBacklogReplaying(int replaying);

// The voice log: which quotations of the page shown last have voices.
inline constexpr int kVoiceLogEntries = 20;
inline constexpr size_t kVoiceFileSize = 260;
struct TVoiceLogEntry {
    int32_t top;     // cursor y of the quotation's first line
    int32_t height;  // from the top to the bottom of its last line; 0 while unknown
    int32_t open;    // the quotation is still open
    char firstFile[kVoiceFileSize];
    char moreFiles[kVoiceFileSize];  // further voice files, joined with ","
};
// Entry n (0 .. kVoiceLogEntries - 1), null outside.
TVoiceLogEntry* GetVoiceLogEntry(int n);
int GetVoiceLogCount();
void SetVoiceLogCount(int count);
// Every entry and the count back to 0 (the w control code).
void ClearVoiceLog();
