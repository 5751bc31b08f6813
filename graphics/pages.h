// Pages: the engine's off-screen pictures (24-bit b, g, r or 8-bit
// palettised, rows top-down, stride padded to 4 bytes), the list of live
// pages and their keep marks, which decide what survives a reset.
#pragma once
#include <cstdint>

struct TPage {
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t keep;       // kept pages survive FreeUnkeptPages and normal release
    int32_t is8Bit;
    int32_t ownsAlpha;  // alphaPage belongs to this page
    int32_t drawMode;   // compositor mode: 1 additive, 3 multiply, else normal
    TPage* alphaPage;   // 8-bit transparency of the same size (0 opaque, 255 clear), or null
    uint8_t* palette;   // 256 entries b, g, r, 0 (8-bit pages), else null
    uint8_t* bits;      // row 0
    uint32_t id;        // the handle scripts hold; never reused within a run
    TPage* prev;
    TPage* next;
};

// A new page linked at the head of the list; pixels not cleared, an 8-bit
// palette all zero. Null when the size is not positive or memory runs out.
TPage* AllocPage(int width, int height, int is8Bit, int keep);
// 24-bit page, every byte 0 (black).
TPage* NewPage(int width, int height, int keep);
// 8-bit page, indices 0, palette a grey ramp.
TPage* NewPage8(int width, int height, int keep);
// 0 freed or nothing to do (null); 1 refused (kept and not forced).
int FreePage(TPage* page, int force);
void FreeUnkeptPages();
void KeepAllPages();
// Detaches the display page, then frees every page whatever its keep flag.
void FreeAllPages();
// Registers FreeAllPages to run at process exit (once).
void RegisterFreeAllPages();
int CountPages();
// 0 when the handle is a live page, 1 when not.
int PageCheck(uint32_t handle);
// The live page of a handle, or null.
TPage* FindPage(uint32_t handle);
