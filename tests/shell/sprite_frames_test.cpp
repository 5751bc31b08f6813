// Sprites and frames in the program: the interpreter pass produces frames
// through the compositor, so draw_wait returns; the sprite waits yield and
// resume their script thread; the redraw lock holds frames and lets the
// main thread go on; the reset stage clears what scripts made.
#include <gtest/gtest.h>

#include <string>

#include "engine/vm_reset.h"
#include "graphics/display.h"
#include "graphics/frame_limiter.h"
#include "graphics/pages.h"
#include "graphics/sprites.h"
#include "shell/all_builtins.h"
#include "engine/dispatcher.h"
#include "engine/events.h"
#include "tests/support/vm_fixture.h"

namespace {

// Runs script text on the interpreter with the full set of built-ins and a real display page. A
// test loads its script with Run, which executes nothing yet, then drives it with Passes; the
// virtual clock moves only there, so waits and fades take a known number of passes.
class SpriteFramesTest : public VmFixture {
protected:
    // The display page is set before InitExec, so the reset stage already finds it in place. The
    // built-in table is emptied first so that registration starts from nothing.
    void SetUp() override {
        VmFixture::SetUp();
        ReleaseEventAll();
        ClearBuiltins();
        RegisterAllBuiltins();
        ResetFrameLimiter();
        display_ = NewPage(160, 212, 1);
        SetDisplayPage(display_);
        InitExec();
    }
    // Undoes SetUp from the inside out: the run ends while the display page still exists, and the
    // page is detached before it is freed so that the display never refers to released memory.
    void TearDown() override {
        ExecOut();
        SetDisplayPage(nullptr);
        FreePage(display_, 1);
        ResetFrameLimiter();
        ClearBuiltins();
        VmFixture::TearDown();
    }

    // Runs `text`'s function "main" on thread 0.
    void Run(const std::string& text) {
        TScriptObject* object = Load("frames", text);
        // A fatal assertion returns from this helper only. The calling test goes on, with thread 0
        // given no code.
        ASSERT_NE(object, nullptr);
        CurrentThread->frames[0].code = Function(object, "main");
    }
    // Passes with the clock moving `ms` between them.
    void Passes(int count, uint32_t ms = 5) {
        // The clock moves after each pass, so four passes at 5 ms run at 0, 5, 10 and 15 ms and
        // leave it at 20.
        for (int k = 0; k < count; ++k) {
            ASSERT_EQ(RunInterpreterPass(), 0);
            platform::AdvanceVirtualClock(ms);
        }
    }

