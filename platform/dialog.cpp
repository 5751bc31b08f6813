// Dialog models: the records behind each dialog window, the procedure that
// stands between the window table and a dialog procedure, the control
// accessors, what the player does, and the modal run.
#include "platform/dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/backend.h"
#include "platform/dialog_internal.h"
#include "platform/text_codec.h"
#include "platform/ui_common.h"
#include "platform/virtual_keys.h"

namespace platform {
namespace {

// Posted by the player's actions; the dialog window turns it into WM_NOTIFY
// with a header on its own stack (wParam the control id, lParam the code).
constexpr uint32_t kDialogNotifyMessage = 0xBFF0;
// An idle modal turn waits this long for the next message.
constexpr uint32_t kIdleWaitMs = 10;

// Owns every dialog's model. An entry is made in MakeDialog once the window exists and erased in
// DialogWindowProc on WM_DESTROY. The models sit behind unique_ptr, so adding or removing one
// dialog does not move the others.
std::map<TWindowHandle, std::unique_ptr<TDialogModel>> Dialogs;
// The same handles in the order of creation, which the map, sorted by handle, cannot give. Both
// must be changed together.
std::vector<TWindowHandle> DialogOrder;
// The running modal dialogs, innermost last. IsDialogTakingInput lets only the last one and its
// pages have the player's input.
std::vector<TWindowHandle> ModalStack;
// True only during the CreateWindow call for a dialog with an owner. The model is not yet in
// Dialogs then, so a lookup by handle could not tell that the new window is a hosted dialog.
bool CreatingHostedDialog = false;
TModalHooks ModalHooks;
// Keeps the frame hook from being entered again: a hook that opens a modal dialog starts a nested
// RunModal, whose idle turns would otherwise call the hook from inside itself.
bool InFrameHook = false;

// The pointer is only lent. Any call that may run a dialog procedure can destroy the dialog and
// its model, so look it up again afterwards.
TDialogModel* FindModel(TWindowHandle dialog) {
    auto found = Dialogs.find(dialog);
    return found == Dialogs.end() ? nullptr : found->second.get();
}

// With duplicate ids the first control wins. The pointer leads into the model's vector and goes
// bad when DestroyDlgItem removes a control or the dialog is destroyed.
TControl* FindControl(TWindowHandle dialog, int id) {
    TDialogModel* model = FindModel(dialog);
    if (!model) return nullptr;
    for (TControl& control : model->controls)
        if (control.id == id) return &control;
    return nullptr;
}

// A control of another kind counts as missing, so a slider call on an edit box fails instead of
// changing fields that mean nothing there.
TControl* FindControlOf(TWindowHandle dialog, int id, TControlKind kind) {
    TControl* control = FindControl(dialog, id);
    return control && control->kind == kind ? control : nullptr;
}

// The dialog a page belongs to (itself for a top-level dialog).
TWindowHandle TopLevelOf(TWindowHandle dialog) {
    // The limit of 64 steps ends the walk even if the owners form a ring. When a parent's model is
    // already gone, the parent's handle is returned, not the page's.
    for (int depth = 0; depth < 64; ++depth) {
        const TDialogModel* model = FindModel(dialog);
        if (!model || model->kind != TDialogKind::kChild) return dialog;
        dialog = model->owner;
    }
    return dialog;
}

// The disabled and hidden flags only set the starting state. Later changes go to `enabled` and
// `shown`, while `flags` keeps what the template said.
TControl ControlFromTemplate(const TControlTemplate& source) {
    TControl control;
    control.id = source.id;
    control.kind = source.kind;
    control.text = SanitizeUtf8(source.text);
    control.rect = source.rect;
    control.group = source.group;
    control.flags = source.flags;
    control.enabled = (source.flags & kControlDisabled) == 0;
    control.shown = (source.flags & kControlHidden) == 0;
    return control;
}

// Posted rather than sent, so the player's action is complete before the dialog procedure hears of
// it. lParam carries the dialog's handle, since controls are known here only by dialog and id.
void PostCommand(TWindowHandle dialog, int id, uint32_t code) {
    PostMessage(dialog, WM_COMMAND, MakeWParam(id, static_cast<int>(code)), static_cast<TLParam>(dialog));
}

// Only plain numbers are queued, because a pointer to a header on this stack would be dead on
// delivery. The id goes through uint32_t and back: -1 travels as 0xFFFFFFFF and arrives as -1
// again.
void PostNotify(TWindowHandle dialog, int id, int code) {
    PostMessage(dialog, kDialogNotifyMessage, static_cast<TWParam>(static_cast<uint32_t>(id)), code);
}

// The first default button that is both enabled and shown. Without one the answer is IDOK, even if
// the dialog has no control with that id.
int DefaultButtonId(const TDialogModel& model) {
    for (const TControl& control : model.controls)
        if (control.kind == TControlKind::kButton && (control.flags & kControlDefault) && control.enabled &&
            control.shown)
            return control.id;
    return IDOK;
}

// The dialog's procedure is asked first and the default handling runs only when it returns 0.
// Messages that arrive while CreateWindow is still running find no model yet and go straight to
// DefWindowProc.
TLResult DialogWindowProc(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    TDialogModel* model = FindModel(window);
    if (!model) return DefWindowProc(window, message, wParam, lParam);
    if (message == kDialogNotifyMessage) {
        // The header lives only for this call, so a dialog procedure must copy what it wants to
        // keep.
        TNotifyHeader header;
        header.dialog = window;
        header.controlId = static_cast<int>(static_cast<uint32_t>(wParam));
        header.code = static_cast<int>(lParam);
        return model->proc ? model->proc(window, WM_NOTIFY, static_cast<TWParam>(header.controlId),
                                         reinterpret_cast<TLParam>(&header))
                           : 0;
    }
    // Copied out of the model, because the call may destroy the dialog and erase the model while
    // the procedure is still running.
    const TDialogProc proc = model->proc;
    const TLResult handled = proc ? proc(window, message, wParam, lParam) : 0;
    // The model is erased only after the procedure has seen WM_DESTROY, so it can still read its
    // controls there. What it returned for this message does not matter.
    if (message == WM_DESTROY) {
        Dialogs.erase(window);
        DialogOrder.erase(std::remove(DialogOrder.begin(), DialogOrder.end(), window), DialogOrder.end());
        NoteUiChanged();
        return 0;
    }
    // The procedure may have ended or destroyed its dialog.
    model = FindModel(window);
    if (handled || !model) return handled;
    switch (message) {
        case WM_CLOSE:
            // As the default dialog procedure: the close box is Cancel.
            PostCommand(window, IDCANCEL, BN_CLICKED);
            // Nothing is closed here. The procedure receives the IDCANCEL command and decides
            // whether to end the dialog.
            return 0;
        case WM_KEYDOWN:
            // A key pressed in a page acts on the whole dialog, so the command goes to the
            // top-level one.
            if (wParam == VK_ESCAPE) PostCommand(TopLevelOf(window), IDCANCEL, BN_CLICKED);
            else if (wParam == VK_RETURN) {
                // The default button is looked for among the top-level dialog's own controls; a
                // default button on a page is not considered.
                const TWindowHandle top = TopLevelOf(window);
                if (const TDialogModel* topModel = FindModel(top)) PostCommand(top, DefaultButtonId(*topModel), BN_CLICKED);
            }
            return 0;
        case WM_ERASEBKGND:
            // Nonzero tells the sender that the background needs no more erasing.
            return 1;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

// Builds the model, creates the hidden window, then registers the two together. If the window
// cannot be created, the model is freed on return and nothing has been registered. WM_INITDIALOG
// is left to InitAndShow.
TWindowHandle MakeDialog(TWindowHandle owner, const TDialogTemplate& dialogTemplate, TDialogProc proc,
                         TDialogKind kind) {
    // A page needs a parent that is itself a live dialog, because TopLevelOf finds the dialog to
    // act on through the parent's model.
    if (kind == TDialogKind::kChild && !FindModel(owner)) return kNoWindow;
    auto model = std::make_unique<TDialogModel>();
    model->owner = owner;
    model->kind = kind;
    // Any owner makes a dialog hosted, whether it is a dialog or a plain window; GetDialogHost
    // follows this flag upwards.
    model->hosted = owner != kNoWindow;
    model->name = dialogTemplate.name;
    model->captionUtf8 = SanitizeUtf8(dialogTemplate.caption);
    // Kept next to the UTF-8 caption so that GetDialogCaption can tell whether the window text has
    // been changed since.
    model->initialEngineCaption = FromUtf8(dialogTemplate.caption);
    model->flowLayout = dialogTemplate.flowLayout;
    // Pages never get a close box, whatever the template asks for.
    model->closeBox = dialogTemplate.closeBox && kind != TDialogKind::kChild;
    model->proc = proc;
    for (const TControlTemplate& source : dialogTemplate.controls) model->controls.push_back(ControlFromTemplate(source));

    TWindowDesc desc;
    desc.caption = model->initialEngineCaption;
    // An empty template still gives a window of at least 1 by 1.
    desc.clientWidth = std::max(dialogTemplate.width, 1);
    desc.clientHeight = std::max(dialogTemplate.height, 1);
    // Hidden until InitAndShow, so the procedure can fill the controls in WM_INITDIALOG before the
    // player sees them.
    desc.visible = false;
    desc.proc = DialogWindowProc;
    desc.owner = owner;
    if (kind == TDialogKind::kChild) desc.x = desc.y = 0;  // a page starts at its parent's corner
    CreatingHostedDialog = model->hosted;
    const TWindowHandle window = CreateWindow(desc);
    CreatingHostedDialog = false;
    if (window == kNoWindow) return kNoWindow;
    model->window = window;
    // The local `model` is null after the move; from here on the model is reached through
    // FindModel.
    Dialogs[window] = std::move(model);
    DialogOrder.push_back(window);
    // A top-level dialog opens centred over its owner until its procedure
    // places it.
    TRect area;
    TRect own;
    // Half of the spare room goes on each side. With an owner from 100 to 900 and a dialog 300
    // wide, left is 100 + (800 - 300) / 2 = 350. A dialog wider than its owner gets a negative
    // offset and sticks out on both sides.
    if (kind != TDialogKind::kChild && owner != kNoWindow && GetWindowRect(owner, &area) && GetWindowRect(window, &own))
        SetWindowPosition(window, area.left + ((area.right - area.left) - (own.right - own.left)) / 2,
                          area.top + ((area.bottom - area.top) - (own.bottom - own.top)) / 2);
    NoteUiChanged();
    return window;
}

// Sends WM_INITDIALOG and shows the dialog unless it ended meanwhile.
bool InitAndShow(TWindowHandle dialog, TLParam initParam, bool show) {
    // Sent, not posted: the procedure has finished its setup when this returns, and may already
    // have ended or destroyed the dialog.
    SendMessage(dialog, WM_INITDIALOG, 0, initParam);
    TDialogModel* model = FindModel(dialog);
    // False only when the dialog is gone. One that merely ended gives true, so DialogBox still
    // enters RunModal, which leaves its loop at once and hands back the result.
    if (!model) return false;
    if (show && !model->ended) ShowWindow(dialog, true);
    NoteUiChanged();
    return true;
}

// One turn of a modal run with an empty queue: the frame hook, then the backend, then a short
// wait. The first two may run code that ends the dialog, so the model is looked up again after
// each.
void IdleTurn(TWindowHandle dialog) {
    if (ModalHooks.frame && !InFrameHook) {
        InFrameHook = true;
        ModalHooks.frame();
        InFrameHook = false;
    }
    TDialogModel* model = FindModel(dialog);
    // Returning without the wait lets RunModal notice the end at once.
    if (!model || model->ended) return;
    const TBackend& backend = GetBackend();
    if (backend.idleModalDialog) backend.idleModalDialog(dialog);
    model = FindModel(dialog);
    if (!model || model->ended) return;
    // The wait is bounded so that the frame hook keeps being called while no message comes.
    WaitMessage(kIdleWaitMs);
}

// Runs its own message loop until the dialog has ended or is gone, then destroys it. A procedure
// that opens another modal dialog nests a second run inside this one, and the outer run goes on
// when the inner one returns.
intptr_t RunModal(TWindowHandle dialog) {
    ModalStack.push_back(dialog);
    NoteUiChanged();
    bool quit = false;
    int quitCode = 0;
    for (;;) {
        const TDialogModel* model = FindModel(dialog);
        // Tested before each message, since EndDialog only sets a flag. Messages still queued
        // behind the one that ended the dialog are not handled by this loop.
        if (!model || model->ended) break;
        TMessage message;
        // The queue is emptied before an idle turn is taken, so the frame hook runs only when no
        // message is waiting.
        if (PeekMessage(&message, true)) {
            if (message.message == WM_QUIT) {
                // As Windows' modal loops: the run ends and the quit message
                // goes on to the outer loop.
                quit = true;
                quitCode = static_cast<int>(static_cast<intptr_t>(message.wParam));
                break;
            }
            TranslateMessage(message);
            // Messages from kFirstRegisteredMessage upwards are taken off the queue but not
            // dispatched during a modal run. kDialogNotifyMessage has to stay below that bound, or
            // list and tab notifications would be lost here.
            if (message.message < kFirstRegisteredMessage) DispatchMessage(message);
            continue;
        }
        IdleTurn(dialog);
    }
    const TDialogModel* model = FindModel(dialog);
    // Read before DestroyWindow, because WM_DESTROY erases the model. The result is 0 when the
    // dialog went away, or a quit message came, without EndDialog.
    const intptr_t result = model && model->ended ? model->result : 0;
    // Taken off before the window is destroyed, so the stack no longer names this dialog while its
    // WM_DESTROY is handled.
    ModalStack.erase(std::remove(ModalStack.begin(), ModalStack.end(), dialog), ModalStack.end());
    // The procedure may have destroyed the window itself, which also ends the loop.
    if (IsWindow(dialog)) DestroyWindow(dialog);
    NoteUiChanged();
    // With nested dialogs each run ends in turn and posts the message again, until it reaches the
    // outermost loop.
    if (quit) PostQuitMessage(quitCode);
    return result;
}

// Passes the result through and reports a UI change only on success, so an accessor can do both in
// its return statement.
bool Changed(bool done) {
    if (done) NoteUiChanged();
    return done;
}

// A control the player can reach now.
TControl* Reachable(TWindowHandle dialog, int id) {
    // Only the player's actions go through these tests; the accessors also work on hidden and
    // disabled controls. A page that its tab has not shown fails the visibility test.
    if (!IsDialogTakingInput(dialog) || !IsWindowVisible(dialog)) return nullptr;
    TControl* control = FindControl(dialog, id);
    return control && control->enabled && control->shown ? control : nullptr;
}

// Clears the whole group, the chosen button included, and then checks the chosen one, so exactly
// one stays checked. `chosen` must belong to `model`.
void CheckInGroup(TDialogModel& model, TControl& chosen) {
    for (TControl& other : model.controls)
        if (other.kind == TControlKind::kRadio && other.group == chosen.group) other.checked = BST_UNCHECKED;
    chosen.checked = BST_CHECKED;
}

}  // namespace

// ---- dialogs ----------------------------------------------------------------

intptr_t DialogBox(TWindowHandle owner, const TDialogTemplate& dialogTemplate, TDialogProc proc, TLParam initParam) {
    // Returns only when the dialog is finished. -1 means that it could not be made or was
    // destroyed during WM_INITDIALOG; otherwise the value is the one given to EndDialog, or 0
    // without one.
    const TWindowHandle dialog = MakeDialog(owner, dialogTemplate, proc, TDialogKind::kModal);
    if (dialog == kNoWindow) return -1;
    if (!InitAndShow(dialog, initParam, true)) return -1;
    return RunModal(dialog);
}

// Returns right after WM_INITDIALOG; whichever message loop runs next serves the dialog. If the
// procedure called EndDialog during setup, the caller still gets a valid handle, to a hidden
// window.
TWindowHandle CreateDialog(TWindowHandle owner, const TDialogTemplate& dialogTemplate, TDialogProc proc,
                           TLParam initParam) {
    const TWindowHandle dialog = MakeDialog(owner, dialogTemplate, proc, TDialogKind::kModeless);
    if (dialog == kNoWindow || !InitAndShow(dialog, initParam, true)) return kNoWindow;
    return IsWindow(dialog) ? dialog : kNoWindow;
}

// The parent must be a dialog, not just a window. The page has its own procedure and its own
// control ids, so its controls are reached through the page's handle and not the parent's.
TWindowHandle CreateChildDialog(TWindowHandle parent, const TDialogTemplate& dialogTemplate, TDialogProc proc,
                                TLParam initParam) {
    const TWindowHandle dialog = MakeDialog(parent, dialogTemplate, proc, TDialogKind::kChild);
    // A page stays hidden until its tab shows it.
    if (dialog == kNoWindow || !InitAndShow(dialog, initParam, false)) return kNoWindow;
    return IsWindow(dialog) ? dialog : kNoWindow;
}

// Marks the dialog as ended but does not destroy it. RunModal destroys a modal one when its loop
// next looks; any other kind is only hidden and lives until someone destroys its window. A second
// call before that replaces the result.
bool EndDialog(TWindowHandle dialog, intptr_t result) {
    TDialogModel* model = FindModel(dialog);
    if (!model) return false;
    model->ended = true;
    model->result = result;
    if (model->kind != TDialogKind::kModal) ShowWindow(dialog, false);
    NoteUiChanged();
    return true;
}

bool IsDialog(TWindowHandle window) { return FindModel(window) != nullptr; }
// A dialog is pushed only after its WM_INITDIALOG, so one still being set up is not reported here,
// nor counted in GetModalDepth.
TWindowHandle GetActiveModalDialog() { return ModalStack.empty() ? kNoWindow : ModalStack.back(); }
int GetModalDepth() { return static_cast<int>(ModalStack.size()); }
// Replaces the whole set of hooks; with an empty frame hook the idle turns skip that step.
void SetModalHooks(const TModalHooks& hooks) { ModalHooks = hooks; }

// ---- platform-internal --------------------------------------------------------

const TDialogModel* FindDialogModel(TWindowHandle dialog) { return FindModel(dialog); }
// A copy, so the caller can go through it while dialogs are created or destroyed.
std::vector<TWindowHandle> ListDialogs() { return DialogOrder; }
bool IsCreatingHostedDialog() { return CreatingHostedDialog; }

// Climbs through owners of every kind, unlike TopLevelOf, which stops at the first dialog that is
// not a page. From a page in a dialog owned by a plain window it returns that window; a dialog
// without an owner returns itself. After 64 steps it gives up with kNoWindow.
TWindowHandle GetDialogHost(TWindowHandle dialog) {
    for (int depth = 0; depth < 64; ++depth) {
        const TDialogModel* model = FindModel(dialog);
        if (!model || !model->hosted) return dialog;
        dialog = model->owner;
    }
    return kNoWindow;
}

std::string GetDialogCaption(TWindowHandle dialog) {
    const TDialogModel* model = FindModel(dialog);
    if (!model) return std::string();
    const std::string current = GetWindowText(dialog);
    // While the window text is still the initial one, the template's UTF-8 caption is returned as
    // it was, without a trip through the engine's encoding. A caption set later is converted for
    // display.
    return current == model->initialEngineCaption ? model->captionUtf8 : ToDisplayText(current);
}

// A page is judged by its top-level dialog. If modal A opens modal B, A and its pages get no input
// until B's run is over, and modeless dialogs wait as well.
bool IsDialogTakingInput(TWindowHandle dialog) {
    if (!FindModel(dialog)) return false;
    const TWindowHandle top = TopLevelOf(dialog);
    if (ModalStack.empty()) return true;
    return ModalStack.back() == top;
}

// ---- controls -----------------------------------------------------------------

bool HasDlgItem(TWindowHandle dialog, int id) { return FindControl(dialog, id) != nullptr; }

bool SetDlgItemText(TWindowHandle dialog, int id, std::string_view engineText) {
    return SetDlgItemTextUtf8(dialog, id, ToDisplayText(engineText));
}

// No EN_CHANGE is posted, unlike in TypeControlText, so a procedure can set text while handling
// EN_CHANGE without triggering itself again.
bool SetDlgItemTextUtf8(TWindowHandle dialog, int id, std::string_view utf8) {
    TControl* control = FindControl(dialog, id);
    if (!control) return false;
    control->text = SanitizeUtf8(utf8);
    return Changed(true);
}

std::string GetDlgItemText(TWindowHandle dialog, int id) { return FromUtf8(GetDlgItemTextUtf8(dialog, id)); }

// Empty both for a missing control and for one without text; HasDlgItem tells them apart.
std::string GetDlgItemTextUtf8(TWindowHandle dialog, int id) {
    const TControl* control = FindControl(dialog, id);
    return control ? control->text : std::string();
}

// Any state other than BST_CHECKED is stored as unchecked. Other radio buttons of the group are
// left alone; CheckRadioButton clears them by id range.
bool CheckDlgButton(TWindowHandle dialog, int id, int state) {
    TControl* control = FindControl(dialog, id);
    if (!control || (control->kind != TControlKind::kCheckBox && control->kind != TControlKind::kRadio)) return false;
    control->checked = state == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
    return Changed(true);
}

int IsDlgButtonChecked(TWindowHandle dialog, int id) {
    const TControl* control = FindControl(dialog, id);
    return control ? control->checked : BST_UNCHECKED;
}

// Goes by id and ignores `group`. With the range 10 to 12 and checkId 11, buttons 10 and 12 are
// cleared and 11 is checked. A checkId outside the range clears them all.
bool CheckRadioButton(TWindowHandle dialog, int firstId, int lastId, int checkId) {
    TDialogModel* model = FindModel(dialog);
    if (!model) return false;
    for (TControl& control : model->controls)
        if (control.kind == TControlKind::kRadio && control.id >= firstId && control.id <= lastId)
            control.checked = control.id == checkId ? BST_CHECKED : BST_UNCHECKED;
    return Changed(true);
}

// Besides blocking the player, a disabled default button is passed over when Enter is pressed.
bool EnableDlgItem(TWindowHandle dialog, int id, bool enabled) {
    TControl* control = FindControl(dialog, id);
    if (!control) return false;
    control->enabled = enabled;
    return Changed(true);
}

bool IsDlgItemEnabled(TWindowHandle dialog, int id) {
    const TControl* control = FindControl(dialog, id);
    return control && control->enabled;
}

bool ShowDlgItem(TWindowHandle dialog, int id, bool shown) {
    TControl* control = FindControl(dialog, id);
    if (!control) return false;
    control->shown = shown;
    return Changed(true);
}

bool IsDlgItemShown(TWindowHandle dialog, int id) {
    const TControl* control = FindControl(dialog, id);
    return control && control->shown;
}

// Removes every control with this id and moves the later ones down, so pointers to this dialog's
// controls must not be kept across the call.
bool DestroyDlgItem(TWindowHandle dialog, int id) {
    TDialogModel* model = FindModel(dialog);
    if (!model) return false;
    auto& controls = model->controls;
    const auto end = std::remove_if(controls.begin(), controls.end(), [&](const TControl& c) { return c.id == id; });
    const bool found = end != controls.end();
    controls.erase(end, controls.end());
    return Changed(found);
}

bool SetSliderRange(TWindowHandle dialog, int id, int minimum, int maximum) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kSlider);
    if (!control) return false;
    // Bounds given in the wrong order are swapped, since std::clamp needs the lower one first.
    // With position 80, a call with 50 and 0 gives the range 0 to 50 and moves the position to 50.
    control->minimum = std::min(minimum, maximum);
    control->maximum = std::max(minimum, maximum);
    control->position = std::clamp(control->position, control->minimum, control->maximum);
    return Changed(true);
}

// Posts no WM_HSCROLL; only DragSlider does, so a procedure can move the slider without hearing
// back from it.
bool SetSliderPos(TWindowHandle dialog, int id, int position) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kSlider);
    if (!control) return false;
    control->position = std::clamp(position, control->minimum, control->maximum);
    return Changed(true);
}

