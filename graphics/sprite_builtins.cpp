// The sprite built-ins that create, release, paste, place, clip, order,
// hide and query sprites, and the redraw-lock built-ins. They change sprite
// records and mark dirty areas; the frame compositor draws.
#include "graphics/sprite_builtins.h"

#include <cstdint>
#include <string>

#include "engine/dispatcher.h"
#include "engine/engine_clock.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "graphics/compositor.h"
#include "graphics/dirty_tiles.h"
#include "graphics/display.h"
#include "graphics/page_arguments.h"
#include "graphics/pages.h"
#include "graphics/picture_cache.h"
#include "graphics/sprite_animation.h"
#include "graphics/sprites.h"

namespace {

// Used by sprite_create and by sprite_clip, so both report a bad size in the same words.
constexpr const char kSizeMessage[] = "sprite_create : 大きさが０以下のスプライトは作成できません";
constexpr const char kDestMessage[] = "sprite_create : 転送先ページが存在しません";

int Finish(int result) {
    PushInt(result);
    return 0;
}

// Handles are unsigned and script integers signed. The cast keeps the bits, and the cast back in
// SpriteArgument recovers the same handle.
int FinishHandle(uint32_t handle) { return Finish(static_cast<int32_t>(handle)); }

// The live sprite of argument k; otherwise the message (a format without
// arguments) is reported and null returned.
TSprite* SpriteArgument(int argumentCount, int k, const char* message) {
    TSprite* sprite = FindSprite(static_cast<uint32_t>(IntArgument(argumentCount, k)));
    if (sprite == nullptr) ReportScriptError(message);
    return sprite;
}

// Argument counts other than 1, 5 and 6 are reported; fewer than 5 are then
// read as 1, more than 6 as 6.
int CreationArgumentCount(int argumentCount, const char* message) {
    if (argumentCount == 1 || argumentCount == 5 || argumentCount == 6) return argumentCount;
    ReportScriptError(message);
    return argumentCount < 5 ? 1 : 6;
}

// Takes the count given by CreationArgumentCount, not the raw one, so the rectangle is read only
// when all four of its numbers were passed. The page must not be null.
TRect CreationRect(int argumentCount, int count, const TPage* page) {
    if (count == 1) return TRect{0, 0, page->width, page->height};
    return TRect{IntArgument(argumentCount, 1), IntArgument(argumentCount, 2), IntArgument(argumentCount, 3),
                 IntArgument(argumentCount, 4)};
}

// Nothing is allocated until every argument has been checked, so the early returns have nothing to
// free. The page stays the script's own: autoRelease is not set here.
int CreateSpriteFromPage(int argumentCount, bool transform) {
    TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) {
        ReportScriptError("sprite_create : ページが存在しません");
        return Finish(0);
    }
    const int count = CreationArgumentCount(
        argumentCount, "sprite_create : パラメータは１個か５個か６個(_no, _x, _y, _xl, _y, _topage)のどれかにして下さい");
    TRect rect = CreationRect(argumentCount, count, page);
    TPage* dest = GetDisplayPage();
    if (count == 6) {
        dest = PageArgument(argumentCount, 5);
        if (dest == nullptr) {
            ReportScriptError(kDestMessage);
            return Finish(0);
        }
    }
    // A size of 0 or below is reported but does not stop the creation: -5 by 20 becomes 1 by 20.
    if (rect.w <= 0 || rect.h <= 0) {
        ReportScriptError(kSizeMessage);
        if (rect.w <= 0) rect.w = 1;
        if (rect.h <= 0) rect.h = 1;
    }
    TSprite* sprite = NewSprite(page, rect.x, rect.y, rect.w, rect.h, dest);
    if (transform) sprite->transform = 1;
    return FinishHandle(SpriteHandle(sprite));
}

