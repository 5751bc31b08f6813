// Screen captures as the player makes them: a game draws known pixels on
// the page it shows, F5 opens the Save dialog with a dated name, and the BMP
// written holds the visible pixels bottom row first; the folder chosen last
// is where the next dialog opens; names that leave the capture folder, a
// folder that cannot be written, long names, the disable key and pages that
// cannot be captured save nothing.
#include "graphics/screen_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/message_boxes.h"
#include "graphics/bmp_reader.h"
#include "graphics/display.h"
#include "graphics/full_screen.h"
#include "graphics/pages.h"
#include "platform/dialog.h"
#include "platform/headless/headless_control.h"
#include "platform/path_resolver.h"
#include "platform/text_codec.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "resources/capture_dialog.h"
#include "resources/menus.h"
#include "shell/all_builtins.h"
#include "shell/main_window_handler.h"
#include "shell/menu_state.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/main_menu.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/shell/dialog_driver.h"
#include "tests/support/scratch.h"

namespace {

// The text is captured by value because the step runs later, once a dialog is open, when the
// argument of this call is gone.
TStep Type(std::string utf8) {
    return [utf8](TDialog d) { return platform::TypeControlText(d, kCaptureNameId, utf8); };
}

// The pixel the game draws at (x, y), as a script colour r | g << 8 | b << 16.
int PixelColour(int x, int y) { return (10 + x) | (100 + y) << 8 | (200 + x + y) << 16; }

// The game: a width x height page, every pixel set, shown as the display
// page; then it waits for good.
std::string DrawingScript(int width, int height) {
    // The colours must stay below 256 per channel, or one channel would spill into the next: the
    // tightest is blue, 200 + x + y, so x + y may reach 55. On a 3 x 4 page the far corner (2, 3)
    // gets red 12, green 103 and blue 205.
    std::string text = ".func main\n";
    // Arguments go on the stack last one first: the height is pushed before the width, and below
    // the colour before y, x and the page.
    text += "    PushIntConst " + std::to_string(height) + "\n    PushIntConst " + std::to_string(width) +
            "\n    CallBuiltin page_create 2\n    AssignIntPop global int @page@GLOBAL\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            text += "    PushIntConst " + std::to_string(PixelColour(x, y)) + "\n    PushIntConst " + std::to_string(y) +
                    "\n    PushIntConst " + std::to_string(x) +
                    "\n    PushVariable global int @page@GLOBAL\n    CallBuiltinDrop grp_point_set 4\n";
        }
    text += "    PushVariable global int @page@GLOBAL\n    CallBuiltinDrop set_frontbuffer 1\n";
    // The endless wait keeps the script from returning, so whoever runs it must limit the number
    // of passes.
    text += "again:\n    PushIntConst 1\n    CallBuiltinDrop wait 1\n    Jump again\n";
    return text;
}

// Reads four bytes at an offset, lowest byte first, as BMP headers store numbers: 36 00 00 00
// (hex) gives 54. The cast to uint8_t keeps bytes of 0x80 and above from being sign-extended.
// Nothing checks the range, so callers compare the size of the bytes first.
uint32_t U32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(k)]);
    return value;
}

