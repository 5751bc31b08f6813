// The message window as the program wires it: the text opcodes reach the
// window through the handler start-up installs, every message-window
// built-in is registered with its agreed kind, and a script that opens the
// window draws a Japanese line with the installed fonts into its own page.
#include <gtest/gtest.h>

#include <string>

#include "engine/dispatcher.h"
#include "graphics/fonts.h"
#include "graphics/message_window.h"
#include "graphics/pages.h"
#include "graphics/text_renderer.h"
#include "platform/text_codec.h"
#include "shell/all_builtins.h"
#include "tests/support/vm_fixture.h"
#include "script_run_helpers.h"

namespace {

class MessageWindowRunTest : public VmFixture {
protected:
    // The base fixture comes first. The built-in table is emptied before registering, so the tests
    // see exactly what RegisterAllBuiltins adds.
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterAllBuiltins();
        ResetMessageWindowState();
    }
    // Window and text state go before the base fixture tears down the VM they were used with.
    void TearDown() override {
        ResetMessageWindowState();
        FreeTextRendererState();
        ClearBuiltins();
        VmFixture::TearDown();
    }
    // Writes each byte of the engine text as a \xNN escape, so the script source stays ASCII and
    // no byte of a Japanese character can be read as a quote or backslash.
    static std::string Sjis(const char* utf8) {
        std::string out;
        char hex[8];
        // Unsigned, so a byte of 0x80 or more is not sign-extended and %02X prints just two
        // digits: five chars with the terminator, within hex.
        for (unsigned char b : platform::FromUtf8(utf8)) {
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
        return out;
    }
};

TEST_F(MessageWindowRunTest, EveryMessageWindowBuiltinIsRegisteredWithItsAgreedKind) {
    int found = 0;
    // A fatal failure inside the helper only leaves the helper; this wrapper stops the test too,
    // before found is used.
    ASSERT_NO_FATAL_FAILURE(script_run::CheckAreaBuiltinKinds("message window", &found));
    EXPECT_EQ(found, 20);
}

TEST_F(MessageWindowRunTest, AScriptOpensTheWindowAndDrawsAJapaneseLineIntoItsPage) {
    const std::string script = std::string(script_run::kMainOnConsolePage) +
                               "    PushIntConst 24\n    PushStringConst \"" + Sjis("ＭＳ ゴシック") + "\"\n"
                               "    CallBuiltinDrop console_font 2\n"
                               "    AddPendingText \"" + Sjis("日本語の文です。") + "\"\n    message\n"
                               "    ReturnFromFunction\n";
    TScriptObject* object = Load("window", script);
    ASSERT_NE(object, nullptr);
    // Points the main thread's first frame at the script's main, so the run starts there.
    main_thread->frames[0].code = Function(object, "main");
    ASSERT_TRUE(script_run::RunUntilEnded(20));
    EXPECT_EQ(BoxCount(), 0) << "the opcodes reached the window";
    EXPECT_EQ(IsConsoleOn(), 1) << "the first text opened the window";

    TPage* page = FindPage(static_cast<uint32_t>(GlobalInt("@page@GLOBAL")));
    ASSERT_NE(page, nullptr);
    const TFontState& s = *GetMessageState();
    // The line starts at x = 4, so the cursor's advance past it is the width of the text.
    const int drawnWidth = s.cursorX - 4;
    // Eight characters at a nominal 24 pixels make 192; the limits 144 and 208 leave room for the
    // advance of the installed font.
    EXPECT_GT(drawnWidth, 8 * 18) << "eight full-width characters of a 24-pixel font";
    EXPECT_LE(drawnWidth, 8 * 26);
    EXPECT_EQ(s.cursorY, 8) << "the text fitted one line";
    // White ink only inside the line's rectangle, and in each character's cell.
    int inkOutside = 0;
    std::vector<int> inkPerCell(8, 0);
    for (int y = 0; y < page->height; ++y) {
        for (int x = 0; x < page->width; ++x) {
            const uint8_t* p = PagePixel(page, x, y);
            // Black counts as background; a pixel with any non-zero colour byte is ink.
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            // The allowed rectangle is x from 4 up to the cursor and y from 8 to 31. Inside it x -
            // 4 is below drawnWidth, so the cell index stays within 0 to 7: at width 192, x = 28
            // gives 24 * 8 / 192 = 1.
            if (x < 4 || x >= 4 + drawnWidth || y < 8 || y >= 8 + 24) ++inkOutside;
            else ++inkPerCell[static_cast<size_t>((x - 4) * 8 / drawnWidth)];
        }
    }
    EXPECT_EQ(inkOutside, 0);
    // Ink in each cell shows that no character was skipped or drawn blank, which the total width
    // alone would not reveal.
    for (int k = 0; k < 8; ++k) EXPECT_GT(inkPerCell[static_cast<size_t>(k)], 10) << "character " << k;
    FreePage(page, 1);
}

}  // namespace
