// Page and rectangle arguments of the graphics built-ins (see
// page_arguments.h).
#include "graphics/page_arguments.h"

#include "engine/inline_builtins.h"

TPage* PageArgument(int argumentCount, int k) {
    return FindPage(static_cast<uint32_t>(IntArgument(argumentCount, k)));
}

TRect RectArgument(int argumentCount, int first) {
    return TRect{IntArgument(argumentCount, first), IntArgument(argumentCount, first + 1),
                 IntArgument(argumentCount, first + 2), IntArgument(argumentCount, first + 3)};
}
