// The backlog's flags and voice log (see backlog.h); the record buffer is
// not built yet.
#include "graphics/backlog.h"

#include <cstdio>
#include <cstring>

#include "engine/debug_log.h"

namespace {

uint8_t BacklogBuffer[kBacklogBufferSize];
int DroppedRecords = 0;
bool NoticeGiven = false;
int SuspendCount = 0;
int Replaying = 0;
TVoiceLogEntry VoiceLog[kVoiceLogEntries];
int VoiceLogCount = 0;

void DropRecord() {
    ++DroppedRecords;
    if (NoticeGiven) return;
    NoticeGiven = true;
    const char* notice = "lumeto: the backlog is not built yet; message-window codes and texts are not kept for the history";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

}  // namespace

uint8_t* GetBacklogBuffer() { return BacklogBuffer; }

void ClearBacklog() { std::memset(BacklogBuffer, 0, sizeof BacklogBuffer); }

void AppendBacklogCode(const char*) { DropRecord(); }

void AppendBacklogText(const char*) { DropRecord(); }

int CountDroppedBacklogRecords() { return DroppedRecords; }

void ResetDroppedBacklogRecords() { DroppedRecords = 0; }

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
