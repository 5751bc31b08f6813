// The start-up glyph caches: pre-rendered text cells of the face named by
// FC_NAME/FC_WIDTH/FC_HEIGHT (and the second set FC_NAME2...), kept as files
// under "savedata" in the user-data folder.
#pragma once

// Each returns 0 when nothing was to be built (no face or size configured,
// or the file exists already) and -1 when a cache was configured but could
// not be built.
int BuildGlyphCache();
int BuildGlyphCache2();
