// The sprite built-ins through the dispatcher: creation with its argument
// rules and messages, pictures from files, release, draw order and groups,
// push and pop, moves, definitions at their bounds, the waits, queries, and
// every bad handle with its own message and fallback.
#include "graphics/sprite_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/threads.h"
#include "sprite_fixture.h"
#include "tests/support/box_hook.h"

namespace {

// An argument: an int, a float or a text.
struct TValue {
    // Left implicit on purpose of use: plain ints and handles can stand directly in argument lists
    // such as {H(s), 40, 30}.
    TValue(int32_t v) : type(kTypeInt), i(v) {}
    // Goes through the int constructor, the only one there is, and then replaces the type. Without
    // Float a literal such as 2.0f would not reach the script stack as a float.
    static TValue Float(float v) {
        TValue value(0);
        value.type = kTypeFloat;
        value.f = v;
        return value;
    }
    static TValue Text(const std::string& v) {
        TValue value(0);
        value.type = kTypeString;
        value.text = v;
        return value;
    }
    // Decides which one of the three fields below Start pushes; the others keep their defaults.
    int type;
    int32_t i = 0;
    float f = 0.0f;
    std::string text;
};

// Each call goes through the dispatcher as a script's would. Start pushes the arguments and
// dispatches, Again repeats the dispatch for a call that asked to wait, and Int wraps Start for
// calls that must finish at once and return an int. Tests read the sprite's fields directly to see
// the effect, and read the shown message boxes to see complaints.
class SpriteBuiltinsTest : public SpriteFixture {
protected:
    // The hook is global and a test may end with one still set, so it is removed before the
    // fixture is taken down.
    void TearDown() override {
        SetBeforeBoxHook(nullptr);
        SpriteFixture::TearDown();
    }

    // First call: pushes the arguments (the first ends on top) and
    // dispatches. True when finished; the result is then popped into
    // `result` (as an int, or `floatResult`).
    bool Start(const char* name, const std::vector<TValue>& args, int32_t* result = nullptr,
               float* floatResult = nullptr) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            if (it->type == kTypeInt) {
                PushInt(it->i);
            } else if (it->type == kTypeFloat) {
                PushFloat(it->f);
            } else {
                TScriptValue value{};
                value.type = kTypeString;
                value.str = NewScriptStringZ(it->text.c_str());
                PushValue(&value);
            }
        }
        // Again needs the name and the count to repeat the call, and the arguments are no longer
        // at hand in any other form than on the stack.
        name_ = name;
        count_ = static_cast<int>(args.size());
        return Again(result, floatResult);
    }
    // The same call on a later pass, its arguments still on the stack.
    bool Again(int32_t* result = nullptr, float* floatResult = nullptr) {
        // Taken with the arguments already on the stack, whether they were just pushed or left by
        // a wait. A finished call must therefore end at depth - count_ + 1, and a waiting one at
        // the same depth.
        const int depth = StackDepth();
        bool retry = false;
        DispatchBuiltin(ComputeBuiltinSelector(name_), count_, 0, &retry);
        if (retry) {
            EXPECT_EQ(StackDepth(), depth) << name_ << ": a wait pushes nothing";
            return false;
        }
        EXPECT_EQ(StackDepth(), depth - count_ + 1) << name_;
        // A result of the wrong type becomes INT32_MIN, or -99 for a float. These match no value
        // the tests expect, so a type mix-up fails the comparison instead of passing by chance.
        if (result != nullptr) *result = TopValue()->type == kTypeInt ? TopValue()->i : INT32_MIN;
        if (floatResult != nullptr) *floatResult = TopValue()->type == kTypeFloat ? TopValue()->f : -99.0f;
        PopValue();
        return true;
    }
    // A call that asks to wait fails the check here and gives INT32_MIN, and its arguments stay on
    // the stack. Tests of waits use Start and Again instead.
    int32_t Int(const char* name, const std::vector<TValue>& args) {
        int32_t result = INT32_MIN;
        EXPECT_TRUE(Start(name, args, &result)) << name;
        return result;
    }
    // Gives null when creation failed, since its result 0 names no sprite.
    TSprite* Create(const std::vector<TValue>& args) {
        return FindSprite(static_cast<uint32_t>(Int("sprite_create", args)));
    }
    static int32_t H(const TSprite* s) { return static_cast<int32_t>(SpriteHandle(s)); }
    // The draw order from the head (top) as letters, checking every link.
    static std::string Order(const std::vector<TSprite*>& named) {
        std::string text;
        const TSprite* previous = nullptr;
        for (const TSprite* s = GetSpriteListHead(); s != nullptr; s = s->next) {
            EXPECT_EQ(s->prev, previous) << "links broken at " << text;
            previous = s;
            // A sprite missing from `named` adds no letter, but its links are checked like the
            // others.
            for (size_t k = 0; k < named.size(); ++k)
                if (named[k] == s) text += static_cast<char>('a' + k);
        }
        EXPECT_EQ(GetSpriteListTail(), previous);
        return text;
    }

    // Points at the caller's text without copying it, so the name must live until the last Again.
    // Literals and the tables of literals used here do.
    const char* name_ = "";
    int count_ = 0;
};