// 0 can be a real position as well as the answer for a missing slider.
int GetSliderPos(TWindowHandle dialog, int id) {
    const TControl* control = FindControlOf(dialog, id, TControlKind::kSlider);
    return control ? control->position : 0;
}

int ListViewInsertColumn(TWindowHandle dialog, int id, std::string_view utf8Title, int width) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kListView);
    if (!control) return -1;
    control->columns.push_back(TListColumn{SanitizeUtf8(utf8Title), std::max(width, 1)});
    NoteUiChanged();
    return static_cast<int>(control->columns.size()) - 1;
}

// Returns the index of the new last row. The number of cells need not match the columns;
// ListViewGetCellUtf8 gives empty text for cells a row lacks.
int ListViewInsertRow(TWindowHandle dialog, int id, const std::vector<std::string>& engineCells) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kListView);
    if (!control) return -1;
    std::vector<std::string> row;
    for (const std::string& cell : engineCells) row.push_back(ToDisplayText(cell));
    control->rows.push_back(std::move(row));
    NoteUiChanged();
    return static_cast<int>(control->rows.size()) - 1;
}

int ListViewInsertRowUtf8(TWindowHandle dialog, int id, const std::vector<std::string>& utf8Cells) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kListView);
    if (!control) return -1;
    std::vector<std::string> row;
    for (const std::string& cell : utf8Cells) row.push_back(SanitizeUtf8(cell));
    control->rows.push_back(std::move(row));
    NoteUiChanged();
    return static_cast<int>(control->rows.size()) - 1;
}