int SpriteCreate(int argumentCount) { return CreateSpriteFromPage(argumentCount, false); }
int SpriteCreateExt(int argumentCount) { return CreateSpriteFromPage(argumentCount, true); }

// The picture of a sprite file as a new page. While it is missing: in
// release mode a 1 x 1 page stands in; otherwise the error box asks, and
// Retry looks again (Cancel ends the program). Null when a found file gives
// no picture.
TPage* LoadSpritePicture(const std::string& name) {
    char resolved[kPictureNameMax + 1] = "";
    for (;;) {
        // A name too long for a path buffer is a missing file.
        const int found = name.size() <= kPictureNameMax ? FindPictureFile(name.c_str(), resolved) : -1;
        // A found file that cannot be loaded returns null here and is not asked for again; only a
        // missing file goes round the loop.
        if (found == 0) return LoadPicture(resolved);
        if (GetReleaseMode() == 1) return IsMaskName(name.c_str()) ? NewPage8(1, 1, 0) : NewPage(1, 1, 0);
        ReportScriptError("sprite_create_file : ファイル[%s]が存在しません", PictureBaseName(name.c_str()).c_str());
    }
}

// For failures before the mask is attached: the picture does not know of it yet, so each must be
// freed.
void FreePictureAndMask(TPage* page, TPage* mask) {
    FreePage(mask, 0);
    FreePage(page, 0);
}

// The loaded page belongs to this function until a sprite takes it, so each failure after loading
// frees it before returning. The caller gets 0 and no page is left behind.
int CreateSpriteFromFile(int argumentCount, bool transform) {
    const std::string name = TextArgument(argumentCount, 0);
    TPage* page = LoadSpritePicture(name);
    if (page == nullptr) return Finish(0);
    const int count = CreationArgumentCount(
        argumentCount,
        "sprite_create_file : パラメータは１個か５個か６個(_file, _x, _y, _xl, _yl, _topage)のどれかにして下さい");
    const TRect rect = CreationRect(argumentCount, count, page);
    TPage* dest = GetDisplayPage();
    if (count == 6) {
        dest = PageArgument(argumentCount, 5);
        if (dest == nullptr) {
            ReportScriptError(kDestMessage);
            // In sprite_create the same failure frees nothing, because there the page came from
            // the script.
            FreePage(page, 0);
            return Finish(0);
        }
    }
    const std::string maskName = PictureBaseName(name.c_str()) + "_";
    char resolved[kPictureNameMax + 1] = "";
    // The mask is optional. If its name is too long, its file is not found or its picture cannot
    // be loaded, the sprite is made without it and nothing is reported.
    if (maskName.size() <= kPictureNameMax && FindPictureFile(maskName.c_str(), resolved) == 0) {
        TPage* mask = LoadPicture(resolved);
        if (mask != nullptr) {
            if (!mask->is8Bit) {
                ReportScriptError("sprite_create_file : ファイル[%s]は8ビットでは有りません", maskName.c_str());
                FreePictureAndMask(page, mask);
                return Finish(0);
            }
            // The mask is used as the picture's alpha page, pixel for pixel, so its size must be
            // the same. It is compared with the whole picture, not with the rectangle the sprite
            // shows.
            if (mask->width != page->width || mask->height != page->height) {
                ReportScriptError("sprite_create_file : ページの大きさをそろえる必要が有ります。");
                FreePictureAndMask(page, mask);
                return Finish(0);
            }
            // The mask replaces an alpha page that came with the picture. An owned one is freed
            // before the pointer is overwritten, since nothing would lead to it afterwards.
            if (page->ownsAlpha) FreePage(page->alphaPage, 0);
            page->alphaPage = mask;
            page->ownsAlpha = 1;
        }
    }
    // No size check here: the rectangle is taken as given.
    TSprite* sprite = NewSprite(page, rect.x, rect.y, rect.w, rect.h, dest);
    // The script was never given this page's handle at creation, so sprite_release has to free the
    // page along with the sprite.
    sprite->autoRelease = 1;
    if (transform) {
        sprite->transform = 1;
        // A transform sprite from a file gets an alpha page even without a mask; being cleared, it
        // leaves the picture looking the same.
        if (page->alphaPage == nullptr) {
            page->alphaPage = NewPage8(page->width, page->height, 0);  // cleared: opaque
            page->ownsAlpha = 1;
        }
    }
    return FinishHandle(SpriteHandle(sprite));
}