// Gives each test a game folder of its own as the current directory, a main window driven by the
// real message handler, and an empty environment in release mode. A test scripts the dialog with
// Play before it triggers the capture, since the dialog is modal and the call returns only when it
// has closed.
class ScreenCaptureTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        RegisterAllBuiltins();
        game_ = MakeScratchFolder("capture-game");
        ASSERT_FALSE(game_.empty());
        previousFolder_ = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(game_.c_str()), 0);
        // Read back after chdir to get the absolute path as the system reports it: the tests
        // compare folder paths as plain text, so a different spelling of the same folder would
        // fail them.
        game_ = std::filesystem::current_path().string();
        // Only the path is set here. The folder itself is not created, and some tests check that
        // it still does not exist at the end.
        captures_ = game_ + "/savedata";
        // A quit message an earlier test left would end the modal runs.
        DropQueuedMessages();
        ResetMainWindowState();
        ResetMainWindowHandler();
        window_ = OpenTestMainWindow("capture");
        ASSERT_NE(window_, platform::kNoWindow);
        AddMessageHandler(MainWindowHandler);
        // Release mode takes the proposed name from CAPTURE_NAME; mode 0 would take the window
        // title instead.
        SetReleaseMode(1);
        UseEnvironment("");
        platform::HeadlessClearBoxAnswers();
        platform::HeadlessClearShownBoxes();
    }
    void TearDown() override {
        // The driver goes first, because its steps can hold references to local variables of the
        // test that has just ended.
        platform::HeadlessSetDialogDriver(nullptr);
        platform::HeadlessClearBoxAnswers();
        SetDisplayPage(nullptr);
        FreeEnvFile();
        ResetConfigGetters();
        ResetScreenCapture();
        SetMainMenu(TMenuModel{});
        ResetMainWindowHandler();
        ResetMainWindowState();
        // A SetUp that stopped at a failed ASSERT still reaches TearDown, so there may be no
        // window to destroy.
        if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
        DropQueuedMessages();
        SetReleaseMode(-1);
        EXPECT_EQ(chdir(previousFolder_.c_str()), 0);
        BuiltinCallFixture::TearDown();
    }

    // Swaps the environment text and then resets what was derived from the old one: the config
    // getters and the capture name that is kept for the run. Without those resets a value read
    // earlier would go on being used. The registry is left alone, so a stored CapFolder outlives
    // this call, which lets a test act out a new run of the program.
    void UseEnvironment(const char* text) {
        FreeEnvFile();
        ParseEnvText(text, std::strlen(text));
        ResetConfigGetters();
        ResetScreenCapture();
        SetMainMenu(BuildMenuModel("LUMETO_MAIN"));
    }

    // Runs the drawing game until its page is shown.
    void RunGame(int width, int height) {
        TScriptObject* object = Load("drawing", DrawingScript(width, height));
        ASSERT_NE(object, nullptr);
        // Points the bottom frame of the main thread at the script's main. Two passes are enough
        // to draw the page and reach the wait loop, which the check on the display page confirms.
        main_thread->frames[0].code = Function(object, "main");
        RunPasses(2);
        ASSERT_NE(GetDisplayPage(), nullptr);
        ASSERT_EQ(GetDisplayPage()->width, width);
    }

    // Function keys have consecutive codes, so F1 + 4 is F5. SendMessage handles the key before it
    // returns, so the whole dialog is over when this method comes back.
    void PressF5() { platform::SendMessage(window_, platform::WM_KEYDOWN, platform::VK_F1 + 4, 0); }

    static std::string CapFolder() {
        char value[260];
        ReadProgramRegString("CapFolder", "<none>", value, sizeof value);
        return value;
    }

    std::string game_;
    std::string captures_;
    std::string previousFolder_;
    TWindowHandle window_ = platform::kNoWindow;
    TScratchSettings settings_;
};

// ---- the whole command ---------------------------------------------------------