// The selection is dropped with the rows, as its index would point at nothing. The columns stay.
bool ListViewDeleteAllRows(TWindowHandle dialog, int id) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kListView);
    if (!control) return false;
    control->rows.clear();
    control->selection = -1;
    return Changed(true);
}

int ListViewGetRowCount(TWindowHandle dialog, int id) {
    const TControl* control = FindControlOf(dialog, id, TControlKind::kListView);
    return control ? static_cast<int>(control->rows.size()) : 0;
}

std::string ListViewGetCell(TWindowHandle dialog, int id, int row, int column) {
    return FromUtf8(ListViewGetCellUtf8(dialog, id, row, column));
}

std::string ListViewGetCellUtf8(TWindowHandle dialog, int id, int row, int column) {
    const TControl* control = FindControlOf(dialog, id, TControlKind::kListView);
    if (!control || row < 0 || static_cast<size_t>(row) >= control->rows.size()) return std::string();
    const auto& cells = control->rows[static_cast<size_t>(row)];
    if (column < 0 || static_cast<size_t>(column) >= cells.size()) return std::string();
    return cells[static_cast<size_t>(column)];
}

int ListViewGetSelection(TWindowHandle dialog, int id) {
    const TControl* control = FindControlOf(dialog, id, TControlKind::kListView);
    return control ? control->selection : -1;
}

