// What the picture readers share: the file an alpha name stands for, the
// reader memos' name comparison, page copies, and the bound that every
// picture size read from a file must pass before a page is made.
#pragma once
#include <cstdint>
#include <string>

struct TPage;

// The file whose alpha channel an alpha name stands for: "x_.png" gives
// "x.png" (the "_" before the extension is dropped).
std::string AlphaSourceName(const char* name);

// Whether a reader memo holds this file name (ASCII letters folded,
// double-byte characters kept).
bool IsSameFileName(const std::string& memo, const char* name);

// A new page of the same size and depth (palette included) with the same
// pixel bytes, or null when no page can be made.
TPage* CopyPicturePage(const TPage* page, int keep);

// A picture of this size may be made from a file of `fileBytes` bytes: both
// sides positive and within 32 bits, a 24-bit page of that size within what
// a page may hold, and no more sample bytes (width x height x
// `sampleBytesPerPixel`) than the format can expand `fileBytes` to, with a
// fixed allowance so that small files of plain colour still decode. Sizes
// read from files pass it before anything is allocated for them.
bool IsPlausiblePictureSize(int64_t width, int64_t height, int64_t sampleBytesPerPixel, int64_t fileBytes,
                            int64_t maxExpansion);

// The live page of an id that a reader kept, or null once it has gone.
TPage* FindKeptPage(uint32_t id);
