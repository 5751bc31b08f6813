// The BMP reader, entirely the engine's own: uncompressed 8-, 24- and 32-bit
// files give an 8-bit page with the file's palette, a 24-bit page, or a
// 24-bit page with an 8-bit page holding 255 - A. Every field of the headers
// is checked against the real size of the file before it is used. The
// reader keeps the pages of its last file, so the tests, the size queries
// and the load of one picture read it once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct TPage;

// Plain name: the file exists. Alpha name x_: x.bmp exists and reading it
// gives both a colour page and an 8-bit page (a 32-bit file whose alpha
// bytes are not all 0).
int BmpExists(const char* name);
// Plain name: the colour page's size, else (an 8-bit file) the 8-bit page's;
// alpha name: the 8-bit page's size of x.bmp; 0 when there is no such page.
int GetBmpWidth(const char* name);
int GetBmpHeight(const char* name);
// Plain name: a copy (keep 0) of the colour page, else of the 8-bit page
// with its palette; alpha name: a copy of x.bmp's 8-bit page; null when
// there is none.
TPage* LoadBmp(const char* name);

// The reader over a whole file's bytes (nothing outside them is read): the
// colour page (24-bit) and the 8-bit page that the file gives, each with
// `keep`, either may be null; false (and no pages) when the file is not a
// BMP this reader reads, or is cut short.
bool DecodeBmp(const uint8_t* data, size_t size, int keep, TPage** colour, TPage** eightBit);

// Forgets the memo and frees its kept pages (tests, benchmarks).
void ForgetBmpMemo();
