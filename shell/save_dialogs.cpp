// The save and load dialogs (see save_dialogs.h).
#include "shell/save_dialogs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/host_hooks.h"
#include "engine/message_boxes.h"
#include "engine/user_data_path.h"
#include "platform/code_page_text.h"
#include "platform/contained_files.h"
#include "platform/dialog.h"
#include "platform/file_system.h"
#include "platform/lexical_paths.h"
#include "platform/path_resolver.h"
#include "platform/text_codec.h"
#include "resources/save_dialogs.h"
#include "shell/save_files.h"
#include "shell/save_format.h"
#include "shell/save_point.h"
#include "shell/services/dialog_controls.h"
#include "shell/services/dialog_templates.h"
#include "shell/services/input.h"
#include "shell/services/main_window.h"
#include "shell/services/platform_services.h"
#include "shell/services/registry.h"
#include "shell/user_files.h"

namespace {

// The engine's Korean texts do not fit the code page: boxes get them as
// UTF-8.
void ShowErrorBoxUtf8(const char* utf8Text) { GetHostHooks().showBox(kBoxKindError, utf8Text, true); }

// ---- disk paths ----------------------------------------------------------------

// SaveDialogFolder holds up to 259 bytes and its terminator.
constexpr size_t kFolderMax = 259;
// The name field holds 259 bytes with the terminator.
constexpr size_t kProposedNameMax = 258;
// A chosen name this long does not fit the caller's buffer.
constexpr size_t kChosenNameLimit = 192;
// This is 256 MiB, the limit given to ReadUserFile when a slot's file is read for its preview.
constexpr size_t kMaxSaveFileSize = size_t{256} << 20;

// The folder of the last file chosen, shared by saving and loading and kept between dialogs. Empty
// means none yet, and SaveFileDialog then starts from the save folder.
std::string SaveDialogFolder;

// A name typed into the dialog (UTF-8) as a normal absolute path: either
// separator, relative to the dialog's folder, ".sav" added to a name
// without an extension.
std::string ChosenPath(const std::string& folder, std::string name) {
    // Separators are unified first, because the searches for the file name and for a leading '/'
    // look for that one form. UTF-8 does not use the backslash byte inside longer characters, so
    // replacing bytes is enough.
    std::replace(name.begin(), name.end(), '\\', '/');
    // Only the last component is searched for a '.', so a dotted folder does not count as an
    // extension: "a.b/slot" becomes "a.b/slot.sav", while "slot.dat" stays as typed.
    const size_t fileName = name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1;
    if (name.find('.', fileName) == std::string::npos) name += ".sav";
    // front() needs a name that is not empty; AcceptFileName returns before this call when nothing
    // was typed.
    return platform::MakeAbsoluteNormalPath(name.front() == '/' ? name : folder + "/" + name);
}

bool HasSaveExtension(const std::string& name) {
    // The name must be longer than the extension, so a file called just ".sav" does not match.
    return name.size() > 4 && platform::CompareTextNoCase(std::string_view(name).substr(name.size() - 4), ".sav") == 0;
}

// ---- the file dialog -------------------------------------------------------------

struct TFileDialogState {
    // Decides which checks AcceptFileName makes: the save folder and overwriting for a save, an
    // existing file for a load.
    bool saving = false;
    std::string saveFolder;  // where saves may go
    std::string folder;      // where this dialog looks
    std::string proposed;    // UTF-8
    // Kept in the same order as the list's rows, so a row number is also an index here.
    std::vector<std::string> listed;  // the list's file names, UTF-8
    TChosenSaveFile chosen;
    // Set together with chosen. SaveFileDialog wants it as well as IDOK before it hands a file
    // out.
    bool hasChoice = false;
};
// The dialog procedure and its helpers share this one state, so only one file dialog can run at a
// time. SaveFileDialog resets it before each run.
TFileDialogState FileDialog;

void FillFileList(TWindowHandle dialog) {
    platform::ListViewDeleteAllRows(dialog, kSaveFileListId);
    FileDialog.listed.clear();
    std::vector<platform::TDirectoryItem> items;
    // A folder that cannot be read gives an empty list, and a name can still be typed.
    if (platform::ListDirectory(FileDialog.folder, &items)) {
        for (const platform::TDirectoryItem& item : items)
            if (item.isRegularFile && !item.hidden && HasSaveExtension(item.name)) FileDialog.listed.push_back(item.name);
    }
    // Sorting comes before the rows are inserted, so that listed and the rows keep the same order.
    // The order is by byte, so capitals come before small letters.
    std::sort(FileDialog.listed.begin(), FileDialog.listed.end());
    for (const std::string& name : FileDialog.listed) platform::ListViewInsertRowUtf8(dialog, kSaveFileListId, {name});
}

// OK: a name is taken, or the dialog stays open with a box saying why not.
void AcceptFileName(TWindowHandle dialog) {
    const std::string name = platform::GetDlgItemTextUtf8(dialog, kSaveFileNameId);
    // An empty name keeps the dialog open without a box.
    if (name.empty()) return;
    const std::string path = ChosenPath(FileDialog.folder, name);
    TChosenSaveFile chosen;
    chosen.diskPath = path;
    if (FileDialog.saving) {
        // Saves go only below the save folder, and no link there may lead
        // out of the user's folder (the writer follows none at all).
        std::string below;
        // The first test compares the paths as text and gives the part below the save folder; the
        // second follows links on disk. Both must pass before the name is used.
        if (!platform::IsPathBelow(FileDialog.saveFolder, path, &below) || !platform::IsWithinByRealPath(UserDataDir(), path)) {
            ShowErrorBoxUtf8("세이브 폴더 안에만 저장할 수 있습니다");
            return;
        }
        chosen.folder = UserDataDir();
        // The path is relative to the user's folder, as the writer expects. If that folder is /u,
        // then /u/savedata/a/x.sav gives "savedata/a/x.sav". The prefix must match the folder name
        // in GetSaveFolderDisk.
        chosen.relative = "savedata/" + below;
        // An existing folder cannot be overwritten, so the dialog just stays open.
        if (platform::IsDirectory(path)) return;
        // Only an existing regular file brings up the question; answering no returns to the dialog
        // with the typed name still there.
        if (platform::IsRegularFile(path)) {
            const std::string question = name + " 은(는) 이미 있습니다.\n바꾸시겠습니까?";
            if (AskYesNoUtf8(question.c_str()) == 0) return;
        }
    } else if (!platform::IsRegularFile(path)) {
        const std::string notice = name + "\n파일을 찾을 수 없습니다.";
        ShowErrorBoxUtf8(notice.c_str());
        return;
    }
    // For a load only diskPath is filled; folder and relative stay empty. The choice is stored
    // before EndDialog, because SaveFileDialog reads it when the dialog returns.
    FileDialog.chosen = std::move(chosen);
    FileDialog.hasChoice = true;
    platform::EndDialog(dialog, platform::IDOK);
}

TLResult FileDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam lParam) {
    switch (message) {
        case platform::WM_INITDIALOG:
            platform::SetDlgItemTextUtf8(dialog, kSaveFileFolderId, FileDialog.folder);
            // The column is inserted before FillFileList adds the rows that are shown in it.
            platform::ListViewInsertColumn(dialog, kSaveFileListId, GetSaveFileColumnTitle(), 440);
            FillFileList(dialog);
            // The proposed name is empty when loading, so the field then starts blank.
            platform::SetDlgItemTextUtf8(dialog, kSaveFileNameId, FileDialog.proposed);
            CenterWindow(dialog, GetMainWindow());
            return 1;
        case platform::WM_NOTIFY:
            // This handler and the one for OK both get AcceptFileName, so a name passes the same
            // checks however it was confirmed.
            return HandleFileListNotify(dialog, lParam, kSaveFileListId, kSaveFileNameId, FileDialog.listed,
                                        AcceptFileName);
        case platform::WM_COMMAND:
            return HandleOkCancelCommand(dialog, wParam, AcceptFileName);
        default:
            return 0;
    }
}

