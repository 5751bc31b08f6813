// The page built-ins: page_create and its variants, page_drawmode,
// page_release, page_is_exist, page_len_x/y, page_set_antidata,
// get_alfapage, grp_point_get/set, rgb and rgba.
#include "graphics/page_builtins.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "graphics/dirty_tiles.h"
#include "graphics/page_arguments.h"
#include "graphics/pages.h"
#include "graphics/picture_cache.h"
#include "graphics/sprites.h"

namespace {

// Every built-in here returns through this helper once, error paths included, so a call leaves one
// value on the stack. The 0 it returns is not the script's result; that is the pushed value.
int Finish(int result) {
    PushInt(result);
    return 0;
}

// Reads page->id before the list is searched, so the pointer must be null or readable. FreePage
// nulls every live page's alphaPage that points at the page it frees, which keeps this true for
// the alpha pages passed in.
bool IsLive(const TPage* page) { return page != nullptr && FindPage(page->id) == page; }

// page_create and page_create_withalfa: the size rule, then the page.
TPage* CreateSizedPage(int argumentCount, const char* message) {
    int w = IntArgument(argumentCount, 0);
    int h = IntArgument(argumentCount, 1);
    // The depth argument is optional: left out or non-zero gives a 24-bit page, 0 an 8-bit one.
    const int full = argumentCount > 2 ? IntArgument(argumentCount, 2) : 1;
    if (w <= 0 || h <= 0) {
        // The message is the format itself: it is source text, which the reporter
        // converts, while arguments are taken as engine text. None holds a '%'.
        ReportScriptError(message);
        // Each side is raised on its own, so 0 x 50 becomes 1 x 50 and the script still gets a
        // usable page after the report.
        if (w <= 0) w = 1;
        if (h <= 0) h = 1;
    }
    // A size too large to address gives no page (handle 0).
    return full != 0 ? NewPage(w, h, 0) : NewPage8(w, h, 0);
}

int PageCreate(int argumentCount) {
    return Finish(PageHandle(CreateSizedPage(argumentCount, "page_create : 大きさが０以下のページは作成できません")));
}

int PageCreateWithAlfa(int argumentCount) {
    TPage* page = CreateSizedPage(argumentCount, "page_create_withalfa : 大きさが０以下のページは作成できません");
    if (page != nullptr) {
        page->alphaPage = NewPage8(page->width, page->height, 0);  // cleared: fully opaque
        // Ownership makes page_release and page_set_antidata free this alpha page together with
        // its link; without it the alpha page would outlive its owner.
        page->ownsAlpha = page->alphaPage != nullptr ? 1 : 0;
    }
    return Finish(PageHandle(page));
}

// Loads the picture of a script name; a missing one is reported and stands
// in as a cleared 1 x 1 page. `loaded` tells whether a file was found.
TPage* LoadNamedPicture(const std::string& name, bool* loaded) {
    char resolved[kPictureNameMax + 1] = "";
    *loaded = false;
    // A name too long for a path buffer is a missing file.
    const int found = name.size() <= kPictureNameMax ? FindPictureFile(name.c_str(), resolved) : -1;
    // Covers both a file not found and a name too long to look up.
    if (found != 0) {
        ReportScriptError("page_create_file : ファイル[%s]が存在しません", PictureBaseName(name.c_str()).c_str());
        return IsMaskName(name.c_str()) ? NewPage8(1, 1, 0) : NewPage(1, 1, 0);
    }
    *loaded = true;
    // `loaded` is already true here, even if LoadPicture gives no page, so callers have to test
    // the pointer as well.
    return LoadPicture(resolved);
}

int PageCreateFile(int argumentCount) {
    bool loaded = false;
    return Finish(PageHandle(LoadNamedPicture(TextArgument(argumentCount, 0), &loaded)));
}

int PageCreateFileWithAlfa(int argumentCount) {
    const std::string name = TextArgument(argumentCount, 0);
    bool loaded = false;
    TPage* page = LoadNamedPicture(name, &loaded);
    if (page != nullptr && loaded) {
        // The alpha picture is found by name alone: a base name of bg01 looks for bg01_. When
        // there is none, the page is returned without alpha and nothing is reported.
        const std::string alphaName = PictureBaseName(name.c_str()) + "_";
        char resolved[kPictureNameMax + 1] = "";
        if (alphaName.size() <= kPictureNameMax && FindPictureFile(alphaName.c_str(), resolved) == 0) {
            TPage* alpha = LoadPicture(resolved);
            // Every kernel reads an alpha page as one byte per pixel of its
            // owner: one of another depth or size is not attached.
            if (alpha != nullptr && alpha->is8Bit && alpha->width == page->width && alpha->height == page->height) {
                page->alphaPage = alpha;
                page->ownsAlpha = 1;
            } else {
                FreePage(alpha, 0);
            }
        }
    }
    return Finish(PageHandle(page));
}

int PageDrawMode(int argumentCount) {
    TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) {
        ReportScriptError("page_drawmode : ページが存在しません");
        return Finish(0);
    }
    if (page->is8Bit) {
        ReportScriptError("page_drawmode : ８ビットページは変更できません");
        return Finish(0);
    }
    const int mode = IntArgument(argumentCount, 1);
    // Setting the mode a page already has costs no redraw. A real change marks the whole page
    // dirty, since the mode belongs to all its pixels.
    if (mode != page->drawMode) {
        page->drawMode = mode;
        MarkPageRect(page, TRect{0, 0, page->width, page->height});
    }
    return Finish(0);
}