TEST_F(ScreenCaptureTest, F5SavesTheDrawnPixelsUnderADatedNameAndTheNextDialogOpensThere) {
    UseEnvironment("CAPTURE_NAME Shot_\n");
    RunGame(3, 4);
    std::string proposed, folderShown;
    bool imeOnInDialog = false;
    // The first step runs while the dialog is open and copies out what it shows; afterwards the
    // controls are gone. The text input state is asked of the main window, not of the dialog.
    Play({Do([&](TDialog d) {
              proposed = platform::GetDlgItemTextUtf8(d, kCaptureNameId);
              folderShown = platform::GetDlgItemTextUtf8(d, kCaptureFolderId);
              imeOnInDialog = platform::HeadlessIsTextInputOn(window_);
          }),
          Click(platform::IDOK)});
    PressF5();
    EXPECT_EQ(DialogsSeen(), 1);
    // The clock decides the digits, so only the pattern is checked: six two-digit fields, each
    // followed by its Korean unit, as in "Shot_(26년12월17일 09시05분07초).bmp".
    EXPECT_TRUE(std::regex_match(proposed, std::regex("Shot_\\(\\d\\d년\\d\\d월\\d\\d일 \\d\\d시\\d\\d분\\d\\d초\\)\\.bmp")))
        << proposed;
    EXPECT_EQ(folderShown, captures_);
    EXPECT_TRUE(imeOnInDialog);
    EXPECT_FALSE(platform::HeadlessIsTextInputOn(window_)) << "the input method is off again";
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());

    // 3 pixels a row: 9 bytes of pixels and 3 zero bytes; the bottom row first.
    const std::string bytes = ReadWholeFileText(captures_ + "/" + proposed);
    // 54 bytes of headers, 4 rows of 12 bytes and 2 closing zero bytes make 104.
    ASSERT_EQ(bytes.size(), 54u + 4 * 12 + 2);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // The offsets are those of the BMP headers: 2 is the file size, 10 the start of the pixels, 18
    // the width and 22 the height.
    EXPECT_EQ(U32(bytes, 2), bytes.size());
    EXPECT_EQ(U32(bytes, 10), 54u);
    EXPECT_EQ(U32(bytes, 18), 3u);
    EXPECT_EQ(U32(bytes, 22), 4u) << "positive height: rows bottom-up";
    for (int j = 0; j < 4; ++j) {
        const size_t row = 54 + static_cast<size_t>(j) * 12;
        // Stored row j is page row 3 - j, and blue comes first in each pixel. For j = 0 the colour
        // is that of (0, 3), so the first byte is 200 + 0 + 3 = 203.
        const int colour = PixelColour(0, 3 - j);
        EXPECT_EQ(static_cast<uint8_t>(bytes[row]), (colour >> 16) & 0xFF) << "row " << j << " is page row " << 3 - j;
        EXPECT_EQ(bytes.substr(row + 9, 3), std::string(3, '\0'));
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string(2, '\0'));
    // Read back through the picture reader: every pixel as drawn.
    TPage* colour = nullptr;
    TPage* eightBit = nullptr;
    ASSERT_TRUE(DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, &colour, &eightBit));
    ASSERT_NE(colour, nullptr);
    ASSERT_EQ(colour->width, 3);
    ASSERT_EQ(colour->height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint8_t* p = PagePixel(colour, x, y);
            const int c = PixelColour(x, y);
            // Page memory holds blue, green, red, while the script colour has red in its low byte,
            // so the expected value swaps the two ends. At (2, 3) both sides are 205 | 103 << 8 |
            // 12 << 16.
            EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16, (c >> 16 & 0xFF) | (c >> 8 & 0xFF) << 8 | (c & 0xFF) << 16)
                << x << "," << y;
        }
    FreePage(colour, 1);
    FreePage(eightBit, 1);
    EXPECT_EQ(platform::ResolvePath(CapFolder()), captures_);

    // A capture into a folder below; the next dialog, also in a new run (the
    // kept name forgotten), opens there and lists it.
    std::filesystem::create_directories(captures_ + "/album");
    // The name is typed without an extension; the file appears as mine.bmp. From here on the
    // dialog is called directly, and its result tells the outcome: 0 for a saved picture, -1 for
    // none.
    Play({Type("album/mine"), Click(platform::IDOK)});
    EXPECT_EQ(SaveCaptureDialog(), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(captures_ + "/album/mine.bmp"));
    EXPECT_EQ(platform::ResolvePath(CapFolder()), captures_ + "/album");
    UseEnvironment("");
    std::vector<std::string> listed;
    Play({Do([&](TDialog d) {
              folderShown = platform::GetDlgItemTextUtf8(d, kCaptureFolderId);
              for (int row = 0; row < platform::ListViewGetRowCount(d, kCaptureListId); ++row)
                  listed.push_back(platform::ListViewGetCellUtf8(d, kCaptureListId, row, 0));
          }),
          Click(platform::IDCANCEL)});
    EXPECT_EQ(SaveCaptureDialog(), -1);
    EXPECT_EQ(folderShown, captures_ + "/album");
    // The first picture lies one folder up in savedata and must not be listed.
    EXPECT_EQ(listed, (std::vector<std::string>{"mine.bmp"}));
}