// The comment's part before its first "㊥" (87 86).
std::string CommentBeforeMark(const char* comment) {
    // A null comment counts as an empty one.
    const std::string_view text(comment != nullptr ? comment : "");
    size_t at = 0;
    while (at < text.size()) {
        const size_t width = platform::CharWidthAt(text, at);
        // The walk goes by characters, so a trail byte 87 followed by a lead byte 86 is not
        // mistaken for the mark. The width is tested first, so the second byte is read only for a
        // two-byte character.
        if (width == 2 && static_cast<unsigned char>(text[at]) == 0x87 &&
            static_cast<unsigned char>(text[at + 1]) == 0x86)
            break;
        at += width;
    }
    return std::string(text.substr(0, at));
}

// The full-width forms that stand in for the characters a file name cannot
// hold, searched in this order.
struct TNameSubstitute {
    // The substitute is two code page bytes without a terminator, so it has to be turned into a
    // string with its length given.
    char character;
    char substitute[2];
};
constexpr TNameSubstitute kFileNameSubstitutes[] = {
    {'\\', {'\x81', '\x8F'}}, {'/', {'\x81', '\x5E'}}, {':', {'\x81', '\x46'}}, {',', {'\x81', '\x43'}},
    {';', {'\x81', '\x47'}},  {'*', {'\x81', '\x96'}}, {'?', {'\x81', '\x48'}}, {'\'', {'\x81', '\x68'}},
    {'<', {'\x81', '\x83'}},  {'>', {'\x81', '\x84'}}, {'|', {'\x81', '\x62'}},
};

