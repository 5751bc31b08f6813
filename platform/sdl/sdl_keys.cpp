// SDL key codes to Windows virtual-key codes: letters and digits by their
// ASCII codes, the rest by table. The keypad is taken by scan code and
// NumLock: on, its digits; off, the navigation keys Windows gives there.
// Scan codes by the key's place, as a PC keyboard's set 1 numbers it.
#include "platform/sdl/sdl_keys.h"

#include "platform/native_events.h"
#include "platform/virtual_keys.h"

namespace platform {
namespace {

// One SDL key code with its virtual key. The pairs are searched by equality after the arithmetic
// ranges for letters, digits and function keys, so only keys outside those runs need a row.
struct TKeyPair {
    SDL_Keycode sdl;
    uint32_t vk;
};

// Several key codes may share one virtual key: a layout that reports the shifted symbol itself
// still finds the key, as SDLK_SEMICOLON and SDLK_COLON both give VK_OEM_1. Left and right
// modifiers stay separate, so a caller that wants plain Ctrl or Shift has to fold them together.
constexpr TKeyPair kKeyTable[] = {
    {SDLK_RETURN, VK_RETURN},       {SDLK_ESCAPE, VK_ESCAPE},       {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},             {SDLK_SPACE, VK_SPACE},         {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_SCROLLLOCK, VK_SCROLL},  {SDLK_PAUSE, VK_PAUSE},
    {SDLK_INSERT, VK_INSERT},       {SDLK_HOME, VK_HOME},           {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_DELETE, VK_DELETE},       {SDLK_END, VK_END},             {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_RIGHT, VK_RIGHT},         {SDLK_LEFT, VK_LEFT},           {SDLK_DOWN, VK_DOWN},
    {SDLK_UP, VK_UP},               {SDLK_NUMLOCKCLEAR, VK_NUMLOCK}, {SDLK_APPLICATION, VK_APPS},
    {SDLK_HELP, VK_HELP},           {SDLK_CLEAR, VK_CLEAR},         {SDLK_SELECT, VK_SELECT},
    {SDLK_LCTRL, VK_LCONTROL},      {SDLK_RCTRL, VK_RCONTROL},      {SDLK_LSHIFT, VK_LSHIFT},
    {SDLK_RSHIFT, VK_RSHIFT},       {SDLK_LALT, VK_LMENU},          {SDLK_RALT, VK_RMENU},
    {SDLK_LGUI, VK_LWIN},           {SDLK_RGUI, VK_RWIN},           {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_COLON, VK_OEM_1},         {SDLK_EQUALS, VK_OEM_PLUS},     {SDLK_PLUS, VK_OEM_PLUS},
    {SDLK_COMMA, VK_OEM_COMMA},     {SDLK_LESS, VK_OEM_COMMA},      {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_UNDERSCORE, VK_OEM_MINUS}, {SDLK_PERIOD, VK_OEM_PERIOD},  {SDLK_GREATER, VK_OEM_PERIOD},
    {SDLK_SLASH, VK_OEM_2},         {SDLK_QUESTION, VK_OEM_2},      {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4},   {SDLK_BACKSLASH, VK_OEM_5},     {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},         {SDLK_QUOTEDBL, VK_OEM_7},      {SDLK_AT, VK_OEM_3},
    {SDLK_CARET, VK_OEM_7},
};

// Rows matched by scan code before the key code is looked at, so a row here overrides what the
// layout reports for that key.
struct TScanPair {
    SDL_Scancode scan;
    uint32_t vk;
};

// Keys taken by their place whatever the layout says.
constexpr TScanPair kPlaceTable[] = {
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY}, {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},   {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},     {SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, VK_NONCONVERT}, {SDL_SCANCODE_LANG1, VK_KANA},
    {SDL_SCANCODE_LANG2, VK_KANJI},         {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_INTERNATIONAL1, VK_OEM_102}, {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
    {SDL_SCANCODE_INTERNATIONAL3, VK_OEM_5},
};

// The keypad's digit keys: with NumLock on and off.
struct TKeypadKey {
    SDL_Scancode scan;
    uint32_t numLockOn;
    uint32_t numLockOff;
};
// Each place has two answers: SDL_SCANCODE_KP_7 gives VK_NUMPAD7 with NumLock on and VK_HOME with
// it off. The middle key has no navigation meaning and gives VK_CLEAR, as Windows does.
constexpr TKeypadKey kKeypadTable[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT}, {SDL_SCANCODE_KP_1, VK_NUMPAD1, VK_END},
    {SDL_SCANCODE_KP_2, VK_NUMPAD2, VK_DOWN},   {SDL_SCANCODE_KP_3, VK_NUMPAD3, VK_NEXT},
    {SDL_SCANCODE_KP_4, VK_NUMPAD4, VK_LEFT},   {SDL_SCANCODE_KP_5, VK_NUMPAD5, VK_CLEAR},
    {SDL_SCANCODE_KP_6, VK_NUMPAD6, VK_RIGHT},  {SDL_SCANCODE_KP_7, VK_NUMPAD7, VK_HOME},
    {SDL_SCANCODE_KP_8, VK_NUMPAD8, VK_UP},     {SDL_SCANCODE_KP_9, VK_NUMPAD9, VK_PRIOR},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
};

// A key's place and its set 1 code, with kScanExtended added where the keyboard sends the key with
// the extended prefix.
struct TScanCodePair {
    SDL_Scancode scan;
    uint32_t windows;
};
// The flag keeps keys apart that share a low byte: the main Enter is 0x1C and the keypad's is the
// same value with the flag. Dropping it from a row would merge the two.
constexpr uint32_t kE = kScanExtended;
// Letters, digits and the function keys other than F11 and F12 are left out, as
// WindowsScanCodeFromSdl works those out before it searches here. Pause has plain 0x45 and NumLock
// the extended one, which is how Windows reports them.
constexpr TScanCodePair kScanCodeTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_NUMLOCKCLEAR, kE | 0x45}, {SDL_SCANCODE_PAUSE, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_LANG1, 0x70},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_ENTER, kE | 0x1C}, {SDL_SCANCODE_RCTRL, kE | 0x1D}, {SDL_SCANCODE_KP_DIVIDE, kE | 0x35},
    {SDL_SCANCODE_PRINTSCREEN, kE | 0x37}, {SDL_SCANCODE_RALT, kE | 0x38}, {SDL_SCANCODE_HOME, kE | 0x47},
    {SDL_SCANCODE_UP, kE | 0x48}, {SDL_SCANCODE_PAGEUP, kE | 0x49}, {SDL_SCANCODE_LEFT, kE | 0x4B},
    {SDL_SCANCODE_RIGHT, kE | 0x4D}, {SDL_SCANCODE_END, kE | 0x4F}, {SDL_SCANCODE_DOWN, kE | 0x50},
    {SDL_SCANCODE_PAGEDOWN, kE | 0x51}, {SDL_SCANCODE_INSERT, kE | 0x52}, {SDL_SCANCODE_DELETE, kE | 0x53},
    {SDL_SCANCODE_LGUI, kE | 0x5B}, {SDL_SCANCODE_RGUI, kE | 0x5C}, {SDL_SCANCODE_APPLICATION, kE | 0x5D},
};