// -1 clears the selection. No LVN_ITEMCHANGED is posted, unlike when the player picks a row.
bool ListViewSetSelection(TWindowHandle dialog, int id, int row) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kListView);
    if (!control || row < -1 || row >= static_cast<int>(control->rows.size())) return false;
    control->selection = row;
    return Changed(true);
}

int TabInsertItem(TWindowHandle dialog, int id, std::string_view utf8Text) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kTab);
    if (!control) return -1;
    control->items.push_back(SanitizeUtf8(utf8Text));
    // The first tab added becomes the selected one if none was. No TCN_SELCHANGE follows, so the
    // code that adds the tabs must show the first page itself.
    if (control->selection < 0) control->selection = 0;
    NoteUiChanged();
    return static_cast<int>(control->items.size()) - 1;
}

int TabGetSelection(TWindowHandle dialog, int id) {
    const TControl* control = FindControlOf(dialog, id, TControlKind::kTab);
    return control ? control->selection : -1;
}

// -1 is refused, unlike in lists and combo boxes, so the selection cannot be cleared through this
// call.
bool TabSetSelection(TWindowHandle dialog, int id, int index) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kTab);
    if (!control || index < 0 || index >= static_cast<int>(control->items.size())) return false;
    control->selection = index;
    return Changed(true);
}

