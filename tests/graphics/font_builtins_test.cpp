// The free-text built-ins through the dispatcher: the per-thread stacks of
// font states and their reset, target pages, fonts and colours, fontout's
// pen and box alignment, load_font and set_anti_use.
#include "graphics/font_builtins.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "graphics/blitters.h"
#include "text_fixture.h"

namespace {

using FontBuiltinsTest = TextFixture;

// The tests run the text built-ins by name and then read the state these leave in
// CurrentThread->fontStack, whose top is the state in use and whose previous links StackDepthOf
// counts. Where a call goes to DispatchBuiltin by hand, the arguments are pushed last to first and
// one result is popped, so the value stack must return to its starting depth. Missing pages and
// files show up as recorded message boxes, drawing as single pixels of a target page. Calls inside
// a test build on each other, so their order matters.
int StackDepthOf(const TScriptThread* thread) {
    int depth = 0;
    for (const TFontState* s = thread->fontStack; s != nullptr; s = s->previous) ++depth;
    return depth;
}

TEST_F(FontBuiltinsTest, EachThreadKeepsItsOwnStackUntilReset) {
    // Held by pointer because SwitchThread changes CurrentThread, while this stack is still
    // checked afterwards.
    TScriptThread* first = CurrentThread;
    EXPECT_EQ(CallText("fontout_pop", {}), 0) << "an empty stack pops nothing";
    EXPECT_EQ(StackDepthOf(first), 0);
    CallText("fontout_color", {0x123456});
    EXPECT_EQ(StackDepthOf(first), 1) << "a default state is made first";
    // Two pushes on top of the coloured state give 1 + 2 = 3. The colour 0x123456 now lies two
    // levels down, so it takes two pops to see it again.
    CallText("fontout_push", {});
    CallText("fontout_push", {});
    EXPECT_EQ(StackDepthOf(first), 3);
    EXPECT_EQ(first->fontStack->colour, 0xFFFFFF) << "a pushed state starts from the default";
    CallText("fontout_pop", {});
    CallText("fontout_pop", {});
    EXPECT_EQ(first->fontStack->colour, 0x123456) << "popping uncovers the state below";

    TScriptThread* second = NewThread(-1);
    SwitchThread(second);
    CallText("fontout_push", {});
    // A push onto an empty stack makes one state, not a default state with a second one above it.
    EXPECT_EQ(StackDepthOf(second), 1);
    EXPECT_EQ(StackDepthOf(first), 1);
    CallText("fontout_push", {});
    // Two states are stacked by now, so the reset has a list to take down and not just a single
    // state.
    ResetThread(second);
    EXPECT_EQ(second->fontStack, nullptr) << "a thread reset frees the stack";
    EXPECT_EQ(StackDepthOf(first), 1);
    SwitchThread(first);
}

TEST_F(FontBuiltinsTest, LocateColourAndFontSetTheState) {
    TPage* display = Page24(64, 48);
    SetDisplayPage(display);
    TPage* page = Page24(32, 32);
    CallText("fontout_locate", {Handle(page), 7, 9});
    // This pointer is used to the end of the test. That works because no push or pop follows: the
    // calls below change this one state in place.
    TFontState* state = CurrentThread->fontStack;
    EXPECT_EQ(state->targetPage, page->id);
    EXPECT_EQ(state->cursorX, 7);
    EXPECT_EQ(state->cursorY, 9);
    EXPECT_TRUE(TakeBoxes().empty());
    // The call reports the dead handle but still goes on: the target falls back to the display
    // page and the pen moves to the new position.
    CallText("fontout_locate", {Handle(page) + 999, 1, 2});
    EXPECT_TRUE(ShowedOnly("fontout_locate: 出力先ページが存在しません"));
    EXPECT_EQ(state->targetPage, display->id) << "a page that is not live gives the display page";
    EXPECT_EQ(state->cursorX, 1);

    CallText("fontout_color", {0x010203});
    EXPECT_EQ(state->colour, 0x010203);
    EXPECT_EQ(state->edge, -1);
    // The optional second argument is the edge, stored whole with its top byte; without it the
    // edge was -1.
    CallText("fontout_color", {0x010203, 0x02FF0000});
    EXPECT_EQ(state->edge, 0x02FF0000);

    struct Case {
        std::vector<TTextArg> args;
        // Omitted values come from the size in whole numbers: size 20 gives width 20 / 2 = 10 and
        // pitch 20 x 5 / 4 = 25, and size 17 gives pitch 85 / 4 = 21.
        int size, width, pitch, proportional, mincho;
        const char* what;
    } cases[] = {
        {{Sjis("ＭＳ 明朝")}, 20, 10, 25, 0, 1, "all defaults; 明朝 sets the Mincho flag"},
        {{Sjis("ＭＳ ゴシック"), 32}, 32, 16, 40, 0, 0, "width size / 2, pitch size x 5 / 4"},
        {{BoxesFace(), 17, 9}, 17, 9, 21, 0, 0, "pitch from the size"},
        {{BoxesFace(), 24, 12, 30, 1}, 24, 12, 30, 1, 0, "every value given"},
    };
    for (const Case& c : cases) {
        std::vector<TTextArg> args = c.args;
        // The dispatcher's argument order: the first argument on top.
        const int depth = StackDepth();
        // For {face, 32} the 32 is pushed first and the face last, which leaves the face on top.
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            if (std::holds_alternative<std::string>(*it)) PushString(std::get<std::string>(*it).c_str());
            else PushInt(std::get<int32_t>(*it));
        }
        bool retry = false;
        DispatchBuiltin(ComputeBuiltinSelector("fontout_font"), static_cast<int>(args.size()), 0, &retry);
        // The built-in leaves one result. If it were not popped, the depth check would fail and
        // stop the remaining cases.
        PopValue();
        ASSERT_EQ(StackDepth(), depth);
        EXPECT_EQ(std::string(state->face), std::get<std::string>(args[0])) << c.what;
        EXPECT_EQ(state->size, c.size) << c.what;
        EXPECT_EQ(state->width, c.width) << c.what;
        EXPECT_EQ(state->pitch, c.pitch) << c.what;
        EXPECT_EQ(state->proportional, c.proportional) << c.what;
        EXPECT_EQ(state->mincho, c.mincho) << c.what;
        EXPECT_EQ(state->cacheMatch, 0) << "no glyph cache is open";
    }
    // Clears the display page set at the top, so it does not stay set after the test.
    SetDisplayPage(nullptr);
}

