// Dialogs as models. A dialog is a window of the window table whose
// controls are records keyed by the control ids of its template; its
// procedure is driven by the numeric messages Windows sends a dialog
// procedure (WM_INITDIALOG, WM_COMMAND with the control id, WM_NOTIFY,
// WM_HSCROLL, WM_TIMER ...). A modal run keeps pumping every window's
// messages, as a real modal dialog does. Views draw the models (the sdl view
// over the game picture); headless runs drive them through the calls below
// that stand for what the player does.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog_messages.h"
#include "platform/window.h"

namespace platform {

enum class TControlKind {
    kStatic,    // text
    kLink,      // clickable text drawn as a link: WM_COMMAND (id, STN_CLICKED)
    kEdit,      // one line of text (or several with kControlMultiline)
    kCheckBox,  // checks itself on a click
    kRadio,     // checks itself and unchecks the other radios of its group
    kButton,    // push button
    kGroupBox,  // a frame with a title
    kListView,  // report view: columns, rows, one selected row
    kSlider,    // trackbar: range and position
    kTab,       // tab strip: items, one selected
    kComboBox,  // drop-down list: items, one selected
    kPicture,   // an area showing a picture the procedure sets
};

inline constexpr uint32_t kControlDefault = 1u << 0;    // the button Enter presses
inline constexpr uint32_t kControlDisabled = 1u << 1;
inline constexpr uint32_t kControlHidden = 1u << 2;
inline constexpr uint32_t kControlMultiline = 1u << 3;  // edit
inline constexpr uint32_t kControlCentred = 1u << 4;    // static text

// A label nobody addresses.
inline constexpr int kStaticId = -1;

struct TControlTemplate {
    int id = kStaticId;
    TControlKind kind = TControlKind::kStatic;
    std::string text;  // UTF-8 (the engine's own texts)
    TRect rect;        // in the dialog's client area
    int group = 0;     // radio buttons of one group share a number
    uint32_t flags = 0;
};

struct TDialogTemplate {
    std::string name;     // the resource name, e.g. "SPEEDCONFIG"
    std::string caption;  // UTF-8
    int width = 200;      // client size
    int height = 100;
    std::vector<TControlTemplate> controls;
    // The view places the controls itself, in order (message boxes): the
    // texts first, the buttons in a row under them; rects are ignored.
    bool flowLayout = false;
    // Whether the caption has a close box (WM_CLOSE, then Cancel).
    bool closeBox = true;
};

// A dialog procedure: non-zero when it handled the message.
using TDialogProc = TLResult (*)(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam lParam);

// Modal run: creates the dialog owned by `owner`, sends WM_INITDIALOG with
// `initParam`, shows it and pumps every window's messages until EndDialog;
// returns EndDialog's result, -1 when the dialog could not be made, 0 when
// the quit message ended the run (it is posted again for the outer pump).
intptr_t DialogBox(TWindowHandle owner, const TDialogTemplate& dialogTemplate, TDialogProc proc,
                   TLParam initParam = 0);
// Modeless: created, initialised and shown; the caller destroys it with
// DestroyWindow. kNoWindow when it could not be made.
TWindowHandle CreateDialog(TWindowHandle owner, const TDialogTemplate& dialogTemplate, TDialogProc proc,
                           TLParam initParam = 0);
// A page inside `parent` (tab pages): placed in the parent's client area
// with MoveWindow, drawn only while shown; destroyed with its parent.
TWindowHandle CreateChildDialog(TWindowHandle parent, const TDialogTemplate& dialogTemplate, TDialogProc proc,
                                TLParam initParam = 0);
// Ends a modal run with `result` (the run returns it); a modeless dialog is
// hidden. False for a window that is not a dialog.
bool EndDialog(TWindowHandle dialog, intptr_t result);
bool IsDialog(TWindowHandle window);
// The innermost modal dialog still running, kNoWindow when none.
TWindowHandle GetActiveModalDialog();
int GetModalDepth();

// The program's frame hook, called once per idle turn of every modal run
// (never from inside itself), so the game picture keeps moving behind a
// dialog. platform/ knows nothing above it: the program fills it.
struct TModalHooks {
    void (*frame)() = nullptr;
};
void SetModalHooks(const TModalHooks& hooks);

// ---- controls, as the procedure sets and reads them ----------------------
// Texts a procedure hands in are engine text (active code page) unless the
// name says Utf8; they are converted once, here.

bool HasDlgItem(TWindowHandle dialog, int id);
bool SetDlgItemText(TWindowHandle dialog, int id, std::string_view engineText);
bool SetDlgItemTextUtf8(TWindowHandle dialog, int id, std::string_view utf8);
std::string GetDlgItemText(TWindowHandle dialog, int id);  // engine text
std::string GetDlgItemTextUtf8(TWindowHandle dialog, int id);
bool CheckDlgButton(TWindowHandle dialog, int id, int state);
int IsDlgButtonChecked(TWindowHandle dialog, int id);  // BST_CHECKED or BST_UNCHECKED
// Checks `checkId` and unchecks the other radios with ids in first..last.
bool CheckRadioButton(TWindowHandle dialog, int firstId, int lastId, int checkId);
bool EnableDlgItem(TWindowHandle dialog, int id, bool enabled);
bool IsDlgItemEnabled(TWindowHandle dialog, int id);
bool ShowDlgItem(TWindowHandle dialog, int id, bool shown);
bool IsDlgItemShown(TWindowHandle dialog, int id);
// Removes the control: it is no longer drawn or found.
bool DestroyDlgItem(TWindowHandle dialog, int id);
// The control messages above (BM_, TBM_, CB_, TCM_, LVM_), and WM_SETTEXT
// with an engine-text C string in lParam; 0 for a control that is not there.
TLResult SendDlgItemMessage(TWindowHandle dialog, int id, uint32_t message, TWParam wParam, TLParam lParam);

bool SetSliderRange(TWindowHandle dialog, int id, int minimum, int maximum);
bool SetSliderPos(TWindowHandle dialog, int id, int position);  // clamped to the range
int GetSliderPos(TWindowHandle dialog, int id);

int ListViewInsertColumn(TWindowHandle dialog, int id, std::string_view utf8Title, int width);
// Appends a row of cells (engine text); its index, -1 when not a list view.
int ListViewInsertRow(TWindowHandle dialog, int id, const std::vector<std::string>& engineCells);
// The same with UTF-8 cells (names the code page cannot hold, as file names).
int ListViewInsertRowUtf8(TWindowHandle dialog, int id, const std::vector<std::string>& utf8Cells);
bool ListViewDeleteAllRows(TWindowHandle dialog, int id);
int ListViewGetRowCount(TWindowHandle dialog, int id);
std::string ListViewGetCell(TWindowHandle dialog, int id, int row, int column);  // engine text
std::string ListViewGetCellUtf8(TWindowHandle dialog, int id, int row, int column);
int ListViewGetSelection(TWindowHandle dialog, int id);  // -1 none
bool ListViewSetSelection(TWindowHandle dialog, int id, int row);

int TabInsertItem(TWindowHandle dialog, int id, std::string_view utf8Text);
int TabGetSelection(TWindowHandle dialog, int id);
bool TabSetSelection(TWindowHandle dialog, int id, int index);

int ComboAddString(TWindowHandle dialog, int id, std::string_view engineText);
// The same with UTF-8 texts (labels the code page cannot hold).
int ComboAddStringUtf8(TWindowHandle dialog, int id, std::string_view utf8);
std::string ComboGetTextUtf8(TWindowHandle dialog, int id, int index);
bool ComboResetContent(TWindowHandle dialog, int id);
int ComboGetCount(TWindowHandle dialog, int id);
int ComboGetSelection(TWindowHandle dialog, int id);  // -1 none
bool ComboSetSelection(TWindowHandle dialog, int id, int index);
std::string ComboGetText(TWindowHandle dialog, int id, int index);  // engine text

// The picture of a picture control: 0x00RRGGBB words, rows top-down; drawn
// 1:1 from the control's top-left corner. Empty (width 0) clears it.
bool SetDlgItemPicture(TWindowHandle dialog, int id, const uint32_t* pixels, int width, int height);

// ---- what the player does --------------------------------------------------
// The view calls these for clicks and keys, and headless tests call them
// the same way. Each changes the model at once and posts the notification
// the procedure gets at the next pump. False when the control is missing,
// hidden or disabled, or the dialog is not the one taking input.

bool ClickControl(TWindowHandle dialog, int id);  // button, check box, radio, link
bool TypeControlText(TWindowHandle dialog, int id, std::string_view utf8);
// A drag step (TB_THUMBTRACK) or, with `released`, its end (TB_ENDTRACK).
bool DragSlider(TWindowHandle dialog, int id, int position, bool released);
bool SelectTab(TWindowHandle dialog, int id, int index);
bool SelectListRow(TWindowHandle dialog, int id, int row);
bool ActivateListRow(TWindowHandle dialog, int id, int row);  // double click or Enter
bool SelectComboItem(TWindowHandle dialog, int id, int index);
// Esc gives Cancel, Enter the default button, as a dialog's keyboard does.
bool PressDialogKey(TWindowHandle dialog, uint32_t virtualKey);
// The caption's close box.
bool PressCloseBox(TWindowHandle dialog);
// A right click at a point of the dialog's client area (WM_RBUTTONDOWN).
bool RightClickDialog(TWindowHandle dialog, int x, int y);

}  // namespace platform
