// The backlog: every control code and text the message window shows, kept
// newest last in one fixed buffer of records for the history screen and its
// replay, and the voice log of the page shown or replayed last.
//
// Records are packed against the end of the buffer, the newest ending at
// kBacklogEnd. A code record is 0x5C, the control-code string, NUL and its
// length L (uint16 little-endian, the string's length + 4); a text record is
// the text, NUL and L (the text's length + 3). Appending shifts the whole
// buffer left by L bytes, so the front may hold the tail of a cut record.
// A position is the offset of a record's first byte; kBacklogEnd stands
// for the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The live 40,000-byte buffer that every save carries and a load puts back.
inline constexpr size_t kBacklogBufferSize = 40000;
inline constexpr int32_t kBacklogEnd = 40000;
uint8_t* GetBacklogBuffer();
// Every byte back to zero (each reset of the save point, console_hist_clear).
void ClearBacklog();

// A control code (the string the message window ran) as a code record.
void AppendBacklogCode(const char* code);
// A pending text, as the script handed it over, as a text record.
void AppendBacklogText(const char* text);

// Walking the records. Back: the start of the record that ends at
// `position`, or -1 where the walk ends (a length of 0, the zeroed front, or
// a start below 3, a record cut at the front). Forward: the start of the
// record after the one at `position`, kBacklogEnd at the end.
int32_t FindBacklogRecordBefore(int32_t position);
int32_t FindBacklogRecordAfter(int32_t position);
// Whether a code record starts at the position; its letter (0 when none).
bool IsBacklogCodeRecord(int32_t position);
char GetBacklogCodeLetter(int32_t position);
// The record's string: a code without its 0x5C, or the text; it ends at
// its NUL or at the end of the buffer.
std::string GetBacklogRecordString(int32_t position);

// Page mode: a page starts at every w record (a window clear). Block mode: a
// block also starts at an n record whose preceding record is a p or an n
// record. Each history built-in sets the mode before it searches.
enum TBacklogMode : int32_t {
    kBacklogPageMode = 0,
    kBacklogBlockMode = 1,
};
void SetBacklogMode(TBacklogMode mode);
TBacklogMode GetBacklogMode();
// Positions asking from the end; they set the mode.
inline constexpr int32_t kBacklogLastPage = -1;
inline constexpr int32_t kBacklogLastBlock = -2;

// Whether a page (or block) starts at the position; a position outside the
// buffer counts as a start.
bool IsBacklogPageBreak(int32_t position);
// The start of the page (or block) before the position, the position itself
// when there is none. kBacklogLastPage and kBacklogLastBlock ask from the
// end and set the mode; other positions keep the mode set before.
int32_t FindPrevBacklogPage(int32_t position);
// The start of the next page (or block), the position itself when there is
// none; kBacklogLastPage stands for the end.
int32_t FindNextBacklogPage(int32_t position);

// Pages in the backlog (page mode), at least 1.
int CountBacklogPages();
// 1 + the blocks found walking back in block mode from the start of the
// last page.
int CountBacklogBlocks();
// The start of the n-th block counted back from the end (block mode); n of
// 1 or less gives the last block, a count past the oldest block the oldest.
int32_t FindBacklogBlockBack(int n);
// Drops the two newest pages: the buffer up to and including the w record
// that starts the page before the last moves to the end, zeros in front.
// False, with nothing changed, when the backlog has no such w record.
bool TrimBacklog();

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
// A replayed voice: the file goes to the last counted entry while its
// quotation is open, else to the next entry; it fills the first voice file
// when that is empty, else joins the further ones. Nothing once all entries
// are counted, nor for an empty name.
void AddVoiceLogFile(const char* name);
