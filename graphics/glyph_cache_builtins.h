// Registration of the glyph-cache built-in (set_font_cache).
#pragma once

void RegisterGlyphCacheBuiltins();
