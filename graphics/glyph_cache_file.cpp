// Writing the open glyph cache.
#include "graphics/glyph_cache_file.h"

void WriteGlyphCache() {
    // No glyph cache is opened before the text renderer exists.
}