// Adding does not select the new item; its index is returned for ComboSetSelection.
int ComboAddString(TWindowHandle dialog, int id, std::string_view engineText) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kComboBox);
    if (!control) return -1;
    control->items.push_back(ToDisplayText(engineText));
    NoteUiChanged();
    return static_cast<int>(control->items.size()) - 1;
}

int ComboAddStringUtf8(TWindowHandle dialog, int id, std::string_view utf8) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kComboBox);
    if (!control) return -1;
    control->items.push_back(SanitizeUtf8(utf8));
    NoteUiChanged();
    return static_cast<int>(control->items.size()) - 1;
}

std::string ComboGetTextUtf8(TWindowHandle dialog, int id, int index) {
    const TControl* control = FindControlOf(dialog, id, TControlKind::kComboBox);
    if (!control || index < 0 || static_cast<size_t>(index) >= control->items.size()) return std::string();
    return control->items[static_cast<size_t>(index)];
}

// The selection goes with the items, so it can never point past the end of the emptied list.
bool ComboResetContent(TWindowHandle dialog, int id) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kComboBox);
    if (!control) return false;
    control->items.clear();
    control->selection = -1;
    return Changed(true);
}

int ComboGetCount(TWindowHandle dialog, int id) {
    const TControl* control = FindControlOf(dialog, id, TControlKind::kComboBox);
    return control ? static_cast<int>(control->items.size()) : 0;
}