int SpriteCreateFile(int argumentCount) { return CreateSpriteFromFile(argumentCount, false); }
int SpriteCreateFileExt(int argumentCount) { return CreateSpriteFromFile(argumentCount, true); }

int SpriteRelease(int argumentCount) {
    TSprite* sprite = SpriteArgument(argumentCount, 0, "sprite_release : スプライトが存在しません");
    if (sprite == nullptr) return Finish(0);
    // Marked while the record still exists, because the area is worked out from it.
    MarkSpriteArea(sprite);
    TPage* source = sprite->sourcePage;
    // Read before FreeSprite, after which the record must not be touched. The keep flag overrides
    // autoRelease.
    const bool releaseSource = sprite->autoRelease && !sprite->keep && source != nullptr;
    FreeSprite(sprite);
    // The page goes only when no other sprite still shows it; the alpha page
    // only with its page.
    if (releaseSource && !IsSpriteSourcePage(source)) {
        // The alpha pointer is fetched before its page is freed, as it cannot be read from the
        // page afterwards. An alpha page that another sprite shows as its picture stays.
        TPage* alpha = source->alphaPage;
        if (FreePage(source, 0) == 0 && alpha != nullptr && alpha != source && !IsSpriteSourcePage(alpha)) {
            FreePage(alpha, 0);
        }
    }
    return Finish(0);
}

// Only sets the flag; the page is freed later, when sprite_release finds no other sprite showing
// it.
int SpritePageAutoRelease(int argumentCount) {
    TSprite* sprite = SpriteArgument(argumentCount, 0, "sprite_page_auto_release : スプライトが存在しません");
    if (sprite != nullptr) sprite->autoRelease = 1;
    return Finish(0);
}

int SpritePaste(int argumentCount) {
    TSprite* sprite = SpriteArgument(argumentCount, 0, "sprite_paste : スプライトが存在しません");
    if (sprite == nullptr) return Finish(0);
    TPage* to = PageArgument(argumentCount, 1);
    if (to == nullptr) {
        ReportScriptError("sprite_paste : 出力先ページが存在しません");
        return Finish(0);
    }
    // The pasted picture is the current one.
    UpdateSpriteMove(sprite);
    // A transform sprite is pasted from its work page, so an outdated render is renewed first.
    // This runs the whole animation step, not just the render.
    if (sprite->transform && sprite->renderStamp == 0) AnimateSprite(sprite);
    // 64-bit, so that the subtractions and the sums with the width and height below cannot
    // overflow for any script coordinates.
    int64_t x = 0;
    int64_t y = 0;
    if (argumentCount >= 4) {
        x = IntArgument(argumentCount, 2);
        y = IntArgument(argumentCount, 3);
        // Given coordinates are the centre of a transform sprite but the top left corner of any
        // other. With x 300 and a work width of 101 the left edge is 300 - 50 = 250.
        if (sprite->transform) {
            x -= sprite->workWidth / 2;
            y -= sprite->workHeight / 2;
        }
    } else if (sprite->transform) {
        x = sprite->workX;
        y = sprite->workY;
    } else {
        x = sprite->x;
        y = sprite->y;
    }
    // A hidden or fully transparent sprite pastes nothing, but its move has been brought up to
    // date above.
    if (sprite->hideCounter != 0 || sprite->transparency == 255) return Finish(0);
    const TPage* source = nullptr;
    TRect rect{};
    if (sprite->transform) {
        if (sprite->workPage == nullptr) return Finish(0);
        source = sprite->workPage;
        rect = TRect{0, 0, sprite->workWidth, sprite->workHeight};
    } else {
        source = sprite->sourcePage;
        rect = TRect{sprite->sourceX, sprite->sourceY, sprite->width, sprite->height};
        if (source == nullptr || ClipRectToPage(source, &rect) != 0) return Finish(0);
    }
    int64_t w = rect.w;
    int64_t h = rect.h;
    int64_t sourceX = rect.x;
    int64_t sourceY = rect.y;
    // Cuts off what lies left of the page and moves the source along with it: x -30 with width 100
    // gives source x + 30, width 70 and x 0. The last assignment must stay last, since the other
    // two use the old x.
    if (x < 0) {
        sourceX -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        sourceY -= y;
        h += y;
        y = 0;
    }
    // Then the right side: on a page 640 wide, x 600 with width 70 leaves 40. A rectangle wholly
    // outside ends with a width or height of 0 or below and is dropped by the next test.
    if (x + w > to->width) w = to->width - x;
    if (y + h > to->height) h = to->height - y;
    if (w <= 0 || h <= 0) return Finish(0);
    // After clipping, the numbers fit 32 bits again. Both rectangles have the same size, so the
    // pixels are copied without scaling.
    const TRect sourceRect{static_cast<int32_t>(sourceX), static_cast<int32_t>(sourceY), static_cast<int32_t>(w),
                           static_cast<int32_t>(h)};
    const TRect destRect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                         static_cast<int32_t>(h)};
    BlitSpriteRect(source, sourceRect, to, destRect, sprite->transparency);
    MarkPageRect(to, destRect);
    return Finish(0);
}