TEST_F(ScreenCaptureTest, AnExistingPictureIsReplacedOnlyWhenThePlayerAgrees) {
    RunGame(2, 2);
    ASSERT_TRUE(WriteWholeFile(captures_ + "/old.bmp", "old"));
    // The answer is queued beforehand because the question comes up inside the modal run. After No
    // the dialog stays open, which is why the steps need a Cancel to end it.
    platform::HeadlessPushBoxAnswer(kBoxNo);
    Play({Type("old.bmp"), Click(platform::IDOK), Click(platform::IDCANCEL)});
    EXPECT_EQ(SaveCaptureDialog(), -1);
    EXPECT_EQ(ReadWholeFileText(captures_ + "/old.bmp"), "old");
    platform::HeadlessPushBoxAnswer(kBoxYes);
    // No name is typed this time: selecting the row supplies it, and OK then asks the same
    // question again.
    Play({[](TDialog d) { return platform::SelectListRow(d, kCaptureListId, 0); }, Click(platform::IDOK)});
    EXPECT_EQ(SaveCaptureDialog(), 0);
    // Two pixels are 6 bytes, padded to 8 per row: 54 + 16 + 2 = 72 bytes in place of the 3 of
    // "old".
    EXPECT_EQ(ReadWholeFileText(captures_ + "/old.bmp").size(), 54u + 2 * 8 + 2);
    // The boxes add up over both dialogs, one from each OK, so index 1 is the second question.
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 2u);
    EXPECT_NE(platform::HeadlessShownBoxes()[1].find("이미 있습니다"), std::string::npos);
}

TEST_F(ScreenCaptureTest, ADoubleClickOnAListedPictureTakesItWithoutOk) {
    RunGame(2, 2);
    ASSERT_TRUE(WriteWholeFile(captures_ + "/old.bmp", "old"));
    platform::HeadlessPushBoxAnswer(kBoxYes);
    // There is no OK step: activating the row must close the dialog by itself once the question is
    // answered with Yes.
    Play({[](TDialog d) { return platform::ActivateListRow(d, kCaptureListId, 0); }});
    EXPECT_EQ(SaveCaptureDialog(), 0);
    EXPECT_EQ(ReadWholeFileText(captures_ + "/old.bmp").size(), 54u + 2 * 8 + 2);
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u) << "asked once, as OK would";
    EXPECT_NE(platform::HeadlessShownBoxes()[0].find("이미 있습니다"), std::string::npos);
}

TEST_F(ScreenCaptureTest, NamesThatLeaveTheCaptureFolderAreRefused) {
    RunGame(2, 2);
    const std::string outside = MakeScratchFolder("capture-outside");
    std::filesystem::create_directories(captures_ + "/sub");
    std::filesystem::create_directory_symlink(outside, captures_ + "/link");
    // Four ways out: straight up, up by way of a folder that exists, through a link that looks as
    // if it were inside, and an absolute path. The first two both come to escape.bmp in the game
    // folder; the last two would land in the outside folder. Those are the two places checked
    // after the loop.
    const std::string refused[] = {"../escape", "sub/../../escape.bmp", "link/escape.bmp", outside + "/escape.bmp"};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        platform::HeadlessClearShownBoxes();
        // The Cancel step is needed because a refused name leaves the dialog open for another try.
        Play({Type(name), Click(platform::IDOK), Click(platform::IDCANCEL)});
        EXPECT_EQ(SaveCaptureDialog(), -1);
        ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u) << "refused with a box, the dialog stayed";
        EXPECT_EQ(platform::HeadlessShownBoxes()[0], "화면은 savedata 폴더 안에만 저장할 수 있습니다");
    }
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    EXPECT_FALSE(std::filesystem::exists(game_ + "/escape.bmp"));
    EXPECT_EQ(CapFolder(), "<none>");
    // The writer itself takes no path outside the folder either.
    EXPECT_EQ(WriteCaptureBmp(game_ + "/escape.bmp"), 1);
    EXPECT_EQ(WriteCaptureBmp(captures_ + "/../escape.bmp"), 1);
    EXPECT_FALSE(std::filesystem::exists(game_ + "/escape.bmp"));

    // A registry value naming a folder elsewhere opens the capture folder.
    WriteProgramRegString("CapFolder", platform::FromUtf8(outside).c_str());
    EXPECT_EQ(GetCaptureDialogFolder(), captures_);
    // The link lies inside the capture folder by its text but leads outside, so it falls back too;
    // the real folder sub is accepted as it stands.
    WriteProgramRegString("CapFolder", platform::FromUtf8(captures_ + "/link").c_str());
    EXPECT_EQ(GetCaptureDialogFolder(), captures_);
    WriteProgramRegString("CapFolder", platform::FromUtf8(captures_ + "/sub").c_str());
    EXPECT_EQ(GetCaptureDialogFolder(), captures_ + "/sub");
}