int ComboGetSelection(TWindowHandle dialog, int id) {
    const TControl* control = FindControlOf(dialog, id, TControlKind::kComboBox);
    return control ? control->selection : -1;
}

// -1 means no choice. CBN_SELCHANGE is posted only by SelectComboItem, not here.
bool ComboSetSelection(TWindowHandle dialog, int id, int index) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kComboBox);
    if (!control || index < -1 || index >= static_cast<int>(control->items.size())) return false;
    control->selection = index;
    return Changed(true);
}

std::string ComboGetText(TWindowHandle dialog, int id, int index) {
    const TControl* control = FindControlOf(dialog, id, TControlKind::kComboBox);
    if (!control || index < 0 || static_cast<size_t>(index) >= control->items.size()) return std::string();
    return FromUtf8(control->items[static_cast<size_t>(index)]);
}

// Copies width * height pixels, so the caller may free its buffer afterwards. Null pixels or a
// size that is not positive remove the picture.
bool SetDlgItemPicture(TWindowHandle dialog, int id, const uint32_t* pixels, int width, int height) {
    TControl* control = FindControlOf(dialog, id, TControlKind::kPicture);
    if (!control) return false;
    if (!pixels || width <= 0 || height <= 0) {
        control->picture.clear();
        control->pictureWidth = control->pictureHeight = 0;
    } else {
        control->picture.assign(pixels, pixels + static_cast<size_t>(width) * height);
        control->pictureWidth = width;
        control->pictureHeight = height;
    }
    // Raised on removal too, so whoever compares versions sees that the picture went away.
    ++control->pictureVersion;
    return Changed(true);
}