// Sums and differences of script coordinates wrap as 32-bit words do.
int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Only records the move; the sprite's x and y change when UpdateSpriteMove runs. The start and the
// difference are stored rather than the target, so the target is from plus delta.
int SpriteMove(int argumentCount) {
    TSprite* sprite = SpriteArgument(argumentCount, 0, "sprite_move : スプライトが存在しません");
    if (sprite == nullptr) return Finish(0);
    TSpriteMove& move = sprite->move;
    int32_t startX = sprite->x;
    int32_t startY = sprite->y;
    // An untimed move lands on the next frame: a second move starts from its
    // target.
    if (move.state != 0 && move.duration == 0) {
        startX = WrapAdd(move.fromX, move.deltaX);
        startY = WrapAdd(move.fromY, move.deltaY);
    }
    MarkSpriteArea(sprite);
    move.deltaX = WrapSub(IntArgument(argumentCount, 1), startX);
    move.deltaY = WrapSub(IntArgument(argumentCount, 2), startY);
    const uint32_t time = argumentCount >= 4 ? static_cast<uint32_t>(IntArgument(argumentCount, 3)) : 0;
    // The time word carries two values: bits 27 to 30 are the easing, and the duration keeps the
    // rest except bits 24 and 25, which are dropped. 0x080003E8 gives easing 0x08000000 and
    // duration 1000. The easing stays in its place, unshifted.
    move.duration = static_cast<int32_t>(time & 0x84FFFFFFu);
    move.easing = static_cast<int32_t>(time & 0x78000000u);
    move.state = 1;
    move.fromX = startX;
    move.fromY = startY;
    move.startTick = GetTick();
    return Finish(0);
}

// Changes which part of the source page is shown and with it the sprite's size; its position
// stays. In contrast to sprite_create, a size of 0 or below is not raised to 1.
int SpriteClip(int argumentCount) {
    TSprite* sprite = SpriteArgument(argumentCount, 0, "sprite_clip: スプライトが存在しません");
    if (sprite == nullptr) return Finish(0);
    sprite->sourceX = IntArgument(argumentCount, 1);
    sprite->sourceY = IntArgument(argumentCount, 2);
    sprite->width = IntArgument(argumentCount, 3);
    sprite->height = IntArgument(argumentCount, 4);
    // The size is kept as given, even when reported.
    if (sprite->width <= 0 || sprite->height <= 0) ReportScriptError(kSizeMessage);
    MarkSpriteArea(sprite);
    return Finish(0);
}

