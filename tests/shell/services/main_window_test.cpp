// The main window's handler chain, result word, default procedure and pump.
#include "shell/services/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_control.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace {

using platform::WM_ERASEBKGND;
using platform::WM_USER;

// Runs MainWindowProc and PumpMessages against a headless window and checks which handlers see a
// message, what the procedure returns and when the process ends. Handlers append to the shared
// calls log, and file-level variables steer what First and Second return and which result they
// set. SetUp creates the window and drains its first paint before a test adds handlers. TearDown
// takes the named handlers out again, because the chain outlives the fixture object. Tests that
// expect the process to end do their pumping inside EXPECT_EXIT, which runs it in a child process.
constexpr uint32_t kProbe = WM_USER + 10;

std::vector<std::string> calls;
// Handlers are plain function pointers without a context argument, so a test case can only reach
// them through these variables. The return value is the claim (nonzero claims the message); the
// result is a separate word.
int32_t firstReturn = 0, firstResult = -1;   // -1: do not set a result
int32_t secondReturn = 0, secondResult = -1;

int32_t First(TWindowHandle, uint32_t message, TWParam, TLParam) {
    calls.push_back("first:" + std::to_string(message));
    if (firstResult != -1) SetMessageResult(firstResult);
    return firstReturn;
}

int32_t Second(TWindowHandle, uint32_t message, TWParam, TLParam) {
    calls.push_back("second:" + std::to_string(message));
    if (secondResult != -1) SetMessageResult(secondResult);
    return secondReturn;
}

int32_t Third(TWindowHandle, uint32_t message, TWParam, TLParam) {
    calls.push_back("third:" + std::to_string(message));
    return 0;
}

// Removes the second handler while the chain is being walked.
int32_t RemovesSecond(TWindowHandle, uint32_t message, TWParam, TLParam) {
    calls.push_back("remover:" + std::to_string(message));
    if (message == kProbe) RemoveMessageHandler(Second);
    return 0;
}

// Sets its own result, sends a nested message that sets another, and
// records what the outer message returns afterwards.
TLResult nestedInner = 0;
// Re-enters itself: the send for kProbe + 1 goes through the window procedure and the same chain
// before the kProbe call has returned. Both levels claim their message, so each send must answer
// with its own result word.
int32_t Nesting(TWindowHandle window, uint32_t message, TWParam, TLParam) {
    if (message == kProbe) {
        SetMessageResult(7);
        nestedInner = platform::SendMessage(window, kProbe + 1, 0, 0);
        return 1;
    }
    if (message == kProbe + 1) {
        SetMessageResult(13);
        return 1;
    }
    return 0;
}

// Distinct handler functions for filling the chain, one per slot.
std::vector<int> fillerCalls(kMessageHandlerSlots, 0);
// Each N gives a function with its own address. One shared function would not do, because the
// chain refuses a handler it already holds.
template <int N>
int32_t Filler(TWindowHandle, uint32_t, TWParam, TLParam) {
    ++fillerCalls[N];
    return 0;
}
// Expands the sequence 0, 1, 2, ... into the addresses of Filler<0>, Filler<1>, Filler<2>, ..., so
// position i in the vector counts its calls in fillerCalls[i].
template <int... I>
std::vector<TMessageHandler> MakeFillers(std::integer_sequence<int, I...>) {
    return {&Filler<I>...};
}

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SwitchBackend(platform::kHeadlessBackend);
        calls.clear();
        firstReturn = secondReturn = 0;
        firstResult = secondResult = -1;
        platform::TWindowDesc desc;
        desc.caption = "test window";
        desc.proc = MainWindowProc;
        window = platform::CreateWindow(desc);
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
        // missing window.
        ASSERT_NE(window, platform::kNoWindow);
        SetMainWindow(window);
        PumpMessages();  // the first paint
    }
    void TearDown() override {
        // Removing a handler that is not in the chain only returns 1, so the whole list can be
        // removed whichever ones the test added.
        for (TMessageHandler handler : {First, Second, Third, RemovesSecond, Nesting}) RemoveMessageHandler(handler);
    }
    TWindowHandle window = platform::kNoWindow;
};

// One row of inputs for First and Second, plus the value MainWindowProc must return. For example,
// {0, 42, 1, -1} has First set 42 without claiming and Second claim without setting, which gives
// 42.
struct TResultCase {
    const char* name;
    int32_t firstReturn, firstResult, secondReturn, secondResult;
    uint32_t message;
    TLResult expected;
};