// The count of arguments is brought to the nearest lower form that is allowed: three are read as
// one, seven as six. A wrong count or size shows a box but still makes a sprite; only a page that
// does not exist gives 0.
TEST_F(SpriteBuiltinsTest, CreationTakesOneFiveOrSixArguments) {
    TPage* page = Page24(30, 20);
    TPage* target = Page24(50, 50);
    const int32_t P = Handle(page);
    const int32_t T = Handle(target);
    const std::string countMessage =
        "sprite_create : パラメータは１個か５個か６個(_no, _x, _y, _xl, _y, _topage)のどれかにして下さい";
    const std::string sizeMessage = "sprite_create : 大きさが０以下のスプライトは作成できません";
    struct Case {
        std::vector<TValue> args;
        std::string message;  // empty: no box
        // Separate from the message, because several rows complain and still create the sprite.
        bool made;
        TRect rect;
        const TPage* dest;
        const char* shows;
    } cases[] = {
        {{P}, "", true, {0, 0, 30, 20}, display_, "one argument: the whole page on the display"},
        {{P, 1, 2, 3, 4}, "", true, {1, 2, 3, 4}, display_, "five: the rectangle"},
        {{P, 1, 2, 3, 4, T}, "", true, {1, 2, 3, 4}, target, "six: onto topage"},
        {{P, 1, 2}, countMessage, true, {0, 0, 30, 20}, display_, "three are read as one"},
        {{P, 1, 2, 3, 4, T, 7}, countMessage, true, {1, 2, 3, 4}, target, "seven are read as six"},
        {{P, 0, 0, 0, -3}, sizeMessage, true, {0, 0, 1, 1}, display_, "a size of 0 or less becomes 1"},
        {{P, 0, 0, 5, 5, P + 999}, "sprite_create : 転送先ページが存在しません", false, {}, nullptr, "bad topage"},
        {{P + 999}, "sprite_create : ページが存在しません", false, {}, nullptr, "bad page"},
    };
    for (const Case& c : cases) {
        // Both forms must behave alike apart from the transform flag, and both report under the
        // name sprite_create.
        for (const char* builtin : {"sprite_create", "sprite_create_ext"}) {
            const int32_t handle = Int(builtin, c.args);
            if (c.message.empty()) EXPECT_TRUE(TakeBoxes().empty()) << c.shows;
            else EXPECT_TRUE(ShowedOnly(c.message)) << c.shows;
            TSprite* s = FindSprite(static_cast<uint32_t>(handle));
            ASSERT_EQ(s != nullptr, c.made) << c.shows;
            if (s == nullptr) {
                EXPECT_EQ(handle, 0) << c.shows;
                continue;
            }
            // A new sprite goes to the head of the list, which is the top of the draw order.
            EXPECT_EQ(GetSpriteListHead(), s) << c.shows;
            EXPECT_EQ(s->sourcePage, page);
            EXPECT_EQ(s->sourceX, c.rect.x) << c.shows;
            EXPECT_EQ(s->sourceY, c.rect.y) << c.shows;
            EXPECT_EQ(s->width, c.rect.w) << c.shows;
            EXPECT_EQ(s->height, c.rect.h) << c.shows;
            EXPECT_EQ(s->destPage, c.dest) << c.shows;
            // Creation gives no position; the sprite stays unplaced until a move or a direct write
            // to x and y.
            EXPECT_EQ(s->x, kUnplaced) << c.shows;
            EXPECT_EQ(s->transform, std::string(builtin) == "sprite_create_ext" ? 1 : 0) << c.shows;
            // The page came from the caller, so the sprite does not take it along on release.
            // Sprites made from files have this flag set.
            EXPECT_EQ(s->autoRelease, 0);
        }
    }
}

// Covers the two modes for a file that isn't there. In development mode the built-in shows a box
// and looks again for as long as the mode lasts, so the test must change the mode from inside a
// box to get out.
TEST_F(SpriteBuiltinsTest, AMissingPictureAsksAgainOrStandsInAs1x1) {
    // Development mode: the box asks, Retry looks again. The second box's
    // player switches to release mode, where a 1 x 1 page stands in.
    static int boxes = 0;
    // The hook captures nothing, so its counter is static, and it is set back here because a
    // static keeps its value if the test runs again in the same process.
    boxes = 0;
    SetBeforeBoxHook([] {
        if (++boxes == 2) SetReleaseMode(1);
    });
    const int32_t handle = Int("sprite_create_file", {TValue::Text("cg\\chara01.png")});
    EXPECT_EQ(boxes, 2);
    const std::vector<std::string> shown = TakeBoxes();
    ASSERT_EQ(shown.size(), 2u);
    // The message names the picture without its folder and extension: cg\chara01.png is reported
    // as chara01.
    EXPECT_NE(shown[0].find("sprite_create_file : ファイル[chara01]が存在しません"), std::string::npos) << shown[0];
    TSprite* s = FindSprite(static_cast<uint32_t>(handle));
    ASSERT_NE(s, nullptr);
    TrackHandle(static_cast<int32_t>(PageHandle(s->sourcePage)));
    EXPECT_EQ(s->sourcePage->width, 1);
    EXPECT_EQ(s->sourcePage->is8Bit, 0);
    // The script never got a handle to this page from a call of its own, so the sprite is marked
    // to release it.
    EXPECT_EQ(s->autoRelease, 1);
    EXPECT_EQ(s->width, 1) << "one argument: the whole picture";
    EXPECT_EQ(s->sourcePage->alphaPage, nullptr);

    // In release mode: a mask name stands in as an 8-bit page; the _ext
    // variant adds an opaque alpha page and the transform flag.
    SetBeforeBoxHook(nullptr);
    // Release mode is still on from the hook's second box, so no box asks here. The underscore at
    // the end of the name is what makes it a mask.
    TSprite* mask = FindSprite(static_cast<uint32_t>(Int("sprite_create_file", {TValue::Text("chara01_")})));
    ASSERT_NE(mask, nullptr);
    TrackHandle(static_cast<int32_t>(PageHandle(mask->sourcePage)));
    EXPECT_EQ(mask->sourcePage->is8Bit, 1);
    TSprite* ext = FindSprite(
        static_cast<uint32_t>(Int("sprite_create_file_ext", {TValue::Text("bg"), 0, 0, 1, 1, Handle(display_)})));
    ASSERT_NE(ext, nullptr);
    TrackHandle(static_cast<int32_t>(PageHandle(ext->sourcePage)));
    Track(ext->sourcePage->alphaPage);
    EXPECT_EQ(ext->transform, 1);
    ASSERT_NE(ext->sourcePage->alphaPage, nullptr);
    EXPECT_EQ(ext->sourcePage->ownsAlpha, 1);
    EXPECT_EQ(ext->sourcePage->alphaPage->bits[0], 0) << "opaque";

    // A bad topage gives 0 and leaves no page behind.
    SetReleaseMode(0);
    platform::HeadlessClearShownBoxes();
    // The picture is missing as well, so the hook ends the asking at the first box by turning on
    // release mode.
    SetBeforeBoxHook([] { SetReleaseMode(1); });
    // Equal counts before and after the failed call show that a page standing in for the picture
    // does not outlive it.
    const int pages = CountPages();
    EXPECT_EQ(Int("sprite_create_file", {TValue::Text("bg"), 0, 0, 1, 1, 12345}), 0);
    EXPECT_EQ(CountPages(), pages);
}