std::string SubstituteCharacter(std::string_view character) {
    // Only single-byte characters are looked up. A two-byte character is returned whole, even if
    // its second byte has the value of '\' or '|', as happens in Shift JIS.
    if (character.size() == 1) {
        for (const TNameSubstitute& entry : kFileNameSubstitutes)
            if (entry.character == character[0]) return std::string(entry.substitute, 2);
    }
    return std::string(character);
}

// ---- LOADSAVE --------------------------------------------------------------------

constexpr uintptr_t kLoadSaveTimerId = 0x10003;
// The selection is polled about 50 times a second. Most steps cost little, as FollowSelection
// returns at once while the slot is unchanged.
constexpr uint32_t kLoadSaveTimerMs = 20;
// The page base of the automatic and quick page. The numbered pages have the bases 101, 201 and so
// on up to 1001.
constexpr int kAutoQuickBase = 1101;
// A numbered page covers the slots from its base to base + 9, so page 1 holds 101 to 110 and page
// 2 starts at 201.
constexpr int kRowsPerPage = 10;
constexpr int kLastPlaySlot = 10001;
// The eight quick rows stand for the slots 10003 to 10010.
constexpr int kFirstQuickSlot = 10003;

// The texts of one list row, kept so that FollowSelection can show them without reading the slot
// again.
struct TSlotTexts {
    std::string chapter;  // engine text
    std::string comment;
    std::string date;
};

struct TLoadSaveState {
    bool loading = false;
    // The slot of the page's first row. On the automatic and quick page it is only a base that
    // RowSlot translates.
    int pageBase = 101;
    // The slot whose row gets the NEW mark, as the caller passed it.
    int lastSlot = -1;
    // The slot whose texts and preview are on the dialog now, or -1. Comparing against it spares
    // the timer repeated work.
    int shownSlot = -1;
    // What the dialog returns when it closes: the slot that may be taken, or -1.
    int result = -1;
    // One entry per list row in the same order, so a row number indexes it.
    std::vector<TSlotTexts> rows;
    // The preview page: the thumbnail of the slot shown, 0x00RRGGBB words.
    std::vector<uint32_t> preview;
    int previewWidth = 0;
    int previewHeight = 0;
};
// Shared by the dialog procedure and its helpers, so only one such dialog can run at a time.
// LoadSaveDialog clears it before and after each run.
TLoadSaveState LoadSave;

