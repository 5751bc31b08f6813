// The backlog's record buffer, its walks and page searches, its flags and
// the voice log (see backlog.h).
#include "graphics/backlog.h"

#include <cstring>

#include "engine/debug_log.h"
#include "platform/code_page_text.h"

namespace {

constexpr uint8_t kCodeMark = 0x5C;
// A code record adds its mark, NUL and length; a text record NUL and length.
constexpr size_t kCodeOverhead = 4;
constexpr size_t kTextOverhead = 3;
// Records that start this close to the front are taken for a cut one.
constexpr int32_t kLowestStart = 3;
// p and n records ("\p", "\n") are five bytes long.
constexpr int32_t kShortCodeRecord = 5;

uint8_t BacklogBuffer[kBacklogBufferSize];
TBacklogMode Mode = kBacklogPageMode;
int SuspendCount = 0;
int Replaying = 0;
TVoiceLogEntry VoiceLog[kVoiceLogEntries];
int VoiceLogCount = 0;

bool IsInside(int32_t position) { return position >= 0 && position < kBacklogEnd; }

void AppendRecord(bool code, const char* bytes) {
    const size_t length = bytes != nullptr ? std::strlen(bytes) : 0;
    const size_t recordLength = length + (code ? kCodeOverhead : kTextOverhead);
    if (recordLength > kBacklogBufferSize) {
        // Texts and codes are bounded far below this; nothing that long is kept.
        DebugLog("lumeto: a backlog record longer than the whole backlog is not kept");
        return;
    }
    std::memmove(BacklogBuffer, BacklogBuffer + recordLength, kBacklogBufferSize - recordLength);
    uint8_t* record = BacklogBuffer + kBacklogBufferSize - recordLength;
    if (code) *record++ = kCodeMark;
    if (length != 0) std::memcpy(record, bytes, length);
    record[length] = 0;
    record[length + 1] = static_cast<uint8_t>(recordLength & 0xFF);
    record[length + 2] = static_cast<uint8_t>(recordLength >> 8);
}

// Whether an n record at the position follows a p or an n record.
bool FollowsPauseOrNewline(int32_t position) {
    if (position < kShortCodeRecord) return false;
    const uint8_t letter = BacklogBuffer[position - kShortCodeRecord + 1];
    return BacklogBuffer[position - kShortCodeRecord] == kCodeMark && (letter == 'p' || letter == 'n');
}

// A text record or a p record: something a page shows.
bool IsContent(int32_t position) { return !IsBacklogCodeRecord(position) || GetBacklogCodeLetter(position) == 'p'; }

int32_t WalkBackToBreak(int32_t position) {
    const bool fromEnd = position == kBacklogEnd;
    bool seenContent = false;
    for (int32_t at = FindBacklogRecordBefore(position); at >= 0; at = FindBacklogRecordBefore(at)) {
        if (IsContent(at)) seenContent = true;
        if (IsBacklogPageBreak(at) && (seenContent || fromEnd)) return at;
    }
    return position;
}

// Walks back from `position` as long as each step finds an earlier page
// start; the number of steps.
int CountStepsBack(int32_t position) {
    int steps = 0;
    for (int32_t earlier = FindPrevBacklogPage(position); earlier != position; earlier = FindPrevBacklogPage(position)) {
        position = earlier;
        ++steps;
    }
    return steps;
}

}  // namespace

uint8_t* GetBacklogBuffer() { return BacklogBuffer; }

void ClearBacklog() { std::memset(BacklogBuffer, 0, sizeof BacklogBuffer); }

void AppendBacklogCode(const char* code) { AppendRecord(true, code); }

void AppendBacklogText(const char* text) { AppendRecord(false, text); }

int32_t FindBacklogRecordBefore(int32_t position) {
    if (position < 2 || position > kBacklogEnd) return -1;
    const int32_t length = BacklogBuffer[position - 2] | BacklogBuffer[position - 1] << 8;
    if (length == 0) return -1;
    const int32_t start = position - length;
    return start < kLowestStart ? -1 : start;
}

int32_t FindBacklogRecordAfter(int32_t position) {
    if (!IsInside(position)) return kBacklogEnd;
    const void* nul = std::memchr(BacklogBuffer + position, 0, kBacklogBufferSize - static_cast<size_t>(position));
    if (nul == nullptr) return kBacklogEnd;
    const int32_t next = static_cast<int32_t>(static_cast<const uint8_t*>(nul) - BacklogBuffer) + 3;
    return next < kBacklogEnd ? next : kBacklogEnd;
}

bool IsBacklogCodeRecord(int32_t position) { return IsInside(position) && BacklogBuffer[position] == kCodeMark; }

char GetBacklogCodeLetter(int32_t position) {
    if (!IsBacklogCodeRecord(position) || position + 1 >= kBacklogEnd) return 0;
    return static_cast<char>(BacklogBuffer[position + 1]);
}

