// The picture built-ins called through the dispatcher: pic_is_exist,
// pic_len_x and pic_len_y (from the cache or the file's header; a missing
// picture in release and development mode), pic_key_set and pic_unpack
// (plain and masked copies, clipping, the refusals and their messages).
#include "graphics/picture_builtins.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/builtin_names.h"
#include "graphics/bmp_reader.h"
#include "graphics/pages.h"
#include "graphics/png_reader.h"
#include "picture_fixture.h"
#include "tools/rct_writer.h"

namespace {

// An argument: an int or a text.
struct TPicArg {
    // The constructors are implicit on purpose of use: a call can list ints and texts side by side
    // in braces, as in {handle, "idx", 1, 1}.
    TPicArg(int32_t v) : isText(false), value(v) {}
    // Needed beside the std::string constructor, because a literal would otherwise take two
    // user-defined conversions to become a TPicArg, and C++ applies only one implicitly.
    TPicArg(const char* t) : isText(true), value(0), text(t) {}
    TPicArg(std::string t) : isText(true), value(0), text(std::move(t)) {}
    bool isText;
    int32_t value;
    std::string text;
};

// Adds the picture built-ins to what PictureFixture sets up, and a way to call them with text
// arguments, which the TArg of the page fixture cannot hold.
class PictureBuiltinsTest : public PictureFixture {
protected:
    void SetUp() override {
        PictureFixture::SetUp();
        RegisterPictureBuiltins();
    }
    // Calls a built-in by name and returns its int result. The arguments are pushed last to first,
    // so the first one ends on top of the stack. The built-in has to consume them all and leave
    // one result, hence the depth check against the depth before the pushes.
    static int CallPic(const char* name, std::vector<TPicArg> args) {
        const int depth = StackDepth();
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            if (it->isText) {
                TScriptValue value{};
                value.type = kTypeString;
                value.str = NewScriptStringZ(it->text.c_str());
                PushValue(&value);
            } else {
                PushInt(it->value);
            }
        }
        // Filled in by the dispatcher but not checked here, unlike in CallList of the page
        // fixture.
        bool retry = false;
        DispatchBuiltin(ComputeBuiltinSelector(name), static_cast<int>(args.size()), 0, &retry);
        EXPECT_EQ(StackDepth(), depth + 1) << name;
        // Read before the pop, and taken as an int without a look at the value's type.
        const int result = TopValue()->i;
        PopValue();
        return result;
    }
};

// Compares the table's names with the agreed names of the same area. Both sides are sets, so order
// does not count, and the test fails for a name missing on either side.
TEST_F(PictureBuiltinsTest, TheTableHoldsThePicturesBuiltins) {
    size_t count = 0;
    const TBuiltinEntry* table = GetPictureBuiltins(&count);
    std::set<std::string> registered;
    for (size_t i = 0; i < count; ++i) registered.insert(table[i].name);
    std::set<std::string> agreed;
    size_t names = 0;
    const TBuiltinName* all = GetBuiltinNames(&names);
    for (size_t i = 0; i < names; ++i) {
        if (std::string(all[i].area) == "pictures") agreed.insert(all[i].name);
    }
    EXPECT_EQ(registered, agreed);
}