// Appends one row; a comment holding "∵" (81 E6) is a chapter title before
// it and a comment after it.
void InsertSlotRow(TWindowHandle dialog, const std::string& label, const std::string& comment, const std::string& date,
                   const std::string& mark) {
    TSlotTexts texts;
    // Without a mark the whole text stays the comment and the chapter is empty.
    texts.comment = comment;
    size_t at = 0;
    while (at < comment.size()) {
        const size_t width = platform::CharWidthAt(comment, at);
        if (width == 2 && static_cast<unsigned char>(comment[at]) == 0x81 &&
            static_cast<unsigned char>(comment[at + 1]) == 0xE6) {
            // Only the first mark splits the text; its two bytes are dropped, and a later mark
            // stays in the comment.
            texts.chapter = comment.substr(0, at);
            texts.comment = comment.substr(at + 2);
            break;
        }
        at += width;
    }
    texts.date = date;
    platform::ListViewInsertRow(dialog, kLoadSaveListId, {label, texts.chapter, texts.comment, texts.date, mark});
    // The entry is added along with the list row, which keeps the two in step. It is moved only
    // after the row has taken its texts.
    LoadSave.rows.push_back(std::move(texts));
}

std::string SlotComment(int slot) {
    const char* comment = GetSlotComment(slot);
    // The length is bounded by the field size, so a comment that fills the field without a
    // terminator is still read correctly.
    return std::string(comment, strnlen(comment, kSaveCommentSize));
}

void FillSlotList(TWindowHandle dialog) {
    // The list and the stored texts are emptied together, since row numbers index both.
    platform::ListViewDeleteAllRows(dialog, kLoadSaveListId);
    LoadSave.rows.clear();
    const int base = LoadSave.pageBase;
    const std::string newMark = "NEW";
    if (base < kAutoQuickBase) {
        for (int row = 0; row < kRowsPerPage; ++row) {
            const int slot = base + row;
            char label[16];
            // Labels run on over the pages: base 101 gives 1 to 10, base 201 starts at 20 + 0 - 9
            // = 11, and the last row of base 1001 is 100.
            std::snprintf(label, sizeof label, "%3d", base / 10 + row - 9);
            InsertSlotRow(dialog, label, SlotComment(slot), GetSlotDate(slot),
                          slot == LoadSave.lastSlot ? newMark : std::string());
        }
        return;
    }
    const std::string autoComment = SlotComment(kLastPlaySlot);
    // The last-play row is marked NEW when its comment is not empty; lastSlot plays no part on
    // this page.
    InsertSlotRow(dialog, "Auto", autoComment, GetSlotDate(kLastPlaySlot), autoComment.empty() ? "" : newMark);
    // The blank row holds place 1, so the quick saves start at row 2, where RowSlot expects them.
    InsertSlotRow(dialog, "", "", "", "");
    for (int row = 2; row < kRowsPerPage; ++row) {
        // Row 2 is slot 10003 with the label "Q 01", and row 9 is slot 10010 with "Q 08". This
        // must agree with RowSlot.
        const int slot = kFirstQuickSlot + row - 2;
        char label[16];
        std::snprintf(label, sizeof label, "Q %02d", row - 1);
        const std::string date = GetSlotDate(slot);
        // Only the first quick row can be marked NEW, and only if it has a date.
        InsertSlotRow(dialog, label, SlotComment(slot), date, row == 2 && !date.empty() ? newMark : "");
    }
}

void ShowPreview(TWindowHandle dialog) {
    platform::SetDlgItemPicture(dialog, kLoadSavePreviewId, LoadSave.preview.data(), LoadSave.previewWidth,
                                LoadSave.previewHeight);
}

