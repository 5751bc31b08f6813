// SDL key codes to Windows virtual-key codes: letters and digits by their
// ASCII codes, the rest by table. The keypad is taken by scan code so that
// NumLock does not change which slot a key records.
#include "platform/sdl/sdl_keys.h"

#include "platform/virtual_keys.h"

namespace platform {
namespace {

struct TKeyPair {
    SDL_Keycode sdl;
    uint32_t vk;
};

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

struct TScanPair {
    SDL_Scancode scan;
    uint32_t vk;
};

constexpr TScanPair kKeypadTable[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0},        {SDL_SCANCODE_KP_1, VK_NUMPAD1},
    {SDL_SCANCODE_KP_2, VK_NUMPAD2},        {SDL_SCANCODE_KP_3, VK_NUMPAD3},
    {SDL_SCANCODE_KP_4, VK_NUMPAD4},        {SDL_SCANCODE_KP_5, VK_NUMPAD5},
    {SDL_SCANCODE_KP_6, VK_NUMPAD6},        {SDL_SCANCODE_KP_7, VK_NUMPAD7},
    {SDL_SCANCODE_KP_8, VK_NUMPAD8},        {SDL_SCANCODE_KP_9, VK_NUMPAD9},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY}, {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},   {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT}, {SDL_SCANCODE_INTERNATIONAL5, VK_NONCONVERT},
    {SDL_SCANCODE_LANG1, VK_KANA},          {SDL_SCANCODE_LANG2, VK_KANJI},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},
};

}  // namespace

uint32_t VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scan) {
    for (const TScanPair& pair : kKeypadTable)
        if (pair.scan == scan) return pair.vk;
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<uint32_t>(key - SDLK_F1);
    if (key >= SDLK_F13 && key <= SDLK_F24) return VK_F1 + 12 + static_cast<uint32_t>(key - SDLK_F13);
    for (const TKeyPair& pair : kKeyTable)
        if (pair.sdl == key) return pair.vk;
    // Layouts whose keys give non-ASCII codes: fall back to the key's place.
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return static_cast<uint32_t>('A' + (scan - SDL_SCANCODE_A));
    if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9) return static_cast<uint32_t>('1' + (scan - SDL_SCANCODE_1));
    if (scan == SDL_SCANCODE_0) return '0';
    return 0;
}

}  // namespace platform