// Two sprites share one page that has an alpha page of its own. Releasing the first must leave the
// page for the second, and releasing the second must free both pages. In between, page_release is
// refused for any page a sprite still refers to.
TEST_F(SpriteBuiltinsTest, ReleaseMarksTheAreaAndTakesItsPageOnlyWhenNoOtherSpriteShowsIt) {
    // Made with NewPage directly, since the last sprite_release of this test is to free it. The
    // ownsAlpha flag makes the alpha page go with it.
    TPage* shared = NewPage(20, 20, 0);
    shared->alphaPage = NewPage8(20, 20, 0);
    shared->ownsAlpha = 1;
    TSprite* a = Create({Handle(shared)});
    TSprite* b = Create({Handle(shared)});
    a->x = 100;
    a->y = 150;
    TDirtyMap* map = FindDirtyMap(display_);
    ClearTiles(map);
    EXPECT_EQ(Int("sprite_page_auto_release", {H(a)}), 0);
    EXPECT_EQ(a->autoRelease, 1);
    // The id is copied first because `a` is a dead pointer after the release. The page ids further
    // down are taken early for the same reason.
    const uint32_t aId = a->id;
    EXPECT_EQ(Int("sprite_release", {H(a)}), 0);
    EXPECT_EQ(Tiles(map), "00\n01\n") << "its area is marked where it was";
    EXPECT_EQ(FindSprite(aId), nullptr);
    // The flag on `a` alone would free the page; that b refers to it as its source holds it back.
    EXPECT_NE(FindPage(PageHandle(shared)), nullptr) << "b still shows the page";
    // The page refuses release while a sprite uses it, even as destination.
    EXPECT_EQ(Int("page_release", {Handle(shared)}), 0);
    EXPECT_TRUE(ShowedOnly("page_release : 指定されたページはスプライトに参照されています\n先にスプライトを解放してください"));
    // No sprite shows display_, but b draws onto it, and that counts as a reference too.
    EXPECT_EQ(Int("page_release", {Handle(display_)}), 0);
    EXPECT_TRUE(ShowedOnly("page_release : 指定されたページはスプライトに参照されています\n先にスプライトを解放してください"));

    const uint32_t alphaId = PageHandle(shared->alphaPage);
    const uint32_t sharedId = PageHandle(shared);
    // The flag belongs to a sprite, not to the page, so the one set on `a` has no effect on b's
    // release.
    b->autoRelease = 1;
    EXPECT_EQ(Int("sprite_release", {H(b)}), 0);
    EXPECT_EQ(FindPage(sharedId), nullptr) << "the last sprite takes the page";
    EXPECT_EQ(FindPage(alphaId), nullptr) << "and its alpha page";
    EXPECT_TRUE(TakeBoxes().empty());
}

// The steps build on one another, each starting from the order the last one left. The single forms
// place a sprite right next to the reference; the others go past the run of the reference's group.
// With a group b d c, putting `a` above d lands it above b, giving e a b d c.
TEST_F(SpriteBuiltinsTest, PrioritiesOrderSpritesAndFormGroups) {
    TPage* page = Page24(4, 4);
    // Sprite k is the letter 'a' + k in Order. Each new one goes on top, so five creations read e
    // d c b a.
    std::vector<TSprite*> s;
    for (int k = 0; k < 5; ++k) s.push_back(Create({Handle(page)}));
    ASSERT_EQ(Order(s), "edcba");
    struct Step {
        const char* builtin;
        // Indices into s, so 3 is d and 1 is b.
        int sprite, ref;  // ref -1: one argument
        const char* order;
        int leader;  // the sprite's group leader afterwards
        const char* shows;
    } steps[] = {
        {"sprite_priority_low_single", 3, 1, "ecbda", 1, "d directly below b, in b's group"},
        {"sprite_priority_low_single", 2, 3, "ebdca", 1, "c directly below d, in d's group (b's)"},
        {"sprite_priority_high", 0, 3, "eabdc", 1, "a above the whole run b d c, joining it"},
        {"sprite_priority_low", 4, 1, "abdce", 1, "e below the run from b down: d, c; not a, above b"},
        {"sprite_priority_high", 2, -1, "cabde", 1, "to the head, group kept"},
        {"sprite_priority_low", 1, -1, "cadeb", 1, "to the tail"},
        {"sprite_priority_low", 3, 3, "cadeb", 1, "against itself: nothing moves, the list stays whole"},
        {"sprite_priority_high_single", 3, 3, "cadeb", 1, "the same for the single form"},
        {"sprite_priority_high_single", 1, 0, "cbade", 1, "b directly above a"},
    };
    // With one argument the sprite goes to the very end of the list and keeps its group; with two
    // it also joins the reference's group.
    for (const Step& step : steps) {
        if (step.ref < 0) Int(step.builtin, {H(s[step.sprite])});
        else Int(step.builtin, {H(s[step.sprite]), H(s[step.ref])});
        EXPECT_EQ(Order(s), step.order) << step.shows;
        // groupLeader holds an id, not a pointer. b leads its own group here, so its own id is
        // expected when b itself is moved alone.
        EXPECT_EQ(s[step.sprite]->groupLeader, s[step.leader]->id) << step.shows;
        EXPECT_TRUE(TakeBoxes().empty()) << step.shows;
    }
    // Bad handles name the argument and change nothing.
    for (const char* builtin : {"sprite_priority_low", "sprite_priority_high", "sprite_priority_low_single",
                                "sprite_priority_high_single"}) {
        Int(builtin, {0, H(s[0])});
        EXPECT_TRUE(ShowedOnly(std::string(builtin) + " : 第１パラメータのスプライトが存在しません"));
        // The page handle is valid, but not for a sprite, so it must be refused like an unknown
        // one.
        Int(builtin, {H(s[0]), Handle(page)});
        EXPECT_TRUE(ShowedOnly(std::string(builtin) + " : 第２パラメータのスプライトが存在しません"));
        EXPECT_EQ(Order(s), "cbade");
    }
}