void FreePreview() {
    LoadSave.preview.clear();
    LoadSave.previewWidth = LoadSave.previewHeight = 0;
}

// The slot file's thumbnail into the preview page; none for a file that is
// missing, not a save or without a thumbnail.
void ReadSlotPreview(int slot) {
    // Emptying the preview first means that each early return below leaves no picture instead of
    // the previous slot's.
    FreePreview();
    std::string bytes;
    // The header must be there in full before its magic is tested and its fields are decoded.
    if (!ReadUserFile(SlotFilePath(slot).c_str(), &bytes, kMaxSaveFileSize) || bytes.size() < kSaveHeaderSize) return;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!HasMagic(data, bytes.size(), kSaveMagic)) return;
    TSaveHeader header;
    DecodeSaveHeader(data, &header);
    if (header.thumbnailWidth <= 0 || header.thumbnailHeight <= 0) return;
    // The count is taken in 64 bits so that large header values do not wrap to a small number and
    // slip past the size test below.
    const uint64_t pixels = static_cast<uint64_t>(header.thumbnailWidth) * static_cast<uint64_t>(header.thumbnailHeight);
    // The subtraction cannot go below zero, because the size was checked against the header above.
    if (bytes.size() - kSaveHeaderSize < pixels * 3) return;
    LoadSave.preview.resize(static_cast<size_t>(pixels));
    const uint8_t* pixel = data + kSaveHeaderSize;
    for (uint32_t& word : LoadSave.preview) {
        // The first byte of a pixel becomes the lowest byte of the word: the bytes 10 20 30 (hex)
        // give 0x00302010.
        word = static_cast<uint32_t>(pixel[0]) | static_cast<uint32_t>(pixel[1]) << 8 | static_cast<uint32_t>(pixel[2]) << 16;
        pixel += 3;
    }
    // The size is set once the pixels are in place, so it is not zero only while the preview holds
    // a picture.
    LoadSave.previewWidth = header.thumbnailWidth;
    LoadSave.previewHeight = header.thumbnailHeight;
}

// The slot a row of the page stands for; on the automatic and quick page
// the rows name the last-play save and the quick saves.
int RowSlot(int row) {
    // No selection is slot -1, the same value that shownSlot starts with.
    if (row < 0) return -1;
    const int slot = LoadSave.pageBase + row;
    if (LoadSave.pageBase != kAutoQuickBase) return slot;
    if (slot == kAutoQuickBase) return kLastPlaySlot;
    // The rows 2 to 9 give 1103 to 1110 here, and moving them by 10001 - 1101 gives the slots
    // 10003 to 10010. The blank row 1 falls through as 1102.
    if (slot >= kAutoQuickBase + 2 && slot <= kAutoQuickBase + 9) return slot - kAutoQuickBase + kLastPlaySlot;
    return slot;
}

// The timer's step: the selection shown with its texts and preview, and
// the result and OK following it.
void FollowSelection(TWindowHandle dialog) {
    const int row = platform::ListViewGetSelection(dialog, kLoadSaveListId);
    const int slot = RowSlot(row);
    // The slot is compared, not the row, so the same row on another page counts as a change. An
    // unchanged selection is left before any text is set or file read.
    if (slot == LoadSave.shownSlot) return;
    LoadSave.shownSlot = slot;
    FreePreview();
    // OK is switched off first and comes back only if the slot turns out to be one that may be
    // taken.
    platform::EnableDlgItem(dialog, platform::IDOK, false);
    if (row < 0 || static_cast<size_t>(row) >= LoadSave.rows.size()) {
        platform::SetDlgItemText(dialog, kLoadSaveDateId, "");
        platform::SetDlgItemText(dialog, kLoadSaveCommentId, "");
        LoadSave.result = -1;
    } else {
        const TSlotTexts& texts = LoadSave.rows[static_cast<size_t>(row)];
        platform::SetDlgItemText(dialog, kLoadSaveChapterId, texts.chapter);
        platform::SetDlgItemText(dialog, kLoadSaveCommentId, texts.comment);
        platform::SetDlgItemText(dialog, kLoadSaveDateId, texts.date);
        // A save may go to any row, empty ones included. A load needs a slot with a date, since an
        // empty date is taken as no save there.
        if (!LoadSave.loading || !texts.date.empty()) {
            platform::EnableDlgItem(dialog, platform::IDOK, true);
            ReadSlotPreview(slot);
            LoadSave.result = slot;
        } else {
            LoadSave.result = -1;
        }
    }
    // This runs in every case, so a slot without a picture clears the one shown before.
    ShowPreview(dialog);
}

