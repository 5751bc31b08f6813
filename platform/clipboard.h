// The system clipboard's text at the platform edge: engine text in, engine
// text out, UTF-8 on the clipboard.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Replaces the clipboard contents with the text. False when it cannot be set.
bool WriteClipboardText(std::string_view engineText);
// The clipboard's text; empty when it holds none.
std::string ReadClipboardText();

}  // namespace platform