TEST_F(FontBuiltinsTest, FontoutMovesThePenAndAlignsInABox) {
    // "■H" is 29 pixels wide at factor 4, size 20.
    struct Case {
        // The arguments after the text, in order: box width, box height and align.
        std::vector<TTextArg> extra;
        // With the pen at (10, 10) and a 100 x 40 box, centring gives x = 10 + (100 - 29) / 2 = 45
        // and y = 10 + (40 - 20) / 2 = 20; right alignment gives x = 10 + 100 - 29 = 81. The pen
        // ends at drawnX + 29, so 45 leads to 74 and 81 to 110.
        int drawnX, drawnY;
        int cursorX;
        const char* what;
    } cases[] = {
        {{}, 10, 10, 39, "no box: drawn at the pen, which moves on"},
        {{100}, 10, 10, 39, "a width alone is no box"},
        {{100, 40}, 45, 20, 74, "a box centres both ways, then the pen follows the text"},
        {{100, 40, -1}, 10, 20, 39, "align -1 keeps the pen's x"},
        {{100, 40, -2}, 81, 20, 110, "align -2 right-aligns"},
        {{100, 40, 3}, 45, 20, 74, "any other align centres"},
    };
    for (const Case& c : cases) {
        TPage* page = Page24(160, 80);
        // Each case works on a state of its own, popped at the end of the loop, so nothing set
        // here carries over.
        CallText("fontout_push", {});
        CallText("fontout_locate", {Handle(page), 10, 10});
        CallText("fontout_font", {BoxesFace()});
        std::vector<TTextArg> args{Sjis("■H")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const int depth = StackDepth();
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            if (std::holds_alternative<std::string>(*it)) PushString(std::get<std::string>(*it).c_str());
            else PushInt(std::get<int32_t>(*it));
        }
        bool retry = false;
        DispatchBuiltin(ComputeBuiltinSelector("fontout"), static_cast<int>(args.size()), 0, &retry);
        EXPECT_EQ(TopValue()->i, 0);
        PopValue();
        ASSERT_EQ(StackDepth(), depth);
        const TFontState* state = CurrentThread->fontStack;
        EXPECT_EQ(state->cursorX, c.cursorX) << c.what;
        EXPECT_EQ(state->cursorY, 10) << c.what << ": the pen's y comes back";
        // One pixel inside the first glyph must have the text colour, while the pixels just above
        // and just left of the expected corner stay background. Text drawn too high or too far
        // left fails the last two.
        EXPECT_EQ(Colour(page, c.drawnX + 5, c.drawnY + 5), 0xFFFFFF) << c.what;
        EXPECT_EQ(Colour(page, c.drawnX + 5, c.drawnY - 1), 0) << c.what;
        EXPECT_EQ(Colour(page, c.drawnX - 1, c.drawnY + 5), 0) << c.what;
        CallText("fontout_pop", {});
    }
}