// hideCounter is 0 for a shown sprite and goes down by one for each push, so as many pops are
// needed to show it again. Here `a` goes to -3 by two pushes of its own and one for all sprites,
// while b only gets the last and stands at -1.
TEST_F(SpriteBuiltinsTest, PushAndPopCountAndOnlyPopMarks) {
    TSprite* a = Create({Handle(Page24(4, 4))});
    TSprite* b = Create({Handle(Page24(4, 4))});
    // Only `a` is placed. b remains unplaced, as creation left it, and so has no area on the
    // display.
    a->x = a->y = 0;
    TDirtyMap* map = FindDirtyMap(display_);
    ClearTiles(map);
    Int("sprite_push", {H(a)});
    Int("sprite_push", {H(a)});
    // Without arguments the call applies to every sprite; the same holds for sprite_pop below.
    Int("sprite_push", {});
    Int("sprite_push", {H(a), H(b)});  // more arguments: nothing
    EXPECT_EQ(a->hideCounter, -3);
    EXPECT_EQ(b->hideCounter, -1);
    EXPECT_EQ(map->dirty, 0) << "push marks nothing";
    Int("sprite_pop", {H(a)});
    EXPECT_EQ(a->hideCounter, -2);
    EXPECT_EQ(map->dirty, 0) << "not shown yet: nothing to mark";
    // This raises both: `a` from -2 to -1, still hidden, and b from -1 to 0, shown.
    Int("sprite_pop", {});
    EXPECT_EQ(a->hideCounter, -1);
    EXPECT_EQ(b->hideCounter, 0);
    Int("sprite_pop", {H(a)});
    EXPECT_EQ(a->hideCounter, 0);
    EXPECT_EQ(Tiles(map), "10\n00\n") << "shown again: marked";
    ClearTiles(map);
    Int("sprite_pop", {H(a)});
    EXPECT_EQ(a->hideCounter, 0) << "extra pops keep 0";
    EXPECT_EQ(Tiles(map), "10\n00\n") << "and mark again";
}

// sprite_move only records the move; no frame runs in this test, so x and y change only where the
// test writes them. What a query or a second move takes as the position therefore depends on
// whether the recorded move has a duration.
TEST_F(SpriteBuiltinsTest, MovesStartFromAPendingTargetAndReportTheirPosition) {
    TSprite* s = Create({Handle(Page24(10, 10))});
    // x still holds kUnplaced at this point, and the query hides that value from the script by
    // giving 0.
    EXPECT_EQ(Int("sprite_get_pos_x", {H(s)}), 0) << "never moved";
    // Without a time the duration is 0, and the move stays pending in state 1 until a frame
    // applies it.
    Int("sprite_move", {H(s), 40, 30});
    EXPECT_EQ(s->move.state, 1);
    EXPECT_EQ(s->move.fromX, kUnplaced);
    EXPECT_EQ(s->move.duration, 0);
    EXPECT_EQ(Int("sprite_get_pos_x", {H(s)}), 40) << "the target before the frame applies it";
    EXPECT_EQ(Int("sprite_get_pos_y", {H(s)}), 30);
    EXPECT_EQ(Int("sprite_is_move", {H(s)}), 1);
    // A second untimed move starts from the first's target.
    Int("sprite_move", {H(s), 50, 10});
    // x and y are still unplaced, so starting from them would give a useless distance. From the
    // pending target (40, 30) to (50, 10) the deltas are 10 and -20.
    EXPECT_EQ(s->move.fromX, 40);
    EXPECT_EQ(s->move.fromY, 30);
    EXPECT_EQ(s->move.deltaX, 10);
    EXPECT_EQ(s->move.deltaY, -20);
    // A timed move: the time word splits into duration and easing; the
    // position reported is the current one.
    s->move.state = 0;
    // State 0 with a position written by hand stands for a move that has finished, so the next one
    // starts from (7, 8).
    s->x = 7;
    s->y = 8;
    // The two high bits are the easing and the low part the duration: 0x480001F4 splits into
    // 0x48000000 and 500.
    Int("sprite_move", {H(s), 100, 200, static_cast<int32_t>(0x40000000u | 0x08000000u | 500)});
    EXPECT_EQ(s->move.fromX, 7);
    EXPECT_EQ(s->move.duration, 500);
    EXPECT_EQ(s->move.easing, static_cast<int32_t>(0x48000000u));
    EXPECT_EQ(s->move.startTick, 5000u);
    // Compare the untimed move above, which reported its target: here the sprite is under way, so
    // the answer is 7 and not 100.
    EXPECT_EQ(Int("sprite_get_pos_x", {H(s)}), 7);
    // The move marks the area it leaves.
    TDirtyMap* map = FindDirtyMap(display_);
    ClearTiles(map);
    // The sprite is put into the lower right tile. Only that tile is marked by the call, not the
    // target's at the upper left, which the sprite has not reached.
    s->x = 150;
    s->y = 200;
    Int("sprite_move", {H(s), 0, 0});
    EXPECT_EQ(Tiles(map), "00\n01\n");
}