TEST_F(ScreenCaptureTest, AFolderThatCannotBeWrittenSavesNothingAndSaysNothing) {
    RunGame(2, 2);
    const std::string elsewhere = MakeScratchFolder("capture-elsewhere");
    struct TCase {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        {"savedata is a file", [&] { ASSERT_TRUE(WriteWholeFile(captures_, "a file")); }},
        {"savedata is a link", [&] { std::filesystem::create_directory_symlink(elsewhere, captures_); }},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.what);
        // remove_all deletes a link itself and not what it points to, so the folder elsewhere
        // survives for the check that nothing was written through the link. It also accepts a path
        // that does not exist.
        std::filesystem::remove_all(captures_);
        row.prepare();
        platform::HeadlessClearShownBoxes();
        // Unlike a refused name, a failed write closes the dialog, so no Cancel step follows OK.
        Play({Type("picture"), Click(platform::IDOK)});
        EXPECT_EQ(SaveCaptureDialog(), -1);
        EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
        EXPECT_EQ(CapFolder(), "<none>");
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    }
    std::filesystem::remove_all(captures_);
}

TEST_F(ScreenCaptureTest, ANameOf192BytesOrMoreIsRefused) {
    RunGame(2, 2);
    const size_t folderPart = captures_.size() + 1;
    // Leaves room for at least one letter of name: with a folderPart of 186 the shorter name is
    // 191 - 186 - 4 = 1. A longer folder would make the unsigned subtractions below wrap round to
    // a huge length.
    ASSERT_LT(folderPart + 5, 192u);
    // The whole path: 191 bytes is written, 192 is not.
    const std::string fits(191 - folderPart - 4, 'n');
    // The 4 is for ".bmp", and folderPart includes the slash. With a folder of 40 bytes,
    // folderPart is 41 and the names have 146 and 147 letters, for paths of 191 and 192 bytes.
    const std::string tooLong(192 - folderPart - 4, 'l');
    // A name that is too long ends the dialog after its box, so no Cancel step is needed here.
    Play({Type(tooLong), Click(platform::IDOK)});
    EXPECT_EQ(SaveCaptureDialog(), -1);
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], "파일명이 너무 깁니다");
    EXPECT_FALSE(std::filesystem::exists(captures_ + "/" + tooLong + ".bmp"));
    EXPECT_EQ(CapFolder(), "<none>");
    Play({Type(fits), Click(platform::IDOK)});
    EXPECT_EQ(SaveCaptureDialog(), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(captures_ + "/" + fits + ".bmp"));
}

TEST_F(ScreenCaptureTest, NoDialogWithoutAFullColourDisplayPage) {
    // The driver is removed after each try because its steps are left over when no dialog opens.
    const auto run = [&] {
        Play({Click(platform::IDOK)});
        const int result = SaveCaptureDialog();
        platform::HeadlessSetDialogDriver(nullptr);
        return result;
    };
    SetDisplayPage(nullptr);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(DialogsSeen(), 0);
    TPage* page = NewPage8(4, 4, 0);
    SetDisplayPage(page);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(DialogsSeen(), 0);
    // Calling the writer without the dialog meets the same refusal of an 8-bit page.
    EXPECT_EQ(WriteCaptureBmp(captures_ + "/eight.bmp"), 1);
    // The page is taken off display before it is freed, so that the display never points to freed
    // memory.
    SetDisplayPage(nullptr);
    FreePage(page, 1);
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
    // A refused capture must not even create the folder.
    EXPECT_FALSE(std::filesystem::exists(captures_));
}

