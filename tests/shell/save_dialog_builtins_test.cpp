// The thumbnail, comment, date and name-mark built-ins: make_thumbnail's
// four samples per cell and what it refuses, draw_current_thumbnail,
// get_save_comment$, get_date_time$ and the name marks kept in the system
// file's table.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "graphics/dirty_tiles.h"
#include "graphics/pages.h"
#include "shell/all_builtins.h"
#include "shell/save_point.h"
#include "shell/system_file.h"
#include "tests/engine/builtin_call_fixture.h"

namespace {

// Calls the save dialog's built-ins by name, as a script would, and checks the returned number or
// text, the pixels drawn and the error boxes shown. Pages are made through the fixture, which
// remembers them and frees them after the test, and they reach the built-ins as integer handles.
// The captured thumbnail, the save point header and the system file's name marks are shared by the
// whole program, so the fixture clears them for the next test.
class SaveDialogBuiltinsTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        // The built-ins are looked up by name, so they have to be registered before the first
        // call.
        RegisterAllBuiltins();
        ResetSystemFile();
    }
    void TearDown() override {
        for (TPage* page : pages_) FreePage(page, 1);
        GetSaveThumbnail().clear();
        // The size goes to zero together with the pixels, so that the header does not promise a
        // thumbnail whose data is gone.
        GetSavePointHeader().thumbnailWidth = GetSavePointHeader().thumbnailHeight = 0;
        ResetSystemFile();
        BuiltinCallFixture::TearDown();
    }
    TPage* Page(int width, int height, bool eightBit = false) {
        TPage* page = eightBit ? NewPage8(width, height, 1) : NewPage(width, height, 1);
        pages_.push_back(page);
        return page;
    }
    static TArg Handle(const TPage* page) { return Int(static_cast<int32_t>(PageHandle(page))); }
    // Every error box the built-ins raised, as the script's error reporter
    // shows it.
    static bool Reported(const char* text) { return BoxesContaining(text) > 0; }

    // Pages to be freed in TearDown. A page made without the Page helper has to be added by hand,
    // as the alpha page is.
    std::vector<TPage*> pages_;
};

// Source pixels that tell their place: b = x, g = y, r = 200.
void FillByPlace(TPage* page) {
    for (int y = 0; y < page->height; ++y)
        for (int x = 0; x < page->width; ++x) {
            // Blue and green hold a coordinate in one byte, so a pixel tells its place as long as
            // the page is at most 256 wide and high. The constant red shows whether a pixel was
            // drawn at all, even at (0, 0), where the other two are zero.
            uint8_t* p = PagePixel(page, x, y);
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 200;
        }
}

TEST_F(SaveDialogBuiltinsTest, MakeThumbnailAveragesFourSamplesOfEachCell) {
    TPage* source = Page(60, 40);
    FillByPlace(source);
    TPage* destination = Page(20, 20);
    TPage* alpha = NewPage8(20, 20, 1);
    pages_.push_back(alpha);
    // Starts fully opaque in value 255 terms, over whole rows with their padding, so that the
    // zeros written by the call stand out.
    std::memset(alpha->bits, 255, static_cast<size_t>(alpha->stride) * 20);
    destination->alphaPage = alpha;
    // The source rectangle (10, 0) 40 x 20 into 4 x 2 cells of 10 x 10 at
    // (3, 5): the samples lie 2, 4, 6 and 8 columns and 2, 6, 8 and 4 rows
    // into each cell, so each output is the cell's corner plus 5.
    EXPECT_EQ(CallInt("make_thumbnail", {Handle(source), Int(10), Int(0), Int(40), Int(20), Handle(destination), Int(3),
                                         Int(5), Int(4), Int(2)}),
              0);
    // The offsets average to 5 both ways: (2 + 4 + 6 + 8) / 4 and (2 + 6 + 8 + 4) / 4. Column 2 of
    // row 1 therefore expects blue 10 + 20 + 5 = 35 and green 10 + 5 = 15.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column) {
            const uint8_t* p = PagePixel(destination, 3 + column, 5 + row);
            EXPECT_EQ(p[0], 10 + column * 10 + 5) << column << "," << row;
            EXPECT_EQ(p[1], row * 10 + 5) << column << "," << row;
            EXPECT_EQ(p[2], 200);
        }
    // The thumbnail covers columns 3 to 6, so column 7 is the first one beside it.
    EXPECT_EQ(PagePixel(destination, 7, 5)[2], 0) << "nothing beside the thumbnail";
    EXPECT_EQ(*PagePixel(alpha, 3, 5), 0) << "the thumbnail is made opaque";
    EXPECT_EQ(*PagePixel(alpha, 6, 6), 0);
    EXPECT_EQ(*PagePixel(alpha, 7, 5), 255);
    // The alpha page is in the fixture's list in its own right, so it is unhooked here before the
    // pages are freed one by one.
    destination->alphaPage = nullptr;
    EXPECT_EQ(BoxCount(), 0);
}

