// The list of font files added at run time.
#include "graphics/fonts.h"

void RemoveFont() {
    // load_font is not built yet, so no font file has been added.
}

