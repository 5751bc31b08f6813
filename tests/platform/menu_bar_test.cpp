// Menu-bar and status-bar records on the headless backend: how a menu text
// splits for drawing, and what choosing an entry posts.
#include "platform/menu_bar.h"

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/headless/headless_control.h"
#include "platform/window.h"

namespace platform {
namespace {

// Checks how menu texts split into their parts and how a window's menu bar and status bar behave
// without a screen. The split needs no window; the other tests use a fixture that gives a new
// window a small bar. ChooseMenuItem and OpenMenuBar report by their result whether they were
// accepted and leave their effect in the message queue. Drain empties that queue, so a test must
// drain before an action to see only what that action posted.
TEST(MenuBarText, SplitsIntoLabelAcceleratorAndShortcut) {
    struct TCase {
        const char* text;
        const char* label;
        int offset;
        uint32_t accelerator;
        const char* shortcut;
    } cases[] = {
        {"セーブ(&S)\tF2", "セーブ(S)", 10, 's', "F2"},
        {"終了(&X)\tAlt+F4", "終了(X)", 7, 'x', "Alt+F4"},
        {"オートプレイ(F6)", "オートプレイ(F6)", -1, 0, ""},
        {"a&&b", "a&b", -1, 0, ""},           // a doubled mark is a plain "&"
        {"&File&Edit", "FileEdit", 0, 'f', ""},  // the first mark counts
        {"end&", "end", -1, 0, ""},            // a lone mark at the end shows nothing
        {"&終", "終", 0, 0, ""},               // a non-ASCII accelerator is underlined, not typed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TMenuLabel split = SplitMenuText(c.text);
        EXPECT_EQ(split.label, c.label);
        // The offset counts bytes of the UTF-8 label after the marks are taken out: three kana of
        // three bytes and the bracket put the S of the first row at 10. It is -1 when nothing is
        // underlined.
        EXPECT_EQ(split.acceleratorOffset, c.offset);
        // Letters come back in lower case. A zero does not mean that nothing is underlined: the
        // kanji row has offset 0 and accelerator 0.
        EXPECT_EQ(split.accelerator, c.accelerator);
        EXPECT_EQ(split.shortcut, c.shortcut);
    }
}

// Gives each test a window whose bar has a pop-up with a greyed command, a separator and an
// enabled command, and one more command directly on the bar.
class MenuBarTest : public testing::Test {
protected:
    void SetUp() override {
        SwitchBackend(kHeadlessBackend);
        // Clears the driver so that none set earlier answers a dialog of this test.
        HeadlessSetDialogDriver(nullptr);
        TWindowDesc desc;
        desc.caption = "main";
        window = CreateWindow(desc);
        // Takes away the messages of the window's creation, which would otherwise show up in a
        // test's first Drain.
        Drain();
        TMenuBarItem file{kMenuBarPopup, "ファイル(&F)", false, false, {}};
        file.children = {{40009, "セーブ(&S)\tF2", true, false, {}},
                         {kMenuBarSeparator, "", false, false, {}},
                         {40001, "終了(&X)\tAlt+F4", false, false, {}}};
        // The pop-up is copied into the bar here, so its children have to be filled in before this
        // line.
        bar.items = {file, {40014, "オートプレイ(F6)", false, true, {}}};
        ASSERT_TRUE(SetMenuBar(window, bar));
    }
    // Removes messages until the queue is empty and returns them in order, leaving out WM_PAINT.
    // Each one is also dispatched except WM_QUIT, which belongs to no window.
    std::vector<TMessage> Drain() {
        std::vector<TMessage> taken;
        TMessage message;
        while (PeekMessage(&message, true)) {
            if (message.message != WM_PAINT) taken.push_back(message);
            if (message.message != WM_QUIT) DispatchMessage(message);
        }
        return taken;
    }
    TWindowHandle window = kNoWindow;
    TMenuBar bar;
};

TEST_F(MenuBarTest, ChoosingAnEnabledCommandPostsItsIdAsWindowsDoes) {
    struct TCase {
        const char* what;
        int id;
        bool posts;
    } cases[] = {
        {"a command in a pop-up", 40001, true},
        {"a command on the bar itself", 40014, true},
        {"a greyed command", 40009, false},
        {"an id the bar does not hold", 40053, false},
        {"a separator", kMenuBarSeparator, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseMenuItem(window, c.id), c.posts);
        const auto taken = Drain();
        if (!c.posts) {
            EXPECT_TRUE(taken.empty());
            continue;
        }
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].message, WM_COMMAND);
        // A menu command carries its bare id in wParam and zero in lParam, which sets it apart
        // from the notification of a control.
        EXPECT_EQ(taken[0].wParam, static_cast<TWParam>(c.id));
        EXPECT_EQ(taken[0].lParam, 0);
    }
    ASSERT_TRUE(OpenMenuBar(window));
    const auto taken = Drain();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, WM_INITMENU);
}

TEST_F(MenuBarTest, AModalDialogOverTheWindowHoldsItsMenu) {
    // The driver lambda captures nothing, so it can reach the window only through a static
    // variable.
    static TWindowHandle owner = kNoWindow;
    owner = window;
    // Runs while the dialog is open. EndDialog then lets DialogBox return with IDOK, and the same
    // command is accepted again below.
    HeadlessSetDialogDriver([](TWindowHandle dialog) {
        EXPECT_FALSE(ChooseMenuItem(owner, 40001));
        EXPECT_FALSE(OpenMenuBar(owner));
        EndDialog(dialog, IDOK);
    });
    EXPECT_EQ(DialogBox(window, TDialogTemplate{}, nullptr), IDOK);
    HeadlessSetDialogDriver(nullptr);
    EXPECT_TRUE(ChooseMenuItem(window, 40001));
    Drain();
}

TEST_F(MenuBarTest, AnEmptyBarRemovesTheMenuAndTextsAreMadeSafe) {
    TMenuBar broken;
    broken.items = {{40001, std::string("\xff\xfe"), false, false, {}}};
    ASSERT_TRUE(SetMenuBar(window, broken));
    ASSERT_NE(GetMenuBar(window), nullptr);
    // Neither byte can occur in UTF-8, so each becomes its own replacement character, EF BF BD.
    EXPECT_EQ(GetMenuBar(window)->items[0].text, "\xEF\xBF\xBD\xEF\xBF\xBD");
    SetMenuBar(window, TMenuBar{});
    EXPECT_EQ(GetMenuBar(window), nullptr);
    EXPECT_FALSE(ChooseMenuItem(window, 40001));
    // The bar passed here is a filled one, so the refusal is due to the window handle and not to
    // an empty bar.
    EXPECT_FALSE(SetMenuBar(kNoWindow, bar));
    EXPECT_EQ(GetMenuBarHeight(window), 0) << "the headless backend draws no bar";
    SetStatusBarShown(window, true);
    // The status text comes in as engine text: 0x81 is a lead byte without its trail byte and
    // converts to a question mark.
    SetStatusBarText(window, std::string("\x81"));
    EXPECT_TRUE(IsStatusBarShown(window));
    EXPECT_EQ(GetStatusBarTextUtf8(window), "?");
}

}  // namespace
}  // namespace platform