// Checks the table limits first, then what a definition leaves in the fields, then appending,
// stopping and the aligned start.
TEST_F(SpriteBuiltinsTest, DefinitionsAreBoundedByTheirTables) {
    TSprite* s = Create({Handle(Page24(10, 10))});
    // Values after the sprite for n pairs, plus a final value when asked.
    auto values = [&](int pairs, bool final) {
        // For two pairs and a final value this gives the handle, 0, 10, 1, 11, 99: cell or level k
        // with time 10 + k.
        std::vector<TValue> args{H(s)};
        for (int k = 0; k < pairs; ++k) {
            args.push_back(k);
            args.push_back(10 + k);
        }
        if (final) args.push_back(99);
        return args;
    };
    // The limits are not counted alike. A cell table takes 63 pairs and a final cell on top, 64
    // entries in all, but not a 64th pair. Level and scale tables take 31 entries with the final
    // one included, so 30 pairs and a final value fit and 31 pairs with one do not.
    struct Case {
        const char* builtin;
        int pairs;
        bool final;
        bool accepted;
        int count;
        const char* shows;
    } cases[] = {
        {"sprite_animate_define", 63, false, true, 63, "63 pairs fit"},
        {"sprite_animate_define", 63, true, true, 64, "and a final cell"},
        {"sprite_animate_define", 64, false, false, 0, "a 64th pair is refused"},
        {"sprite_animate_define_abs", 63, true, true, 64, "the aligned form has the same bound"},
        {"sprite_animate_define_abs", 64, false, false, 0, "and is refused with the same message"},
        {"sprite_alfa_define", 31, false, true, 31, "31 keyframes fit"},
        {"sprite_alfa_define", 30, true, true, 31, "30 and a final level"},
        {"sprite_alfa_define", 31, true, false, 0, "a 32nd entry is refused"},
        {"sprite_alfa_define_abs", 32, false, false, 0, "aligned alike"},
        {"sprite_xmodify_define", 31, false, true, 31, "x scale: 31"},
        {"sprite_xmodify_define", 32, false, false, 0, "x scale: 32 refused"},
        {"sprite_ymodify_define", 30, true, true, 31, "y scale: 31"},
        {"sprite_ymodify_define", 31, true, false, 0, "y scale: 32 refused"},
    };
    for (const Case& c : cases) {
        // A known table first, to see a refusal leave it alone.
        s->cells = TSpriteCells{};
        s->cells.count = 5;
        s->alpha = TSpriteLevels{};
        s->alpha.count = 5;
        s->xScale = TSpriteScale{};
        s->xScale.count = 5;
        s->yScale = TSpriteScale{};
        s->yScale.count = 5;
        Int(c.builtin, values(c.pairs, c.final));
        const std::string name = c.builtin;
        // The aligned forms fill the same table as the plain ones and report under the plain name,
        // so "_abs" is cut off for both uses.
        const std::string base = name.substr(0, name.rfind("_abs") == std::string::npos ? name.size() : name.rfind("_abs"));
        int count = 0, state = 0;
        if (base == "sprite_animate_define") count = s->cells.count, state = s->cells.state;
        else if (base == "sprite_alfa_define") count = s->alpha.count, state = s->alpha.state;
        else if (base == "sprite_xmodify_define") count = s->xScale.count, state = s->xScale.state;
        else count = s->yScale.count, state = s->yScale.state;
        if (c.accepted) {
            EXPECT_TRUE(TakeBoxes().empty()) << c.shows;
            EXPECT_EQ(count, c.count) << c.shows;
            // An accepted table runs from state 1; state 2 comes only once it has wrapped.
            EXPECT_EQ(state, 1) << c.shows;
        } else {
            EXPECT_TRUE(ShowedOnly(base + " : アニメデータが多すぎです！")) << c.shows;
            EXPECT_EQ(count, 5) << c.shows;
            EXPECT_EQ(state, 0) << c.shows;
        }
    }
    // The final entry stops the animation on its value; pairs keep their times.
    Int("sprite_animate_define", {H(s), 4, 100, 5, 200, 6});
    EXPECT_EQ(s->cells.table[1].cell, 5);
    EXPECT_EQ(s->cells.table[1].duration, 200);
    EXPECT_EQ(s->cells.table[2].cell, 6);
    EXPECT_EQ(s->cells.table[2].duration, -1);
    // Index -1 with a duration of 0 is a table not yet begun, so the first step passes straight on
    // to entry 0.
    EXPECT_EQ(s->cells.index, -1);
    EXPECT_EQ(s->cells.duration, 0);
    // Appending: a running animation goes on with the longer table, within
    // the bound.
    s->cells.state = 2;
    s->cells.startTick = 1234;
    // Only the count grows, from 3 to 4. State and startTick are kept, so the running animation
    // does not jump.
    Int("sprite_animate_add", {H(s), 7, 300});
    EXPECT_EQ(s->cells.count, 4);
    EXPECT_EQ(s->cells.state, 2);
    EXPECT_EQ(s->cells.startTick, 1234u);
    // The count is forced up to come near the bound quickly: three more pairs reach exactly 63,
    // and one further pair is refused with the count unchanged.
    s->cells.count = 60;
    Int("sprite_animate_add", {H(s), 1, 1, 2, 2, 3, 3});
    EXPECT_EQ(s->cells.count, 63);
    Int("sprite_animate_add", {H(s), 1, 1});
    EXPECT_TRUE(ShowedOnly("sprite_animate_add : アニメデータが多すぎです！"));
    EXPECT_EQ(s->cells.count, 63);
    // The sprite alone stops a cell animation; an empty table starts again.
    Int("sprite_animate_define", {H(s)});
    // State 0 is a stopped animation. The index is 0 here, not the -1 of a table waiting to begin.
    EXPECT_EQ(s->cells.state, 0);
    EXPECT_EQ(s->cells.count, 0);
    EXPECT_EQ(s->cells.index, 0);
    Int("sprite_animate_add", {H(s), 3, 50});
    EXPECT_EQ(s->cells.state, 1);
    EXPECT_EQ(s->cells.count, 1);
    // Aligned definitions start on a multiple of the pair times' sum, so
    // sprites defined at different moments show the same cell.
    SetPassTick(12345);
    // The pair times add up to 250, and 12345 less its remainder 95 is 12250, the last multiple of
    // 250. The start thus depends on the clock and the total alone.
    Int("sprite_animate_define_abs", {H(s), 0, 100, 1, 150});
    EXPECT_EQ(s->cells.startTick, 12250u);
    SetPassTick(12999);
    // Both times are 0, which would mean a division by 0 when aligning. With 1 in its place the
    // remainder is 0 and the start is the current tick.
    Int("sprite_alfa_define_abs", {H(s), 0, 0, 255, 0});
    EXPECT_EQ(s->alpha.startTick, 12999u) << "a sum of 0 counts as 1";
}

