// Conversion between the engine's byte strings (the active code page, 932 by
// default) and UTF-8 at the platform edge: window titles, boxes, clipboard,
// file names, fonts.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The active code page for engine text (932 Shift-JIS unless set).
int GetActiveCodePage();
void SetActiveCodePage(int codePage);

// Engine text (active code page) to UTF-8 and back. Bytes that do not
// convert are replaced by '?', so the result is always usable.
std::string ToUtf8(std::string_view engineText);
std::string FromUtf8(std::string_view utf8);

// Explicit code pages (932 Shift-JIS, 949 Korean, 65001 UTF-8).
std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage);

// True when `byte` starts a double-byte character in the active code page.
bool IsLeadByte(unsigned char byte);

// True when `byte` can follow a lead byte in the active code page. A lead
// byte followed by anything else ('/' or '.', say) is not a character.
bool IsTrailByte(unsigned char byte);

// True when `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace platform