    TPage* display_ = nullptr;
};

// Appended to the body of main to keep its thread alive: the jump returns to the wait, so main
// never runs off its end while the test is still making passes.
constexpr const char kPark[] = "park:\n    PushIntConst -1\n    CallBuiltinDrop wait 1\n    Jump park\n";

TEST_F(SpriteFramesTest, DrawWaitReturnsOnceAFrameIsProduced) {
    Run(std::string(".func main\n"
                    "    PushIntConst 0\n    CallBuiltinDrop draw_wait 1\n"
                    "    PushIntConst 1\n    AssignIntPop global int @drawn@GLOBAL\n") +
        kPark);
    Passes(6);
    // The global is assigned only after draw_wait, so a 1 proves the wait returned.
    EXPECT_EQ(GlobalInt("@drawn@GLOBAL"), 1);
    EXPECT_GE(FrameCounter, 1);
    EXPECT_EQ(BoxCount(), 0);
}

TEST_F(SpriteFramesTest, WithoutAFrameHookDrawWaitNeverReturns) {
    // The contrast: the interpreter's own no-op hooks produce no frame.
    GetPassHooks().isFrameDue = [](int) { return false; };
    Run(std::string(".func main\n"
                    "    PushIntConst 0\n    CallBuiltinDrop draw_wait 1\n"
                    "    PushIntConst 1\n    AssignIntPop global int @drawn@GLOBAL\n") +
        kPark);
    // 100 ms of passes against the 30 ms that suffice in the test above, so a missing result is
    // not just a run cut short.
    Passes(20);
    EXPECT_NE(GlobalInt("@drawn@GLOBAL"), 1);
}

// main makes a sprite, starts a fade on it and waits for the fade; a second
// thread ends the fade after 50 ms by setting the level at once.
const std::string kFadeScript = std::string(
                                    ".func main\n"
                                    "    PushIntConst 8\n    PushIntConst 8\n    CallBuiltin page_create 2\n"
                                    "    CallBuiltin sprite_create 1\n    AssignIntPop global int @s@GLOBAL\n"
                                    "    PushIntConst 500\n    PushIntConst 0\n    PushVariable global int @s@GLOBAL\n"
                                    "    CallBuiltinDrop sprite_alfa_set 3\n"
                                    "    PushIntConst ") +
                                HashText("$stopper@F") +
                                "\n    CallBuiltinDrop thread_begin 1\n"
                                "    PushVariable global int @s@GLOBAL\n    CallBuiltinDrop sprite_alfa_wait 1\n"
                                "    PushIntConst 1\n    AssignIntPop global int @done@GLOBAL\n" +
                                kPark +
                                ".func $stopper@F\n"
                                "    PushIntConst 50\n    CallBuiltinDrop wait 1\n"
                                "    PushIntConst 30\n    PushVariable global int @s@GLOBAL\n"
                                "    CallBuiltinDrop sprite_alfa_set 2\n"
                                "    PushIntConst 1\n    AssignIntPop global int @stopped@GLOBAL\n"
                                "    ReturnFromFunction\n";

TEST_F(SpriteFramesTest, ASpriteWaitYieldsItsThreadAndResumesIt) {
    Run(kFadeScript);
    // 20 ms in all: the fade has started, but the second thread is still inside its 50 ms wait.
    Passes(4);
    // The message is evaluated only when the check fails, and then there is at least one box to
    // index.
    ASSERT_EQ(BoxCount(), 0) << platform::HeadlessShownBoxes()[0];
    // The pointer is good only until InitExec below, which frees the script's sprites.
    const TSprite* s = FindSprite(static_cast<uint32_t>(GlobalInt("@s@GLOBAL")));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->alpha.state, 1);
    EXPECT_NE(GlobalInt("@done@GLOBAL"), 1) << "waiting while the fade runs";
    // A wake tick on the thread's current frame shows that the wait parked the thread and did not
    // hold up the interpreter.
    EXPECT_NE(FindThread(0)->frames[FindThread(0)->frameIndex].wakeTick, 0u);
    const int framesBefore = FrameCounter;
    // Brings the clock to 120 ms, past the second thread's 50 ms but far short of the 500 ms fade.
    // The wait can therefore have ended only because that thread set the level at once.
    Passes(20);
    EXPECT_EQ(GlobalInt("@stopped@GLOBAL"), 1);
    EXPECT_EQ(GlobalInt("@done@GLOBAL"), 1) << "resumed once the fade ended";
    EXPECT_EQ(s->transparency, 30);
    EXPECT_GT(FrameCounter, framesBefore) << "frames went on meanwhile";

    // The reset stage frees what the script made.
    InitExec();
    EXPECT_EQ(CountSprites(), 0);
    EXPECT_NE(FindDirtyMap(display_), nullptr) << "the display page keeps its map";
}

TEST_F(SpriteFramesTest, TheRedrawLockHoldsFramesAndLetsTheMainThreadGoOn) {
    Run(
        ".func main\n"
        "    CallBuiltinDrop invalidate_disable 0\n"
        "    PushIntConst 8\n    PushIntConst 8\n    CallBuiltin page_create 2\n"
        "    CallBuiltin sprite_create 1\n    AssignIntPop global int @s@GLOBAL\n"
        "    PushIntConst 500\n    PushIntConst 0\n    PushVariable global int @s@GLOBAL\n"
        "    CallBuiltinDrop sprite_alfa_set 3\n"
        "    PushVariable global int @s@GLOBAL\n    CallBuiltinDrop sprite_alfa_wait 1\n"
        "    PushIntConst 1\n    AssignIntPop global int @done@GLOBAL\n"
        "    PushIntConst 1\n    CallBuiltinDrop draw_wait 1\n"
        "    PushIntConst 1\n    AssignIntPop global int @drawn@GLOBAL\n" +
        std::string(kPark));
    // 25 ms, while the fade takes 500 ms and nothing cuts it short here, so the sprite wait can
    // only have been passed because of the lock.
    Passes(5);
    EXPECT_EQ(GlobalInt("@done@GLOBAL"), 1) << "the main thread does not wait under the lock";
    EXPECT_EQ(GlobalInt("@drawn@GLOBAL"), 1) << "draw_wait ends under the lock";
    // Together with the check above, this shows that draw_wait was let go by the lock and not by a
    // frame.
    EXPECT_EQ(FrameCounter, 0) << "no frame while the lock is held";
    EXPECT_EQ(GetRedrawLock(), 1);
    // The script never gives the lock back, so the reset stage is the only thing that can clear
    // it.
    InitExec();
    EXPECT_EQ(GetRedrawLock(), 0) << "every reset clears the lock";
}

}  // namespace