TEST_F(ScreenCaptureTest, F5OpensTheDialogOnlyWhileCaptureIsAllowed) {
    RunGame(2, 2);
    struct TCase {
        const char* environment;
        bool key;      // F5, else the menu command
        int dialogs;   // Save dialogs opened
    } cases[] = {
        {"", true, 1},
        {"CAPTUREDISABLE 1\n", true, 0},
        {"CAPTUREDISABLE 2\n", true, 0},
        // The command itself is greyed (CAPTUREDISABLE 1), not refused.
        {"CAPTUREDISABLE 1\n", false, 1},
    };
    // The dialog count is compared row by row and not as a running total: the second row expects 0
    // after the first saw 1. Each dialog is cancelled, so no row leaves a file behind.
    for (const TCase& row : cases) {
        SCOPED_TRACE(std::string(row.environment) + (row.key ? " F5" : " command"));
        UseEnvironment(row.environment);
        Play({Click(platform::IDCANCEL)});
        if (row.key) PressF5();
        else platform::SendMessage(window_, platform::WM_COMMAND, kMenuCapture, 0);
        EXPECT_EQ(DialogsSeen(), row.dialogs);
        platform::HeadlessSetDialogDriver(nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(captures_));
}

// ---- the parts -----------------------------------------------------------------

TEST_F(ScreenCaptureTest, TheFileHoldsTheVisibleRectangleInTheStoredLayout) {
    // The sizes follow from 54 + rows x padded row length + 2. For 640 x 480 that is 54 + 480 x
    // 1920 + 2 = 921656. In the moved view 10 - 4 = 6 columns and 8 - 3 = 5 rows remain visible,
    // and 18 bytes of pixels pad to 20.
    struct TCase {
        const char* what;
        int width, height;
        int viewX, viewY;  // SetView's page offset
        int w, h;          // the visible rectangle
        size_t fileSize;
    } cases[] = {
        {"640 x 480: rows of 1920 bytes", 640, 480, 0, 0, 640, 480, 921656},
        {"3 wide: 9 pixel bytes and 3 zero bytes a row", 3, 2, 0, 0, 3, 2, 54 + 2 * 12 + 2},
        {"a view moved into the page shows its lower right part", 10, 8, 4, 3, 6, 5, 54 + 5 * 20 + 2},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.what);
        TPage* page = NewPage(row.width, row.height, 0);
        for (int y = 0; y < row.height; ++y)
            for (int x = 0; x < row.width; ++x) {
                uint8_t* p = PagePixel(page, x, y);
                // Each pixel carries its own position, so a byte in the file tells which column
                // and row it came from. The values wrap at 256 on the large page.
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(x + y);
            }
        SetDisplayPage(page);
        SetView(row.viewX, row.viewY, row.width, row.height, 1000, 1000);
        std::string bytes;
        ASSERT_TRUE(BuildCaptureBmp(&bytes));
        ASSERT_EQ(bytes.size(), row.fileSize);
        EXPECT_EQ(U32(bytes, 2), row.fileSize);
        EXPECT_EQ(U32(bytes, 14), 40u);
        EXPECT_EQ(static_cast<int>(U32(bytes, 18)), row.w);
        EXPECT_EQ(static_cast<int>(U32(bytes, 22)), row.h);
        // The field at 26 holds two 16-bit numbers: the low half is the plane count, the high half
        // the bits per pixel. The 0 at offset 30 means uncompressed.
        EXPECT_EQ(U32(bytes, 26) & 0xFFFF, 1u);
        EXPECT_EQ(U32(bytes, 26) >> 16, 24u);
        EXPECT_EQ(U32(bytes, 30), 0u);
        // Rounds the row up to a multiple of 4: a width of 3 gives (9 + 3) / 4 * 4 = 12, and 6
        // gives (18 + 3) / 4 * 4 = 20.
        const size_t rowBytes = (3 * static_cast<size_t>(row.w) + 3) / 4 * 4;
        // The first stored row is the bottom row of the rectangle, from its
        // left column.
        const size_t first = 54;
        EXPECT_EQ(static_cast<uint8_t>(bytes[first]), row.viewX);
        // The cast matches the wrapped byte: the bottom row 479 of the large page is stored as 479
        // - 256 = 223.
        EXPECT_EQ(static_cast<uint8_t>(bytes[first + 1]), static_cast<uint8_t>(row.height - 1));
        // The last stored row is the top visible one. In the moved view it starts at 54 + 4 x 20 =
        // 134, and the byte at 135 holds row 3.
        const size_t last = 54 + (static_cast<size_t>(row.h) - 1) * rowBytes;
        EXPECT_EQ(static_cast<uint8_t>(bytes[last + 1]), row.viewY);
        SetDisplayPage(nullptr);
        FreePage(page, 1);
    }
    // A view moved wholly off the page shows nothing: no file.
    TPage* page = NewPage(10, 8, 0);
    SetDisplayPage(page);
    // An offset of 12 is past the page's width of 10, so no column is left to show.
    SetView(12, 0, 10, 8, 1000, 1000);
    std::string bytes;
    EXPECT_FALSE(BuildCaptureBmp(&bytes));
    EXPECT_EQ(WriteCaptureBmp(captures_ + "/off.bmp"), 1);
    EXPECT_FALSE(std::filesystem::exists(captures_ + "/off.bmp"));
    SetDisplayPage(nullptr);
    FreePage(page, 1);
}

