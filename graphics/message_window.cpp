// The message window (see message_window.h): its state, the text slots,
// the control codes and the line-by-line showing of the pending text.
#include "graphics/message_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/byte_reader.h"
#include "engine/debug_log.h"
#include "engine/dev_tools.h"
#include "engine/engine_clock.h"
#include "engine/errors.h"
#include "engine/events.h"
#include "engine/inline_builtins.h"
#include "engine/interpreter.h"
#include "engine/opcodes.h"
#include "engine/script_position.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "graphics/backlog.h"
#include "graphics/display.h"
#include "graphics/fonts.h"
#include "graphics/message_codes.h"
#include "graphics/message_layout.h"
#include "graphics/pages.h"
#include "graphics/text_renderer.h"
#include "shell/services/config_getters.h"

namespace {

// Collects script text, runs control codes and shows the text in the message window one line at a
// time. HandleTextOpcode sends inline text to the pending slot, control codes through
// BuildMessageCode to ExecMessageCode, and the message opcode to ShowPendingTextStep. A step
// raises an event or puts out at most one line, then moves the code position back so that the same
// opcode runs again after the event's handlers, until no text is pending. Codes and steps share
// one font state, so cursor, indent and font carry over from text to text.
struct TTextSlot {
    char text[kTextSlotSize];
    int32_t inUse;
    // What the name pop-up's bracket marks told about this text; they hold
    // for all of its lines.
    TBracketMarks marks;
};

// JoinPendingText fills a new slot while the old one is still in use, so joining needs a second,
// free slot.
TTextSlot TextSlots[kTextSlotCount];
TTextSlot* PendingText = nullptr;

bool StateMade = false;
TFontState MessageState;
// The o code's copy of the whole state.
TFontState SavedState;
// Set between an o code and the next r or w code; lines shown in that time stay out of
// LastMessage.
int SavedStateFlag = 0;
bool SavedStateEver = false;

// The code position of the text logged last.
const uint8_t* LoggedPosition = nullptr;
// Set before the console-on event is raised, so the repeated step goes past that check.
int ConsoleOpen = 0;
// Set while a quotation is open across texts; BuildMessageCode then turns n codes into N.
int QuoteFlag = 0;
// Set by the w code and ended by the first NewLine, so LastMessage gathers just what is shown on
// the first line after a clear.
int Collecting = 0;
char LastMessage[kLastMessageSize];

// The three one-shots below hold for one use: ExecMessageCode takes the first with the next code
// it gets, RunVoiceCode the other two with the next voice.
int SkipTopNewlineOnce = 0;
int MaleVoiceOnce = 0;
int VoiceSkipOnce = 0;

const TMessageTextBackend* TextBackend = nullptr;

void StartVoiceNotBuilt(const char*, int, int, int, int) {
    static bool Said = false;
    if (Said) return;
    Said = true;
    const char* notice = "lumeto: voices are not built yet; the v control code starts no voice";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

TMessageWindowHooks Hooks{
    .startVoice = StartVoiceNotBuilt,
};

// The state is built on first use, and SavedState starts as a copy of it. Reach MessageState
// through here, as it holds no defaults before the first call or after ResetMessageWindowState.
TFontState& State() {
    if (!StateMade) {
        MessageState = MakeDefaultFontState();
        SavedState = MessageState;
        StateMade = true;
    }
    return MessageState;
}

const TMessageTextBackend& Backend() { return TextBackend != nullptr ? *TextBackend : GetRendererTextBackend(); }

bool IsDevelopmentMode() { return GetReleaseMode() != 1; }

bool IsLogging() { return IsBacklogReplaying() == 0 && GetBacklogSuspendCount() <= 0; }

void ReleaseSlot(TTextSlot* slot) {
    slot->inUse = 0;
    slot->text[0] = '\0';
    slot->marks = TBracketMarks{0, 0, 0};
}

// The slot is emptied along with its bracket marks, so the marks of one text do not reach the next
// unless JoinPendingText copies them.
void ReleasePendingText() {
    if (PendingText != nullptr) ReleaseSlot(PendingText);
    PendingText = nullptr;
}

TTextSlot* FindFreeSlot() {
    for (TTextSlot& slot : TextSlots)
        if (slot.inUse == 0) return &slot;
    return nullptr;
}

// Writes the text into the slot, cut to fit at a character boundary.
void StoreSlotText(TTextSlot* slot, std::string_view text) {
    const std::string bounded = BoundMessageText(text, kTextSlotSize - 1, "message text");
    std::memcpy(slot->text, bounded.data(), bounded.size());
    slot->text[bounded.size()] = '\0';
}

// The text joins the pending text in a new slot; the old slot is released.
void JoinPendingText(std::string_view text) {
    // The free slot is sought before anything changes: when there is none, the new text is dropped
    // and the pending text stays as it was.
    TTextSlot* slot = FindFreeSlot();
    if (slot == nullptr) {
        DebugLog("lumeto: no free message text slot; a text is dropped");
        return;
    }
    std::string joined = PendingText != nullptr ? std::string(PendingText->text) : std::string();
    joined += text;
    slot->inUse = 1;
    slot->marks = PendingText != nullptr ? PendingText->marks : TBracketMarks{0, 0, 0};
    StoreSlotText(slot, joined);
    ReleasePendingText();
    PendingText = slot;
}

TPage* TargetPage(const TFontState& state) {
    if (state.targetPage == 0) return GetDisplayPage();
    return FindPage(state.targetPage);
}

// LastMessage stays terminated within its size, so the room left never goes below zero; once it is
// full, further lines add nothing.
void AppendLastMessage(const std::string& line) {
    const size_t used = std::strlen(LastMessage);
    const std::string bounded = BoundMessageText(line, kLastMessageSize - 1 - used, "last-message text");
    std::memcpy(LastMessage + used, bounded.data(), bounded.size());
    LastMessage[used + bounded.size()] = '\0';
}

void Raise(uint32_t key, int argumentCount) { RaiseEvent(key, argumentCount, 0); }

void NewLine(TFontState& s) {
    s.cursorX = s.left + s.indent;
    s.cursorY += s.pitch;
    Collecting = 0;
}

// The values a letter uses, by depth (0 = the top), popped. Fewer values
// than asked for give 0 and "" for the missing ones; nothing below the
// frame's locals is taken.
struct TCodeValues {
    int count;
    int32_t ints[6];
    std::string texts[6];
};
TCodeValues TakeCodeValues(int wanted) {
    TCodeValues values{};
    int present = std::min(wanted, std::max(0, StackDepth()));
    // Position 0 of the frame's stack is not counted as a value, hence the 1 taken off: a
    // stackPointer of 3 leaves at most two values.
    present = std::min(present, std::max(0, CurrentFrame->stackPointer - 1));
    values.count = present;
    // Each value is read both as a number and as text, since the letter decides later which one it
    // needs. Popping waits until all are read, because the depths count from the current top.
    for (int depth = 0; depth < wanted && depth < 6; ++depth) {
        values.ints[depth] = IntArgument(present, depth);
        values.texts[depth] = TextArgument(present, depth);
    }
    if (present < wanted) DebugLog("lumeto: a message-window control code found fewer values than it uses");
    for (int k = 0; k < present; ++k) PopValue();
    return values;
}

// The d letter: the top value joins the pending text.
void AppendValueToPendingText() {
    if (StackDepth() < 1 || CurrentFrame->stackPointer < 2) {
        DebugLog("lumeto: the d control code found no value");
        return;
    }
    const TScriptValue* v = TopValue();
    std::string text;
    char number[64];
    switch (v->type) {
    case kTypeInt:
        std::snprintf(number, sizeof number, "%d", v->i);
        text = number;
        break;
    case kTypeFloat:
        std::snprintf(number, sizeof number, "%f", static_cast<double>(v->f));
        text = number;
        break;
    case kTypeString: text = ValueText(v); break;
    default:
        // An array has no text of its own: nothing is appended.
        DebugLog("lumeto: the d control code was given an array; nothing is appended");
        break;
    }
    // The value is popped only after its text is copied, and also when it was an array, so the
    // stack is left the same for each type.
    PopValue();
    // An empty text still takes a slot when nothing is pending, and the next step releases it;
    // when a text is pending, joining nothing would only copy it.
    if (!text.empty() || PendingText == nullptr) JoinPendingText(text);
}

void RunFontCode(TFontState& s, std::string_view code) {
    // A face name starts at offset 41, behind four fields; a code without one keeps the current
    // face.
    if (code.size() > CodeFieldOffset(4)) {
        const std::string face = BoundMessageText(code.substr(CodeFieldOffset(4)), kFontFaceSize - 1, "font face name");
        SetFontStateFace(&s, face.c_str());
    }
    const int size = ReadCodeField(code, CodeFieldOffset(0));
    const int width = ReadCodeField(code, CodeFieldOffset(1));
    const int pitch = ReadCodeField(code, CodeFieldOffset(2));
    const int proportional = ReadCodeField(code, CodeFieldOffset(3));
    s.size = size;
    // -1 asks for a value derived from the size: size 24 gives a half-width of 12 and a pitch of
    // 24 * 5 / 4 = 30.
    s.width = width == -1 ? size / 2 : width;
    s.pitch = pitch == -1 ? size * 5 / 4 : pitch;
    s.proportional = proportional == -1 ? 0 : proportional;
    // Matched last, once face and sizes are all in place.
    s.cacheMatch = MatchGlyphCache(&s);
}

void RunGraphCode(std::string_view code) {
    int pushed = 0;
    // Pushed from the last field to the first, so the first ends on top. Fields of -99 are left
    // out and not counted: 7, 3, 4, -99, -99, -99 pushes 4, 3, 7 and raises the event with 3
    // arguments.
    for (int k = 5; k >= 0; --k) {
        const int32_t value = ReadCodeField(code, CodeFieldOffset(k));
        if (value == -99) continue;
        PushInt(value);
        ++pushed;
    }
    Raise(kEventGraphCode, pushed);
}

void RunVoiceCode(std::string_view code, int live) {
    // The character behind the letter is the loop digit and the name follows it: "v1abc" gives
    // loop 1 and name "abc". A character that is no digit gives loop 0 and is not part of the
    // name.
    const int loop = code.size() > 1 && code[1] >= '0' && code[1] <= '9' ? code[1] - '0' : 0;
    const std::string name = code.size() > 2 ? std::string(code.substr(2)) : std::string();
    Hooks.startVoice(name.c_str(), loop, live, MaleVoiceOnce, VoiceSkipOnce);
    MaleVoiceOnce = 0;
    // Falls back to the configured default, not to 0, as ResetMessage does too.
    VoiceSkipOnce = GetEnvVoiceSkipDef();
}

// Puts the cursor at the top left without indent and starts a new LastMessage. Font, colours and
// the state saved by an o code are kept, so a later r code can still go back to it.
void RunClearCode(TFontState& s) {
    ClearVoiceLog();
    s.noWait = 0;
    s.speed = -1;
    s.indent = 0;
    s.cursorX = s.left;
    s.cursorY = s.top;
    Raise(kEventConsoleCls, 0);
    Collecting = 1;
    SavedStateFlag = 0;
    LastMessage[0] = '\0';
    if (IsDevelopmentMode()) BeginMessageRecord();
}

}  // namespace

// The reference is to the live record. startVoice must not be null, since RunVoiceCode calls it
// without a check.
TMessageWindowHooks& GetMessageWindowHooks() { return Hooks; }

// Points at the live state: a change made through it holds from the next code or step on.
TFontState* GetMessageState() { return &State(); }

void AddPendingText(std::string_view text) {
    if (IsDevelopmentMode()) AppendMessageRecord(std::string(text).c_str());
    JoinPendingText(text);
}

void AddReplayedText(std::string_view text) { JoinPendingText(text); }

// Null when nothing is pending. The pointer is into a slot that later joins and steps rewrite, so
// it should not be kept.
const char* GetPendingText() { return PendingText != nullptr ? PendingText->text : nullptr; }

// A null code counts as an empty one. A non-zero live marks a code from the running scripts, as
// BuildMessageCode passes it; a replay passes 0 to have its codes carried out.
void ExecMessageCode(const char* codeText, int live) {
    const std::string codeString = BoundMessageText(codeText != nullptr ? codeText : "", kMessageCodeMax, "control code");
    const std::string_view code(codeString);
    const int skipNewline = SkipTopNewlineOnce;
    // Cleared before the returns below, so whichever code comes next uses it up, even one ignored
    // during a replay.
    SkipTopNewlineOnce = 0;
    // During a replay the scripts' own codes have no say.
    if (IsBacklogReplaying() != 0 && live != 0) return;
    TFontState& s = State();
    const char letter = code.empty() ? '\0' : code[0];
    // Returns before logging, so the backlog does not hold a newline that was never carried out. N
    // is not skipped, which keeps newlines inside quotations.
    if (letter == 'n' && skipNewline != 0 && s.cursorX == s.left && s.cursorY == s.top) return;
    if (IsLogging()) AppendBacklogCode(codeString.c_str());
    switch (letter) {
    case 'n':
    case 'N':
        NewLine(s);
        Raise(kEventCrlf, 0);
        if (IsDevelopmentMode()) AppendMessageRecord("\r\n");
        break;
    case 'P':
        s.noWait = 0;
        s.speed = -1;
        Raise(kEventPageCode, 0);
        break;
    case 'p':
        s.noWait = 0;
        s.speed = -1;
        if (IsDevelopmentMode()) ShowSourcePosition();
        Raise(kEventPause, 0);
        break;
    case 'c':
        s.colour = ReadCodeField(code, CodeFieldOffset(0));
        s.edge = ReadCodeField(code, CodeFieldOffset(1));
        break;
    case 'f': RunFontCode(s, code); break;
    case 'g': RunGraphCode(code); break;
    case 'l':
        s.cursorX = ReadCodeField(code, CodeFieldOffset(0));
        s.cursorY = ReadCodeField(code, CodeFieldOffset(1));
        break;
    case 'o':
        // Saved before the move, so r returns to the cursor as it was. The two fields are offsets
        // from the cursor, unlike those of l, which set it outright.
        SavedState = s;
        SavedStateFlag = 1;
        SavedStateEver = true;
        s.cursorX += ReadCodeField(code, CodeFieldOffset(0));
        s.cursorY += ReadCodeField(code, CodeFieldOffset(1));
        break;
    case 'r':
        // Without any o code there is no state to go back to.
        if (SavedStateEver) s = SavedState;
        // The match is worked out again for the restored font rather than taken from the copy.
        s.cacheMatch = MatchGlyphCache(&s);
        SavedStateFlag = 0;
        break;
    case 's': s.speed = ReadCodeField(code, CodeFieldOffset(0)); break;
    case 't':
        // After a z code waits are passed over until P, p or w sets noWait back to 0, or r
        // restores a state without it.
        if (s.noWait == 0 && CurrentFrame != nullptr)
            CurrentFrame->wakeTick = NonZeroWake(GetTick() + static_cast<uint32_t>(ReadCodeField(code, CodeFieldOffset(0))));
        break;
    case 'v': RunVoiceCode(code, live); break;
    case 'w': RunClearCode(s); break;
    case 'x':
        PushString(codeString.c_str() + 1);
        Raise(kEventXControl, 1);
        break;
    case 'z': s.noWait = 1; break;
    default: break;  // logged, nothing else
    }
}

void BuildMessageCode(std::string_view inlineCode) {
    const std::string given = BoundMessageText(inlineCode, kMessageCodeMax, "inline control code");
    const char letter = given.empty() ? '\0' : given[0];
    std::string code;
    switch (letter) {
    case 'c': {
        const TCodeValues v = TakeCodeValues(2);
        // Values are taken by depth, so the one pushed first is the deepest and becomes the first
        // field: pushing 10 and then 20 gives fields 10 and 20.
        code = FormatMessageCode('c', {v.ints[1], v.ints[0]});
        break;
    }
    case 'f': {
        const TCodeValues v = TakeCodeValues(5);
        // The face is the fourth value pushed but goes behind the fields, because a code's text
        // has to come last.
        code = FormatMessageCode('f', {v.ints[4], v.ints[3], v.ints[2], v.ints[0]}, v.texts[1]);
        break;
    }
    case 'g': {
        const TCodeValues v = TakeCodeValues(6);
        code = FormatMessageCode('g', {v.ints[5], v.ints[4], v.ints[3], v.ints[2], v.ints[1], v.ints[0]});
        break;
    }
    case 'l':
    case 'o': {
        const TCodeValues v = TakeCodeValues(2);
        code = FormatMessageCode(letter, {v.ints[1], v.ints[0]});
        break;
    }
    case 's':
    case 't': {
        const TCodeValues v = TakeCodeValues(1);
        code = FormatMessageCode(letter, {v.ints[0]});
        break;
    }
    case 'x': {
        const TCodeValues v = TakeCodeValues(1);
        code = FormatMessageCode('x', {}, v.texts[0]);
        break;
    }
    // Not a code of its own: the value becomes text, and the backlog gets it when that text is
    // shown.
    case 'd': AppendValueToPendingText(); return;
    case 'n':
        code = given;
        if (QuoteFlag != 0) code[0] = 'N';
        break;
    default: code = given; break;
    }
    ExecMessageCode(code.c_str(), 1);
}

// Returns 1 when it did something and has to run again, 0 when no text is left. On 1 the code
// position has gone back by rewindBytes, on 0 it is untouched, so the script moves on.
int ShowPendingTextStep(int rewindBytes) {
    if (PendingText == nullptr) return 0;
    if (PendingText->text[0] == '\0') {
        ReleasePendingText();
        return 0;
    }
    // Events push their handlers onto threads; the position to move back
    // is the one of the frame that runs this step.
    TCallFrame* frame = CurrentFrame;
    auto rewind = [frame, rewindBytes] { frame->code -= rewindBytes; };
    TFontState& s = State();
    std::string text(PendingText->text);

    // A text is logged once, however many lines it takes.
    if (frame->code != LoggedPosition) {
        // The repeated opcode comes back to the same position, which is how later lines are told
        // from a new text. Logging comes before the name is split off, so the backlog entry holds
        // both.
        if (IsLogging()) AppendBacklogText(text.c_str());
        LoggedPosition = frame->code;
    }
    if (ConsoleOpen == 0 && IsBacklogReplaying() == 0) {
        rewind();
        PushInt(0);
        PushInt(0);
        ConsoleOpen = 1;
        Raise(kEventConsoleOn, 2);
        return 1;
    }
    // Tested in this order, so a text holding both brackets leaves the flag at 0, while one with
    // only 「 leaves it set for the codes that follow.
    if (HoldsCharacters(text, kOpenQuote)) QuoteFlag = 1;
    if (HoldsCharacters(text, kCloseQuote)) QuoteFlag = 0;

    if (GetEnvNamePopup() != 0) {
        const size_t quote = FindCharacters(text, kOpenQuote);
        // Ken「Hi」 raises the event with "Ken" and leaves 「Hi」 pending. On the next run the bracket
        // is at 0, so the name is not raised again.
        if (quote != std::string::npos && quote > 0) {
            // The speaker's name goes to the scripts; the text then starts
            // with the bracket.
            const std::string name = text.substr(0, quote);
            StoreSlotText(PendingText, std::string_view(text).substr(quote));
            rewind();
            PushString(name.c_str());
            Raise(kEventNameDisp, 1);
            return 1;
        }
        const TBracketMarks marks = RemoveBracketMarks(&text);
        // Joined by OR, since the brackets are gone from the stored text and later lines could not
        // find them again: 「（Hi）」 becomes （Hi） with all three marks set.
        PendingText->marks.opening |= marks.opening;
        PendingText->marks.closing |= marks.closing;
        PendingText->marks.paired |= marks.paired;
        StoreSlotText(PendingText, text);
    }
    const TBracketMarks marks = PendingText->marks;

    // Text below the window starts again at the top. A window that cannot
    // hold one line even there draws it anyway rather than clear forever.
    if (s.cursorY > s.top + s.areaHeight - s.size && s.cursorY != s.top) {
        if (IsFastForward() == 0) ReportScriptError("message : ページからはみ出しました\n%s", text.c_str());
        s.cursorX = s.left;
        s.cursorY = s.top;
        s.indent = 0;
        if (IsFastForward() == 0) ShowSourcePosition();
        rewind();
        Raise(kEventConsoleCls, 0);
        return 1;
    }

    bool raiseSkip = false;
    TBrokenLine broken{};
    if (IsFastForward() != 0) {
        // Fast forward drops the whole rest of the text: the empty line leads to the branch below,
        // and the next run releases the empty slot. Only text not yet read raises the skip event.
        text.clear();
        raiseSkip = IsAlreadyRead() == 0;
    } else {
        const TLineRules rules{
            .kinsokuType = GetEnvKinsokuType(),
            .spaceIndent = GetEnvSpaceIndent(),
            .indentOffset = GetEnvIndentOffset(),
            .pairedBrackets = marks.paired,
        };
        broken = BreakLine(&text, s, rules, GetKinsokuSets(), Backend());
        s.indent = broken.indent;
    }
    // The rest is stored before any event or drawing, as the next run starts from the slot again.
    StoreSlotText(PendingText, text);
    std::string& line = broken.line;
    ReplaceLineMarks(&line);
    // Also reached when the cursor stands so far right that no character fits; the text then goes
    // on at the start of a new line, where BreakLine takes at least one character.
    if (line.empty()) {
        rewind();
        NewLine(s);
        if (raiseSkip) Raise(kEventTextSkip, 0);
        return 1;
    }
    if (Collecting != 0 && GetBacklogSuspendCount() <= 0 && SavedStateFlag == 0) AppendLastMessage(line);

    const bool usedUp = text.empty();
    if (HoldsCharacters(line, kOpenQuote) || marks.opening != 0) {
        // The entry at the count is the one not yet counted. It is counted only when it names a
        // voice file, so a quotation without a voice leaves it to be used again.
        const int count = GetVoiceLogCount();
        if (TVoiceLogEntry* entry = GetVoiceLogEntry(count)) {
            entry->open = 1;
            if (entry->firstFile[0] != '\0') {
                entry->top = s.cursorY;
                SetVoiceLogCount(count + 1);
            }
        }
    }

    TPage* target = TargetPage(s);
    // Has to come before the draw, which is the call it is meant for.
    if (broken.forcedWidth != 0) SetForcedLineWidth(broken.forcedWidth);
    TRect rect{};
    const int drawn = Backend().draw(s, target, line.c_str(), &rect);

    // A removed closing bracket can no longer be found in a line, so its mark takes effect on the
    // text's last line.
    if (HoldsCharacters(line, kCloseQuote) || (marks.closing != 0 && usedUp)) {
        if (TVoiceLogEntry* entry = GetVoiceLogEntry(GetVoiceLogCount() - 1)) {
            entry->open = 0;
            // Needs the cursor still on the drawn line, so it comes before NewLine: top 40, pitch
            // 30 and a closing line at 70 give 70 + 30 - 40 = 60, two lines. A height already set
            // is kept.
            if (entry->height == 0) entry->height = s.cursorY + s.pitch - entry->top;
        }
    }
    if (usedUp) {
        // The next text goes on from the end of this one.
        ReleasePendingText();
        // Lets the same opcode log again when the script comes back to it, as in a loop.
        LoggedPosition = nullptr;
        s.cursorX += drawn;
    } else {
        NewLine(s);
    }
    // Moves back even after the last line: the next run finds nothing pending and returns 0. The
    // page handle is pushed last and so lies on top.
    rewind();
    PushInt(s.noWait);
    PushInt(rect.h);
    PushInt(rect.w);
    PushInt(rect.y);
    PushInt(rect.x);
    PushInt(static_cast<int32_t>(PageHandle(target)));
    Raise(kEventTextDisp, 6);
    return 1;
}

int HandleTextOpcode(uint16_t opcode, const uint8_t* operand, uint32_t operandSize) {
    if (opcode == kOpMessage) {
        ShowPendingTextStep(2);
        return 0;
    }
    if (operandSize < 2) return 0;
    // The operand is a 16-bit little-endian count and then the bytes. The count is held to what is
    // there: 10 in an operand of 6 bytes gives 4. The text also ends at the first zero byte.
    const uint32_t count = std::min<uint32_t>(LoadLe16(operand), operandSize - 2);
    std::string_view bytes(reinterpret_cast<const char*>(operand + 2), count);
    bytes = bytes.substr(0, bytes.find('\0'));
    if (opcode == kOpAddPendingText) AddPendingText(bytes);
    else if (opcode == kOpMessageCode) BuildMessageCode(bytes);
    return 0;
}

// Prepares for a new script run but keeps the font state, the o code's copy, QuoteFlag and
// LastMessage; ResetMessageWindowState resets those too.
void ResetMessage() {
    ReleasePendingText();
    // A new run's code may sit where the last logged text was.
    LoggedPosition = nullptr;
    FreeGlyphMaskPage();
    SkipTopNewlineOnce = 0;
    ConsoleOpen = 0;
    SetBacklogSuspendCount(0);
    SetBacklogReplaying(0);
    VoiceSkipOnce = GetEnvVoiceSkipDef();
}

int IsConsoleOn() { return ConsoleOpen; }

// Setting 0 makes the next text shown outside a replay raise the console-on event again.
void SetConsoleOn(int open) { ConsoleOpen = open; }

int GetMessageSpeed() { return State().speed; }

int GetQuoteFlag() { return QuoteFlag; }

const char* GetLastMessageText() { return LastMessage; }

void SetSkipTopNewlineOnce() { SkipTopNewlineOnce = 1; }

void SetMaleVoiceOnce() { MaleVoiceOnce = 1; }

void SetVoiceSkipOnce() { VoiceSkipOnce = 1; }

// Null goes back to the text renderer. The backend is not copied, so it has to outlive its use
// here.
void SetMessageTextBackend(const TMessageTextBackend* backend) { TextBackend = backend; }

void ResetMessageWindowState() {
    for (TTextSlot& slot : TextSlots) ReleaseSlot(&slot);
    PendingText = nullptr;
    // The next State call then builds the default state and the saved copy anew; pointers from
    // GetMessageState still point at the same object, which keeps its old values until that call.
    StateMade = false;
    SavedStateFlag = 0;
    SavedStateEver = false;
    LoggedPosition = nullptr;
    ConsoleOpen = 0;
    QuoteFlag = 0;
    Collecting = 0;
    LastMessage[0] = '\0';
    SkipTopNewlineOnce = 0;
    MaleVoiceOnce = 0;
    VoiceSkipOnce = 0;
    TextBackend = nullptr;
    SetBacklogSuspendCount(0);
    SetBacklogReplaying(0);
    ClearVoiceLog();
    ForgetKinsokuSets();
}