// The four priority built-ins: without a reference to the head (high) or
// the tail (low); with one just above or below the reference's group, or
// the reference itself (single), joining its group.
int SetPriority(int argumentCount, const char* name, bool high, bool single) {
    // Looked up directly instead of through SpriteArgument, because this message needs the name of
    // the built-in that was called.
    TSprite* sprite = FindSprite(static_cast<uint32_t>(IntArgument(argumentCount, 0)));
    if (sprite == nullptr) {
        ReportScriptError("%s : 第１パラメータのスプライトが存在しません", name);
        return Finish(0);
    }
    if (argumentCount < 2) {
        // A sprite is in the list once, so it leaves its old place before it is linked again. Its
        // group is not changed in this form.
        UnlinkSprite(sprite);
        if (high) LinkSpriteAtHead(sprite);
        else LinkSpriteAtTail(sprite);
        MarkSpriteArea(sprite);
        return Finish(0);
    }
    TSprite* ref = FindSprite(static_cast<uint32_t>(IntArgument(argumentCount, 1)));
    if (ref == nullptr) {
        // Checked before the sprite is unlinked, so a bad reference leaves the order as it was.
        ReportScriptError("%s : 第２パラメータのスプライトが存在しません", name);
        return Finish(0);
    }
    // Placed relative to itself a sprite stays where it is: unlinking it
    // first would leave the walk below on a sprite outside the list.
    if (ref != sprite) {
        UnlinkSprite(sprite);
        const uint32_t leader = ref->groupLeader;
        if (single) {
            if (high) LinkSpriteBefore(sprite, ref);
            else LinkSpriteAfter(sprite, ref);
        } else if (high) {
            // A group is the unbroken run of neighbours with the same leader, and the walk goes to
            // its end nearest the head. In the order A, B, C with B and C grouped, high relative
            // to C puts the sprite before B; low relative to B puts it after C.
            TSprite* first = ref;
            while (first->prev != nullptr && first->prev->groupLeader == leader) first = first->prev;
            LinkSpriteBefore(sprite, first);
        } else {
            TSprite* last = ref;
            while (last->next != nullptr && last->next->groupLeader == leader) last = last->next;
            LinkSpriteAfter(sprite, last);
        }
        // Done after the walks, which compare against the reference's leader. From now on the
        // sprite is part of the run that later calls walk over.
        sprite->groupLeader = leader;
    }
    MarkSpriteArea(sprite);
    return Finish(0);
}

int SpritePriorityLow(int argumentCount) { return SetPriority(argumentCount, "sprite_priority_low", false, false); }
int SpritePriorityHigh(int argumentCount) { return SetPriority(argumentCount, "sprite_priority_high", true, false); }
int SpritePriorityLowSingle(int argumentCount) {
    return SetPriority(argumentCount, "sprite_priority_low_single", false, true);
}
int SpritePriorityHighSingle(int argumentCount) {
    return SetPriority(argumentCount, "sprite_priority_high_single", true, true);
}

// Each push hides the sprite one level deeper, and as many pops are needed to show it. At the
// lowest value the counter stays put instead of overflowing.
void PushSprite(TSprite* sprite) {
    if (sprite->hideCounter > INT32_MIN) --sprite->hideCounter;
}

// Nothing is marked: the pixels stay until the area is composed again.
int SpritePush(int argumentCount) {
    if (argumentCount == 0) {
        for (TSprite* s = GetSpriteListHead(); s != nullptr; s = s->next) PushSprite(s);
    } else if (argumentCount == 1) {
        TSprite* sprite = SpriteArgument(argumentCount, 0, "sprite_push: スプライトが存在しません");
        if (sprite != nullptr) PushSprite(sprite);
    }
    return Finish(0);
}

