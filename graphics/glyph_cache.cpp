// Building the start-up glyph caches (see glyph_cache.h). The renderer that
// fills a cache comes with the font layer; until then a configured cache is
// reported as not built and the text renderer draws without one.
#include "graphics/glyph_cache.h"

#include <cstdio>

#include "engine/user_data_path.h"
#include "platform/path_resolver.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"

namespace {

int BuildFromKeys(const char* nameKey, const char* widthKey, const char* heightKey) {
    char face[260];
    GetEnvString(nameKey, face, sizeof face, "");
    const int width = GetEnvInt(widthKey, 0);
    const int height = GetEnvInt(heightKey, 0);
    if (face[0] == '\0' || width == 0 || height == 0) return 0;
    // An existing cache file is never rebuilt.
    char name[400];
    std::snprintf(name, sizeof name, "savedata\\%s_%s_%03dx%03d.fcd", GetEnvFontCacheSmart() != 0 ? "fca" : "fc",
                  face, 4 * width, 4 * height);
    const char* path = MakeUserDataPath(name);
    if (path != nullptr && path[0] != '\0' && platform::IsRegularFile(path)) return 0;  // a host path
    std::fprintf(stderr, "lumeto: glyph cache for %s not built (no glyph renderer yet)\n", nameKey);
    return -1;
}

}  // namespace

int BuildGlyphCache() { return BuildFromKeys("FC_NAME", "FC_WIDTH", "FC_HEIGHT"); }

int BuildGlyphCache2() { return BuildFromKeys("FC_NAME2", "FC_WIDTH2", "FC_HEIGHT2"); }
