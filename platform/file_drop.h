// Files dropped on a window: WM_DROPFILES carries a drop id in wParam; the
// handler reads the names with these calls and frees the drop.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window_messages.h"

namespace platform {

// Number of files in the drop (0 for an unknown id).
uint32_t DragQueryFileCount(TWParam drop);
// The index-th file's path in engine text; empty when out of range.
std::string DragQueryFile(TWParam drop, uint32_t index);
// Client point of the drop.
bool DragQueryPoint(TWParam drop, int* x, int* y);
void DragFinish(TWParam drop);

}  // namespace platform