// Each setting has two ways: with a time it fills a table and leaves the current value to the
// frames, and without one it writes the value at once. No frame runs here, so the two can be told
// apart by looking at the value right after the call.
TEST_F(SpriteBuiltinsTest, TransparencyRotationScaleAndCrossFadeSettings) {
    TPage* page = Page24(10, 10);
    page->alphaPage = Page8(10, 10);
    TSprite* s = Create({Handle(page)});
    s->transparency = 200;
    // The fade becomes a table of two entries: level 0 reached in 500 ms, then an end entry with
    // duration -1. `previous` keeps 200 as the level to start from.
    Int("sprite_alfa_set", {H(s), 0, 500});
    EXPECT_EQ(s->alpha.state, 1) << "a fade";
    EXPECT_EQ(s->alpha.previous, 200);
    EXPECT_EQ(s->alpha.count, 2);
    EXPECT_EQ(s->alpha.table[0].level, 0);
    EXPECT_EQ(s->alpha.table[0].duration, 500);
    EXPECT_EQ(s->alpha.table[1].duration, -1);
    EXPECT_EQ(s->transparency, 200) << "the frames fade it";
    // This form only writes a table of one entry. The state stays 1 because the fade above had set
    // it, not because this call starts anything.
    Int("sprite_tl_set", {H(s), 77});
    EXPECT_EQ(s->alpha.state, 1) << "the state is left alone";
    EXPECT_EQ(s->alpha.count, 1);
    EXPECT_EQ(s->alpha.table[0].level, 77);
    Int("sprite_alfa_set", {H(s), 30});
    EXPECT_EQ(s->transparency, 30) << "at once";
    EXPECT_EQ(s->alpha.state, 0);

    s->renderStamp = 9;
    // The third argument asks for looping, which sets state 2 from the start. The angle has not
    // changed yet, so the stamp keeps its 9 and no render is asked for.
    Int("sprite_rotate", {H(s), TValue::Float(90.0f), 1000, 1});
    EXPECT_EQ(s->transform, 1);
    EXPECT_EQ(s->rotation.state, 2) << "looping";
    EXPECT_EQ(s->rotation.to, 90.0f);
    EXPECT_EQ(s->rotation.from, 0.0f);
    EXPECT_EQ(s->renderStamp, 9u);
    // Without a time the turn is over at once: state 0, the angle in place, and the stamp cleared
    // because the picture no longer fits it.
    Int("sprite_rotate", {H(s), TValue::Float(45.5f)});
    EXPECT_EQ(s->rotation.state, 0);
    EXPECT_EQ(s->rotation.angle, 45.5f);
    EXPECT_EQ(s->renderStamp, 0u) << "a changed angle asks for a new render";

    // Unlike sprite_move, which splits the word when it is called, a scale keeps it whole in the
    // table entry, so whoever reads the time must first take off the easing bits.
    Int("sprite_xmodify_set", {H(s), TValue::Float(2.0f), static_cast<int32_t>(0x20000000u | 300)});
    EXPECT_EQ(s->xScale.state, 1);
    EXPECT_EQ(s->xScale.previous, 1.0f);
    EXPECT_EQ(s->xScale.table[0].scale, 2.0f);
    EXPECT_EQ(s->xScale.table[0].time, static_cast<int32_t>(0x20000000u | 300)) << "easing bits kept in the word";
    EXPECT_EQ(s->xScale.count, 2);
    s->renderStamp = 9;
    Int("sprite_ymodify_set", {H(s), TValue::Float(0.5f)});
    EXPECT_EQ(s->yScale.scale, 0.5f);
    EXPECT_EQ(s->renderStamp, 0u);
    float scale = 0.0f;
    // The getter returns a float, so it goes through Start with a float result instead of Int.
    EXPECT_TRUE(Start("sprite_ymodify_get%", {H(s)}, nullptr, &scale));
    EXPECT_EQ(scale, 0.5f);
    EXPECT_TRUE(Start("sprite_xmodify_get%", {H(s)}, nullptr, &scale));
    EXPECT_EQ(scale, 1.0f) << "the timed change has not run yet";

    // The page has the size of the sprite. Its alpha starts at 255, transparent, and `force` is
    // set so that the first step fills it whatever the time.
    Int("sprite_set_smooth_animation", {H(s)});
    ASSERT_NE(s->smooth.page, nullptr);
    TPage* smooth = s->smooth.page;
    EXPECT_EQ(s->smooth.on, 1);
    EXPECT_EQ(s->smooth.force, 1);
    EXPECT_EQ(smooth->width, 10);
    ASSERT_NE(smooth->alphaPage, nullptr);
    EXPECT_EQ(smooth->alphaPage->bits[0], 255);
    Int("sprite_set_smooth_animation", {H(s)});
    EXPECT_EQ(s->smooth.page, smooth) << "once per sprite";
}