// From -3 the counter goes to -2: still hidden, so nothing is marked. From -1 it reaches 0 and the
// sprite is shown again, so its area is marked. A counter of 0 or above is set to 0 and marked
// too, so pops without a push do not pile up.
void PopSprite(TSprite* sprite) {
    const int32_t before = sprite->hideCounter;
    sprite->hideCounter = before >= -1 ? 0 : before + 1;
    if (before >= -1) MarkSpriteArea(sprite);
}

int SpritePop(int argumentCount) {
    if (argumentCount == 0) {
        for (TSprite* s = GetSpriteListHead(); s != nullptr; s = s->next) PopSprite(s);
    } else {
        TSprite* sprite = SpriteArgument(argumentCount, 0, "sprite_pop: スプライトが存在しません");
        if (sprite != nullptr) PopSprite(sprite);
    }
    return Finish(0);
}

// After an untimed move this gives the target at once, even though x changes only on the next
// frame: from 10 to 50 it answers 50. For a timed move it gives the position reached so far.
int SpriteGetPosX(int argumentCount) {
    const TSprite* s = SpriteArgument(argumentCount, 0, "sprite_get_pos_x : スプライトが存在しません");
    if (s == nullptr) return Finish(0);
    return Finish(s->move.duration != 0 ? s->x : WrapAdd(s->move.fromX, s->move.deltaX));
}

int SpriteGetPosY(int argumentCount) {
    const TSprite* s = SpriteArgument(argumentCount, 0, "sprite_get_pos_y : スプライトが存在しません");
    if (s == nullptr) return Finish(0);
    return Finish(s->move.duration != 0 ? s->y : WrapAdd(s->move.fromY, s->move.deltaY));
}

// Tells whether a move is still pending or running. A missing sprite is reported and answers 0,
// the same as one at rest.
int SpriteIsMove(int argumentCount) {
    const TSprite* s = SpriteArgument(argumentCount, 0, "is_sprite_move : スプライトが存在しません");
    return Finish(s != nullptr && s->move.state == 1 ? 1 : 0);
}

// Asks FindSprite directly, so a missing sprite is an ordinary answer here and no error is
// reported.
int SpriteIsExist(int argumentCount) {
    return Finish(FindSprite(static_cast<uint32_t>(IntArgument(argumentCount, 0))) != nullptr ? 1 : 0);
}

// The width as created or last clipped; the x scale of a transform sprite does not enter into it.
int SpriteLenX(int argumentCount) {
    const TSprite* s = SpriteArgument(argumentCount, 0, "sprite_len_x : スプライトが存在しません");
    return Finish(s != nullptr ? s->width : 0);
}

int SpriteLenY(int argumentCount) {
    const TSprite* s = SpriteArgument(argumentCount, 0, "sprite_len_x : スプライトが存在しません");
    return Finish(s != nullptr ? s->height : 0);
}

// Gives the source page's handle, not that of a transform sprite's work page. A missing sprite
// gives handle 0.
int SpriteGetPage(int argumentCount) {
    const TSprite* s = SpriteArgument(argumentCount, 0, "ps_sprite_get_page: スプライトが存在しません");
    return FinishHandle(s != nullptr ? PageHandle(s->sourcePage) : 0);
}

int SpriteXModifyGet(int argumentCount) {
    // The message is used as a format string, so the doubled percent sign shows as one.
    const TSprite* s = SpriteArgument(argumentCount, 0, "ps_sprite_xmodify_get%%: スプライトが存在しません");
    // The scale at this moment, so in the middle of a scale animation it is a value between two
    // entries. Without a sprite the answer is 1, the unscaled size.
    PushFloat(s != nullptr ? s->xScale.scale : 1.0f);
    return 0;
}

