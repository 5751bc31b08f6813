// The engine's own compressed picture formats, RCT (24-bit, optionally a
// difference picture naming its base) and RC8 (8-bit palettised): header
// queries, decoders, the difference base name of the last RCT read, and the
// key that unscrambles scrambled files.
#pragma once

struct TPage;

// Width or height from the file's header; 0 when the header is none of the
// five magics (or cannot be read).
int GetRcWidth(const char* name);
int GetRcHeight(const char* name);
// A new 8-bit page (keep 0) with the file's palette, or null. Clears the
// difference base name.
TPage* LoadRc8(const char* name);
// A new 24-bit page (keep 0), or null. Sets the difference base name ("" for
// a picture without a base).
TPage* LoadRct(const char* name);
// The base picture's file name (with its extension) named by the last RCT
// read; "" when there is none.
void SetDiffBaseName(const char* name);
const char* GetDiffBaseName();
// Derives the unscrambling key from a script's text; an empty text changes
// nothing.
void SetPictureKey(const char* text);