// Answers control messages straight from the model, without calling the dialog's procedure. Most
// cases go through the accessors above, which check the kind of control; an unknown message gives
// 0.
TLResult SendDlgItemMessage(TWindowHandle dialog, int id, uint32_t message, TWParam wParam, TLParam lParam) {
    TControl* control = FindControl(dialog, id);
    if (!control) return 0;
    // lParam must point to text ending in a zero byte; a null pointer is read as empty text.
    const auto text = [&]() { return std::string_view(lParam ? reinterpret_cast<const char*>(lParam) : ""); };
    switch (message) {
        case WM_SETTEXT: return SetDlgItemText(dialog, id, text()) ? 1 : 0;
        case WM_GETTEXT: {
            const std::string value = GetDlgItemText(dialog, id);
            char* out = reinterpret_cast<char*>(lParam);
            if (!out || wParam == 0) return 0;
            // wParam is the size of the buffer with its terminator. For "Volume" and a size of 5,
            // four bytes "Volu" and the zero are written and 4 is returned.
            const size_t length = std::min<size_t>(value.size(), wParam - 1);
            std::memcpy(out, value.data(), length);
            out[length] = '\0';
            return static_cast<TLResult>(length);
        }
        case BM_GETCHECK: return control->checked;
        case BM_SETCHECK: CheckDlgButton(dialog, id, static_cast<int>(wParam)); return 0;
        case TBM_GETPOS: return control->position;
        case TBM_GETRANGEMIN: return control->minimum;
        case TBM_GETRANGEMAX: return control->maximum;
        case TBM_SETPOS: SetSliderPos(dialog, id, static_cast<int>(lParam)); return 0;
        case TBM_SETRANGE:
            // The low word is the minimum and the high word the maximum. The int16_t casts bring
            // back negative bounds: 0x0064FFF6 gives -10 to 100.
            SetSliderRange(dialog, id, static_cast<int16_t>(LowWord(static_cast<uintptr_t>(lParam))),
                           static_cast<int16_t>(HighWord(static_cast<uintptr_t>(lParam))));
            return 0;
        case TBM_SETRANGEMIN: SetSliderRange(dialog, id, static_cast<int>(lParam), control->maximum); return 0;
        case TBM_SETRANGEMAX: SetSliderRange(dialog, id, control->minimum, static_cast<int>(lParam)); return 0;
        case CB_ADDSTRING: {
            const int index = ComboAddString(dialog, id, text());
            return index < 0 ? CB_ERR : index;
        }
        case CB_GETCOUNT: return ComboGetCount(dialog, id);
        case CB_GETCURSEL: {
            const int index = ComboGetSelection(dialog, id);
            return index < 0 ? CB_ERR : index;
        }
        case CB_RESETCONTENT: ComboResetContent(dialog, id); return 0;
        case CB_SETCURSEL: {
            const int index = static_cast<int>(static_cast<intptr_t>(wParam));
            // An index of -1 does clear the selection but still returns CB_ERR, as the Windows
            // message does.
            return ComboSetSelection(dialog, id, index) && index >= 0 ? index : CB_ERR;
        }
        case TCM_GETITEMCOUNT: return control->kind == TControlKind::kTab ? static_cast<TLResult>(control->items.size()) : 0;
        case TCM_GETCURSEL: return TabGetSelection(dialog, id);
        case TCM_SETCURSEL: {
            // Read before the change, because the message returns the tab that was selected until
            // now.
            const int previous = TabGetSelection(dialog, id);
            return TabSetSelection(dialog, id, static_cast<int>(wParam)) ? previous : -1;
        }
        case LVM_GETITEMCOUNT: return ListViewGetRowCount(dialog, id);
        case LVM_DELETEALLITEMS: return ListViewDeleteAllRows(dialog, id) ? 1 : 0;
        case LVM_GETNEXTITEM: {
            const int selected = ListViewGetSelection(dialog, id);
            const int start = static_cast<int>(static_cast<intptr_t>(wParam));
            if ((lParam & LVNI_SELECTED) == 0) return -1;
            // At most one row is selected, so it is the only candidate. With row 3 selected, a
            // start of -1 returns 3 and a start of 3 returns -1, which ends a caller's loop.
            return selected > start ? selected : -1;
        }
        default: return 0;
    }
}

// ---- what the player does ------------------------------------------------------