int SpriteYModifyGet(int argumentCount) {
    const TSprite* s = SpriteArgument(argumentCount, 0, "ps_sprite_ymodify_get%%: スプライトが存在しません");
    PushFloat(s != nullptr ? s->yScale.scale : 1.0f);
    return 0;
}

// While the lock is above 0 the sprite waits end at once on the main thread. Each raise needs its
// own invalidate_enable.
int InvalidateDisableBuiltin(int) {
    RaiseRedrawLock();
    return Finish(0);
}

int InvalidateEnableBuiltin(int) {
    LowerRedrawLock();
    return Finish(0);
}

int InvalidateRectBuiltin(int argumentCount) {
    TPage* page = PageArgument(argumentCount, 0);
    if (page == nullptr) {
        ReportScriptError("invalidate_rect : ページが存在しません");
        return Finish(0);
    }
    // The rectangle is used only when all four numbers are given; with fewer the whole page is
    // marked and the extra numbers are ignored.
    const TRect rect = argumentCount < 5 ? TRect{0, 0, page->width, page->height}
                                         : TRect{IntArgument(argumentCount, 1), IntArgument(argumentCount, 2),
                                                 IntArgument(argumentCount, 3), IntArgument(argumentCount, 4)};
    MarkPageRect(page, rect);
    return Finish(0);
}

// All are plain entries: each call finishes at once, and the sprite waits are registered with the
// animation built-ins.
const TBuiltinEntry kSpritePlaceBuiltins[] = {
    PlainBuiltin("sprite_create", SpriteCreate),
    PlainBuiltin("sprite_create_ext", SpriteCreateExt),
    PlainBuiltin("sprite_create_file", SpriteCreateFile),
    PlainBuiltin("sprite_create_file_ext", SpriteCreateFileExt),
    PlainBuiltin("sprite_release", SpriteRelease),
    PlainBuiltin("sprite_page_auto_release", SpritePageAutoRelease),
    PlainBuiltin("sprite_paste", SpritePaste),
    PlainBuiltin("sprite_move", SpriteMove),
    PlainBuiltin("sprite_clip", SpriteClip),
    PlainBuiltin("sprite_priority_low", SpritePriorityLow),
    PlainBuiltin("sprite_priority_high", SpritePriorityHigh),
    PlainBuiltin("sprite_priority_low_single", SpritePriorityLowSingle),
    PlainBuiltin("sprite_priority_high_single", SpritePriorityHighSingle),
    PlainBuiltin("sprite_push", SpritePush),
    PlainBuiltin("sprite_pop", SpritePop),
    PlainBuiltin("sprite_get_pos_x", SpriteGetPosX),
    PlainBuiltin("sprite_get_pos_y", SpriteGetPosY),
    PlainBuiltin("sprite_is_move", SpriteIsMove),
    PlainBuiltin("sprite_is_exist", SpriteIsExist),
    PlainBuiltin("sprite_len_x", SpriteLenX),
    PlainBuiltin("sprite_len_y", SpriteLenY),
    PlainBuiltin("sprite_get_page", SpriteGetPage),
    PlainBuiltin("sprite_xmodify_get%", SpriteXModifyGet),
    PlainBuiltin("sprite_ymodify_get%", SpriteYModifyGet),
    PlainBuiltin("invalidate_disable", InvalidateDisableBuiltin),
    PlainBuiltin("invalidate_enable", InvalidateEnableBuiltin),
    PlainBuiltin("invalidate_rect", InvalidateRectBuiltin),
};

}  // namespace

void RegisterSpritePlaceBuiltins() { RegisterBuiltins(kSpritePlaceBuiltins); }

// Registers both tables, so one call from outside makes all the sprite built-ins known to the
// dispatcher.
void RegisterSpriteBuiltins() {
    RegisterSpritePlaceBuiltins();
    RegisterSpriteAnimationBuiltins();
}
