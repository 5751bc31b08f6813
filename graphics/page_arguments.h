// Built-in arguments that name pages and rectangles, shared by the graphics
// built-ins.
#pragma once
#include "graphics/pages.h"

// The live page whose handle is argument k; null for a stale or forged one.
TPage* PageArgument(int argumentCount, int k);
// Arguments first .. first + 3 as a rectangle (x, y, width, height).
TRect RectArgument(int argumentCount, int first);