TEST_F(FontBuiltinsTest, FontoutIntoAPageThatIsGoneDrawsNothing) {
    TPage* page = Page24(40, 30);
    // Located while the page is still live, so the state holds a valid target that goes stale
    // afterwards.
    CallText("fontout_locate", {Handle(page), 0, 0});
    // The page goes; a new page may take its memory, never its handle.
    FreePage(page, 1);
    TPage* other = Page24(40, 30);
    EXPECT_EQ(CallText("fontout", {Sjis("■")}), 0);
    EXPECT_TRUE(ShowedOnly("fontout: 出力先ページが存在しません"));
    // The new page has the same size and stays black, so the stale target was not taken for it.
    // The pen does not move either.
    EXPECT_EQ(Colour(other, 5, 5), 0);
    EXPECT_EQ(CurrentThread->fontStack->cursorX, 0);
}

TEST_F(FontBuiltinsTest, LoadFontAddsFilesFoundAsGivenOrUnderFont) {
    const std::string folder = MakeScratchFolder("load");
    const std::string given = folder + "/given.ttf";
    ASSERT_TRUE(WriteWholeFile(given, BuildTestFont(BoxesFontLayout("Lumeto Given"))));
    ASSERT_TRUE(WriteWholeFile(folder + "/font/Under.ttf", BuildTestFont(BoxesFontLayout("Lumeto Under"))));
    const std::string previous = std::filesystem::current_path().string();
    // Relative names such as missing.ttf and under.TTF are looked up from this folder. The old
    // folder is put back at the end.
    std::filesystem::current_path(folder);

    // Chosen before the file is added: the fallback, looked up again after.
    TPage* page = Page24(60, 30);
    CallText("fontout_locate", {Handle(page), 0, 0});
    CallText("fontout_font", {std::string("Lumeto Given")});
    CallText("fontout", {std::string("H")});
    EXPECT_EQ(CurrentThread->fontStack->cursorX, 9);
    EXPECT_NE(Colour(page, 4, 6), 0xFFFFFF) << "the fallback's H is no box";

    EXPECT_EQ(CallText("load_font", {std::string("missing.ttf")}), 0);
    EXPECT_TRUE(ShowedOnly("load_font: ファイル[missing.ttf]が存在しません"));
    EXPECT_EQ(CountFontFiles(), 0);
    EXPECT_EQ(CallText("load_font", {given}), 0);
    EXPECT_EQ(CallText("load_font", {std::string("under.TTF")}), 0) << "found as font\\under.TTF, any case";
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(CountFontFiles(), 2);
    // A fellBack of 0 means that the face asked for was itself found, not replaced by another.
    EXPECT_EQ(platform::FindFontFace("Lumeto Given", platform::kPitchDefault).fellBack, 0);
    EXPECT_EQ(platform::FindFontFace("Lumeto Under", platform::kPitchDefault).fellBack, 0);

    // Only the pen is set back, from 9 to 0. The font is not chosen again: the state still holds
    // the face name, which now finds the added file.
    CallText("fontout_locate", {Handle(page), 0, 0});
    CallText("fontout", {std::string("H")});
    EXPECT_EQ(Colour(page, 4, 6), 0xFFFFFF) << "now drawn with the added face's box";

    // A path longer than a font-file entry holds is not looked for.
    EXPECT_EQ(CallText("load_font", {std::string(300, 'a')}), 0);
    EXPECT_EQ(TakeBoxes().size(), 1u);

    // Takes out both added files, so their faces fall back again.
    RemoveFont();
    EXPECT_EQ(CountFontFiles(), 0);
    EXPECT_EQ(platform::FindFontFace("Lumeto Given", platform::kPitchDefault).fellBack, 1);
    std::filesystem::current_path(previous);
}

TEST_F(FontBuiltinsTest, SetAntiUseSetsTheMode) {
    // 2 and 1 each differ from the mode set just before, so a call without effect would show. The
    // loop leaves the mode at 1.
    for (int mode : {0, 2, 1}) {
        EXPECT_EQ(CallText("set_anti_use", {mode}), 0);
        EXPECT_EQ(GetAntiAliasMode(), mode);
    }
}

}  // namespace
