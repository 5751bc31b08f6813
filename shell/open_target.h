// Opening the help file and the links of the about dialogs with the
// desktop's opener. The texts come from the game's environment file, so
// only web and mail addresses and regular files inside the game folder are
// opened: a name that climbs out of the folder, an absolute path or any
// other scheme is refused.
#pragma once
#include <string>
#include <string_view>

// Longest text handed on (a link's text is cut to this first).
inline constexpr size_t kOpenTextMax = 2047;

// "http://", "https://" or "mailto:" (letters in any case) followed by at
// least one byte, with no control byte anywhere.
bool IsOpenableAddress(std::string_view engineText);
// The opener's one argument for the text (engine text): the address itself
// (UTF-8), or the absolute disk path of the regular file of that name inside
// the game folder. False, with nothing to open, for anything else.
bool ChooseOpenTarget(std::string_view engineText, std::string* target);
// Calls the before-error hook (which leaves full screen), then hands the
// target to the desktop's opener. A refused text, or an opener that cannot be
// started, is written to the debug log and stderr and gives false.
bool OpenAddressOrGameFile(std::string_view engineText);