// Letters by their place on a US keyboard, A to Z.
constexpr uint8_t kLetterScanCodes[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

}  // namespace

// The order of the look-ups decides the result: keypad, fixed places, key code, and last the place
// again. With the key code first, the fixed places would follow the layout. Only the keypad rows
// depend on `modifiers`.
uint32_t VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scan, uint16_t modifiers) {
    const bool numLock = (modifiers & KMOD_NUM) != 0;
    for (const TKeypadKey& pad : kKeypadTable)
        if (pad.scan == scan) return numLock ? pad.numLockOn : pad.numLockOff;
    for (const TScanPair& pair : kPlaceTable)
        if (pair.scan == scan) return pair.vk;
    // SDL's letter codes are lower-case ASCII and Windows' are upper-case, so SDLK_c becomes 'A' +
    // 2, which is 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<uint32_t>(key - SDLK_F1);
    // SDL numbers F13 to F24 in a run apart from F1 to F12 while Windows has one run, hence the
    // second base: F13 gives VK_F1 + 12.
    if (key >= SDLK_F13 && key <= SDLK_F24) return VK_F1 + 12 + static_cast<uint32_t>(key - SDLK_F13);
    for (const TKeyPair& pair : kKeyTable)
        if (pair.sdl == key) return pair.vk;
    // Layouts whose keys give non-ASCII codes: fall back to the key's place.
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return static_cast<uint32_t>('A' + (scan - SDL_SCANCODE_A));
    // SDL's scan codes put 0 after 9, so zero cannot share this sum and has its own line below.
    if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9) return static_cast<uint32_t>('1' + (scan - SDL_SCANCODE_1));
    if (scan == SDL_SCANCODE_0) return '0';
    return 0;
}

// Works from the place alone: neither the layout nor NumLock changes the answer, unlike
// VirtualKeyFromSdl.
uint32_t WindowsScanCodeFromSdl(SDL_Scancode scan) {
    // The array is indexed from A, so it must keep 26 entries in alphabetical order: Q is entry 16
    // and gives 0x10.
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return kLetterScanCodes[scan - SDL_SCANCODE_A];
    // 1..9 then 0 are 0x02..0x0B.
    if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_0) return 0x02 + static_cast<uint32_t>(scan - SDL_SCANCODE_1);
    // F1 to F10 run from 0x3B to 0x44. F11 and F12 lie outside that run and come from the table.
    if (scan >= SDL_SCANCODE_F1 && scan <= SDL_SCANCODE_F10) return 0x3B + static_cast<uint32_t>(scan - SDL_SCANCODE_F1);
    // F13 to F23 run from 0x64 to 0x6E; F24 breaks the run and is answered on its own.
    if (scan >= SDL_SCANCODE_F13 && scan <= SDL_SCANCODE_F23) return 0x64 + static_cast<uint32_t>(scan - SDL_SCANCODE_F13);
    if (scan == SDL_SCANCODE_F24) return 0x76;
    for (const TScanCodePair& pair : kScanCodeTable)
        if (pair.scan == scan) return pair.windows;
    return 0;
}

}  // namespace platform
