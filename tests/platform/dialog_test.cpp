// Dialog models on the headless backend: every control kind driven as the
// player would and read back, the control messages, modal runs that keep
// the owner's timers and paint going, nested runs, the keys and close box
// that cancel, and texts that cannot be trusted.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dialog_internal.h"
#include "platform/headless/headless_control.h"
#include "platform/menu_bar.h"
#include "platform/text_codec.h"
#include "platform/time.h"
#include "platform/virtual_keys.h"

namespace platform {
namespace {

// One message as a dialog procedure received it, reduced to plain numbers so that a test can
// compare it with a literal. RecordingProc fills it and the tests read it back from seen. Fields
// that a message has no use for stay 0, and a right click keeps its x in code and its y in value.
struct TSeen {
    uint32_t message;
    int id;     // WM_COMMAND / WM_NOTIFY: the control id
    int code;   // notification code, or WM_HSCROLL's TB_ code
    int value;  // WM_HSCROLL's position
};
// Shared by all tests here. SetUp empties it, and a test that checks several steps clears it
// before each one.
std::vector<TSeen> seen;

// Answers 1 for the messages it records and 0 for the rest, which tells the dialog that they were
// not handled.
TLResult RecordingProc(TWindowHandle, uint32_t message, TWParam wParam, TLParam lParam) {
    switch (message) {
        case WM_COMMAND:
            seen.push_back({message, static_cast<int>(LowWord(wParam)), static_cast<int>(HighWord(wParam)), 0});
            return 1;
        case WM_NOTIFY: {
            // lParam is a pointer to the sender's header, so the two numbers are copied out now
            // instead of keeping the pointer for later.
            const auto* header = reinterpret_cast<const TNotifyHeader*>(lParam);
            seen.push_back({message, header->controlId, header->code, 0});
            return 1;
        }
        case WM_HSCROLL:
            // The low word is the kind of scroll and the high word the position. No control id is
            // taken from this message, so id stays 0 and a test must know which slider it moved.
            seen.push_back({message, 0, static_cast<int>(LowWord(wParam)), static_cast<int>(HighWord(wParam))});
            return 1;
        case WM_RBUTTONDOWN:
            seen.push_back({message, 0, XFromLParam(lParam), YFromLParam(lParam)});
            return 1;
        default:
            return 0;
    }
}

// Every control gets the same rectangle, so they lie on top of each other. That does no harm
// because the tests reach a control by its id and not by a point.
TControlTemplate Control(int id, TControlKind kind, const char* text = "", int group = 0, uint32_t flags = 0) {
    TControlTemplate control;
    control.id = id;
    control.kind = kind;
    control.text = text;
    control.group = group;
    control.flags = flags;
    control.rect = {10, 10, 110, 30};
    return control;
}

// One control of every kind, with the ids the settings dialogs use.
TDialogTemplate EveryKind() {
    // Radios 1054 and 1055 share group 1 while 1081 is in group 2, so a test can see that a check
    // stays within its group. OK starts as the default button and 1099 starts disabled. The name
    // matters too, as the driver of the nested test tells the dialogs apart by it.
    TDialogTemplate t;
    t.name = "EVERYKIND";
    t.caption = "設定";
    t.width = 400;
    t.height = 300;
    t.controls = {
        Control(1007, TControlKind::kStatic, "静的"),
        Control(1012, TControlKind::kLink, "http://example.invalid/"),
        Control(1010, TControlKind::kEdit),
        Control(1004, TControlKind::kCheckBox, "音楽をＯＦＦ"),
        Control(1054, TControlKind::kRadio, "緑", 1),
        Control(1055, TControlKind::kRadio, "青", 1),
        Control(1081, TControlKind::kRadio, "待つ", 2),
        Control(IDOK, TControlKind::kButton, "OK", 0, kControlDefault),
        Control(1000, TControlKind::kButton, "初期化"),
        Control(1099, TControlKind::kButton, "disabled", 0, kControlDisabled),
        Control(1060, TControlKind::kGroupBox, "枠"),
        Control(1046, TControlKind::kListView),
        Control(1001, TControlKind::kSlider),
        Control(1048, TControlKind::kTab),
        Control(1009, TControlKind::kComboBox),
        Control(1051, TControlKind::kPicture),
    };
    return t;
}

// Each test gets a fresh owner window on the headless backend. The counters are static because
// OwnerProc is a plain callback without a fixture object.
class DialogTest : public testing::Test {
protected:
    void SetUp() override {
        SwitchBackend(kHeadlessBackend);
        HeadlessSetDialogDriver(nullptr);
        SetModalHooks({});
        TWindowDesc desc;
        desc.caption = "main";
        desc.proc = OwnerProc;
        owner = CreateWindow(desc);
        ASSERT_NE(owner, kNoWindow);
        // Creating the window may leave messages in the queue. They are delivered before the
        // record and the counters are reset, so they do not count towards the test.
        Drain();
        seen.clear();
        timers = paints = 0;
    }
    // The driver and the hooks belong to the whole process and would otherwise act on dialogs of
    // the next test.
    void TearDown() override {
        HeadlessSetDialogDriver(nullptr);
        SetModalHooks({});
    }
    static void Drain() {
        TMessage message;
        while (PeekMessage(&message, true)) {
            // A quit message is taken out and dropped, so one left by an earlier test cannot reach
            // a modal run in this one.
            if (message.message == WM_QUIT) continue;
            TranslateMessage(message);
            DispatchMessage(message);
        }
    }
    // Each timer message invalidates the window, which leads to a paint. Both counters therefore
    // rise together for as long as someone keeps pumping the owner's messages.
    static TLResult OwnerProc(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
        if (message == WM_TIMER) {
            ++timers;
            InvalidateRect(window, nullptr);
        }
        if (message == WM_PAINT) {
            ++paints;
            TPaint paint;
            // In the Windows message model BeginPaint marks the area as painted; without it
            // WM_PAINT would keep coming back.
            BeginPaint(window, &paint);
            EndPaint(paint);
            return 0;
        }
        return DefWindowProc(window, message, wParam, lParam);
    }
    static inline int timers = 0;
    static inline int paints = 0;
    TWindowHandle owner = kNoWindow;
};

TEST_F(DialogTest, EveryControlKindIsDrivenAsThePlayerDoesAndReadBack) {
    const TWindowHandle dialog = CreateDialog(owner, EveryKind(), RecordingProc);
    ASSERT_NE(dialog, kNoWindow);
    ASSERT_TRUE(IsWindowVisible(dialog));
    // One radio is checked in each group beforehand, so the click on 1055 has a check to take away
    // in group 1 and one to leave alone in group 2.
    CheckRadioButton(dialog, 1054, 1055, 1054);
    CheckDlgButton(dialog, 1081, BST_CHECKED);
    SetSliderRange(dialog, 1001, 0, 5000);
    TabInsertItem(dialog, 1048, "システム");
    TabInsertItem(dialog, 1048, "サウンド");
    TabInsertItem(dialog, 1048, "スクリーン");
    ListViewInsertColumn(dialog, 1046, "No", 40);
    ListViewInsertRow(dialog, 1046, {"1", "a"});
    ListViewInsertRow(dialog, 1046, {"2", "b"});
    ComboAddString(dialog, 1009, "IPAGothic");
    ComboAddString(dialog, 1009, FromUtf8("ＭＳ ゴシック"));

    struct TCase {
        const char* what;
        std::function<bool()> act;
        std::vector<TSeen> expected;
        std::function<bool()> state;
    };
    // The rows run in order on one dialog and build on each other: the second click needs the
    // first, the silent tab needs tab 2 to be shown already, and the double click needs row 1
    // selected. With the range 0 to 5000, the drag to 6000 reports 5000 and then the end of the
    // drag with position 0.
    const TCase cases[] = {
        {"a check box checks itself and says it was clicked", [&] { return ClickControl(dialog, 1004); },
         {{WM_COMMAND, 1004, BN_CLICKED, 0}}, [&] { return IsDlgButtonChecked(dialog, 1004) == BST_CHECKED; }},
        {"a second click unchecks it", [&] { return ClickControl(dialog, 1004); }, {{WM_COMMAND, 1004, BN_CLICKED, 0}},
         [&] { return IsDlgButtonChecked(dialog, 1004) == BST_UNCHECKED; }},
        {"a radio takes the check from its own group only", [&] { return ClickControl(dialog, 1055); },
         {{WM_COMMAND, 1055, BN_CLICKED, 0}},
         [&] {
             return IsDlgButtonChecked(dialog, 1055) == BST_CHECKED && IsDlgButtonChecked(dialog, 1054) == BST_UNCHECKED &&
                    IsDlgButtonChecked(dialog, 1081) == BST_CHECKED;
         }},
        {"typing into an edit field", [&] { return TypeControlText(dialog, 1010, "@flag_a #flag_b"); },
         {{WM_COMMAND, 1010, EN_CHANGE, 0}}, [&] { return GetDlgItemText(dialog, 1010) == "@flag_a #flag_b"; }},
        {"a slider dragged past its end stops at the end",
         [&] { return DragSlider(dialog, 1001, 6000, true); },
         {{WM_HSCROLL, 0, static_cast<int>(TB_THUMBPOSITION), 5000}, {WM_HSCROLL, 0, static_cast<int>(TB_ENDTRACK), 0}},
         [&] { return GetSliderPos(dialog, 1001) == 5000; }},
        {"a slider step while dragging", [&] { return DragSlider(dialog, 1001, 1200, false); },
         {{WM_HSCROLL, 0, static_cast<int>(TB_THUMBTRACK), 1200}}, [&] { return GetSliderPos(dialog, 1001) == 1200; }},
        {"a tab", [&] { return SelectTab(dialog, 1048, 2); }, {{WM_NOTIFY, 1048, TCN_SELCHANGE, 0}},
         [&] { return TabGetSelection(dialog, 1048) == 2; }},
        {"the tab already shown says nothing", [&] { return SelectTab(dialog, 1048, 2); }, {}, [] { return true; }},
        {"a list row", [&] { return SelectListRow(dialog, 1046, 1); }, {{WM_NOTIFY, 1046, LVN_ITEMCHANGED, 0}},
         [&] { return ListViewGetSelection(dialog, 1046) == 1; }},
        {"a double click on the selected row", [&] { return ActivateListRow(dialog, 1046, 1); },
         {{WM_NOTIFY, 1046, NM_DBLCLK, 0}, {WM_NOTIFY, 1046, LVN_ITEMACTIVATE, 0}}, [] { return true; }},
        {"a combo item", [&] { return SelectComboItem(dialog, 1009, 1); }, {{WM_COMMAND, 1009, CBN_SELCHANGE, 0}},
         [&] { return ComboGetText(dialog, 1009, ComboGetSelection(dialog, 1009)) == FromUtf8("ＭＳ ゴシック"); }},
        {"a link", [&] { return ClickControl(dialog, 1012); }, {{WM_COMMAND, 1012, STN_CLICKED, 0}}, [] { return true; }},
        {"a push button", [&] { return ClickControl(dialog, 1000); }, {{WM_COMMAND, 1000, BN_CLICKED, 0}},
         [] { return true; }},
        {"a right click in the dialog", [&] { return RightClickDialog(dialog, 5, 7); }, {{WM_RBUTTONDOWN, 0, 5, 7}},
         [] { return true; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        EXPECT_TRUE(c.act());
        // Drained before the comparison, so posted messages count as well as those sent directly.
        Drain();
        // Stops here on a difference, since the loop below uses the same index for both lists.
        ASSERT_EQ(seen.size(), c.expected.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].message, c.expected[i].message);
            EXPECT_EQ(seen[i].id, c.expected[i].id);
            EXPECT_EQ(seen[i].code, c.expected[i].code);
            EXPECT_EQ(seen[i].value, c.expected[i].value);
        }
        EXPECT_TRUE(c.state());
    }

    // What the player cannot reach says nothing.
    seen.clear();
    EXPECT_FALSE(ClickControl(dialog, 1099)) << "disabled";
    EXPECT_FALSE(ClickControl(dialog, 1007)) << "a static text is no button";
    // The list has rows 0 and 1, so 2 is the first index past the end.
    EXPECT_FALSE(SelectListRow(dialog, 1046, 2)) << "no such row";
    ASSERT_TRUE(DestroyDlgItem(dialog, 1000));
    EXPECT_FALSE(ClickControl(dialog, 1000)) << "destroyed";
    EXPECT_FALSE(HasDlgItem(dialog, 1000));
    ShowDlgItem(dialog, 1004, false);
    EXPECT_FALSE(ClickControl(dialog, 1004)) << "hidden";
    Drain();
    EXPECT_TRUE(seen.empty());

    const uint32_t pixels[] = {0x112233, 0x445566};
    EXPECT_TRUE(SetDlgItemPicture(dialog, 1051, pixels, 2, 1));
    EXPECT_FALSE(SetDlgItemPicture(dialog, 1007, pixels, 2, 1)) << "only a picture control takes a picture";
    DestroyWindow(dialog);
    EXPECT_FALSE(IsDialog(dialog));
}

TEST_F(DialogTest, ControlMessagesActAsTheirNumbersSay) {
    const TWindowHandle dialog = CreateDialog(owner, EveryKind(), RecordingProc);
    struct TCase {
        const char* what;
        int id;
        uint32_t message;
        TWParam wParam;
        TLParam lParam;
        TLResult expected;
    };
    // The address travels as a number in lParam, so the text must still exist when the table is
    // sent.
    static const char kFace[] = "IPAGothic";
    // Order matters here too, because the rows share the state of one dialog. The range 0 to 1000
    // comes first, so setting 1200 reads back as 1000. The combo box is asked for its selection
    // while empty, and its first string then gets index 0, which makes index 5 an error that
    // leaves the count at 1.
    const TCase cases[] = {
        {"TBM_SETRANGE takes min and max from lParam's words", 1001, TBM_SETRANGE, 1, MakeLParam(0, 1000), 0},
        {"TBM_SETPOS is clamped to the range", 1001, TBM_SETPOS, 1, 1200, 0},
        {"TBM_GETPOS", 1001, TBM_GETPOS, 0, 0, 1000},
        {"TBM_GETRANGEMAX", 1001, TBM_GETRANGEMAX, 0, 0, 1000},
        {"BM_SETCHECK", 1004, BM_SETCHECK, BST_CHECKED, 0, 0},
        {"BM_GETCHECK", 1004, BM_GETCHECK, 0, 0, BST_CHECKED},
        {"CB_GETCURSEL with nothing selected", 1009, CB_GETCURSEL, 0, 0, CB_ERR},
        {"CB_ADDSTRING answers the index", 1009, CB_ADDSTRING, 0, reinterpret_cast<TLParam>(kFace), 0},
        {"CB_SETCURSEL", 1009, CB_SETCURSEL, 0, 0, 0},
        {"CB_SETCURSEL past the end", 1009, CB_SETCURSEL, 5, 0, CB_ERR},
        {"CB_GETCOUNT", 1009, CB_GETCOUNT, 0, 0, 1},
        {"LVM_GETNEXTITEM without a selection", 1046, LVM_GETNEXTITEM, static_cast<TWParam>(-1), LVNI_SELECTED, -1},
        {"a message to a control that is not there", 4242, BM_GETCHECK, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SendDlgItemMessage(dialog, c.id, c.message, c.wParam, c.lParam), c.expected);
    }
    TabInsertItem(dialog, 1048, "a");
    TabInsertItem(dialog, 1048, "b");
    // Inserting the tabs leaves the first one selected, so the previous tab is 0.
    EXPECT_EQ(SendDlgItemMessage(dialog, 1048, TCM_SETCURSEL, 1, 0), 0) << "TCM_SETCURSEL answers the previous tab";
    EXPECT_EQ(SendDlgItemMessage(dialog, 1048, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessage(dialog, 1007, WM_SETTEXT, 0, reinterpret_cast<TLParam>("abc")), 1);
    char buffer[3];
    // Three bytes take "ab" and the terminator. The answer 2 leaves the terminator out.
    EXPECT_EQ(SendDlgItemMessage(dialog, 1007, WM_GETTEXT, sizeof buffer, reinterpret_cast<TLParam>(buffer)), 2)
        << "WM_GETTEXT cuts to the buffer";
    EXPECT_STREQ(buffer, "ab");
    Drain();
    EXPECT_TRUE(seen.empty()) << "the procedure's own changes send no notifications";
    DestroyWindow(dialog);
}

// Ends the run with the id of any command, as the settings dialogs do for
// OK, Cancel and their own buttons.
TLResult EndOnCommandProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    if (message == WM_COMMAND) {
        // The low word is the control's id and becomes the result of DialogBox. The notification
        // code is not looked at, so any WM_COMMAND ends the run.
        EndDialog(dialog, LowWord(wParam));
        return 1;
    }
    return 0;
}

// Gives an empty name for a window without a dialog model, which matches none of the names a
// driver looks for.
std::string NameOf(TWindowHandle dialog) {
    const TDialogModel* model = FindDialogModel(dialog);
    return model ? model->name : std::string();
}

// Kept outside the test because the hook and the driver below are lambdas without captures.
int frameHookCalls = 0;
uint32_t runStart = 0;

TEST_F(DialogTest, AModalRunKeepsTheOwnersTimersAndPaintGoing) {
    ASSERT_TRUE(SetTimer(owner, 7, 100));
    frameHookCalls = 0;
    SetModalHooks({.frame = [] { ++frameHookCalls; }});
    runStart = GetTickMs();
    // The driver is called again and again while the dialog is open. It does nothing until a
    // second has passed and then clicks OK, which is what ends the run.
    HeadlessSetDialogDriver([](TWindowHandle dialog) {
        if (GetTickMs() - runStart >= 1000) ClickControl(dialog, IDOK);
    });
    const intptr_t result = DialogBox(owner, EveryKind(), EndOnCommandProc);
    EXPECT_EQ(result, IDOK);
    EXPECT_GE(GetTickMs() - runStart, 1000u);
    // A 100 ms timer fires about ten times in 1000 ms, and asking for 9 leaves room for one late
    // tick.
    EXPECT_GE(timers, 9) << "the owner's 100 ms timer went on for the second the dialog was open";
    EXPECT_GE(paints, 9) << "and each invalidation was painted";
    EXPECT_GE(frameHookCalls, 10) << "the program's frame hook ran every idle turn";
    EXPECT_EQ(GetModalDepth(), 0);
    KillTimer(owner, 7);
}

TWindowHandle outerDialog = kNoWindow;
// -99 means that the inner dialog has not finished yet. No button in these dialogs has that id, so
// it cannot be mistaken for a result.
intptr_t innerResult = -99;
int innerDepth = 0;
// Starts as true so that the test fails if the driver never gets to try the click.
bool outerReachableFromInner = true;

TLResult OuterProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    if (message != WM_COMMAND) return 0;
    const int id = static_cast<int>(LowWord(wParam));
    if (id == 1000) {
        TDialogTemplate inner = EveryKind();
        inner.name = "INNER";
        // The inner run happens inside the outer dialog's handling of the click. DialogBox returns
        // when the inner dialog has ended, so innerResult changes only then.
        innerResult = DialogBox(dialog, inner, EndOnCommandProc);
        return 1;
    }
    EndDialog(dialog, id);
    return 1;
}

TEST_F(DialogTest, NestedModalRunsEndInnermostFirstAndOnlyTheInnermostTakesInput) {
    innerResult = -99;
    innerDepth = 0;
    outerReachableFromInner = true;
    // The driver serves both dialogs. Its first call clicks 1000 in the outer one, which starts
    // the inner run. There it notes depth 2, tries OK in the outer dialog and is refused, and then
    // ends the inner one with OK. innerResult is no longer -99, so the next outer call presses Esc
    // and the outer run answers IDCANCEL.
    HeadlessSetDialogDriver([](TWindowHandle dialog) {
        const std::string name = NameOf(dialog);
        if (name == "EVERYKIND") {
            outerDialog = dialog;
            // First the button that opens the inner dialog, then Cancel.
            if (innerResult == -99) ClickControl(dialog, 1000);
            else PressDialogKey(dialog, VK_ESCAPE);
        } else if (name == "INNER") {
            innerDepth = GetModalDepth();
            outerReachableFromInner = ClickControl(outerDialog, IDOK);
            ClickControl(dialog, IDOK);
        }
    });
    const intptr_t result = DialogBox(owner, EveryKind(), OuterProc);
    EXPECT_EQ(innerDepth, 2);
    EXPECT_FALSE(outerReachableFromInner) << "the outer dialog is held while the inner one runs";
    EXPECT_EQ(innerResult, IDOK);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(GetModalDepth(), 0);
}

TEST_F(DialogTest, EscTheCloseBoxAndEnterAnswerAsADialogsKeyboardDoes) {
    struct TCase {
        const char* what;
        void (*act)(TWindowHandle dialog);
        bool defaultButton;
        intptr_t expected;
    };
    const TCase cases[] = {
        {"Esc is Cancel", [](TWindowHandle d) { PressDialogKey(d, VK_ESCAPE); }, true, IDCANCEL},
        {"Esc injected as a key is Cancel",
         [](TWindowHandle d) {
             HeadlessInjectKey(d, VK_ESCAPE, true);
             HeadlessInjectKey(d, VK_ESCAPE, false);
         },
         true, IDCANCEL},
        {"the close box is Cancel", [](TWindowHandle d) { PressCloseBox(d); }, true, IDCANCEL},
        {"the desktop's close request is Cancel", [](TWindowHandle d) { HeadlessInjectClose(d); }, true, IDCANCEL},
        {"Enter presses the default button", [](TWindowHandle d) { PressDialogKey(d, VK_RETURN); }, true, 1000},
        {"Enter without a default button is OK", [](TWindowHandle d) { PressDialogKey(d, VK_RETURN); }, false, IDOK},
    };
    // Static so that the driver, a lambda without captures, can reach the current row's action.
    static void (*action)(TWindowHandle) = nullptr;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        action = c.act;
        HeadlessSetDialogDriver([](TWindowHandle dialog) {
            if (action) action(dialog);
            // Each action runs once. Further driver calls during the same run do nothing, so the
            // result comes from that single key or click.
            action = nullptr;
        });
        TDialogTemplate t = EveryKind();
        // The template makes OK the default, so the flag is first removed from every control.
        // Giving it to 1000 instead makes the two Enter rows tell apart: 1000 can only come from
        // the default button, and IDOK from the rule used without one.
        for (TControlTemplate& control : t.controls) {
            control.flags &= ~kControlDefault;
            if (control.id == 1000 && c.defaultButton) control.flags |= kControlDefault;
        }
        EXPECT_EQ(DialogBox(owner, t, EndOnCommandProc), c.expected);
    }
}