// A wait asks for a retry while the state is 1 and pushes no result, so the same call can be
// dispatched again with its arguments still in place. Any other state ends it: 0 is stopped, and 2
// is arrived or past the first loop, so an endless animation does not block its script forever.
TEST_F(SpriteBuiltinsTest, WaitsYieldWhileRunningAndResumeAfter) {
    TSprite* s = Create({Handle(Page24(10, 10))});
    struct Row {
        const char* wait;
        // Points into the sprite, so the loop can play the part of the frames and change the state
        // each wait looks at.
        int32_t* state;
    } rows[] = {
        {"sprite_move_wait", &s->move.state},
        {"sprite_animate_wait", &s->cells.state},
        {"sprite_alfa_wait", &s->alpha.state},
    };
    for (const Row& row : rows) {
        *row.state = 1;
        EXPECT_FALSE(Start(row.wait, {H(s)})) << row.wait;
        // The frame sleeps until the tick after the current one, so the wait is checked again at
        // each new tick: 5001 from 5000, then 5004 from 5003.
        EXPECT_EQ(CurrentFrame->wakeTick, 5001u) << row.wait;
        SetPassTick(5003);
        EXPECT_FALSE(Again()) << row.wait;
        EXPECT_EQ(CurrentFrame->wakeTick, 5004u) << row.wait;
        *row.state = 2;  // wrapped or arrived: the wait ends
        int32_t result = -1;
        EXPECT_TRUE(Again(&result)) << row.wait;
        EXPECT_EQ(result, 0);
        // The finished wait clears the wake time, or the frame would still count as sleeping.
        EXPECT_EQ(CurrentFrame->wakeTick, 0u);
        *row.state = 0;
        EXPECT_TRUE(Start(row.wait, {H(s)})) << "not running: at once";
        SetPassTick(5000);
        // The main thread does not wait under the redraw lock; another does.
        *row.state = 1;
        RaiseRedrawLock();
        // The state is 1 as in the first call, yet this one finishes: the lock alone makes the
        // difference for the main thread.
        EXPECT_TRUE(Start(row.wait, {H(s)})) << row.wait;
        TScriptThread* main = CurrentThread;
        TScriptThread* other = NewThread(5);
        SwitchThread(other);
        EXPECT_FALSE(Start(row.wait, {H(s)})) << row.wait;
        *row.state = 0;
        EXPECT_TRUE(Again()) << row.wait;
        // The main thread is made current again before the other is freed, so that CurrentThread
        // never points at a freed thread. The lock is lowered last to leave the next row as it was
        // at first.
        SwitchThread(main);
        FreeThread(other);
        LowerRedrawLock();
    }
}

// Pasting writes straight into the given page, without the sprite having a position or a frame
// being run.
TEST_F(SpriteBuiltinsTest, PasteDrawsTheSpriteOnceIntoAPage) {
    TPage* picture = RandomPage(8, 6, false);
    TPage* canvas = Page24(20, 20);
    TSprite* s = Create({Handle(picture), 2, 1, 5, 4});
    // The 5 x 4 rectangle from source (2, 1) lands at (3, 4) and covers columns 3 to 7 and rows 4
    // to 7. Canvas (x, y) thus shows picture (x - 3 + 2, y - 4 + 1), which is the (x - 1, y - 3)
    // used below.
    Int("sprite_paste", {H(s), Handle(canvas), 3, 4});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 3 && x < 8 && y >= 4 && y < 8;
            ASSERT_EQ(Colour(canvas, x, y), inside ? Colour(picture, x - 1, y - 3) : 0) << x << "," << y;
        }
    // A negative position cuts the source; a pasted page is marked.
    TPage* shown = Page24(20, 20);
    // This sprite shows the page on the display, so that pasting into the page has a place on the
    // display to mark.
    TSprite* viewer = Show(shown, 0, 0);
    (void)viewer;
    TDirtyMap* map = FindDirtyMap(display_);
    ClearTiles(map);
    // At x = -3 the first three columns fall away, so source column 2 + 3 = 5 comes first and only
    // 5 and 6 remain. From row 18 of 20 just two rows fit, source rows 1 and 2.
    Int("sprite_paste", {H(s), Handle(shown), -3, 18});
    EXPECT_EQ(Colour(shown, 0, 18), Colour(picture, 5, 1));
    EXPECT_EQ(Colour(shown, 1, 19), Colour(picture, 6, 2));
    EXPECT_EQ(Tiles(map), "10\n00\n");
    // Hidden or invisible: nothing.
    TPage* blank = Page24(20, 20);
    s->hideCounter = -1;
    Int("sprite_paste", {H(s), Handle(blank), 0, 0});
    // Shown again before the transparency is set, so that each of the two reasons for drawing
    // nothing is tested by itself.
    s->hideCounter = 0;
    s->transparency = 255;
    Int("sprite_paste", {H(s), Handle(blank), 0, 0});
    EXPECT_EQ(Pixels(blank), std::vector<uint8_t>(20 * 20 * 3, 0));
    // The sprite is still invisible, so the message shows that the page is checked even when there
    // would be nothing to draw.
    Int("sprite_paste", {H(s), 0});
    EXPECT_TRUE(ShowedOnly("sprite_paste : 出力先ページが存在しません"));
}

// Covers the small queries, the change of a sprite's source rectangle, and the built-ins that mark
// an area or hold back redrawing.
TEST_F(SpriteBuiltinsTest, QueriesClipAndTheInvalidateBuiltins) {
    TPage* page = Page24(30, 20);
    TSprite* s = Create({Handle(page), 0, 0, 7, 9});
    EXPECT_EQ(Int("sprite_len_x", {H(s)}), 7);
    EXPECT_EQ(Int("sprite_len_y", {H(s)}), 9);
    EXPECT_EQ(Int("sprite_get_page", {H(s)}), Handle(page));
    EXPECT_EQ(Int("sprite_is_exist", {H(s)}), 1);
    EXPECT_EQ(Int("sprite_is_exist", {Handle(page)}), 0);
    // The result is 0 because this page has no alpha page. The empty box list after it shows that
    // a sprite handle was accepted and not reported as a bad page.
    EXPECT_EQ(Int("get_alfapage", {H(s)}), 0) << "a sprite handle stands for its source page";
    EXPECT_TRUE(TakeBoxes().empty());

    // Clip: a new source rectangle, its area marked; a size of 0 or less is
    // reported and kept.
    s->x = 90;
    s->y = 110;
    TDirtyMap* map = FindDirtyMap(display_);
    ClearTiles(map);
    // The rectangle is taken as given: y = 110 lies beyond the 20 rows of the page and is stored
    // unchanged.
    Int("sprite_clip", {H(s), 5, 110, 10, 10});
    EXPECT_EQ(s->sourceY, 110);
    EXPECT_EQ(Tiles(map), "00\n01\n") << "the new rectangle, where the sprite shows it";
    // Creation turns such a size into 1, but here the 0 is stored. The message still carries the
    // name sprite_create, since the check is reported with the same text.
    Int("sprite_clip", {H(s), 1, 2, 0, 4});
    EXPECT_TRUE(ShowedOnly("sprite_create : 大きさが０以下のスプライトは作成できません"));
    EXPECT_EQ(s->width, 0);

    ClearTiles(map);
    Int("invalidate_rect", {Handle(display_), 100, 120, 1, 1});
    EXPECT_EQ(Tiles(map), "00\n01\n");
    Int("invalidate_rect", {Handle(display_), 100});
    EXPECT_EQ(Tiles(map), "11\n11\n") << "fewer than five arguments: the whole page";
    Int("invalidate_rect", {Handle(page) + 77});
    EXPECT_TRUE(ShowedOnly("invalidate_rect : ページが存在しません"));
    // The lock is a count, not a flag: two calls need two enables before it is back at 0, so
    // nested sections can each hold it.
    Int("invalidate_disable", {});
    Int("invalidate_disable", {});
    EXPECT_EQ(GetRedrawLock(), 2);
    Int("invalidate_enable", {});
    EXPECT_EQ(GetRedrawLock(), 1);
    Int("invalidate_enable", {});
    EXPECT_EQ(GetRedrawLock(), 0);
}