TEST_F(MainWindowTest, ResultIsTheResultWordWhenAnyHandlerClaimsElseTheDefault) {
    const TResultCase cases[] = {
        {"claimed with result", 1, 42, 0, -1, kProbe, 42},
        {"later handler claims, earlier set the word", 0, 42, 1, -1, kProbe, 42},
        {"claimed without a result", 1, -1, 0, -1, kProbe, 0},
        {"last setter wins", 1, 5, 1, 9, kProbe, 9},
        // Unclaimed: the default procedure answers WM_ERASEBKGND with 1,
        // whatever result a handler left.
        {"unclaimed with a result set", 0, 99, 0, -1, WM_ERASEBKGND, 1},
        {"unclaimed", 0, -1, 0, -1, kProbe, 0},
    };
    // The order of adding is the order of calling, which the log comparison below relies on.
    ASSERT_EQ(AddMessageHandler(First), 0);
    ASSERT_EQ(AddMessageHandler(Second), 0);
    for (const TResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        firstReturn = c.firstReturn;
        firstResult = c.firstResult;
        secondReturn = c.secondReturn;
        secondResult = c.secondResult;
        // The third row expects 0 although the row before it left 42, so the result word must
        // start at 0 for each message.
        EXPECT_EQ(MainWindowProc(window, c.message, 0, 0), c.expected);
        // Every handler sees the message, also after one claimed it.
        EXPECT_EQ(calls, (std::vector<std::string>{"first:" + std::to_string(c.message),
                                                   "second:" + std::to_string(c.message)}));
    }
}

TEST_F(MainWindowTest, NestedSendKeepsTheOuterResult) {
    ASSERT_EQ(AddMessageHandler(Nesting), 0);
    // If the nested message shared the outer one's result word, this would return 13 instead of 7.
    EXPECT_EQ(platform::SendMessage(window, kProbe, 0, 0), 7);
    EXPECT_EQ(nestedInner, 13);
}

TEST_F(MainWindowTest, AddingTwiceKeepsOneSlotAndAFullChainRefuses) {
    ASSERT_EQ(AddMessageHandler(First), 0);
    // A return of 1 means nothing was added; the single logged call below confirms that First did
    // not get a second slot.
    EXPECT_EQ(AddMessageHandler(First), 1);
    calls.clear();
    MainWindowProc(window, kProbe, 0, 0);
    EXPECT_EQ(calls.size(), 1u);

    // Fill every remaining slot with distinct handlers.
    std::fill(fillerCalls.begin(), fillerCalls.end(), 0);
    // This makes as many fillers as there are slots, one more than can fit beside First.
    const std::vector<TMessageHandler> fillers = MakeFillers(std::make_integer_sequence<int, kMessageHandlerSlots>{});
    int added = 0;
    for (TMessageHandler handler : fillers) added += AddMessageHandler(handler) == 0 ? 1 : 0;
    EXPECT_EQ(added, kMessageHandlerSlots - 1);  // First holds one slot
    EXPECT_EQ(AddMessageHandler(Second), 1);
    calls.clear();
    MainWindowProc(window, kProbe, 0, 0);
    EXPECT_EQ(calls, std::vector<std::string>{"first:" + std::to_string(kProbe)});  // Second never called
    // With First in one slot, fillers 0 to kMessageHandlerSlots - 2 fit, so this is the last one
    // that got in.
    EXPECT_EQ(fillerCalls[kMessageHandlerSlots - 2], 1);
    EXPECT_EQ(fillerCalls[kMessageHandlerSlots - 1], 0);  // the one that did not fit
    // TearDown does not know the fillers; left in place they would keep the chain full for later
    // tests. The one that never fit is simply reported as absent.
    for (TMessageHandler handler : fillers) RemoveMessageHandler(handler);
    EXPECT_EQ(RemoveMessageHandler(Second), 1);
    EXPECT_EQ(AddMessageHandler(Second), 0);
}

TEST_F(MainWindowTest, RemovingDuringTheWalkSkipsTheHandlerThatFollowed) {
    // Second has to come before RemovesSecond: only the removal of an earlier slot shifts the
    // handlers still to be called under the walk.
    ASSERT_EQ(AddMessageHandler(Second), 0);
    ASSERT_EQ(AddMessageHandler(RemovesSecond), 0);
    ASSERT_EQ(AddMessageHandler(Third), 0);
    ASSERT_EQ(AddMessageHandler(First), 0);
    MainWindowProc(window, kProbe, 0, 0);
    // Second (already called) is removed from slot 0: every later handler
    // moves down one slot, so Third lands where the walk has been and is
    // skipped for this message.
    const std::string probe = std::to_string(kProbe);
    EXPECT_EQ(calls, (std::vector<std::string>{"second:" + probe, "remover:" + probe, "first:" + probe}));
    calls.clear();
    // RemovesSecond acts on kProbe alone, so this message leaves the chain unchanged and Third
    // gets its turn again.
    const std::string next = std::to_string(kProbe + 5);
    MainWindowProc(window, kProbe + 5, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"remover:" + next, "third:" + next, "first:" + next}));
    EXPECT_EQ(RemoveMessageHandler(Second), 1);
}

