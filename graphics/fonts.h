// Font states and font files: the record that describes a font, colours,
// an edge style, a target page and a pen; the stack of them each script
// thread keeps for free text; and the font files scripts add at run time,
// removed again at teardown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct TScriptThread;

inline constexpr size_t kFontFaceSize = 32;   // face field, terminator included
inline constexpr size_t kFontPathMax = 259;   // longest font-file path kept
inline constexpr int32_t kNoEdge = -1;        // edge word: style 127, no edge

struct TFontState {
    char face[kFontFaceSize];  // face name (engine text), NUL-terminated
    int32_t proportional;      // asks for a variable-pitch face
    int32_t mincho;            // 1 when the face contains "明朝": extra strikes
    int32_t size;              // character height in pixels
    int32_t width;             // half-width character width in pixels
    int32_t pitch;             // distance between lines (message window)
    int32_t colour;            // r | g << 8 | b << 16
    int32_t edge;              // colour in bits 0-23, style in bits 24-30
    int32_t noWait;            // message window only
    int32_t speed;             // message speed, -1 = the player's setting
    // The page drawn into, by handle: a page freed meanwhile is found
    // missing rather than drawn into.
    uint32_t targetPage;
    int32_t cursorX;           // pen: the top-left of the next character
    int32_t cursorY;
    int32_t left;              // text area (message window)
    int32_t top;
    int32_t areaWidth;
    int32_t areaHeight;
    int32_t indent;            // line indent (message window)
    int32_t cacheMatch;        // the open glyph cache was made for this font
    TFontState* previous;      // next state down the thread's stack
};

// A state as every new one starts: "ＭＳ ゴシック" 20/10, pitch 25, white
// text without edge, target the display page, text area 640 x 480.
TFontState MakeDefaultFontState();
// Copies a face name into the state (cut at a character boundary to fit
// the field) and sets the Mincho flag from it.
void SetFontStateFace(TFontState* state, const char* face);
// 1 when the engine text holds "明朝".
int IsMinchoFace(const char* face);

// The thread's current state; with an empty stack a default state is
// created first.
TFontState* GetThreadFontState(TScriptThread* thread);
// Pushes a fresh default state.
TFontState* PushThreadFontState(TScriptThread* thread);
// Pops and frees the current state; nothing when the stack is empty.
void PopThreadFontState(TScriptThread* thread);
// Frees the whole stack (thread reset).
void FreeThreadFontStack(TScriptThread* thread);
// Registers FreeThreadFontStack as a thread reset hook (once).
void InstallFontStateHooks();

// load_font's file lookup: the name as given, else "font\<name>" under the
// working directory; the engine path that opened, or "" (also for a path
// longer than kFontPathMax).
std::string FindFontFile(const std::string& name);
// Adds the font file (engine path) for the rest of the run and records it
// at the head of the font-file list; false when the font system refused it.
bool AddFontFile(const std::string& enginePath);
// Number of font files added (tests).
int CountFontFiles();
// Teardown stage "RemoveFont": removes every font file added by load_font.
void RemoveFont();