// Every built-in here must survive a handle that names no sprite, show exactly one box and return
// a neutral value. The texts are compared whole, so spacing and names count.
TEST_F(SpriteBuiltinsTest, ABadHandleGetsItsOwnMessageAndTheFallback) {
    TSprite* stale = Create({Handle(Page24(4, 4))});
    // Copied before the release, after which the pointer can't be asked for it. It then stands for
    // a script that kept a handle too long.
    const int32_t staleHandle = H(stale);
    Int("sprite_release", {staleHandle});
    const int32_t pageHandle = Handle(Page24(4, 4));
    struct Case {
        // Dispatched name; the message may carry another one. The aligned forms report under the
        // plain names, sprite_is_move as is_sprite_move, and sprite_len_y as sprite_len_x.
        const char* builtin;
        std::vector<TValue> extra;
        const char* message;
    } cases[] = {
        {"sprite_push", {}, "sprite_push: スプライトが存在しません"},
        {"sprite_pop", {}, "sprite_pop: スプライトが存在しません"},
        {"sprite_clip", {0, 0, 1, 1}, "sprite_clip: スプライトが存在しません"},
        {"sprite_paste", {pageHandle}, "sprite_paste : スプライトが存在しません"},
        {"sprite_release", {}, "sprite_release : スプライトが存在しません"},
        {"sprite_page_auto_release", {}, "sprite_page_auto_release : スプライトが存在しません"},
        {"sprite_move", {1, 1}, "sprite_move : スプライトが存在しません"},
        {"sprite_move_wait", {}, "sprite_move_wait : スプライトが存在しません"},
        {"sprite_animate_wait", {}, "sprite_animate_wait : スプライトが存在しません"},
        {"sprite_alfa_wait", {}, "sprite_alfa_wait : スプライトが存在しません"},
        {"sprite_animate_define", {1, 1}, "sprite_animate_define : スプライトが存在しません"},
        {"sprite_animate_define_abs", {1, 1}, "sprite_animate_define : スプライトが存在しません"},
        {"sprite_animate_add", {1, 1}, "sprite_animate_add : スプライトが存在しません"},
        {"sprite_alfa_define", {1, 1}, "sprite_alfa_define : スプライトが存在しません"},
        {"sprite_alfa_define_abs", {1, 1}, "sprite_alfa_define : スプライトが存在しません"},
        {"sprite_alfa_set", {1}, "sprite_alfa_set : スプライトが存在しません"},
        {"sprite_tl_set", {1}, "sprite_tl_set : スプライトが存在しません"},
        {"sprite_get_pos_x", {}, "sprite_get_pos_x : スプライトが存在しません"},
        {"sprite_get_pos_y", {}, "sprite_get_pos_y : スプライトが存在しません"},
        {"sprite_is_move", {}, "is_sprite_move : スプライトが存在しません"},
        {"sprite_rotate", {1}, "sprite_rotate : スプライトが存在しません"},
        {"sprite_xmodify_define", {1, 1}, "sprite_xmodify_define : スプライトが存在しません"},
        {"sprite_xmodify_set", {1}, "sprite_xmodify_set : スプライトが存在しません"},
        {"sprite_ymodify_define", {1, 1}, "sprite_ymodify_define : スプライトが存在しません"},
        {"sprite_ymodify_set", {1}, "sprite_ymodify_set : スプライトが存在しません"},
        {"sprite_get_page", {}, "ps_sprite_get_page: スプライトが存在しません"},
        {"sprite_set_smooth_animation", {}, "ps_sprite_set_smooth_animation: スプライトが存在しません"},
        {"sprite_len_x", {}, "sprite_len_x : スプライトが存在しません"},
        {"sprite_len_y", {}, "sprite_len_x : スプライトが存在しません"},
    };
    for (const Case& c : cases) {
        // Four ways to be wrong: zero, a sprite already released, a handle of a page, and a number
        // never given out.
        for (int32_t handle : {0, staleHandle, pageHandle, static_cast<int32_t>(0x20000000u | 0x0FFFFFFFu)}) {
            std::vector<TValue> args{handle};
            // The other arguments are well formed, so the handle is the only thing the built-in
            // can complain about.
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            EXPECT_EQ(Int(c.builtin, args), 0) << c.builtin;
            EXPECT_TRUE(ShowedOnly(c.message)) << c.builtin << " " << handle;
        }
    }
    // Apart from the table because they return a float, and their fallback is 1, the scale that
    // changes nothing, instead of 0.
    for (const char* getter : {"sprite_xmodify_get%", "sprite_ymodify_get%"}) {
        float scale = 0.0f;
        EXPECT_TRUE(Start(getter, {staleHandle}, nullptr, &scale));
        EXPECT_EQ(scale, 1.0f) << getter;
        EXPECT_TRUE(ShowedOnly(std::string("ps_") + getter + ": スプライトが存在しません")) << getter;
    }
    EXPECT_EQ(Int("sprite_is_exist", {staleHandle}), 0);
    EXPECT_TRUE(TakeBoxes().empty()) << "sprite_is_exist never reports";
}

}  // namespace
