// Shared by the dialog, menu-bar and status-bar models and the views that
// draw them: display text made safe to draw, and one change counter that
// tells a view its models moved since it last drew.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Engine text (the active code page) as display text: converted once, with
// a replacement character for every byte sequence that does not convert.
std::string ToDisplayText(std::string_view engineText);
// UTF-8 from the sources or the player: every invalid sequence becomes
// U+FFFD, so what a view draws is always well-formed.
std::string SanitizeUtf8(std::string_view utf8);

// Bumped by every change to a dialog, menu-bar or status-bar model.
void NoteUiChanged();
uint64_t GetUiVersion();

}  // namespace platform
