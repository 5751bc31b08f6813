// The glyph-cache built-in: set_font_cache chooses the cache open for
// drawing.
#include "graphics/glyph_cache_builtins.h"

#include <string>

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "graphics/glyph_cache.h"
#include "platform/code_page_text.h"

namespace {

// set_font_cache (face, size, width): writes and closes the open cache,
// then opens the one for the face at cells of 4 x width by 4 x size. Font
// states set before keep their match flags until their font is set again.
int SetFontCache(int argumentCount) {
    const std::string face = platform::CutText(TextArgument(argumentCount, 0), kGlyphCacheFaceSize - 1);
    OpenGlyphCache(face.c_str(), IntArgument(argumentCount, 1), IntArgument(argumentCount, 2));
    PushInt(0);
    return 0;
}

const TBuiltinEntry kGlyphCacheBuiltins[] = {
    PlainBuiltin("set_font_cache", SetFontCache),
};

}  // namespace

void RegisterGlyphCacheBuiltins() { RegisterBuiltins(kGlyphCacheBuiltins); }