TEST_F(MainWindowTest, PumpDropsRegisteredMessagesButCountsThem) {
    ASSERT_EQ(AddMessageHandler(First), 0);
    // 0xBFFF lies just below the registered range, the next message is its first value and 0xC123
    // lies well inside it. This pins down the boundary as well as the dropping.
    ASSERT_TRUE(platform::PostMessage(window, 0xBFFF, 0, 0));
    ASSERT_TRUE(platform::PostMessage(window, platform::kFirstRegisteredMessage, 0, 0));
    ASSERT_TRUE(platform::PostMessage(window, 0xC123, 0, 0));
    // The return value is the number of messages taken from the queue, including the two that no
    // handler sees.
    EXPECT_EQ(PumpMessages(), 3);
    EXPECT_EQ(calls, std::vector<std::string>{"first:" + std::to_string(0xBFFF)});
    EXPECT_EQ(platform::GetQueuedMessageCount(), 0u);
    EXPECT_EQ(PumpMessages(), 0);
}

TEST_F(MainWindowTest, PumpTranslatesKeysIntoCharacters) {
    ASSERT_EQ(AddMessageHandler(First), 0);
    platform::HeadlessInjectKey(window, 'A', true);
    platform::HeadlessInjectKey(window, 'A', false);
    PumpMessages();
    // WM_CHAR comes before WM_KEYUP although the key release was queued before pumping began, so
    // the translated character must overtake it.
    EXPECT_EQ(calls, (std::vector<std::string>{"first:" + std::to_string(platform::WM_KEYDOWN),
                                               "first:" + std::to_string(platform::WM_CHAR),
                                               "first:" + std::to_string(platform::WM_KEYUP)}));
}

TEST_F(MainWindowTest, QuitMessageEndsTheProcessWithItsCode) {
    EXPECT_EXIT(
        {
            platform::PostQuitMessage(3);
            PumpMessages();
        },
        testing::ExitedWithCode(3), "");
}

TEST_F(MainWindowTest, DestroyingTheWindowEndsTheRunWithCodeZeroAndNoHandlerSeesIt) {
    ASSERT_EQ(AddMessageHandler(First), 0);
    // The procedure answers WM_DESTROY before walking the chain. It does not end the process
    // itself: the call returns 1, and the exit follows in the next pump.
    EXPECT_EQ(MainWindowProc(window, platform::WM_DESTROY, 0, 0), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EXIT(PumpMessages(), testing::ExitedWithCode(0), "");
}

TEST_F(MainWindowTest, CloseBoxLeadsThroughTheDefaultProcedureToExitZero) {
    platform::HeadlessInjectClose(window);
    // A single pump has to carry the close request all the way to the exit; if PumpMessages
    // returned, the death test would fail.
    EXPECT_EXIT(PumpMessages(), testing::ExitedWithCode(0), "");
}

TEST_F(MainWindowTest, TitleIsTheCaptionCutTo259Bytes) {
    EXPECT_STREQ(GetWindowTitle(), "test window");
    platform::SetWindowText(window, std::string(400, 'x'));
    // The title is read afresh, since the changed caption shows up here. With the terminating
    // zero, 259 bytes fill 260.
    EXPECT_EQ(std::string(GetWindowTitle()), std::string(259, 'x'));
}

int hookCalls = 0;
void CountHook() { ++hookCalls; }

TEST_F(MainWindowTest, HooksRunOnlyWhenSet) {
    hookCalls = 0;
    // With no hook set, these calls must do nothing rather than call through a null pointer.
    CallErrorHook();
    CallDialogHook();
    CallExitHook();
    EXPECT_EQ(hookCalls, 0);
    SetErrorHook(CountHook);
    SetDialogHook(CountHook);
    SetExitHook(CountHook);
    CallErrorHook();
    CallDialogHook();
    CallExitHook();
    EXPECT_EQ(hookCalls, 3);
    // The hooks are global and would otherwise stay set for later tests.
    SetErrorHook(nullptr);
    SetDialogHook(nullptr);
    SetExitHook(nullptr);
}

}  // namespace