TEST_F(SaveDialogBuiltinsTest, MakeThumbnailRefusesWhatItCannotReadOrWrite) {
    TPage* source = Page(60, 40);
    FillByPlace(source);
    TPage* destination = Page(20, 20);
    TPage* eightBit = Page(20, 20, true);
    // The built-in returns 0 for a refusal as for a success, so a script cannot tell them apart by
    // the result. Bad pages raise an error box, while a bad rectangle or size is passed over in
    // silence; for example, x 30 plus width 40 reaches 70 on a page 60 wide.
    struct {
        const char* shows;
        TArg from;
        int x, y, width, height;
        TArg to;
        int toWidth, toHeight;
        const char* reported;  // null: no report
    } cases[] = {
        {"a source page that does not exist", Int(987654), 0, 0, 40, 20, Handle(destination), 4, 2,
         "make_thumbnail: 作成元ページが存在しません"},
        {"a destination page that does not exist", Handle(source), 0, 0, 40, 20, Int(987654), 4, 2,
         "make_thumbnail: 作成元ページが存在しません"},
        {"an 8-bit page", Handle(source), 0, 0, 40, 20, Handle(eightBit), 4, 2, "make_thumbnail: 24Bitのみのサポートです"},
        {"a source rectangle past the page's right edge", Handle(source), 30, 0, 40, 20, Handle(destination), 4, 2,
         nullptr},
        {"a source rectangle above the page", Handle(source), 0, -5, 40, 20, Handle(destination), 4, 2, nullptr},
        {"no destination size", Handle(source), 0, 0, 40, 20, Handle(destination), 0, 2, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.shows);
        // Boxes add up over calls, so they are cleared for each row; otherwise a silent case would
        // count the box of an earlier one.
        platform::HeadlessClearShownBoxes();
        EXPECT_EQ(CallInt("make_thumbnail", {row.from, Int(row.x), Int(row.y), Int(row.width), Int(row.height), row.to,
                                             Int(0), Int(0), Int(row.toWidth), Int(row.toHeight)}),
                  0);
        if (row.reported != nullptr) {
            EXPECT_TRUE(Reported(row.reported));
        } else {
            EXPECT_EQ(BoxCount(), 0);
        }
        EXPECT_EQ(PagePixel(destination, 0, 0)[2], 0) << "nothing drawn";
    }
}

