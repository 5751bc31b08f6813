// Fuzz target for the rectangle operations and the drawing built-ins: the
// input picks small pages of both depths (with alpha pages of their own
// size or smaller, or none) and a run of operations with rectangles from
// small, negative and huge 32-bit values, source and destination often on
// one page. Nothing may touch memory outside a page, and every clipped
// rectangle must lie inside its page.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "graphics/blit_builtins.h"
#include "graphics/blitters.h"
#include "graphics/page_builtins.h"
#include "graphics/pages.h"
#include "graphics/row_kernels.h"

namespace {

// Turns the fuzz bytes into bytes, words, coordinates and rectangles, moving `at` forward with
// each read. Every other reader goes through Byte, so its bounds test is the only one needed.
struct TInput {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Past the end this yields 0 and leaves `at` alone, so a step cut short by the end of the
    // input still runs, with zeros for what is missing.
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int32_t Word() {
        uint32_t v = 0;
        // Little-endian: the bytes 01 00 00 80 give 0x80000001, which is INT32_MIN + 1.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    // Mostly coordinates near the pages, sometimes anything at all.
    int32_t Coordinate() {
        const uint8_t kind = Byte();
        // Kinds 0 to 159 give -64 to 191, kinds to 199 give -512 to 508 in steps of 4, and the
        // next two groups of 20 lie within 255 of either end of the 32-bit range. An exhausted
        // input reads kind 0 and byte 0, hence -64.
        if (kind < 160) return static_cast<int32_t>(Byte()) - 64;
        if (kind < 200) return static_cast<int32_t>(Byte()) * 4 - 512;
        if (kind < 220) return INT32_MAX - Byte();
        if (kind < 240) return INT32_MIN + Byte();
        return Word();
    }
    // Braces fix the evaluation order from left to right, so the same bytes always make the same
    // rectangle.
    TRect Rect() { return TRect{Coordinate(), Coordinate(), Coordinate(), Coordinate()}; }
    bool Done() const { return at >= size; }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

// Empty rectangles fail too, so this suits only a clip that reported something left. The sums are
// 64-bit because x = 1 with w = INT32_MAX would overflow 32 bits.
bool Inside(const TPage* page, const TRect& r) {
    return r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && int64_t{r.x} + r.w <= page->width &&
           int64_t{r.y} + r.h <= page->height;
}

// Pushes the arguments last to first, leaving the first on top, and takes one value off after the
// dispatch so that the stack does not grow from step to step.
void CallBuiltin(const char* name, const std::vector<int32_t>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) PushInt(*it);
    bool retry = false;
    DispatchBuiltin(ComputeBuiltinSelector(name), static_cast<int>(args.size()), 0, &retry);
    PopValue();
}

// The step loop picks from this table with % 5 and from the next with % 8; those numbers must
// follow the tables' lengths.
const char* const kCopyBuiltins[] = {"grp_copy", "grp_swap", "grp_extcopy", "grp_mulcopy", "grp_revmulcopy"};
const char* const kBoxBuiltins[] = {"grp_boxfill", "grp_extboxfill", "grp_mulboxfill", "grp_overlayboxfill",
                                    "grp_reverse", "grp_sepia", "grp_point_set", "grp_point_get"};

// Keeps the registration and thread 0 to the first input; later inputs in the process reuse both.
bool Started = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Started) {
        Started = true;
        SetReleaseMode(1);  // script errors are silent: only memory matters here
        RegisterPageBuiltins();
        RegisterBlitBuiltins();
        SwitchThread(NewThread(0));
    }
    TInput in{data, size};
    // Taken before any page is made, for the leak check at the end.
    const int before = CountPages();
    TPage* pages[3];
    for (TPage*& page : pages) {
        const int w = 1 + in.Byte() % 33, h = 1 + in.Byte() % 33;
        // One byte serves three choices: bit 0 the depth, bits 1 and 2 the alpha page, and the
        // whole value the fill. For example, 5 gives an 8-bit page filled with 5 and a smaller
        // alpha page.
        const uint8_t kind = in.Byte();
        page = (kind & 1) ? NewPage8Uncleared(w, h, 0) : NewPageUncleared(w, h, 0);
        // The page comes uncleared, so the whole stride is filled to keep the run dependent on the
        // input alone.
        std::memset(page->bits, kind, static_cast<size_t>(page->stride) * page->height);
        const uint8_t alpha = (kind >> 1) % 4;  // none, own size, smaller, larger
        if (alpha != 0) {
            // The 1 + keeps the smaller size above zero: w = 33 gives 9 and w = 3 gives 1.
            const int aw = alpha == 1 ? w : alpha == 2 ? 1 + w / 4 : w + 3;
            const int ah = alpha == 1 ? h : alpha == 2 ? 1 + h / 4 : h + 1;
            page->alphaPage = NewPage8(aw, ah, 0);
            // The cleanup loop frees the alpha page only when this is set.
            page->ownsAlpha = 1;
            std::memset(page->alphaPage->bits, in.Byte(), static_cast<size_t>(page->alphaPage->stride) * ah);
        }
    }
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i * 7);

    // Each step eats at least its op byte, and the cap of 256 bounds the time a long input can
    // take.
    for (int step = 0; step < 256 && !in.Done(); ++step) {
        const uint8_t op = in.Byte();
        TPage* a = pages[in.Byte() % 3];
        // A quarter of the byte values choose `a` outright and the rest draw again from three
        // pages, so about half the steps have one page as both source and destination.
        TPage* b = (in.Byte() & 3) == 0 ? a : pages[in.Byte() % 3];  // often one page
        TRect r = in.Rect(), s = in.Rect();
        const int32_t value = in.Coordinate();
        // Set at every step, so no step depends on the path left by an earlier one.
        SetRowKernelPath((op & 0x80) ? kRowPathPlain : kRowPathFast);
        switch (op % 24) {
            case 0: FillPageRect(a, r, value); break;
            case 1: BlendFillPageRect(a, r, value, value); break;
            case 2: CopyPageRect(a, r, b, s); break;
            case 3: SwapPageRect(a, r, b, s); break;
            case 4: BlendPageRect(a, r, b, s, value); break;
            case 5: MaskedCopyRect(a, r, b, s, value); break;
            case 6: AddCopyRect(a, r, b, s, value); break;
            case 7: MulBlendRect(a, r, b, s, value); break;
            case 8: MulCopyRect(a, r, b, s); break;
            case 9: RevMulCopyRect(a, r, b, s); break;
            case 10: PaintThroughMask(a, r, b, s, value); break;
            case 11: MakeAlfaTableRect(a, b, table); break;
            // The returned page belongs to this step and is freed at once, or the final page count
            // would not match.
            case 12: FreePage(AlfaTabledCopyRect(a, table), 0); break;
            case 13: MulFillRect(a, r, value); break;
            case 14: OverlayFillRect(a, r, value); break;
            case 15: ReverseRect(a, r); break;
            case 16: SepiaRect(a, r, value, ~value, op & 1, value); break;
            case 17: SepiaPalette(a, value, ~value, op & 1, value); break;
            // A return of 0 means part of the rectangle is left; otherwise all four fields must be
            // zero.
            case 18:
                if (ClipRectToPage(a, &r) == 0) Check(Inside(a, r));
                else Check(r.x == 0 && r.y == 0 && r.w == 0 && r.h == 0);
                break;
            case 19:
                // Both rectangles must come back the same size, since one is copied onto the
                // other. When nothing is left, only the widths and heights are checked.
                if (ClipRectPair(a, &r, b, &s) == 0) Check(Inside(a, r) && Inside(b, s) && r.w == s.w && r.h == s.h);
                else Check(r.w == 0 && r.h == 0 && s.w == 0 && s.h == 0);
                break;
            case 20:
            case 21: {
                const char* name = kCopyBuiltins[in.Byte() % 5];
                // With bit 6 of op set, the source handle is an arbitrary word, which tries the
                // built-in's handling of handles that name no page.
                const int32_t src = (op & 0x40) ? in.Word() : static_cast<int32_t>(PageHandle(a));
                CallBuiltin(name, {src, r.x, r.y, r.w, r.h, static_cast<int32_t>(PageHandle(b)), s.x, s.y, value});
                break;
            }
            case 22: {
                const char* name = kBoxBuiltins[in.Byte() % 8];
                CallBuiltin(name, {static_cast<int32_t>(PageHandle(a)), r.x, r.y, r.w, r.h, value, value, value});
                break;
            }
            // Not done through CallBuiltin, which can push only integers. The array is the tenth
            // and last argument, so it is pushed before the nine integers.
            default: {
                std::vector<int32_t> args = {static_cast<int32_t>(PageHandle(a)), r.x, r.y, r.w, r.h,
                                             static_cast<int32_t>(PageHandle(b)), s.x, s.y,
                                             static_cast<int32_t>(PageHandle(pages[op % 3]))};
                // The table argument is an int array of 256 elements.
                TScriptValue array{};
                array.type = kTypeIntArray;
                array.arr = NewScriptArray(kTypeInt, 1, 1, 256);
                // Elements may be negative or far above 255, so the built-in also meets table
                // values that do not fit a byte.
                for (int i = 0; i < 256; ++i) ArrayElements(array.arr)[i].i = in.Coordinate();
                PushValue(&array);
                for (auto it = args.rbegin(); it != args.rend(); ++it) PushInt(*it);
                bool retry = false;
                DispatchBuiltin(ComputeBuiltinSelector("grp_alfa_tabled_copy"), 10, 0, &retry);
                PopValue();
                break;
            }
        }
    }
    for (TPage* page : pages) {
        // The alpha page goes first, because the pointer to it is read from the page freed next.
        if (page->ownsAlpha) FreePage(page->alphaPage, 1);
        FreePage(page, 1);
    }
    // Catches a page leaked or freed once too often by any of the steps.
    Check(CountPages() == before);
    return 0;
}
