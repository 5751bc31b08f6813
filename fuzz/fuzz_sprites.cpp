// Fuzz target for sprites and the frame compositor: the input drives a run
// of sprite built-ins (creation with any arguments, release, clips,
// priorities against any sprite including itself, push, pop, paste, fades,
// cross-fades, rotations, scales, cell and transparency tables with any
// values, page releases), clock steps, placements anywhere in 32 bits, marks of any
// rectangle on any page, redraw locks, frames and resets, over small pages
// of both depths with and without alpha pages, one of which a release or a
// reset may free. Nothing may touch memory
// outside a page or a freed record, the list must stay whole, and a frame
// leaves no dirty tile behind unless the redraw lock is held.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "engine/engine_clock.h"
#include "engine/errors.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "graphics/compositor.h"
#include "graphics/dirty_tiles.h"
#include "graphics/display.h"
#include "graphics/page_builtins.h"
#include "graphics/pages.h"
#include "graphics/sprite_builtins.h"
#include "graphics/sprite_release.h"
#include "graphics/sprites.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"

namespace {

struct TInput {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    // Mostly coordinates near the pages, sometimes anything at all.
    int32_t Coordinate() {
        const uint8_t kind = Byte();
        if (kind < 160) return static_cast<int32_t>(Byte()) - 64;
        if (kind < 200) return static_cast<int32_t>(Byte()) * 4 - 512;
        if (kind < 220) return INT32_MAX - Byte();
        if (kind < 240) return INT32_MIN + Byte();
        return Word();
    }
    bool Done() const { return at >= size; }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

int32_t CallBuiltin(const char* name, const std::vector<int32_t>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) PushInt(*it);
    bool retry = false;
    DispatchBuiltin(ComputeBuiltinSelector(name), static_cast<int>(args.size()), 0, &retry);
    if (retry) {
        // A wait that would go on: drop its arguments as a thread's end does.
        for (size_t k = 0; k < args.size(); ++k) PopValue();
        return 0;
    }
    const int32_t result = TopValue()->type == kTypeInt ? TopValue()->i : 0;
    PopValue();
    return result;
}

void CheckList() {
    const TSprite* previous = nullptr;
    int count = 0;
    for (const TSprite* s = GetSpriteListHead(); s != nullptr; s = s->next) {
        Check(s->prev == previous);
        previous = s;
        Check(++count < 100000);
    }
    Check(GetSpriteListTail() == previous);
}

const char* const kOneSprite[] = {"sprite_release", "sprite_page_auto_release", "sprite_push", "sprite_pop",
                                  "sprite_set_smooth_animation", "sprite_len_x", "sprite_get_pos_x",
                                  "sprite_is_move", "sprite_move_wait", "sprite_alfa_wait", "sprite_animate_define"};
const char* const kPriority[] = {"sprite_priority_low", "sprite_priority_high", "sprite_priority_low_single",
                                 "sprite_priority_high_single"};

// An argument of the animation built-ins: an int or a float.
struct TArgument {
    bool isFloat;
    int32_t i;
    float f;
};

int32_t CallMixed(const char* name, const std::vector<TArgument>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        if (it->isFloat) PushFloat(it->f);
        else PushInt(it->i);
    }
    bool retry = false;
    DispatchBuiltin(ComputeBuiltinSelector(name), static_cast<int>(args.size()), 0, &retry);
    if (retry) {
        for (size_t k = 0; k < args.size(); ++k) PopValue();
        return 0;
    }
    PopValue();
    return 0;
}

// Mostly angles and scales a script would use, sometimes any bits at all
// (infinities, NaN, huge values).
float AnyFloat(TInput& in) {
    const uint8_t kind = in.Byte();
    if (kind < 200) return (static_cast<float>(in.Byte()) - 128.0f) / 16.0f;
    const int32_t bits = in.Word();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Time words: short durations, the easing bits, or anything.
int32_t AnyTime(TInput& in) {
    const uint8_t kind = in.Byte();
    if (kind < 200) return static_cast<int32_t>(in.Byte()) * 4 - 64 + ((kind & 0x0F) << 27);
    return in.Word();
}

// Rotation, scales, cell tables and transparency keyframes on a sprite.
void Animate(TInput& in, uint8_t kind, int32_t sprite) {
    std::vector<TArgument> args{{false, sprite, 0.0f}};
    const int pairs = in.Byte() % 6;
    if (kind < 48) {
        args.push_back({true, 0, AnyFloat(in)});
        const int extra = in.Byte() % 3;
        for (int k = 0; k < extra; ++k) args.push_back({false, k == 0 ? AnyTime(in) : in.Byte() % 2, 0.0f});
        CallMixed("sprite_rotate", args);
    } else if (kind < 80) {
        args.push_back({true, 0, AnyFloat(in)});
        if (in.Byte() & 1) args.push_back({false, AnyTime(in), 0.0f});
        CallMixed((kind & 1) ? "sprite_xmodify_set" : "sprite_ymodify_set", args);
    } else if (kind < 112) {
        for (int k = 0; k < pairs; ++k) {
            args.push_back({true, 0, AnyFloat(in)});
            args.push_back({false, AnyTime(in), 0.0f});
        }
        if (in.Byte() & 1) args.push_back({true, 0, AnyFloat(in)});
        CallMixed((kind & 1) ? "sprite_xmodify_define" : "sprite_ymodify_define", args);
    } else {
        for (int k = 0; k < pairs; ++k) {
            args.push_back({false, in.Coordinate(), 0.0f});
            args.push_back({false, AnyTime(in), 0.0f});
        }
        if (in.Byte() & 1) args.push_back({false, in.Coordinate(), 0.0f});
        CallMixed(kind < 144 ? "sprite_animate_define" : "sprite_alfa_define", args);
    }
}

bool Started = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Started) {
        Started = true;
        SetReleaseMode(1);  // script errors are silent: only memory matters here
        RegisterPageBuiltins();
        RegisterSpriteBuiltins();
        SwitchThread(NewThread(0));
        // Small tiles, so small pages have many of them.
        const char env[] = "CLIENT_WIDTH 64\nCLIENT_HEIGHT 48\n";
        ParseEnvText(env, sizeof env - 1);
        ResetConfigGetters();
    }
    TInput in{data, size};
    const int before = CountPages();
    // Three kept pages (the first is the display page) and one that a page
    // release or a reset may free; it is made again whenever it is gone.
    TPage* pages[4];
    uint32_t lastId = 0;
    auto makePage = [&](int k) {
        const int w = 1 + in.Byte() % 48, h = 1 + in.Byte() % 40;
        const uint8_t kind = in.Byte();
        const int keep = k < 3 ? 1 : 0;
        TPage* page = (kind & 1) ? NewPage8(w, h, keep) : NewPage(w, h, keep);
        std::memset(page->bits, kind, static_cast<size_t>(page->stride) * page->height);
        if (kind & 2) {
            page->alphaPage = NewPage8(w, h, keep);
            page->ownsAlpha = 1;
            std::memset(page->alphaPage->bits, in.Byte(), static_cast<size_t>(page->alphaPage->stride) * h);
        }
        if ((kind & 0x1C) == 0x04 && !page->is8Bit) page->drawMode = 1 + (kind >> 5) % 3;
        pages[k] = page;
        if (k == 3) lastId = PageHandle(page);
    };
    for (int k = 0; k < 4; ++k) makePage(k);
    SetDisplayPage(pages[0]);
    CreateDisplayDirtyMap(1);
    auto pageHandle = [&](uint8_t pick) {
        return pick < 240 ? static_cast<int32_t>(PageHandle(pages[pick % 4])) : static_cast<int32_t>(in.Word());
    };
    auto anySprite = [&]() -> TSprite* {
        int n = in.Byte();
        TSprite* s = GetSpriteListHead();
        while (s != nullptr && n-- > 0) s = s->next;
        return s;
    };
    auto spriteHandle = [&]() {
        const uint8_t pick = in.Byte();
        return pick < 230 ? static_cast<int32_t>(SpriteHandle(anySprite())) : static_cast<int32_t>(in.Word());
    };

    for (int step = 0; step < 256 && !in.Done(); ++step) {
        if (FindPage(lastId) == nullptr) makePage(3);
        const uint8_t op = in.Byte();
        switch (op % 16) {
            case 0:
            case 1: {
                std::vector<int32_t> args{pageHandle(in.Byte())};
                const int extra = in.Byte() % 7;
                for (int k = 0; k < extra; ++k) args.push_back(k == 4 ? pageHandle(in.Byte()) : in.Coordinate());
                CallBuiltin((op & 0x80) ? "sprite_create_ext" : "sprite_create", args);
                break;
            }
            case 2:
                CallBuiltin(kOneSprite[in.Byte() % 11], {spriteHandle()});
                break;
            case 3:
                CallBuiltin(kPriority[in.Byte() % 4], {spriteHandle(), spriteHandle()});
                break;
            case 4:
                if (TSprite* s = anySprite()) {
                    // Where a finished move would have put it.
                    s->x = in.Coordinate();
                    s->y = in.Coordinate();
                }
                break;
            case 5:
                CallBuiltin("sprite_clip", {spriteHandle(), in.Coordinate(), in.Coordinate(), in.Coordinate(),
                                            in.Coordinate()});
                break;
            case 6:
                CallBuiltin("sprite_paste", {spriteHandle(), pageHandle(in.Byte()), in.Coordinate(), in.Coordinate()});
                break;
            case 7:
                CallBuiltin("sprite_alfa_set", {spriteHandle(), in.Coordinate() & 0x1FF});
                break;
            case 8:
                MarkPageRect(pages[in.Byte() % 4], TRect{in.Coordinate(), in.Coordinate(), in.Coordinate(),
                                                         in.Coordinate()});
                break;
            case 9:
                UpdateFrame();
                if (GetRedrawLock() <= 0) {
                    for (const TDirtyMap* map = GetDirtyMapList(); map != nullptr; map = map->next) {
                        if (map->page == GetDisplayPage()) Check(map->dirty == 0);
                    }
                }
                break;
            case 10:
                if (GetRedrawLock() < 3) CallBuiltin("invalidate_disable", {});
                break;
            case 11:
                if (GetRedrawLock() > -3) CallBuiltin("invalidate_enable", {});
                break;
            case 12:
                CallBuiltin("page_release", {pageHandle(in.Byte())});
                break;
            case 13:
                CallBuiltin("sprite_move", {spriteHandle(), in.Coordinate(), in.Coordinate(), in.Coordinate()});
                break;
            case 14:
                CallBuiltin("invalidate_rect", {pageHandle(in.Byte()), in.Coordinate(), in.Coordinate(),
                                                in.Coordinate(), in.Coordinate()});
                break;
            default: {
                const uint8_t kind = in.Byte();
                if (kind < 16) ResetSpriteAll();
                else if (kind < 176) Animate(in, kind, spriteHandle());
                else if (kind < 200) SetPassTick(GetTick() + static_cast<uint32_t>(kind < 190 ? in.Byte() * 8 : in.Word()));
                else if (TSprite* s = anySprite()) s->transform = 1;
                break;
            }
        }
        CheckList();
    }
    ReleaseSpriteAll();
    ClearRedrawLock();
    SetDisplayPage(nullptr);
    if (FindPage(lastId) == nullptr) pages[3] = nullptr;
    for (TPage* page : pages) {
        if (page == nullptr) continue;
        if (page->ownsAlpha) FreePage(page->alphaPage, 1);
        FreePage(page, 1);
    }
    // Pages the run made (cross-fade pages) went with their sprites.
    Check(CountPages() == before);
    return 0;
}
