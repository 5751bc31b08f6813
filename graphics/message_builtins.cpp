// The message-window built-ins: the window's target page and text area,
// its colours, font and cursor (as control codes, so the backlog keeps
// them), clearing, opening and closing it, the no-wait flag, the caret and
// font queries, the last message and the one-shots.
#include "graphics/message_builtins.h"

#include <string>

#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/events.h"
#include "engine/inline_builtins.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "graphics/backlog.h"
#include "graphics/display.h"
#include "graphics/fonts.h"
#include "graphics/message_codes.h"
#include "graphics/message_window.h"
#include "graphics/pages.h"

namespace {

// Script calls arrive here as small functions that read their arguments by index, act on the
// message state and push one result. Colour, font, position and clearing travel as control codes
// through ExecMessageCode, while the window area, the caret and the no-wait flag are stored
// directly in the state block that the queries read back. Plain built-ins push their result and
// leave the stack clean-up to their caller; the three frame built-ins clean up themselves before
// running anything that may start a handler.
int Finish(int result) {
    PushInt(result);
    return 0;
}

// The block is fetched anew on each use instead of being kept, and GetMessageState must return a
// non-null pointer.
TFontState& State() { return *GetMessageState(); }

int ConsoleSet(int argumentCount) {
    TPage* page = FindPage(static_cast<uint32_t>(IntArgument(argumentCount, 0)));
    if (page == nullptr) {
        // An unknown page is reported, but the call goes on with the display page, so the area and
        // cursor are still set.
        ReportScriptError("console_set : ページが存在しません");
        page = GetDisplayPage();
    }
    TFontState& s = State();
    // The state holds a handle rather than the page pointer.
    s.targetPage = PageHandle(page);
    s.left = IntArgument(argumentCount, 1);
    s.top = IntArgument(argumentCount, 2);
    s.areaWidth = IntArgument(argumentCount, 3);
    s.areaHeight = IntArgument(argumentCount, 4);
    // The cursor returns to the top left corner of the new area; a position from the old area
    // could lie outside it.
    s.cursorX = s.left;
    s.cursorY = s.top;
    return Finish(0);
}

int ConsoleColor(int argumentCount) {
    // Without a second argument kNoEdge takes the place of the edge colour.
    const int32_t edge = argumentCount > 1 ? IntArgument(argumentCount, 1) : kNoEdge;
    ExecMessageCode(FormatMessageCode('c', {IntArgument(argumentCount, 0), edge}).c_str(), 1);
    return Finish(0);
}

int ConsoleFont(int argumentCount) {
    const std::string face = TextArgument(argumentCount, 0);
    const int32_t size = argumentCount > 1 ? IntArgument(argumentCount, 1) : 20;
    // Missing values are derived from the size in whole numbers: the default size 20 gives width
    // 10 and pitch 25, while size 15 gives width 7 and pitch 18.
    const int32_t width = argumentCount > 2 ? IntArgument(argumentCount, 2) : size / 2;
    const int32_t pitch = argumentCount > 3 ? IntArgument(argumentCount, 3) : size * 5 / 4;
    const int32_t proportional = argumentCount > 4 ? IntArgument(argumentCount, 4) : 0;
    ExecMessageCode(FormatMessageCode('f', {size, width, pitch, proportional}, face).c_str(), 1);
    return Finish(0);
}

int ConsoleLocate(int argumentCount) {
    const std::string code = FormatMessageCode('l', {IntArgument(argumentCount, 0), IntArgument(argumentCount, 1)});
    ExecMessageCode(code.c_str(), 1);
    return Finish(0);
}

// Unlike console_locate this writes the cursor straight into the state without a control code. The
// coordinates are the absolute ones that caret_abs_x and caret_abs_y return.
int ConsoleSetCaret(int argumentCount) {
    State().cursorX = IntArgument(argumentCount, 0);
    State().cursorY = IntArgument(argumentCount, 1);
    return Finish(0);
}

// The frame-managing three finish their call (arguments dropped, result
// placed) before they raise an event, since the event may push a handler
// frame onto this very thread.
void FinishFrameCall(int argumentCount, int discard) {
    // The base must be taken before the result is pushed, since the push moves the stack pointer.
    // With the pointer at 12 and 3 arguments the base is 9.
    const int base = CurrentFrame->stackPointer - argumentCount;
    PushInt(0);
    CleanUpBuiltinStack(base, discard);
}

void ConsoleCls(int argumentCount, int discard) {
    // The call is finished first because the clear code may raise an event.
    FinishFrameCall(argumentCount, discard);
    ExecMessageCode("w", 1);
}

template <bool Open>
void ConsoleOnOff(int argumentCount, int discard) {
    // Both arguments are copied out before FinishFrameCall drops them from the stack.
    const int32_t a = IntArgument(argumentCount, 0);
    const int32_t b = IntArgument(argumentCount, 1);
    FinishFrameCall(argumentCount, discard);
    // Decided before SetConsoleOn changes the answer. An event is raised only on a real change of
    // state: console_on with the window already on raises none, and neither does a switch made
    // during a backlog replay.
    const bool raise = (IsConsoleOn() != 0) != Open && IsBacklogReplaying() == 0;
    SetConsoleOn(Open ? 1 : 0);
    if (!raise) return;
    // The values are pushed only when an event follows, so nothing is left on the stack otherwise.
    // The second goes first, which leaves the first on top.
    PushInt(b);
    PushInt(a);
    RaiseEvent(Open ? kEventConsoleOn : kEventConsoleOff, 2, 0);
}

template <int NoWait>
int ConsoleNoWait(int) {
    State().noWait = NoWait;
    return Finish(0);
}

int ConsoleIsOn(int) { return Finish(IsConsoleOn()); }
// Relative to the left edge of the text area: with the cursor at 100 and the area starting at 40
// the result is 60.
int CaretX(int) { return Finish(State().cursorX - State().left); }
int CaretY(int) { return Finish(State().cursorY - State().top); }
int CaretAbsX(int) { return Finish(State().cursorX); }
int CaretAbsY(int) { return Finish(State().cursorY); }
int ConsoleFontHeightGet(int) { return Finish(State().size); }

int GetLastMsg(int) {
    // The result is a string, so it is pushed directly instead of through Finish, which takes an
    // int.
    PushString(GetLastMessageText());
    return 0;
}

int ConsoleSkipTopNewline(int) {
    SetSkipTopNewlineOnce();
    return Finish(0);
}

int SetVoiceMale(int) {
    SetMaleVoiceOnce();
    return Finish(0);
}

int SetVoiceSkip(int) {
    SetVoiceSkipOnce();
    return Finish(0);
}

// The entry kind must match the function's signature: frame entries also receive the discard value
// and return nothing.
const TBuiltinEntry kMessageBuiltins[] = {
    PlainBuiltin("console_set", ConsoleSet),
    PlainBuiltin("console_color", ConsoleColor),
    PlainBuiltin("console_font", ConsoleFont),
    PlainBuiltin("console_locate", ConsoleLocate),
    PlainBuiltin("console_set_caret", ConsoleSetCaret),
    FrameBuiltin("console_cls", ConsoleCls),
    FrameBuiltin("console_on", ConsoleOnOff<true>),
    FrameBuiltin("console_off", ConsoleOnOff<false>),
    PlainBuiltin("console_nowait_on", ConsoleNoWait<1>),
    PlainBuiltin("console_nowait_off", ConsoleNoWait<0>),
    PlainBuiltin("console_is_on", ConsoleIsOn),
    PlainBuiltin("caret_x", CaretX),
    PlainBuiltin("caret_y", CaretY),
    PlainBuiltin("caret_abs_x", CaretAbsX),
    PlainBuiltin("caret_abs_y", CaretAbsY),
    PlainBuiltin("console_font_height_get", ConsoleFontHeightGet),
    PlainBuiltin("get_last_msg$", GetLastMsg),
    PlainBuiltin("console_skip_top_newline", ConsoleSkipTopNewline),
    PlainBuiltin("set_voice_male", SetVoiceMale),
    PlainBuiltin("set_voice_skip", SetVoiceSkip),
};

}  // namespace

void RegisterMessageBuiltins() { RegisterBuiltins(kMessageBuiltins); }

const TBuiltinEntry* GetMessageBuiltins(size_t* count) {
    *count = sizeof kMessageBuiltins / sizeof kMessageBuiltins[0];
    // The table has static storage, so the pointer stays valid and the caller must not free it.
    return kMessageBuiltins;
}
