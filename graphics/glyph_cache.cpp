// Building the start-up glyph caches (see glyph_cache.h). The renderer that
// fills a cache comes with the font layer; until then a configured cache is
// reported as not built and the text renderer draws without one.
#include "graphics/glyph_cache.h"

#include <cstdio>

#include "shell/env_file.h"

namespace {

int BuildFromKeys(const char* nameKey, const char* widthKey, const char* heightKey) {
    char face[260];
    GetEnvString(nameKey, face, sizeof face, "");
    const int width = GetEnvInt(widthKey, 0);
    const int height = GetEnvInt(heightKey, 0);
    if (face[0] == '\0' || width == 0 || height == 0) return 0;
    std::fprintf(stderr, "lumeto: glyph cache for %s not built (no glyph renderer yet)\n", nameKey);
    return -1;
}

}  // namespace

int BuildGlyphCache() { return BuildFromKeys("FC_NAME", "FC_WIDTH", "FC_HEIGHT"); }

int BuildGlyphCache2() { return BuildFromKeys("FC_NAME2", "FC_WIDTH2", "FC_HEIGHT2"); }
