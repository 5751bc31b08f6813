// The JPEG reader: the existence test, header-only size queries and the
// loader that decodes a JPEG file (baseline, progressive, colour or grey)
// into a 24-bit page through libjpeg's classic interface. Errors and damage
// abandon the decode through the reader's own error exit: no page, and the
// engine goes on. CMYK files are refused. An alpha name x_ names a file of
// its own (x_.jpg), read like any other.
#pragma once
#include <cstdint>
#include <cstdio>

struct TPage;

// The file exists.
int JpgExists(const char* name);
// From the header only (the header reader keeps its last file); 0 when the
// header cannot be read.
int GetJpgWidth(const char* name);
int GetJpgHeight(const char* name);
// A new 24-bit page (keep 0) with the picture, or null.
TPage* LoadJpg(const char* name);

// The readers over an open file whose picture is its next `extent` bytes
// (an archive entry or a whole file); nothing past them is read.
// True with the size when the header can be read and the file is one this
// reader decodes.
bool ReadJpgHeaderFrom(FILE* file, int64_t extent, int* width, int* height);
// A new 24-bit page with `keep`, or null.
TPage* DecodeJpgFrom(FILE* file, int64_t extent, int keep);

// Forgets the header memo (tests, benchmarks).
void ForgetJpgMemo();