void CloseLoadSave(TWindowHandle dialog, bool cancelled) {
    // The timer stops first, so no further step follows the selection while the dialog closes.
    platform::KillTimer(dialog, kLoadSaveTimerId);
    // A cancelled dialog must give -1 even if a row had already set a slot.
    if (cancelled) LoadSave.result = -1;
    FreePreview();
    platform::EndDialog(dialog, LoadSave.result);
    // The page is remembered even after a cancel, and OpenLoadSave reads it back. LoadSave still
    // holds it here, as it is cleared only after DialogBox has returned.
    WriteProgramRegInt("LOADSAVEDLG_NumBase", LoadSave.pageBase);
}

void OpenLoadSave(TWindowHandle dialog) {
    CenterWindow(dialog, GetMainWindow());
    int base = ReadProgramRegInt("LOADSAVEDLG_NumBase", 101);
    // The automatic and quick page exists for loading only, so a save dialog opened after it goes
    // back to page 1.
    if (!LoadSave.loading && base > 1100) base = 101;
    // A value no page has opens page 1.
    const int lastBase = LoadSave.loading ? kAutoQuickBase : 1001;
    // A valid base is 101 plus a multiple of 100. A stored 150 fails, because 149 % 100 is 49, and
    // page 1 opens.
    if (base < 101 || base > lastBase || (base - 1) % 100 != 0) base = 101;
    LoadSave.pageBase = base;
    for (int k = 0; k < kLoadSaveNumberedPages; ++k) platform::TabInsertItem(dialog, kLoadSaveTabId, GetLoadSaveTabText(k));
    // The extra tab comes after the numbered ones and appears for loading only, in line with
    // lastBase above.
    if (LoadSave.loading)
        platform::TabInsertItem(dialog, kLoadSaveTabId, GetLoadSaveTabText(kLoadSaveNumberedPages));
    for (int column = 0; column < kLoadSaveColumnCount; ++column)
        platform::ListViewInsertColumn(dialog, kLoadSaveListId, GetLoadSaveColumnTitle(column),
                                       GetLoadSaveColumnWidth(column));
    // Base 101 selects tab 0 and base 1101 tab 10. The tab change in LoadSaveDialogProc does the
    // reverse.
    platform::TabSetSelection(dialog, kLoadSaveTabId, base / 100 - 1);
    // The rows need the columns and pageBase, so both are set up before this call.
    FillSlotList(dialog);
    const TLoadSaveTexts& texts = GetLoadSaveTexts(LoadSave.loading);
    platform::SetWindowText(dialog, platform::FromUtf8(texts.title));
    platform::SetDlgItemTextUtf8(dialog, kLoadSavePromptId, texts.prompt);
    platform::SetDlgItemTextUtf8(dialog, platform::IDOK, texts.okButton);
    // OK stays off until FollowSelection finds a slot that may be taken.
    platform::EnableDlgItem(dialog, platform::IDOK, false);
    for (int id : {kLoadSaveDateId, kLoadSaveCommentId, kLoadSaveChapterId}) platform::SetDlgItemText(dialog, id, "");
    platform::DestroyDlgItem(dialog, kLoadSaveUnusedId);
    LoadSave.shownSlot = -1;
    LoadSave.result = -1;
    FreePreview();
    ShowPreview(dialog);
    // The timer starts last, when the list and the state that FollowSelection uses are complete.
    platform::SetTimer(dialog, kLoadSaveTimerId, kLoadSaveTimerMs);
}