bool ClickControl(TWindowHandle dialog, int id) {
    // The control changes at once and the command is only queued, so the procedure already reads
    // the new state when it handles the click.
    TControl* control = Reachable(dialog, id);
    if (!control) return false;
    switch (control->kind) {
        case TControlKind::kCheckBox:
            control->checked = control->checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            break;
        case TControlKind::kRadio:
            // Reachable has just found the control in this model, so the lookup cannot be null.
            CheckInGroup(*FindModel(dialog), *control);
            break;
        case TControlKind::kButton:
        case TControlKind::kLink:
            break;
        default:
            // Edits, sliders, lists, tabs and combo boxes have their own functions below.
            return false;
    }
    NoteUiChanged();
    PostCommand(dialog, id, control->kind == TControlKind::kLink ? STN_CLICKED : BN_CLICKED);
    return true;
}

// Replaces the whole text instead of adding to it; each call posts one EN_CHANGE.
bool TypeControlText(TWindowHandle dialog, int id, std::string_view utf8) {
    TControl* control = Reachable(dialog, id);
    if (!control || control->kind != TControlKind::kEdit) return false;
    control->text = SanitizeUtf8(utf8);
    NoteUiChanged();
    PostCommand(dialog, id, EN_CHANGE);
    return true;
}

bool DragSlider(TWindowHandle dialog, int id, int position, bool released) {
    TControl* control = Reachable(dialog, id);
    if (!control || control->kind != TControlKind::kSlider) return false;
    // The clamped value is the one posted: a drag to 130 on a range of 0 to 100 reports 100.
    control->position = std::clamp(position, control->minimum, control->maximum);
    NoteUiChanged();
    const TLParam from = static_cast<TLParam>(dialog);
    if (released) {
        // A release reports the final position first and the end of the drag after it; before
        // that, each move posts only TB_THUMBTRACK.
        PostMessage(dialog, WM_HSCROLL, MakeWParam(TB_THUMBPOSITION, control->position), from);
        PostMessage(dialog, WM_HSCROLL, MakeWParam(TB_ENDTRACK, 0), from);
    } else {
        PostMessage(dialog, WM_HSCROLL, MakeWParam(TB_THUMBTRACK, control->position), from);
    }
    return true;
}

bool SelectTab(TWindowHandle dialog, int id, int index) {
    TControl* control = Reachable(dialog, id);
    if (!control || control->kind != TControlKind::kTab) return false;
    if (index < 0 || index >= static_cast<int>(control->items.size())) return false;
    // Choosing the tab already selected succeeds without a notification, so the page is not
    // switched again for nothing.
    if (index == control->selection) return true;
    control->selection = index;
    NoteUiChanged();
    PostNotify(dialog, id, TCN_SELCHANGE);
    return true;
}

bool SelectListRow(TWindowHandle dialog, int id, int row) {
    TControl* control = Reachable(dialog, id);
    if (!control || control->kind != TControlKind::kListView) return false;
    if (row < 0 || row >= static_cast<int>(control->rows.size())) return false;
    // As with tabs, the same row again posts no LVN_ITEMCHANGED.
    if (row == control->selection) return true;
    control->selection = row;
    NoteUiChanged();
    PostNotify(dialog, id, LVN_ITEMCHANGED);
    return true;
}

bool ActivateListRow(TWindowHandle dialog, int id, int row) {
    // Selecting comes first, so for a new row LVN_ITEMCHANGED is queued ahead of the two
    // activation codes, and their handlers find the row selected.
    if (!SelectListRow(dialog, id, row)) return false;
    PostNotify(dialog, id, NM_DBLCLK);
    PostNotify(dialog, id, LVN_ITEMACTIVATE);
    return true;
}

bool SelectComboItem(TWindowHandle dialog, int id, int index) {
    TControl* control = Reachable(dialog, id);
    if (!control || control->kind != TControlKind::kComboBox) return false;
    if (index < 0 || index >= static_cast<int>(control->items.size())) return false;
    // Unlike tabs and lists, picking the current item again still posts CBN_SELCHANGE.
    control->selection = index;
    NoteUiChanged();
    PostCommand(dialog, id, CBN_SELCHANGE);
    return true;
}

bool PressDialogKey(TWindowHandle dialog, uint32_t virtualKey) {
    if (!IsDialogTakingInput(dialog)) return false;
    PostMessage(dialog, WM_KEYDOWN, virtualKey, 1);
    // As in Windows, the low bits hold a repeat count of 1 and the top two bits say that the key
    // was down and is now released.
    PostMessage(dialog, WM_KEYUP, virtualKey, static_cast<TLParam>(0xC0000001u));
    return true;
}

// Enters as WM_SYSCOMMAND, so the procedure can stop it by returning nonzero before any default
// handling.
bool PressCloseBox(TWindowHandle dialog) {
    const TDialogModel* model = FindModel(dialog);
    if (!model || !model->closeBox || !IsDialogTakingInput(dialog)) return false;
    PostMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

bool RightClickDialog(TWindowHandle dialog, int x, int y) {
    if (!IsDialogTakingInput(dialog)) return false;
    PostMessage(dialog, WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(x, y));
    // The button flag is 0 here because the button is no longer held when the up message is sent.
    PostMessage(dialog, WM_RBUTTONUP, 0, MakeLParam(x, y));
    return true;
}

}  // namespace platform
