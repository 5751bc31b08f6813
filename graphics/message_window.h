// The message window: the story text of the scripts. Opcode 0x0840 hands
// over inline text, 0x0842 builds a control code from an inline letter and
// stack values and runs it, and 0x0841 lays the pending text out one line
// per call, draws the line and raises a script event with the code position
// moved back onto the opcode, so that the opcode goes on with the text once
// the event's handlers on that thread have run. The window's look is left to
// the scripts' handlers of these events.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

struct TFontState;
struct TMessageTextBackend;

// Script events the window raises: the CRC-32 of the event's name, the last
// four known only by their keys.
inline constexpr uint32_t kEventCrlf = 0x04AE36BDu;        // CRLF: the n and N codes
inline constexpr uint32_t kEventPause = 0x20CE505Du;       // PAUSE: the p code
inline constexpr uint32_t kEventConsoleCls = 0x93B38A0Bu;  // CONSOLE_CLS: the w code, text below the window
inline constexpr uint32_t kEventConsoleOn = 0xF7A4C8D8u;   // CONSOLE_ON (a, b)
inline constexpr uint32_t kEventConsoleOff = 0x0D9B7F0Eu;  // CONSOLE_OFF (a, b)
inline constexpr uint32_t kEventNameDisp = 0x44A4FF72u;    // NAME_DISP (name): a speaker before 「
inline constexpr uint32_t kEventXControl = 0xEC771B85u;    // X_CONTROL (text): the x code
inline constexpr uint32_t kEventPageCode = 0x7EE67053u;    // PAGE_CODE: the P code
inline constexpr uint32_t kEventGraphCode = 0xD3CA70E5u;   // GRAPH_CODE (up to six values): the g code
inline constexpr uint32_t kEventTextDisp = 0x47BB540Cu;    // TEXT_DISP (page, x, y, w, h, no-wait): a drawn line
inline constexpr uint32_t kEventTextSkip = 0x1A95282Eu;    // TEXT_SKIP: an unread text dropped by fast-forward

// Text slots: the pending text and a text being appended to it.
inline constexpr size_t kTextSlotSize = 1024;
inline constexpr int kTextSlotCount = 4;
// The last-message text (get_last_msg$).
inline constexpr size_t kLastMessageSize = 1024;

// The window's calls into the layers beside graphics, filled at start-up.
// Each slot starts as a notice that the piece is not built.
struct TMessageWindowHooks {
    // The v control code: a voice file, its loop flag, whether it is forced
    // (a live code), the male and suppress one-shots.
    void (*startVoice)(const char* name, int loop, int force, int male, int suppress);
};
TMessageWindowHooks& GetMessageWindowHooks();

// The window's font state: font, colours, target page, cursor, text area,
// indent, no-wait flag and speed.
TFontState* GetMessageState();

// The text opcodes 0x0840-0x0842, as the interpreter hands them over
// (SetTextOpcodeHandler). Every routine moves the code position itself, so
// this always returns 0.
int HandleTextOpcode(uint16_t opcode, const uint8_t* operand, uint32_t operandSize);

// 0x0840: the text becomes the pending text, appended to a pending text not
// yet shown (cut at a character boundary to a slot). In development mode it
// also goes to the shown-text record.
void AddPendingText(std::string_view text);
// The backlog's replay: a logged text becomes the pending text as 0x0840
// would make it, but stays out of the shown-text record.
void AddReplayedText(std::string_view text);
// The pending text, or null when none.
const char* GetPendingText();
// 0x0841, one step: 0 when no text is pending; otherwise the current
// frame's code position goes back by `rewindBytes` (the opcode's 2, or the
// 8 of a built-in call that shows text), an event may be raised, and 1 is
// returned.
int ShowPendingTextStep(int rewindBytes);
// 0x0842: builds the code for the inline letter (or whole inline code) from
// the values on the stack, which it pops, and runs it live.
void BuildMessageCode(std::string_view inlineCode);
// Runs one control code. A live code comes from a script; the backlog's
// replay runs codes with live = 0.
void ExecMessageCode(const char* code, int live);

// Virtual-machine reset: drops the pending text, frees the text renderer's
// glyph mask page, closes the window, clears the skip-newline one-shot, the
// backlog's suspend counter and its replaying flag (a replay cut short by
// the reset would otherwise keep every script code out), and sets the
// voice-skip one-shot from VOICESKIPDEF.
void ResetMessage();
// 1 while the message window is open.
int IsConsoleOn();
void SetConsoleOn(int open);
// The window's message speed (-1: the player's setting).
int GetMessageSpeed();
// Set by a text that holds 「 until one holds 」.
int GetQuoteFlag();
// The text shown on the window's first line since the last clear.
const char* GetLastMessageText();

// The one-shots: the next n code at the window's top-left is dropped; the
// next v code's voice is male; the next v code's voice is suppressed.
void SetSkipTopNewlineOnce();
void SetMaleVoiceOnce();
void SetVoiceSkipOnce();

// The backend that measures and draws the window's lines; null puts the
// text renderer's back.
void SetMessageTextBackend(const TMessageTextBackend* backend);

// Every part of the window's state back to its start, the line-breaking
// sets forgotten; the hooks stay as start-up filled them (tests).
void ResetMessageWindowState();