TEST_F(SaveDialogBuiltinsTest, DrawCurrentThumbnailDrawsTheCapturedOne) {
    TPage* display = Page(16, 8);
    FillByPlace(display);
    // The thumbnail has the display's own size, so its pixels still carry their coordinates and
    // can be checked one by one.
    CaptureThumbnail(16, 8, display);
    TPage* target = Page(10, 10);
    EXPECT_EQ(CallInt("draw_current_thumbnail", {Handle(target), Int(2), Int(3)}), 0);
    EXPECT_EQ(PagePixel(target, 2, 3)[0], 0);
    // Drawn at (2, 3), the thumbnail meets the page's last pixel (9, 9) with its column 9 - 2 = 7
    // and its row 9 - 3 = 6.
    EXPECT_EQ(PagePixel(target, 9, 9)[0], 7) << "column 7 of the thumbnail, clipped at the page's edge";
    EXPECT_EQ(PagePixel(target, 9, 9)[1], 6);
    EXPECT_EQ(PagePixel(target, 1, 3)[2], 0);
    // x = 10 is the first column past a page 10 wide, so the clipped width is zero and the call
    // reports -1.
    EXPECT_EQ(CallInt("draw_current_thumbnail", {Handle(target), Int(10), Int(0)}), -1) << "nothing left to draw";
    EXPECT_EQ(CallInt("draw_current_thumbnail", {Int(987654), Int(0), Int(0)}), -1);
    // Capturing at size zero succeeds and drops the thumbnail held so far, which makes the next
    // draw fail.
    EXPECT_EQ(CallInt("capture_thumbnail", {Int(0), Int(0)}), 0);
    EXPECT_EQ(CallInt("draw_current_thumbnail", {Handle(target), Int(0), Int(0)}), -1) << "no thumbnail";
}

TEST_F(SaveDialogBuiltinsTest, TheSaveCommentAndTheDateTime) {
    SetSavePointComment(Sj("第三章∵町").c_str());
    EXPECT_EQ(CallText("get_save_comment$", {}), Sj("第三章∵町"));

    // Month, day and two-digit year, then the time.
    std::string text;
    // One stamp is taken before the call and one after it. When they are equal, the call fell
    // within that same second and its text must match; when they differ, the second changed in
    // between and the attempt is repeated, up to three times.
    char expected[2][32];
    for (int attempt = 0; attempt < 3; ++attempt) {
        for (int k = 0; k < 2; ++k) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            std::strftime(expected[k], sizeof expected[k], "%m/%d/%y %H:%M:%S", &local);
            if (k == 0) text = CallText("get_date_time$", {});
        }
        if (std::strcmp(expected[0], expected[1]) == 0) break;  // not across a second
    }
    EXPECT_EQ(text, expected[0]);
}

TEST_F(SaveDialogBuiltinsTest, NameMarksIgnoreTheExtensionAndLetterCase) {
    EXPECT_EQ(CallInt("is_name_marked", {Text("alice")}), 0);
    EXPECT_EQ(CallInt("set_name_mark", {Text("Alice.TXT")}), 0);
    EXPECT_EQ(CallInt("is_name_marked", {Text("ALICE")}), 1);
    EXPECT_EQ(CallInt("is_name_marked", {Text("alice.png")}), 1);
    EXPECT_EQ(CallInt("set_name_mark", {Text("alice")}), 0) << "marked before";
    // The first name took slot 0, so a zero in slot 1 shows that the second marking added no
    // entry.
    EXPECT_EQ(GetNameMarks()[1], 0u) << "not marked twice";
    EXPECT_EQ(CallInt("is_name_marked", {Text("bob")}), 0);
    // Double-byte names keep their bytes (a trail byte is no letter).
    EXPECT_EQ(CallInt("set_name_mark", {Text(Sj("ソフト"))}), 0);
    EXPECT_EQ(CallInt("is_name_marked", {Text(Sj("ソフト.ogg"))}), 1);

    // A full table takes no more names and still finds what it holds.
    uint32_t* marks = GetNameMarks();
    // Zero means a free slot. Just the free ones are filled, with distinct non-zero numbers, so
    // the marks set above survive and can still be found in the full table.
    for (int k = 0; k < 10000; ++k)
        if (marks[k] == 0) marks[k] = 0x10000u + static_cast<uint32_t>(k);
    // A full table gives -1, and the next check shows that the refused name was not stored in
    // place of another.
    EXPECT_EQ(CallInt("set_name_mark", {Text("carol")}), -1);
    EXPECT_EQ(CallInt("is_name_marked", {Text("carol")}), 0);
    EXPECT_EQ(CallInt("is_name_marked", {Text("Alice")}), 1);
}

}  // namespace