// Existence and size are separate questions: no.rct is found by its name and so exists, but as its
// bytes are no RCT header both lengths are 0. The BMP with height -4 is stored top-down and must
// report 4. No file named sp_ is written; that name is answered from the alpha channel of sp.png.
TEST_F(PictureBuiltinsTest, ExistenceAndSizes) {
    Put("bg.png", MakePng({.width = 12, .height = 7}));
    Put("sp.png", MakePng({.width = 5, .height = 3, .colourType = PNG_COLOR_TYPE_RGB_ALPHA}));
    Put("ev.bmp", MakeBmp({.width = 9, .height = -4}).bytes);
    Put("ph.jpg", MakeJpeg({.width = 20, .height = 10}));
    Put("rc.rct", MakeRctFile({.width = 6, .height = 4}, {1, 2, 3, 0x83, 0x13, 0x00}));
    Put("r8.rc8", MakeRc8File({.width = 3, .height = 2}, nullptr, {7, 0x82}));
    Put("no.rct", "any bytes");
    struct Case {
        const char* name;
        int exists, width, height;
        const char* shows;
    } cases[] = {
        {"bg", 1, 12, 7, "PNG header"},
        {"cg\\bg.bmp", 1, 12, 7, "folder and extension do not matter"},
        {"sp_", 1, 5, 3, "the alpha picture of an RGBA PNG"},
        {"ev", 1, 9, 4, "BMP"},
        {"ph", 1, 20, 10, "JPEG header"},
        {"rc", 1, 6, 4, "RCT header"},
        {"r8", 1, 3, 2, "RC8 header"},
        {"no", 1, 0, 0, "not an RCT file: no size"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CallPic("pic_is_exist", {c.name}), c.exists) << c.shows;
        EXPECT_EQ(CallPic("pic_len_x", {c.name}), c.width) << c.shows;
        EXPECT_EQ(CallPic("pic_len_y", {c.name}), c.height) << c.shows;
    }
    EXPECT_EQ(CallPic("pic_is_exist", {"nothing"}), 0);
    EXPECT_EQ(CallPic("pic_is_exist", {std::string(300, 'a')}), 0) << "too long for a path";
    // Covers all calls above: neither a missing name, an overlong one nor an unreadable header may
    // show a box.
    EXPECT_TRUE(TakeBoxes().empty());
    // Once cached, the cached page answers (the file may have gone).
    Track(LoadPicture("bg.png"));
    // With the file gone, the sizes that follow can only come from the cached page. The second
    // lookup also changes the case of the name.
    Remove("bg.png");
    EXPECT_EQ(CallPic("pic_len_x", {"bg"}), 12);
    EXPECT_EQ(CallPic("pic_len_y", {"BG"}), 7);
}

// A global, because the hook is a plain function without arguments and cannot carry the test's
// folder with it.
std::string LatePath;
// Writes a picture 3 wide and 2 high. The height of 2 differs from the 1 that release mode gives
// for a missing picture, so the result shows that the file was really read.
void MendLateFile() { WriteWholeFile(LatePath, MakePng({.width = 3, .height = 2})); }

// Release mode answers 1 without a box. In development mode the first look fails, the hook writes
// the file before the box is answered, and the look after Retry finds height 2. Exactly one box
// must be counted, so the second look may not report again.
TEST_F(PictureBuiltinsTest, AMissingPictureSizeIsOneInReleaseModeAndAskedAgainOtherwise) {
    SetReleaseMode(1);
    EXPECT_EQ(CallPic("pic_len_x", {"late"}), 1);
    EXPECT_EQ(CallPic("pic_len_y", {"late"}), 1);
    EXPECT_TRUE(TakeBoxes().empty());
    SetReleaseMode(0);
    // The player puts the file in place, then presses Retry.
    LatePath = folder_ + "/late.png";
    SetBeforeBoxHook(MendLateFile);
    EXPECT_EQ(CallPic("pic_len_y", {"late"}), 2);
    EXPECT_TRUE(ShowedOnly("pic_len_x : ファイル[late]が存在しません")) << "pic_len_y reports with this text too";
}

