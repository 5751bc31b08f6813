// Writing the open glyph cache back to its file at teardown. The glyph cache
// that text drawing fills comes with the text renderer; until then no cache
// is open and there is nothing to write.
#pragma once

// Writes and closes the open glyph cache (nothing with no open cache).
void WriteGlyphCache();
