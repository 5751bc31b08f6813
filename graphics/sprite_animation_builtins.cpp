// The sprite built-ins that define animations: cell tables, transparency
// keyframes, rotation, x and y scale keyframes and the smooth cross-fade,
// and the three waits on them. They fill the tables; the animation step of
// every frame runs them.
#include <cstdint>
#include <cstring>

#include "engine/dispatcher.h"
#include "engine/engine_clock.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "graphics/dirty_tiles.h"
#include "graphics/pages.h"
#include "graphics/sprite_builtins.h"
#include "graphics/sprites.h"

namespace {

// Pushes the value the script receives and returns 0, the result of a finished call. A waiting
// built-in returns 1 instead and pushes nothing.
int Finish(int result) {
    PushInt(result);
    return 0;
}

// Argument 0 is the sprite's handle in each of these built-ins. A handle that finds no sprite is
// reported here and gives null, so callers test for null and finish with 0 without a second
// message.
TSprite* SpriteArgument(int argumentCount, const char* message) {
    TSprite* sprite = FindSprite(static_cast<uint32_t>(IntArgument(argumentCount, 0)));
    if (sprite == nullptr) ReportScriptError(message);
    return sprite;
}

// The values after the sprite: (value, time) pairs, and a last single value
// as a final entry whose duration -1 ends the animation on it.
struct TKeyArguments {
    int pairs;
    bool final;
    // The number of table rows the arguments fill: two pairs and a final value take three.
    int Entries() const { return pairs + (final ? 1 : 0); }
};

// Six arguments are the sprite and five values: 5 / 2 gives two pairs and the odd value left over
// is the final one. With the sprite alone, or no argument, there are no pairs and no final value.
TKeyArguments CountKeyArguments(int argumentCount) {
    const int values = argumentCount > 1 ? argumentCount - 1 : 0;
    return TKeyArguments{values / 2, values % 2 != 0};
}

// Argument 0 is the sprite, so entry 0 has its value in argument 1 and its time in argument 2,
// entry 1 in 3 and 4. A final value is read as the entry after the last pair, and its time must
// not be read.
int32_t KeyValue(int argumentCount, int entry) { return IntArgument(argumentCount, 1 + 2 * entry); }
int32_t KeyTime(int argumentCount, int entry) { return IntArgument(argumentCount, 2 + 2 * entry); }

// The start tick of an aligned definition: now rounded down to a multiple
// of the pair times' sum, so that sprites defined at different moments run
// in step. A sum of 0 (or below) counts as 1.
uint32_t AlignedStart(int argumentCount, int pairs) {
    // Summed in 64 bits, because script times can add up to more than 32 bits hold; the two limits
    // below then make the divisor fit an unsigned word and never be 0.
    int64_t sum = 0;
    for (int k = 0; k < pairs; ++k) sum += KeyTime(argumentCount, k);
    if (sum <= 0) sum = 1;
    if (sum > UINT32_MAX) sum = UINT32_MAX;
    const uint32_t now = GetTick();
    // With pair times 100 and 300 the sum is 400; at tick 1050 the remainder is 250, so the start
    // is 800. A sprite defined at tick 1190 also gets 800 and so shares the phase.
    return now - now % static_cast<uint32_t>(sum);
}

// Puts the animation before its first entry: index -1 and duration 0 mean that no entry has been
// entered yet. State 1 is what sprite_animate_wait waits on. The table and its count are filled
// before this is called.
void StartCells(TSprite* sprite, uint32_t startTick) {
    TSpriteCells& cells = sprite->cells;
    cells.state = 1;
    cells.duration = 0;
    cells.index = -1;
    cells.startTick = startTick;
}

// Writes the entries from `first` on; the caller has checked the bound.
void FillCells(TSprite* sprite, int first, int argumentCount, const TKeyArguments& keys) {
    TCellKey* table = sprite->cells.table;
    for (int k = 0; k < keys.pairs; ++k) table[first + k] = TCellKey{KeyValue(argumentCount, k), KeyTime(argumentCount, k)};
    if (keys.final) table[first + keys.pairs] = TCellKey{KeyValue(argumentCount, keys.pairs), -1};
    // The count covers everything up to the last row written. Adding two pairs and a final value
    // at row 3 fills rows 3 to 5 and gives 6; a definition starts at row 0 and so replaces the old
    // count.
    sprite->cells.count = first + keys.Entries();
}

// Shared by the plain and the aligned definition. Every check comes before the first write to the
// table, so a refused call leaves the animation as it was.
int DefineCells(int argumentCount, bool aligned) {
    TSprite* sprite = SpriteArgument(argumentCount, "sprite_animate_define : スプライトが存在しません");
    if (sprite == nullptr) return Finish(0);
    const TKeyArguments keys = CountKeyArguments(argumentCount);
    if (!aligned && argumentCount == 1) {
        // The sprite alone stops the animation.
        sprite->cells.state = 0;
        // The emptied count matters as well as the state: a later sprite_animate_add finds no rows
        // and starts a new animation.
        sprite->cells.count = 0;
        sprite->cells.index = 0;
        return Finish(0);
    }
    // The alignment comes from the pair times, so at least one pair is needed. The sprite alone
    // does not stop the animation in this form.
    if (aligned && keys.pairs < 1) return Finish(0);
    // The limit counts pairs only; a final value may take one row more.
    if (keys.pairs > kCellPairsMax) {
        // Refused whole: the running animation keeps its table.
        ReportScriptError("sprite_animate_define : アニメデータが多すぎです！");
        return Finish(0);
    }
    FillCells(sprite, 0, argumentCount, keys);
    if (aligned) {
        StartCells(sprite, AlignedStart(argumentCount, keys.pairs));
    } else {
        StartCells(sprite, GetTick());
        if (sprite->cells.count == 1) MarkSpriteArea(sprite);
    }
    return Finish(0);
}

int SpriteAnimateDefine(int argumentCount) { return DefineCells(argumentCount, false); }
int SpriteAnimateDefineAbs(int argumentCount) { return DefineCells(argumentCount, true); }

int SpriteAnimateAdd(int argumentCount) {
    TSprite* sprite = SpriteArgument(argumentCount, "sprite_animate_add : スプライトが存在しません");
    if (sprite == nullptr) return Finish(0);
    const TKeyArguments keys = CountKeyArguments(argumentCount);
    if (keys.Entries() == 0) return Finish(0);
    // Read before FillCells raises it: it is both the first free row and the test below for an
    // empty table.
    const int count = sprite->cells.count;
    // The rows already there count too, and an addition that would pass the limit is refused
    // whole, not cut short.
    if (count + keys.pairs > kCellPairsMax) {
        ReportScriptError("sprite_animate_add : アニメデータが多すぎです！");
        return Finish(0);
    }
    FillCells(sprite, count, argumentCount, keys);
    // An empty table starts as a definition does; a running animation goes
    // on with the longer table.
    if (count == 0) {
        // Only an empty table is started. Otherwise state, index and start tick stay untouched, so
        // adding rows does not restart an animation.
        StartCells(sprite, GetTick());
        if (sprite->cells.count == 1) MarkSpriteArea(sprite);
    }
    return Finish(0);
}

// Keeps the current transparency as the level the first entry fades from, so a definition made in
// the middle of a fade continues from what is on screen. The rest is reset as for cells.
void StartLevels(TSprite* sprite, uint32_t startTick) {
    TSpriteLevels& alpha = sprite->alpha;
    alpha.previous = sprite->transparency;
    alpha.state = 1;
    alpha.duration = 0;
    alpha.index = -1;
    alpha.startTick = startTick;
}

int DefineLevels(int argumentCount, bool aligned) {
    TSprite* sprite = SpriteArgument(argumentCount, "sprite_alfa_define : スプライトが存在しません");
    if (sprite == nullptr) return Finish(0);
    const TKeyArguments keys = CountKeyArguments(argumentCount);
    // Unlike the cell definition there is no stopping form: the sprite alone changes nothing.
    if (keys.Entries() == 0) return Finish(0);
    // Here the final value counts towards the limit, in contrast to the cell table, whose check
    // looks at pairs alone.
    if (keys.Entries() > kKeyEntriesMax) {
        ReportScriptError("sprite_alfa_define : アニメデータが多すぎです！");
        return Finish(0);
    }
    TLevelKey* table = sprite->alpha.table;
    for (int k = 0; k < keys.pairs; ++k) table[k] = TLevelKey{KeyValue(argumentCount, k), KeyTime(argumentCount, k)};
    if (keys.final) table[keys.pairs] = TLevelKey{KeyValue(argumentCount, keys.pairs), -1};
    sprite->alpha.count = keys.Entries();
    // An aligned definition with only a final value is allowed: its sum of 0 counts as 1, and the
    // remainder by 1 is 0, so it starts now.
    StartLevels(sprite, aligned ? AlignedStart(argumentCount, keys.pairs) : GetTick());
    return Finish(0);
}

int SpriteAlfaDefine(int argumentCount) { return DefineLevels(argumentCount, false); }
int SpriteAlfaDefineAbs(int argumentCount) { return DefineLevels(argumentCount, true); }

int SpriteAlfaSet(int argumentCount) {
    TSprite* sprite = SpriteArgument(argumentCount, "sprite_alfa_set : スプライトが存在しません");
    if (sprite == nullptr) return Finish(0);
    const int32_t level = IntArgument(argumentCount, 1);
    const int32_t time = argumentCount >= 3 ? IntArgument(argumentCount, 2) : 0;
    if (time != 0) {
        // A fade from the current transparency to the level.
        sprite->alpha.table[0] = TLevelKey{level, time};
        // The second entry holds the level: its duration -1 ends the animation there once the
        // first has run its time.
        sprite->alpha.table[1] = TLevelKey{level, -1};
        sprite->alpha.count = 2;
        StartLevels(sprite, GetTick());
    } else {
        sprite->transparency = level;
        // Stopping the animation keeps a fade that is still running from overwriting the level
        // just set. No animation step will report this change, so the area is marked here.
        sprite->alpha.state = 0;
        MarkSpriteArea(sprite);
    }
    return Finish(0);
}

int SpriteTlSet(int argumentCount) {
    TSprite* sprite = SpriteArgument(argumentCount, "sprite_tl_set : スプライトが存在しません");
    if (sprite == nullptr) return Finish(0);
    // A running transparency animation ends at the level on the next frame;
    // the state is left alone.
    sprite->alpha.table[0] = TLevelKey{IntArgument(argumentCount, 1), -1};
    sprite->alpha.count = 1;
    sprite->alpha.duration = 0;
    sprite->alpha.index = -1;
    return Finish(0);
}

int SpriteRotate(int argumentCount) {
    TSprite* sprite = SpriteArgument(argumentCount, "sprite_rotate : スプライトが存在しません");
    if (sprite == nullptr) return Finish(0);
    // Rotating makes the sprite a transform sprite even when the angle is set at once or is the
    // one it already has.
    sprite->transform = 1;
    TSpriteRotation& rotation = sprite->rotation;
    const float angle = FloatArgument(argumentCount, 1);
    const int32_t time = argumentCount >= 3 ? IntArgument(argumentCount, 2) : 0;
    const int32_t loop = argumentCount >= 4 ? IntArgument(argumentCount, 3) : 0;
    if (time != 0) {
        // Starts from the angle reached so far, so a rotation begun during another one goes on
        // without a jump.
        rotation.from = rotation.angle;
        rotation.to = angle;
        rotation.startTick = GetTick();
        rotation.duration = time;
        rotation.state = loop != 0 ? 2 : 1;
    } else {
        rotation.state = 0;
        if (rotation.angle != angle) {
            rotation.angle = angle;
            // Stamp 0 asks for a new render of the work page. It is cleared only when the angle
            // differs, so setting the same angle again costs no render.
            sprite->renderStamp = 0;
        }
    }
    return Finish(0);
}

// Sets up a filled table to run from before its first entry, with the present scale as the value
// to change from. Call it after the rows are written.
void StartScale(TSpriteScale* scale, int count) {
    scale->count = count;
    scale->previous = scale->scale;
    scale->state = 1;
    scale->duration = 0;
    scale->easing = 0;
    scale->index = -1;
    scale->startTick = GetTick();
}

// The member pointer selects the x or y scale, so both axes share one body; the messages differ
// only in the name they show.
int DefineScale(int argumentCount, TSpriteScale TSprite::*member, const char* missing, const char* tooMany) {
    TSprite* sprite = SpriteArgument(argumentCount, missing);
    if (sprite == nullptr) return Finish(0);
    const TKeyArguments keys = CountKeyArguments(argumentCount);
    if (keys.Entries() == 0) return Finish(0);
    if (keys.Entries() > kKeyEntriesMax) {
        ReportScriptError(tooMany);
        return Finish(0);
    }
    // Set after the checks, so a refused definition does not turn a plain sprite into a transform
    // sprite.
    sprite->transform = 1;
    TSpriteScale& scale = sprite->*member;
    for (int k = 0; k < keys.pairs; ++k)
        scale.table[k] = TScaleKey{FloatArgument(argumentCount, 1 + 2 * k), KeyTime(argumentCount, k)};
    if (keys.final) scale.table[keys.pairs] = TScaleKey{FloatArgument(argumentCount, 1 + 2 * keys.pairs), -1};
    StartScale(&scale, keys.Entries());
    return Finish(0);
}

int SetScale(int argumentCount, TSpriteScale TSprite::*member, const char* missing) {
    TSprite* sprite = SpriteArgument(argumentCount, missing);
    if (sprite == nullptr) return Finish(0);
    sprite->transform = 1;
    TSpriteScale& scale = sprite->*member;
    const float target = FloatArgument(argumentCount, 1);
    const int32_t time = argumentCount >= 3 ? IntArgument(argumentCount, 2) : 0;
    if (time != 0) {
        // The time word's easing bits apply to the change.
        scale.table[0] = TScaleKey{target, time};
        scale.table[1] = TScaleKey{target, -1};
        StartScale(&scale, 2);
    } else {
        // Ends a running scale animation first, so that it cannot replace the value set here. As
        // with the angle, a new render is asked for only if the scale differs.
        scale.state = 0;
        if (scale.scale != target) {
            scale.scale = target;
            sprite->renderStamp = 0;
        }
    }
    return Finish(0);
}

int SpriteXModifyDefine(int argumentCount) {
    return DefineScale(argumentCount, &TSprite::xScale, "sprite_xmodify_define : スプライトが存在しません",
                       "sprite_xmodify_define : アニメデータが多すぎです！");
}
int SpriteYModifyDefine(int argumentCount) {
    return DefineScale(argumentCount, &TSprite::yScale, "sprite_ymodify_define : スプライトが存在しません",
                       "sprite_ymodify_define : アニメデータが多すぎです！");
}
int SpriteXModifySet(int argumentCount) {
    return SetScale(argumentCount, &TSprite::xScale, "sprite_xmodify_set : スプライトが存在しません");
}
int SpriteYModifySet(int argumentCount) {
    return SetScale(argumentCount, &TSprite::yScale, "sprite_ymodify_set : スプライトが存在しません");
}

int SpriteSetSmoothAnimation(int argumentCount) {
    TSprite* sprite = SpriteArgument(argumentCount, "ps_sprite_set_smooth_animation: スプライトが存在しません");
    if (sprite == nullptr) return Finish(0);
    if (sprite->smooth.page != nullptr) return Finish(0);  // once per sprite
    // The page takes the sprite's size at the time of this call, and its pixels are undefined
    // until something is drawn into it.
    TPage* page = NewPageUncleared(sprite->width, sprite->height, 0);
    // A size no page can have leaves the sprite without a cross-fade.
    if (page == nullptr) return Finish(0);
    if (sprite->sourcePage != nullptr && sprite->sourcePage->alphaPage != nullptr) {
        TPage* alpha = NewPage8Uncleared(sprite->width, sprite->height, 0);
        if (alpha != nullptr) {
            // The new alpha page is uncleared, so each byte is set, row padding included (stride
            // times height). In alpha pages 0 is opaque, so 255 makes the page fully transparent.
            std::memset(alpha->bits, 255, static_cast<size_t>(alpha->stride) * alpha->height);
            page->alphaPage = alpha;
            page->ownsAlpha = 1;
        }
    }
    sprite->smooth.page = page;
    sprite->smooth.on = 1;
    sprite->smooth.force = 1;
    return Finish(0);
}

// Clears the frame's wait fields before finishing, so that the next wait in this frame does not
// find the wake tick of this one.
int EndWait(int result) {
    CurrentFrame->wakeTick = 0;
    CurrentFrame->waitWord = 0;
    return Finish(result);
}

// While the state is 1 the thread waits and is called again on a later
// pass; the main thread does not wait while the redraw lock is held, since
// no frame can advance the animation then.
int WaitWhileRunning(int argumentCount, const char* missing, int32_t (*state)(const TSprite*)) {
    const TSprite* sprite = SpriteArgument(argumentCount, missing);
    // The handle is looked up on each call, so if it stops finding a sprite during the wait, the
    // wait ends with the message. Any state other than 1 ends it silently.
    if (sprite == nullptr || state(sprite) != 1) return EndWait(0);
    if (CurrentThread->id == 0 && GetRedrawLock() > 0) return EndWait(0);
    // Waits for the next tick at the earliest. A wake tick of 0 stands for no wait, and the tick
    // plus 1 wraps to 0 at the end of the 32-bit range, so the value is kept off 0.
    CurrentFrame->wakeTick = NonZeroWake(GetTick() + 1);
    return 1;
}

// These readers let the three waits share WaitWhileRunning, each passing the state it watches.
int32_t MoveState(const TSprite* s) { return s->move.state; }
int32_t CellState(const TSprite* s) { return s->cells.state; }
int32_t LevelState(const TSprite* s) { return s->alpha.state; }

int SpriteMoveWait(int argumentCount) {
    return WaitWhileRunning(argumentCount, "sprite_move_wait : スプライトが存在しません", MoveState);
}
int SpriteAnimateWait(int argumentCount) {
    return WaitWhileRunning(argumentCount, "sprite_animate_wait : スプライトが存在しません", CellState);
}
int SpriteAlfaWait(int argumentCount) {
    return WaitWhileRunning(argumentCount, "sprite_alfa_wait : スプライトが存在しません", LevelState);
}

// The three waits are entered as waiting built-ins because they can return 1 and be called again;
// the others finish in one call.
const TBuiltinEntry kSpriteAnimationBuiltins[] = {
    PlainBuiltin("sprite_animate_define", SpriteAnimateDefine),
    PlainBuiltin("sprite_animate_add", SpriteAnimateAdd),
    PlainBuiltin("sprite_animate_define_abs", SpriteAnimateDefineAbs),
    PlainBuiltin("sprite_alfa_define", SpriteAlfaDefine),
    PlainBuiltin("sprite_alfa_define_abs", SpriteAlfaDefineAbs),
    PlainBuiltin("sprite_alfa_set", SpriteAlfaSet),
    PlainBuiltin("sprite_tl_set", SpriteTlSet),
    PlainBuiltin("sprite_rotate", SpriteRotate),
    PlainBuiltin("sprite_xmodify_define", SpriteXModifyDefine),
    PlainBuiltin("sprite_ymodify_define", SpriteYModifyDefine),
    PlainBuiltin("sprite_xmodify_set", SpriteXModifySet),
    PlainBuiltin("sprite_ymodify_set", SpriteYModifySet),
    PlainBuiltin("sprite_set_smooth_animation", SpriteSetSmoothAnimation),
    WaitingBuiltin("sprite_move_wait", SpriteMoveWait),
    WaitingBuiltin("sprite_animate_wait", SpriteAnimateWait),
    WaitingBuiltin("sprite_alfa_wait", SpriteAlfaWait),
};

}  // namespace

void RegisterSpriteAnimationBuiltins() { RegisterBuiltins(kSpriteAnimationBuiltins); }