TEST_F(PictureBuiltinsTest, UnpackCopiesThePictureIntoAPage) {
    TPngSpec spec{.width = 4, .height = 3, .colourType = PNG_COLOR_TYPE_RGB};
    Put("pic.png", MakePng(spec));
    // Decoded through the reader directly, as the reference for what the built-in must draw.
    TPage* picture = Track(LoadPng("pic.png"));
    ASSERT_NE(picture, nullptr);
    struct Case {
        int x, y;
        std::vector<TPicArg> extra;
        const char* shows;
    } cases[] = {
        {0, 0, {}, "at (0, 0) by default"},
        {3, 2, {3, 2}, "at a position"},
        {-1, -2, {-1, -2}, "clipped at the top left"},
        {8, 5, {8, 5}, "clipped at the bottom right"},
        {2, 0, {2}, "x alone"},
    };
    for (const Case& c : cases) {
        // Random pixels make a stray write outside the picture visible, which a black page might
        // hide.
        TPage* page = RandomPage(10, 6, false);
        const std::vector<uint8_t> before = Pixels(page);
        std::vector<TPicArg> args{static_cast<int32_t>(Handle(page)), "pic"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(CallPic("pic_unpack", args), 0) << c.shows;
        for (int y = 0; y < page->height; ++y) {
            for (int x = 0; x < page->width; ++x) {
                // Turns the page position into one inside the picture. For the case (-1, -2), page
                // pixel (0, 0) must show picture pixel (1, 2); for (8, 5) only columns 8 and 9 of
                // row 5 are covered.
                const int px = x - c.x, py = y - c.y;
                const bool inside = px >= 0 && py >= 0 && px < picture->width && py < picture->height;
                // Outside the picture the old pixel must still be there. The saved copy has no
                // padding, so its rows are width x 3 bytes long and are not indexed by the page's
                // stride.
                const uint8_t* expected =
                    inside ? PagePixel(picture, px, py) : before.data() + (static_cast<size_t>(y) * page->width + x) * 3;
                ASSERT_EQ(0, std::memcmp(PagePixel(page, x, y), expected, 3)) << c.shows << " at " << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(TakeBoxes().empty());
}

// The mask works in the inverse sense: 0 and 1 give the picture, 254 and 255 leave the page, and
// values between mix the two.
TEST_F(PictureBuiltinsTest, UnpackDrawsThroughTheAlphaPicture) {
    TPngSpec spec{.width = 6, .height = 4, .colourType = PNG_COLOR_TYPE_RGB_ALPHA};
    Put("sp.png", MakePng(spec));
    TPage* colour = Track(LoadPng("sp.png"));
    TPage* alpha = Track(LoadPng("sp_.png"));
    ASSERT_NE(alpha, nullptr);
    TPage* page = RandomPage(6, 4, false);
    const std::vector<uint8_t> before = Pixels(page);
    EXPECT_EQ(CallPic("pic_unpack", {static_cast<int32_t>(Handle(page)), "sp"}), 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const int m = *PagePixel(alpha, x, y);
            for (int k = 0; k < 3; ++k) {
                const int c = before[(static_cast<size_t>(y) * 6 + x) * 3 + k];
                const int s = PagePixel(colour, x, y)[k];
                // The weights add up to 257, so the shift by 8 still reaches 255 for two white
                // pixels: 255 x 257 = 65535, which gives 255. With page 100, picture 200 and mask
                // 127 the sum is 12800 + 25800 = 38600, which gives 150.
                const int expected = m >= 254 ? c : m <= 1 ? s : (c * (m + 1) + s * (256 - m)) >> 8;
                ASSERT_EQ(PagePixel(page, x, y)[k], expected) << x << "," << y << " mask " << m;
            }
        }
    }
    // Again, now with both pictures cached: the cached picture must not keep
    // the cached mask as its alpha page.
    EXPECT_EQ(CallPic("pic_unpack", {static_cast<int32_t>(Handle(page)), "sp"}), 0);
    EXPECT_NE(FindCachedPicture("sp_"), nullptr);
    const TPage* cached = FindCachedPicture("sp");
    ASSERT_NE(cached, nullptr);
    // An alpha page left attached would outlast this call and affect later users of the same
    // cached picture.
    EXPECT_EQ(cached->alphaPage, nullptr) << "the cached page gets its own alpha page back";
    // Both pictures were given back: the cache may let them go.
    SetImageCacheBudget(1);
    EvictPictureCache();
    EXPECT_EQ(CountPictureCache(), 0);
}

// Each refusal returns 0, the same as success, so only the box and the untouched page tell them
// apart. The messages name the picture without folder and extension.
TEST_F(PictureBuiltinsTest, UnpackRefusals) {
    Put("photo.jpg", MakeJpeg({.width = 4, .height = 4}));
    Put("idx.bmp", MakeBmp({.width = 3, .height = 2, .bitCount = 8}).bytes);
    TPage* eight = Page8(5, 5);
    TPage* stale = NewPage(2, 2, 0);
    // Taken before the page is freed, since Handle reads the record.
    const int32_t staleHandle = Handle(stale);
    FreePage(stale, 0);
    struct Case {
        int32_t page;
        const char* name;
        const char* message;
    } cases[] = {
        {staleHandle, "photo", "pic_unpack : ページが存在しません"},
        {0, "photo", "pic_unpack : ページが存在しません"},
        {Handle(eight), "nope", "pic_unpack : ファイル[nope]が存在しません"},
        {Handle(eight), "cg\\photo.bmp", "pic_unpack : ファイル[photo]を8bitページに転送しています"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CallPic("pic_unpack", {c.page, c.name}), 0) << c.message;
        EXPECT_TRUE(ShowedOnly(c.message));
        // The page was made cleared, so any byte that is not 0, padding included, was written by a
        // call that should have been refused.
        for (int i = 0; i < eight->stride * eight->height; ++i) ASSERT_EQ(eight->bits[i], 0) << c.message;
    }
    // An 8-bit picture into an 8-bit page is a plain copy of the indices.
    EXPECT_EQ(CallPic("pic_unpack", {static_cast<int32_t>(Handle(eight)), "idx", 1, 1}), 0);
    EXPECT_TRUE(TakeBoxes().empty());
    TPage* indexed = Track(LoadBmp("idx.bmp"));
    // The 3 x 2 picture is placed at (1, 1), so its first pixel lands on (1, 1) and its last, (2,
    // 1), on (3, 2).
    EXPECT_EQ(*PagePixel(eight, 1, 1), *PagePixel(indexed, 0, 0));
    EXPECT_EQ(*PagePixel(eight, 3, 2), *PagePixel(indexed, 2, 1));
}

// Only the result and the absence of a box are checked, not any effect on pictures loaded later.
TEST_F(PictureBuiltinsTest, PicKeySetGivesZero) {
    EXPECT_EQ(CallPic("pic_key_set", {"a key"}), 0);
    EXPECT_EQ(CallPic("pic_key_set", {""}), 0);
    EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace

namespace {

// The built-in returns a handle, which TrackHandle turns back into the page. Folder and extension
// are dropped from the name, so cg\chara.bmp finds chara.png, and its pixels must equal those of
// the reader.
TEST_F(PictureBuiltinsTest, PageCreateFileLoadsThePictureAndItsAlphaPicture) {
    Put("chara.png", MakePng({.width = 6, .height = 5, .colourType = PNG_COLOR_TYPE_RGB_ALPHA}));
    Put("bg.jpg", MakeJpeg({.width = 8, .height = 8}));
    TPage* colour = Track(LoadPng("chara.png"));
    TPage* alpha = Track(LoadPng("chara_.png"));
    TPage* withAlpha = TrackHandle(CallPic("page_create_file_withalfa", {"cg\\chara.bmp"}));
    ASSERT_NE(withAlpha, nullptr);
    EXPECT_EQ(Pixels(withAlpha), Pixels(colour));
    ASSERT_NE(withAlpha->alphaPage, nullptr);
    // Unlike a page attached by hand, this alpha page belongs to the new page.
    EXPECT_EQ(withAlpha->ownsAlpha, 1);
    // Tracking the owned alpha page is harmless, as the release at the end goes by id and skips a
    // page that has already gone.
    EXPECT_EQ(Pixels(Track(withAlpha->alphaPage)), Pixels(alpha));
    TPage* plain = TrackHandle(CallPic("page_create_file", {"bg"}));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->width, 8);
    EXPECT_EQ(plain->keep, 0);
    // A JPEG has no alpha channel; its alpha name is a file of its own.
    TPage* noAlpha = TrackHandle(CallPic("page_create_file_withalfa", {"bg"}));
    ASSERT_NE(noAlpha, nullptr);
    // No bg_ file was written, so the page comes without an alpha page, and this is not reported
    // as an error.
    EXPECT_EQ(noAlpha->alphaPage, nullptr);
    EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace
