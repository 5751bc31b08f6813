// The backlog built-ins (see backlog_builtins.h). The replay shows a page or
// block of the backlog again through the message window: each call handles
// one record, then moves the code position back onto itself so that the
// call repeats, and keeps the replay position in the calling frame's second
// wait word until the page is done.
#include "graphics/backlog_builtins.h"

#include <string>

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "graphics/backlog.h"
#include "graphics/fonts.h"
#include "graphics/message_window.h"

namespace {

// Opcode word, selector and argument count of the call being repeated.
constexpr int kBuiltinCallSize = 8;

// A p record was replayed: the next n record ends a block.
int AfterPause = 0;

int Finish(int result) {
    PushInt(result);
    return 0;
}

int FinishText(const char* text) {
    PushString(text);
    return 0;
}

void EndReplay(TCallFrame* frame, int argumentCount, int discard) {
    TFontState& s = *GetMessageState();
    // A quotation still open at the end of the page reaches its last line.
    if (TVoiceLogEntry* last = GetVoiceLogEntry(GetVoiceLogCount() - 1); last != nullptr && last->height == 0)
        last->height = s.cursorY + s.pitch - last->top;
    frame->waitWord = 0;
    s.noWait = 0;
    SetBacklogReplaying(0);
    const int base = frame->stackPointer - argumentCount;
    PushInt(0);
    CleanUpBuiltinStack(base, discard);
}

// One replayed code record; false when it ends the replay.
bool ReplayCode(int32_t position, bool first) {
    const std::string code = GetBacklogRecordString(position);
    const char letter = code.empty() ? '\0' : code[0];
    if (letter == 'w' && !first) return false;  // the next page begins
    if (letter == 'n' && GetBacklogMode() == kBacklogBlockMode) {
        if (first) {
            ExecMessageCode("w", 0);
            return true;
        }
        if (AfterPause != 0) return false;  // a newline after a pause ends the block
    }
    switch (letter) {
    case 'p':
        // Shown as a page code, so that the pause does not stop the replay.
        AfterPause = 1;
        ExecMessageCode("P", 0);
        break;
    case 'c': break;  // colours are not replayed
    case 'v':
        AddVoiceLogFile(code.size() > 2 ? code.c_str() + 2 : "");
        if (GetMessageState()->noWait == 0) ExecMessageCode(code.c_str(), 0);
        break;
    default:
        ExecMessageCode(code.c_str(), 0);
        if (first && letter != 'w') ExecMessageCode("w", 0);
        break;
    }
    return true;
}

void Replay(int argumentCount, int discard) {
    TCallFrame* frame = CurrentFrame;
    // A text being shown goes on first, a line a call.
    if (GetPendingText() != nullptr && ShowPendingTextStep(kBuiltinCallSize) != 0) return;
    const bool first = frame->waitWord == 0;
    int32_t position = frame->waitWord;
    if (first) {
        SetBacklogReplaying(1);
        AfterPause = 0;
        SetBacklogMode(kBacklogBlockMode);
        position = IntArgument(argumentCount, 0);
        if (position == kBacklogLastPage || position == kBacklogLastBlock) position = FindPrevBacklogPage(position);
        frame->waitWord = position;
    }
    // A position outside the buffer has nothing to show either.
    if (position < 0 || position >= kBacklogEnd) {
        EndReplay(frame, argumentCount, discard);
        return;
    }
    if (IsBacklogCodeRecord(position)) {
        if (!ReplayCode(position, first)) {
            EndReplay(frame, argumentCount, discard);
            return;
        }
    } else {
        if (first) ExecMessageCode("w", 0);
        AddReplayedText(GetBacklogRecordString(position));
    }
    frame->waitWord = FindBacklogRecordAfter(position);
    frame->code -= kBuiltinCallSize;
}

void ConsoleReplay(int argumentCount, int discard) { Replay(argumentCount, discard); }

void ConsoleRedraw(int argumentCount, int discard) {
    // Set at every call: the replayed window clear puts it back to 0.
    GetMessageState()->noWait = 1;
    Replay(argumentCount, discard);
}

int ConsoleNumHist(int) { return Finish(CountBacklogPages()); }

int ConsoleNumBlock(int) { return Finish(CountBacklogBlocks()); }

int ConsoleHistPos(int argumentCount) { return Finish(FindBacklogBlockBack(IntArgument(argumentCount, 0))); }

template <TBacklogMode Mode>
int ConsolePrev(int argumentCount) {
    SetBacklogMode(Mode);
    return Finish(FindPrevBacklogPage(IntArgument(argumentCount, 0)));
}

template <TBacklogMode Mode>
int ConsoleNext(int argumentCount) {
    SetBacklogMode(Mode);
    return Finish(FindNextBacklogPage(IntArgument(argumentCount, 0)));
}

int ConsoleHistTrim(int) {
    TrimBacklog();
    return Finish(0);
}

int ConsoleHistSuspend(int) {
    SetBacklogSuspendCount(GetBacklogSuspendCount() + 1);
    return Finish(0);
}

int ConsoleHistResume(int) {
    SetBacklogSuspendCount(GetBacklogSuspendCount() - 1);
    return Finish(0);
}

int ConsoleHistClear(int) {
    ClearBacklog();
    return Finish(0);
}

int ConsoleVoiceCount(int) { return Finish(GetVoiceLogCount()); }

// Entries outside the log answer 0 and "".
const TVoiceLogEntry* Entry(int argumentCount) { return GetVoiceLogEntry(IntArgument(argumentCount, 0)); }

int ConsoleVoiceFile(int argumentCount) {
    const TVoiceLogEntry* e = Entry(argumentCount);
    return FinishText(e != nullptr ? e->firstFile : "");
}

int ConsoleVoiceMore(int argumentCount) {
    const TVoiceLogEntry* e = Entry(argumentCount);
    return FinishText(e != nullptr ? e->moreFiles : "");
}

int ConsoleVoiceTop(int argumentCount) {
    const TVoiceLogEntry* e = Entry(argumentCount);
    return Finish(e != nullptr ? e->top : 0);
}

int ConsoleVoiceBottom(int argumentCount) {
    const TVoiceLogEntry* e = Entry(argumentCount);
    return Finish(e != nullptr ? e->height : 0);
}

const TBuiltinEntry kBacklogBuiltins[] = {
    FrameBuiltin("console_replay", ConsoleReplay),
    FrameBuiltin("console_redraw", ConsoleRedraw),
    PlainBuiltin("console_num_hist", ConsoleNumHist),
    PlainBuiltin("console_num_block", ConsoleNumBlock),
    PlainBuiltin("console_hist_pos", ConsoleHistPos),
    PlainBuiltin("console_prev", ConsolePrev<kBacklogBlockMode>),
    PlainBuiltin("console_next", ConsoleNext<kBacklogBlockMode>),
    PlainBuiltin("console_prev_page", ConsolePrev<kBacklogPageMode>),
    PlainBuiltin("console_next_page", ConsoleNext<kBacklogPageMode>),
    PlainBuiltin("console_hist_trim", ConsoleHistTrim),
    PlainBuiltin("console_hist_suspend", ConsoleHistSuspend),
    PlainBuiltin("console_hist_resume", ConsoleHistResume),
    PlainBuiltin("console_hist_clear", ConsoleHistClear),
    PlainBuiltin("console_voice_count", ConsoleVoiceCount),
    PlainBuiltin("console_voice_file$", ConsoleVoiceFile),
    PlainBuiltin("console_voice_more$", ConsoleVoiceMore),
    PlainBuiltin("console_voice_top", ConsoleVoiceTop),
    PlainBuiltin("console_voice_bottom", ConsoleVoiceBottom),
};

}  // namespace

void RegisterBacklogBuiltins() { RegisterBuiltins(kBacklogBuiltins); }

const TBuiltinEntry* GetBacklogBuiltins(size_t* count) {
    *count = sizeof kBacklogBuiltins / sizeof kBacklogBuiltins[0];
    return kBacklogBuiltins;
}