// Does not call EndDialog for any message, so a run with it can end only by the dialog code's own
// doing.
TLResult IgnoresEverythingProc(TWindowHandle, uint32_t, TWParam, TLParam) { return 0; }

TEST_F(DialogTest, WithoutADriverAModalDialogIsCancelledEvenWhenItsProcedureIgnoresCancel) {
    EXPECT_EQ(DialogBox(owner, EveryKind(), EndOnCommandProc), IDCANCEL);
    EXPECT_EQ(DialogBox(owner, EveryKind(), IgnoresEverythingProc), IDCANCEL);
    EXPECT_EQ(DialogBox(owner, TDialogTemplate{}, nullptr), IDCANCEL) << "no procedure at all";
}

TEST_F(DialogTest, TheQuitMessageEndsTheRunAndGoesOnToTheOuterPump) {
    // Nothing calls EndDialog here, so the run ends because of the quit message and answers 0. The
    // message must still be in the queue with its exit code 3, or the program's main loop would
    // not learn that it should stop.
    HeadlessSetDialogDriver([](TWindowHandle) { PostQuitMessage(3); });
    EXPECT_EQ(DialogBox(owner, EveryKind(), EndOnCommandProc), 0);
    TMessage message;
    ASSERT_TRUE(PeekMessage(&message, true));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
}