TLResult LoadSaveDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam lParam) {
    switch (message) {
        case platform::WM_INITDIALOG:
            OpenLoadSave(dialog);
            return 1;
        case platform::WM_TIMER:
            // Other timers are left to the default handling.
            if (wParam != kLoadSaveTimerId) return 0;
            FollowSelection(dialog);
            return 1;
        case platform::WM_NOTIFY: {
            const auto* header = reinterpret_cast<const platform::TNotifyHeader*>(lParam);
            if (header == nullptr) return 0;
            if (header->controlId == kLoadSaveTabId && header->code == platform::TCN_SELCHANGE) {
                // Tab 0 gives base 101 and tab 10 gives 1101. Only the list is refilled here; the
                // next timer step brings the texts, the preview and OK up to date.
                LoadSave.pageBase = platform::TabGetSelection(dialog, kLoadSaveTabId) * 100 + 101;
                FillSlotList(dialog);
                return 1;
            }
            if (header->controlId == kLoadSaveListId && header->code == platform::LVN_ITEMACTIVATE) {
                // The double-clicked row itself, whether or not the timer
                // has shown it yet.
                FollowSelection(dialog);
                // An empty slot in a load dialog leaves the result at -1, so a double click on it
                // does not close the dialog.
                if (LoadSave.result != -1) CloseLoadSave(dialog, false);
                return 1;
            }
            // A right click reported by any control cancels, just as one on the dialog itself does
            // below.
            if (header->code == platform::NM_RCLICK) {
                CloseLoadSave(dialog, true);
                return 1;
            }
            return 0;
        }
        case platform::WM_RBUTTONDOWN:
            CloseLoadSave(dialog, true);
            return 1;
        case platform::WM_COMMAND:
            if (platform::LowWord(wParam) == static_cast<uint32_t>(platform::IDOK)) {
                // The result was set by the last FollowSelection, which enables OK only along with
                // a slot that may be taken.
                CloseLoadSave(dialog, false);
                return 1;
            }
            if (platform::LowWord(wParam) == static_cast<uint32_t>(platform::IDCANCEL)) {
                CloseLoadSave(dialog, true);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

// Returns 0 with output filled, or 1 with output untouched. The comment is used only for saving,
// so a load may pass null.
int SaveFileDialog(TChosenSaveFile* output, bool saving, const char* comment) {
    // Starting from a fresh state keeps a choice made in an earlier run from being taken for this
    // one's.
    FileDialog = TFileDialogState{};
    FileDialog.saving = saving;
    FileDialog.saveFolder = GetSaveFolderDisk();
    if (SaveDialogFolder.empty()) SaveDialogFolder = FileDialog.saveFolder;
    // Saves start in the save folder unless the last choice lay below it.
    FileDialog.folder = saving && !platform::IsPathAtOrBelow(FileDialog.saveFolder, SaveDialogFolder) ? FileDialog.saveFolder
                                                                                         : SaveDialogFolder;
    if (saving) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        FileDialog.proposed = ProposeSaveFileName(comment, local);
    }
    // The dialog keeps its own folder and never changes the process's, so
    // there is no current folder to remember and restore around it.
    CallDialogHook();
    EnableIme();
    const TSaveFileTexts& texts = GetSaveFileTexts(saving);
    const intptr_t result = platform::DialogBox(
        GetMainWindow(), MakeDialogTemplate(GetSaveFileDialog(), texts.title, texts.okButton), FileDialogProc);
    DisableIme();
    InitInput();
    // -1 means the dialog itself failed and gets a box; a cancel returns 1 without one.
    if (result == -1) {
        ShowErrorBoxUtf8("에러입니다");
        return 1;
    }
    if (result != platform::IDOK || !FileDialog.hasChoice) return 1;
    // The limit counts the bytes of the whole UTF-8 path, folders included, and a Hangul syllable
    // takes three. The dialog has already closed here, so the caller sees this as no choice.
    if (FileDialog.chosen.diskPath.size() >= kChosenNameLimit) {
        ShowErrorBoxUtf8("파일명이 너무 깁니다");
        return 1;
    }
    const std::string folder = platform::GetPathFolder(FileDialog.chosen.diskPath);
    // The next dialog, for saving or loading, starts from this folder.
    if (folder.size() <= kFolderMax) SaveDialogFolder = folder;
    *output = FileDialog.chosen;
    return 0;
}

const std::string& GetSaveDialogFolder() { return SaveDialogFolder; }

// After this the next SaveFileDialog starts from the save folder again.
void ResetSaveDialogFolder() { SaveDialogFolder.clear(); }

std::string GetSaveFolderDisk() {
    const std::string base = UserDataDir();
    // With no user folder set, "savedata" is made absolute by itself instead of becoming
    // "/savedata" at the root.
    return platform::MakeAbsoluteNormalPath(base.empty() ? "savedata" : base + "/savedata");
}

std::string ProposeSaveFileName(const char* comment, const std::tm& when) {
    char tail[96];
    std::snprintf(tail, sizeof tail, " (%02d년%02d월%02d일 %02d시%02d분).sav", ((when.tm_year % 100) + 100) % 100,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min);
    const std::string text = CommentBeforeMark(comment);
    // The tail is reserved first, so a long comment is cut and never the time or the extension.
    // With two-digit fields the tail takes 33 bytes in UTF-8, which leaves 225 for the comment.
    // The min keeps the subtraction from wrapping.
    const size_t room = kProposedNameMax - std::min(kProposedNameMax, std::strlen(tail));
    // Character by character, so the cut falls between characters.
    std::string name;
    size_t at = 0;
    while (at < text.size()) {
        const size_t width = platform::CharWidthAt(text, at);
        // Substitution works on code page bytes, so it comes before the conversion. The room is
        // then counted in UTF-8, where a character can be longer.
        const std::string utf8 = platform::ToUtf8(SubstituteCharacter(std::string_view(text).substr(at, width)));
        if (name.size() + utf8.size() > room) break;
        name += utf8;
        at += width;
    }
    // An empty comment gives just the tail, including its leading space.
    return name + tail;
}

std::string GetSavePointComment() {
    const char* comment = GetSavePointHeader().comment;
    // The comment field may be full and lack a terminator, so its size bounds the length.
    return std::string(comment, strnlen(comment, kSaveCommentSize));
}

bool ChosenFileHasSaveMagic(const std::string& diskPath) {
    std::FILE* file = platform::OpenRegularFile(diskPath, "rb");
    if (file == nullptr) return false;
    uint8_t magic[16];
    const size_t got = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);
    // A file shorter than the buffer is judged by the bytes that were really read.
    return HasMagic(magic, got, kSaveMagic);
}

int LoadSaveDialog(bool loading, int lastSlot) {
    // A fresh state drops the rows, the result and the preview of any earlier run.
    LoadSave = TLoadSaveState{};
    LoadSave.loading = loading;
    LoadSave.lastSlot = lastSlot;
    CallDialogHook();
    const platform::TDialogTemplate dialogTemplate =
        MakeDialogTemplate(GetLoadSaveDialog(), GetLoadSaveDialog().caption, GetLoadSaveTexts(loading).okButton);
    const intptr_t ended = platform::DialogBox(GetMainWindow(), dialogTemplate, LoadSaveDialogProc);
    // A run that could not start, or that the program's end broke off,
    // chose nothing.
    const int result = ended == LoadSave.result ? LoadSave.result : -1;
    // The result is already copied, so the rows and the preview can be released here.
    LoadSave = TLoadSaveState{};
    return result;
}
