// The built-ins that reach the desktop: open_url (web and mail addresses
// through the desktop's opener), drag_accept_files and get_drag_filename$
// (files dropped on the main window) and set_wallpaper.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

struct TBuiltinEntry;

void RegisterDesktopBuiltins();
const TBuiltinEntry* GetDesktopBuiltins(size_t* count);

// The drop-accept mode drag_accept_files stored: 0 (the default) takes no
// dropped file; the main window's handler reads it before it takes a drop,
// and mode 2 also restarts the run after a dropped script compiled.
int GetDragAccept();
void SetDragAccept(int mode);

// Longest address handed to the opener.
inline constexpr size_t kAddressMax = 2047;

// The address open_url hands to the opener: the script's text as it is when
// it begins with "http://", "https://" or "mailto:" (letters in any case),
// else "http://" in front; cut to kAddressMax bytes. False, with nothing to
// open, when nothing follows the scheme or the text holds a control byte.
bool MakeOpenableAddress(std::string_view text, std::string* address);