int PageRelease(int argumentCount) {
    TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) {
        ReportScriptError("page_release : ページが存在しません");
        return Finish(0);
    }
    // Tested before anything is freed, so a refused release leaves both the page and its alpha
    // page intact.
    if (IsSpriteSourcePage(page)) {
        ReportScriptError("page_release : 指定されたページはスプライトに参照されています\n先にスプライトを解放してください");
        return Finish(0);
    }
    // The alpha page goes first, while its owner's pointer to it can still be read. FreePage then
    // clears alphaPage and ownsAlpha in every page that used it, this one included.
    if (page->ownsAlpha && IsLive(page->alphaPage)) FreePage(page->alphaPage, 0);
    FreePage(page, 0);  // a kept page stays, silently
    return Finish(0);
}

int PageIsExist(int argumentCount) { return Finish(PageArgument(argumentCount, 0) != nullptr ? 1 : 0); }

int PageLenX(int argumentCount) {
    const TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) {
        ReportScriptError("page_len_x : ページが存在しません");
        // No live page has a width of 0, because AllocPage refuses it, so 0 can only mean the
        // error.
        return Finish(0);
    }
    return Finish(page->width);
}

int PageLenY(int argumentCount) {
    const TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) {
        ReportScriptError("page_len_y : ページが存在しません");
        return Finish(0);
    }
    return Finish(page->height);
}

int PageSetAntidata(int argumentCount) {
    TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) {
        ReportScriptError("set_antidata : 設定の親ページが存在しません");
        return Finish(0);
    }
    const uint32_t alphaHandle = static_cast<uint32_t>(IntArgument(argumentCount, 1));
    TPage* alpha = nullptr;
    // Handle 0 skips the checks and detaches the present alpha page. Any other handle must pass
    // them all before the page is touched, so a failed call keeps the old alpha page attached.
    if (alphaHandle != 0) {
        alpha = FindPage(alphaHandle);
        if (alpha == nullptr) {
            ReportScriptError("set_antidata : αページが存在しません");
            return Finish(0);
        }
        if (!alpha->is8Bit) {
            ReportScriptError("page_set_antidata : αデータのページは８ビットで無いといけません");
            return Finish(0);
        }
        if (alpha->width != page->width || alpha->height != page->height) {
            ReportScriptError("page_set_antidata : ページの大きさをそろえる必要が有ります。");
            return Finish(0);
        }
    }
    if (page->ownsAlpha) {
        // Attaching the owned alpha page again keeps it alive; freeing it
        // here would leave the page pointing at freed memory.
        if (page->alphaPage != alpha) FreePage(page->alphaPage, 0);
        // From here the page only borrows its alpha page, even one it owned before: releasing the
        // page no longer frees it, and the script has to release it by its own handle.
        page->ownsAlpha = 0;
    }
    // Must follow the free above, since FreePage nulls this same field when it drops the old alpha
    // page.
    page->alphaPage = alpha;
    return Finish(0);
}

int GetAlfaPage(int argumentCount) {
    const uint32_t handle = static_cast<uint32_t>(IntArgument(argumentCount, 0));
    // A sprite handle is tried first and stands for the page the sprite draws from; anything else
    // is looked up as a page.
    const TPage* page = SpriteCheck(handle) == 0 ? GetSpriteSourcePage(handle) : FindPage(handle);
    if (page == nullptr) {
        ReportScriptError("get_alfapage : 指定ページが存在しません");
        return Finish(0);
    }
    return Finish(PageHandle(page->alphaPage));
}