std::string GetBacklogRecordString(int32_t position) {
    if (!IsInside(position)) return std::string();
    const int32_t from = IsBacklogCodeRecord(position) ? position + 1 : position;
    const char* text = reinterpret_cast<const char*>(BacklogBuffer) + from;
    const size_t room = kBacklogBufferSize - static_cast<size_t>(from);
    const void* nul = std::memchr(text, 0, room);
    return std::string(text, nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : room);
}

void SetBacklogMode(TBacklogMode mode) { Mode = mode; }

TBacklogMode GetBacklogMode() { return Mode; }

bool IsBacklogPageBreak(int32_t position) {
    if (!IsInside(position)) return true;
    const char letter = GetBacklogCodeLetter(position);
    if (letter == 'w') return true;
    return Mode == kBacklogBlockMode && letter == 'n' && FollowsPauseOrNewline(position);
}

int32_t FindPrevBacklogPage(int32_t position) {
    if (position == kBacklogLastPage || position == kBacklogLastBlock) {
        Mode = position == kBacklogLastPage ? kBacklogPageMode : kBacklogBlockMode;
        position = kBacklogEnd;
    }
    if (position < 0 || position > kBacklogEnd) return position;
    return WalkBackToBreak(position);
}

int32_t FindNextBacklogPage(int32_t position) {
    if (position == kBacklogLastPage) position = kBacklogEnd;
    if (!IsInside(position)) return position;
    int32_t at = FindBacklogRecordAfter(position);
    while (at < kBacklogEnd && !IsBacklogPageBreak(at)) at = FindBacklogRecordAfter(at);
    if (at >= kBacklogEnd) return position;
    // Breaks that follow with only codes between them (a clear after a
    // newline, say) belong to the same start: the last of them is the page.
    int32_t found = at;
    for (at = FindBacklogRecordAfter(at); at < kBacklogEnd && !IsContent(at); at = FindBacklogRecordAfter(at))
        if (IsBacklogPageBreak(at)) found = at;
    return found;
}

int CountBacklogPages() {
    // The last page is one step from the end (none when no clear is left).
    const int32_t last = FindPrevBacklogPage(kBacklogLastPage);
    return last == kBacklogEnd ? 1 : 1 + CountStepsBack(last);
}

int CountBacklogBlocks() {
    const int32_t lastPage = FindPrevBacklogPage(kBacklogLastPage);
    Mode = kBacklogBlockMode;
    return 1 + CountStepsBack(lastPage);
}

int32_t FindBacklogBlockBack(int n) {
    int32_t position = FindPrevBacklogPage(kBacklogLastBlock);
    for (int k = 1; k < n; ++k) {
        const int32_t earlier = FindPrevBacklogPage(position);
        if (earlier == position) break;
        position = earlier;
    }
    return position;
}

bool TrimBacklog() {
    const int32_t at = FindPrevBacklogPage(FindPrevBacklogPage(kBacklogLastPage));
    if (GetBacklogCodeLetter(at) != 'w') {
        DebugLog("lumeto: console_hist_trim found no window clear in the backlog; nothing is trimmed");
        return false;
    }
    // The kept part ends behind the clear's own record (five bytes for "w").
    const size_t kept = static_cast<size_t>(FindBacklogRecordAfter(at));
    std::memmove(BacklogBuffer + kBacklogBufferSize - kept, BacklogBuffer, kept);
    std::memset(BacklogBuffer, 0, kBacklogBufferSize - kept);
    return true;
}

int GetBacklogSuspendCount() { return SuspendCount; }

void SetBacklogSuspendCount(int count) { SuspendCount = count; }

int IsBacklogReplaying() { return Replaying; }

void SetBacklogReplaying(int replaying) { Replaying = replaying; }

TVoiceLogEntry* GetVoiceLogEntry(int n) { return n >= 0 && n < kVoiceLogEntries ? &VoiceLog[n] : nullptr; }

int GetVoiceLogCount() { return VoiceLogCount; }

void SetVoiceLogCount(int count) { VoiceLogCount = count; }

void ClearVoiceLog() {
    std::memset(VoiceLog, 0, sizeof VoiceLog);
    VoiceLogCount = 0;
}

void AddVoiceLogFile(const char* name) {
    if (name == nullptr || name[0] == '\0') return;
    const int count = VoiceLogCount;
    if (count < 0 || count >= kVoiceLogEntries) return;
    TVoiceLogEntry* entry = count > 0 && VoiceLog[count - 1].open != 0 ? &VoiceLog[count - 1] : &VoiceLog[count];
    if (entry->firstFile[0] == '\0') {
        platform::CopyTextBounded(entry->firstFile, sizeof entry->firstFile, name);
        return;
    }
    std::string joined(entry->moreFiles);
    if (!joined.empty()) joined += ",";
    joined += name;
    platform::CopyTextBounded(entry->moreFiles, sizeof entry->moreFiles, joined.c_str());
}