TEST_F(ScreenCaptureTest, TheProposedNameIsTheBaseAndTheDateAndTime) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    // Months count from 0 in std::tm, so 11 is December and appears as 12 in the name.
    when.tm_mon = 11;
    when.tm_mday = 17;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    EXPECT_EQ(ProposeCaptureFileName(GetCaptureBaseName().c_str(), when), "Capture_(26년12월17일 09시05분07초).bmp");
    // A long base is cut between characters so that the name fits 259 bytes.
    const std::string wide = platform::FromUtf8(std::string(200, 'a') + "画面画面画面画面画面画面画面画面画面画面");
    const std::string cut = ProposeCaptureFileName(wide.c_str(), when);
    EXPECT_LE(cut.size(), 259u);
    EXPECT_TRUE(platform::IsValidUtf8(cut));
    // The cut must not take more than it has to. The date part and ".bmp" need 37 bytes, which
    // leaves 222 for the base: the 200 letters and seven three-byte characters fill 221 of them.
    EXPECT_GT(cut.size(), 250u);

    struct TCase {
        const char* what;
        const char* environment;
        int releaseMode;
        std::string base;
    } cases[] = {
        {"release mode: CAPTURE_NAME", "CAPTURE_NAME Pic\n", 1, "Pic"},
        {"release mode: the default", "", 1, "Capture_"},
        {"a name with folders is refused", "CAPTURE_NAME ..\\..\\x\n", 1, "Capture_"},
        {"a name with a slash is refused", "CAPTURE_NAME sub/x\n", 1, "Capture_"},
        // 表 is 95 5C: its second byte is no separator.
        {"a trail byte 5C is no separator", "CAPTURE_NAME \x95\x5C\n", 1, "\x95\x5C"},
        {"development mode: the window title", "CAPTURE_NAME Pic\n", 0, "capture"},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.what);
        UseEnvironment(row.environment);
        // The mode has to be set before the name is first asked for, since the first answer is
        // kept. In mode 0 the result is "capture", the title SetUp gave the window, although
        // CAPTURE_NAME is set.
        SetReleaseMode(row.releaseMode);
        EXPECT_EQ(GetCaptureBaseName(), row.base);
    }
    // The value is read once and kept for the run.
    UseEnvironment("CAPTURE_NAME First\n");
    SetReleaseMode(1);
    EXPECT_EQ(GetCaptureBaseName(), "First");
    // The text is replaced by hand because UseEnvironment would also forget the kept name, which
    // is the very thing tested here. The 20 is the length of the new text in bytes, line end
    // included.
    FreeEnvFile();
    ParseEnvText("CAPTURE_NAME Second\n", 20);
    EXPECT_EQ(GetCaptureBaseName(), "First");
}

}  // namespace
