// The PNG reader: existence tests, header-only size queries and the loader
// that gives a page holding a PNG file's colour picture or, for an alpha
// name x_, the alpha channel of x.png (0 opaque, 255 transparent). Only 8-bit
// samples of the five colour types are read; palettes, grey, tRNS and Adam7
// are converted here, libpng delivering rows in b, g, r order. The header
// reader and the decoder each keep their last file, so the tests, the size
// queries and the load of one picture read it once.
#pragma once
#include <cstdint>
#include <cstdio>

struct TPage;

// The reader's result codes. They travel as a TPngResult thrown and caught
// inside the reader; only the code leaves it.
enum TPngResultCode : int {
    kPngOk = 0,
    kPngOpenFailed = 1,
    kPngNoReadStruct = 2,
    kPngNoInfoStruct = 3,
    kPngBadColourType = 4,
    kPngBadBitDepth = 5,
    kPngBadInterlace = 6,
    kPngLibraryError = 7,  // reported by libpng, or a damaged or implausible file
};

// What a header registers: a colour size for every accepted file, an alpha
// size when decoding gives an alpha page (an alpha channel or a tRNS chunk).
struct TPngHeader {
    int width = 0;
    int height = 0;
    bool hasColourSize = false;
    bool hasAlphaSize = false;
};

// Plain name: the file exists. Alpha name x_: x.png exists and its header
// registers an alpha size.
int PngExists(const char* name);
// From the header only: the colour size for a plain name, the alpha size for
// an alpha name; 0 when that size is not registered.
int GetPngWidth(const char* name);
int GetPngHeight(const char* name);
// Alpha name x_: a copy (8-bit, grey ramp, keep 0) of x.png's alpha page;
// plain name: a copy (24-bit, keep 0) of the colour page; null when there is
// none. A failed read shows the box "PNG エラー" once per file.
TPage* LoadPng(const char* name);

// The readers over an open file whose picture is its next `extent` bytes
// (an archive entry or a whole file); nothing past them is read. They show
// no box and keep nothing.
int ReadPngHeaderFrom(FILE* file, int64_t extent, TPngHeader* header);
// The colour page (24-bit) and, when the file has alpha or tRNS, the alpha
// page (8-bit, grey ramp), both with `keep`; on any result but kPngOk
// neither exists.
int DecodePngFrom(FILE* file, int64_t extent, int keep, TPage** colour, TPage** alpha);

// Forgets both memos and frees the decoder's kept pages (tests, benchmarks).
void ForgetPngMemos();