int GrpPointGet(int argumentCount) {
    const TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) {
        ReportScriptError("grp_point_get : ページが存在しません");
        return Finish(0);
    }
    const int x = IntArgument(argumentCount, 1);
    const int y = IntArgument(argumentCount, 2);
    // -1 cannot be mistaken for a colour, as colours lie between 0 and 0xFFFFFF.
    if (x < 0 || y < 0 || x >= page->width || y >= page->height) return Finish(-1);
    const uint8_t* p = PagePixel(page, x, y);
    // Palette entries are 4 bytes, so pixel value 3 reads its colour from byte 12 on.
    if (page->is8Bit) p = page->palette + *p * 4;
    // The third byte lands lowest, matching the order of rgb: bytes 10, 20, 30 give 30 + 20 * 256
    // + 10 * 65536 = 660510, the same as rgb(30, 20, 10).
    return Finish(p[2] | p[1] << 8 | p[0] << 16);
}

int GrpPointSet(int argumentCount) {
    TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) {
        ReportScriptError("grp_point_set : ページが存在しません");
        return Finish(0);
    }
    // A 1 x 1 rectangle lets the clipper serve as the bounds test; a point outside the page is
    // ignored without a report.
    TRect rect{IntArgument(argumentCount, 1), IntArgument(argumentCount, 2), 1, 1};
    const int colour = IntArgument(argumentCount, 3);
    if (ClipRectToPage(page, &rect) != 0) return Finish(0);
    uint8_t* p = PagePixel(page, rect.x, rect.y);
    if (page->is8Bit) {
        // An 8-bit page stores the low byte as a palette index, with no colour matching. On the
        // grey ramp, setting 5 makes grp_point_get return 0x050505.
        p[0] = static_cast<uint8_t>(colour);
    } else {
        p[0] = static_cast<uint8_t>(colour >> 16);
        p[1] = static_cast<uint8_t>(colour >> 8);
        p[2] = static_cast<uint8_t>(colour);
    }
    MarkPageRect(page, rect);
    return Finish(0);
}

// Clamping keeps a channel from spilling into its neighbour's bits: 300 becomes 255 and -5 becomes
// 0.
int Channel(int argumentCount, int k) { return std::clamp(IntArgument(argumentCount, k), 0, 255); }

int Rgb(int argumentCount) {
    return Finish(Channel(argumentCount, 0) | Channel(argumentCount, 1) << 8 | Channel(argumentCount, 2) << 16);
}

int Rgba(int argumentCount) {
    // Built unsigned because a fourth channel of 128 or more reaches the top bit.
    const uint32_t value = static_cast<uint32_t>(Channel(argumentCount, 0)) |
                           static_cast<uint32_t>(Channel(argumentCount, 1)) << 8 |
                           static_cast<uint32_t>(Channel(argumentCount, 2)) << 16 |
                           static_cast<uint32_t>(Channel(argumentCount, 3)) << 24;
    // Such values are pushed as negative numbers: rgba(0, 0, 0, 255) is 0xFF000000, which the
    // script sees as -16777216.
    return Finish(static_cast<int32_t>(value));
}

const TBuiltinEntry kPageBuiltins[] = {
    PlainBuiltin("page_create", PageCreate),
    PlainBuiltin("page_create_withalfa", PageCreateWithAlfa),
    PlainBuiltin("page_create_file", PageCreateFile),
    PlainBuiltin("page_create_file_withalfa", PageCreateFileWithAlfa),
    PlainBuiltin("page_drawmode", PageDrawMode),
    PlainBuiltin("page_release", PageRelease),
    PlainBuiltin("page_is_exist", PageIsExist),
    PlainBuiltin("page_len_x", PageLenX),
    PlainBuiltin("page_len_y", PageLenY),
    PlainBuiltin("page_set_antidata", PageSetAntidata),
    PlainBuiltin("get_alfapage", GetAlfaPage),
    PlainBuiltin("grp_point_get", GrpPointGet),
    PlainBuiltin("grp_point_set", GrpPointSet),
    PlainBuiltin("rgb", Rgb),
    PlainBuiltin("rgba", Rgba),
};

}  // namespace

void RegisterPageBuiltins() { RegisterBuiltins(kPageBuiltins); }

// The count comes from the array itself, so it follows added entries. The table is static and
// stays valid; the caller must not free it.
const TBuiltinEntry* GetPageBuiltins(size_t* count) {
    *count = sizeof kPageBuiltins / sizeof kPageBuiltins[0];
    return kPageBuiltins;
}