TEST_F(DialogTest, AChildPageIsDrawnInItsParentAndGoesWithIt) {
    const TWindowHandle parent = CreateDialog(owner, EveryKind(), RecordingProc);
    TDialogTemplate page;
    page.name = "SUB_SPEEDCONFIG";
    // The page's slider has the same id as one in the parent. Ids are looked up per dialog, so the
    // two do not clash.
    page.controls = {Control(1001, TControlKind::kSlider)};
    const TWindowHandle child = CreateChildDialog(parent, page, RecordingProc);
    ASSERT_NE(child, kNoWindow);
    EXPECT_FALSE(IsWindowVisible(child)) << "a page waits for its tab";
    ShowWindow(child, true);
    EXPECT_TRUE(DragSlider(child, 1001, 50, false)) << "a page takes input with its dialog";
    EXPECT_EQ(CreateChildDialog(kNoWindow, page, RecordingProc), kNoWindow) << "a page needs a parent dialog";
    // The page is not destroyed by itself, so its handle becomes invalid through its parent alone.
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(DialogTest, TextsThatCannotBeTrustedAreShownAsReplacementCharacters) {
    const TWindowHandle dialog = CreateDialog(owner, EveryKind(), RecordingProc);
    struct TCase {
        const char* what;
        bool engineText;
        std::string input;
        std::string expected;
    };
    // engineText picks the setter: code page text or UTF-8. In the first row 0x81 cannot pair with
    // the blank 0x20, so it alone becomes '?' and the blank stays. Broken UTF-8 gives one U+FFFD
    // for each bad byte, so the cut-off E7 B5 turns into two.
    const TCase cases[] = {
        {"a lead byte before a blank", true, std::string("a\x81 b"), "a? b"},
        {"a lead byte at the end", true, std::string("ab\x82"), "ab?"},
        {"format marks stay plain text", true, "%s%n%d", "%s%n%d"},
        {"broken UTF-8", false, std::string("x\xff\xfey"), "x\xEF\xBF\xBD\xEF\xBF\xBDy"},
        {"a cut-off UTF-8 sequence", false, std::string("\xE7\xB5"), "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.engineText) SetDlgItemText(dialog, 1007, c.input);
        else SetDlgItemTextUtf8(dialog, 1007, c.input);
        const std::string shown = GetDlgItemTextUtf8(dialog, 1007);
        EXPECT_EQ(shown, c.expected);
        EXPECT_TRUE(IsValidUtf8(shown));
    }
    DestroyWindow(dialog);
}

}  // namespace
}  // namespace platform
