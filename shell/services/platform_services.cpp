// Platform services over platform/: XDG folders, SDL text input for the
// input method, window centring, memory and processor queries, and the
// boot dialog as a small modeless dialog showing its text.
#include "shell/services/platform_services.h"

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "platform/input_state.h"
#include "platform/special_folders.h"
#include "platform/system_info.h"
#include "platform/text_codec.h"
#include "platform/window.h"

namespace {

// Answers questions about the machine and the desktop for the rest of the shell, and puts up one
// small dialog during start-up. Version and processor queries go through Cached, which keeps one
// word per question, with -1 for not asked yet. The boot dialog's state is the handle BootDialog:
// ShowBootDialog sets it, and CloseBootDialog, DestroyBootDialog and BootDialogProc clear it,
// whichever sees the window go first. Folder paths are fetched as UTF-8 and handed out as engine
// text.
std::atomic<int32_t> CachedNt{-1};
std::atomic<int32_t> CachedVista{-1};
std::atomic<int32_t> CachedCpuid{-1};
std::atomic<int32_t> CachedMmx{-1};
std::atomic<int32_t> CachedProcessors{-1};

TWindowHandle BootDialog = platform::kNoWindow;

struct TBootTemplate {
    const char* name;
    const char* caption;
    const char* text;
    int width;
    int height;
};

// The dialog templates this window can show.
constexpr TBootTemplate kBootTemplates[] = {
    {"NAMECACHE", "BOOTING LUMETO...", "フォルダ情報の読み込み中…", 240, 64},
};

const TBootTemplate* FindBootTemplate(const char* name) {
    if (!name) return nullptr;
    for (const TBootTemplate& entry : kBootTemplates)
        if (std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

// Both desktop ids lead to the same folder. For an id not listed it returns false and leaves
// `folder` unset, so the caller must test the result before using it.
bool FolderFor(int csidl, platform::TSpecialFolder* folder) {
    switch (csidl) {
        case CSIDL_PERSONAL: *folder = platform::TSpecialFolder::kDocuments; return true;
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY: *folder = platform::TSpecialFolder::kDesktop; return true;
        case CSIDL_MYMUSIC: *folder = platform::TSpecialFolder::kMusic; return true;
        case CSIDL_MYVIDEO: *folder = platform::TSpecialFolder::kVideos; return true;
        case CSIDL_MYPICTURES: *folder = platform::TSpecialFolder::kPictures; return true;
        case CSIDL_APPDATA: *folder = platform::TSpecialFolder::kConfig; return true;
        case CSIDL_LOCAL_APPDATA: *folder = platform::TSpecialFolder::kData; return true;
        case CSIDL_PROFILE: *folder = platform::TSpecialFolder::kHome; return true;
        default: return false;
    }
}

void DestroyBootDialog() {
    // The handle is cleared before the window is destroyed, so a WM_DESTROY arriving in
    // BootDialogProc no longer matches BootDialog and finds nothing left to clear.
    const TWindowHandle open = BootDialog;
    BootDialog = platform::kNoWindow;
    if (open != platform::kNoWindow) platform::DestroyWindow(open);
}

// `compute` must not return -1, or the answer would count as missing and be worked out again on
// the next call. Two threads asking first at once may both compute, so it must also give the same
// answer each time.
int32_t Cached(std::atomic<int32_t>& word, int32_t (*compute)()) {
    int32_t value = word.load();
    if (value == -1) {
        value = compute();
        word.store(value);
    }
    return value;
}

}  // namespace

int GetSpecialFolderPath(TWindowHandle, int csidl, char* path) {
    platform::TSpecialFolder folder;
    if (!path || !FolderFor(csidl, &folder)) return 0;
    const std::string utf8 = platform::GetSpecialFolder(folder);
    if (utf8.empty()) return 0;
    // The length is checked after conversion because the engine text can differ in bytes from the
    // UTF-8. At 259 bytes the terminator still fits the 260-byte buffer; on failure `path` is left
    // as it was.
    const std::string engineText = platform::FromUtf8(utf8);
    // A path that does not fit the caller's buffer is no path at all.
    if (engineText.size() > 259) return 0;
    std::memcpy(path, engineText.c_str(), engineText.size() + 1);
    return 1;
}

void DisableIme() {
    platform::SetTextInputEnabled(GetMainWindow(), false);
    AddMessageHandler(ImeNotifyFilter);
}

void EnableIme() {
    RemoveMessageHandler(ImeNotifyFilter);
    platform::SetTextInputEnabled(GetMainWindow(), true);
}

// Returning 1 takes the message, with 0 as its result; other messages, and other WM_IME_NOTIFY
// codes, return 0 and go on along the chain.
int32_t ImeNotifyFilter(TWindowHandle, uint32_t message, TWParam wParam, TLParam) {
    if (message != platform::WM_IME_NOTIFY) return 0;
    if (wParam != platform::IMN_CLOSESTATUSWINDOW && wParam != platform::IMN_OPENSTATUSWINDOW) return 0;
    SetMessageResult(0);
    return 1;
}

int SetWallpaper(const char*, int) {
    // There is no portable desktop-wallpaper interface on Linux desktops,
    // and no desktop settings key to write: report that it could not be opened.
    return 3;
}

void CenterWindow(TWindowHandle window, TWindowHandle reference) {
    platform::TRect own;
    if (!platform::GetWindowRect(window, &own)) return;
    int screenWidth = 0, screenHeight = 0;
    if (!platform::GetScreenSize(window, &screenWidth, &screenHeight)) return;
    platform::TRect area{0, 0, screenWidth, screenHeight};
    if (reference != platform::kNoWindow) platform::GetWindowRect(reference, &area);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // Example: on a screen 1920 wide, with a reference from 1800 to 1920 and a window 400 wide, x
    // starts at 1800 + (120 - 400) / 2 = 1660. The right edge would be 2060, so x becomes 1520.
    int x = area.left + ((area.right - area.left) - width) / 2;
    if (x < 0) x = 0;
    else if (x + width > screenWidth) x = screenWidth - width;
    int y = area.top + ((area.bottom - area.top) - height) / 2;
    if (y < 0) y = 0;
    else if (y + height > screenHeight) y = screenHeight - height;
    platform::SetWindowPosition(window, x, y);
}

void CenterOnScreen(TWindowHandle window) {
    platform::TRect own;
    int screenWidth = 0, screenHeight = 0;
    if (!platform::GetWindowRect(window, &own) || !platform::GetScreenSize(window, &screenWidth, &screenHeight)) return;
    // No clamping here: a window 2000 wide on a 1920 screen gets x = -40 and overhangs equally on
    // both sides.
    platform::SetWindowPosition(window, (screenWidth - (own.right - own.left)) / 2,
                                (screenHeight - (own.bottom - own.top)) / 2);
}

uint32_t GetFreePhysicalMemory() {
    // More memory can give a smaller number: 3 GiB free answers 3221225472, while 8 GiB free
    // answers 1073741824.
    const uint64_t available = platform::GetAvailablePhysicalMemory();
    // The 32-bit answer saturates; a saturated answer means "plenty".
    if (available >= 0xFFFFFFFFull) return 1073741824u;
    return static_cast<uint32_t>(available);
}

// Linux answers as a current Windows would: the NT family, version 6 or later.
int IsWindowsNt() {
    return Cached(CachedNt, [] { return int32_t{1}; });
}

int IsWindowsVista() {
    return Cached(CachedVista, [] { return IsWindowsNt() == 1 ? int32_t{1} : int32_t{0}; });
}

int CpuHasMmx() {
    const int32_t hasCpuid = Cached(CachedCpuid, [] { return platform::CpuHasIdentification() ? int32_t{1} : int32_t{0}; });
    if (!hasCpuid) return 0;
    return Cached(CachedMmx, [] { return platform::CpuReportsMmx() ? int32_t{1} : int32_t{0}; });
}

int GetProcessorCount() {
    return Cached(CachedProcessors, [] { return static_cast<int32_t>(platform::GetOnlineProcessorCount()); });
}

int ShowBootDialog(TWindowHandle owner, const char* templateName) {
    // The open dialog goes before the name is looked up, so an unknown template closes the old one
    // and still returns -1.
    if (BootDialog != platform::kNoWindow) {
        DestroyBootDialog();
        PumpMessages();
    }
    const TBootTemplate* entry = FindBootTemplate(templateName);
    if (!entry) return -1;
    platform::TDialogTemplate dialogTemplate;
    dialogTemplate.name = entry->name;
    dialogTemplate.caption = entry->caption;
    dialogTemplate.width = entry->width;
    dialogTemplate.height = entry->height;
    dialogTemplate.closeBox = false;
    platform::TControlTemplate text;
    text.text = entry->text;
    // A text row 20 high around the middle, with a margin of 8 at each side: for 240 by 64 that is
    // 8, 22, 232, 42.
    text.rect = {8, entry->height / 2 - 10, entry->width - 8, entry->height / 2 + 10};
    text.flags = platform::kControlCentred;
    dialogTemplate.controls.push_back(text);
    const TWindowHandle dialog = platform::CreateDialog(owner, dialogTemplate, BootDialogProc);
    if (dialog == platform::kNoWindow) return -1;
    BootDialog = dialog;
    PumpMessages();
    return 0;
}

int CloseBootDialog() {
    // The handle can outlive its window, so IsWindow is asked too; a stale handle is dropped and
    // counts as none open.
    if (BootDialog == platform::kNoWindow || !platform::IsWindow(BootDialog)) {
        BootDialog = platform::kNoWindow;
        return 1;
    }
    DestroyBootDialog();
    PumpMessages();
    return 0;
}

TLResult BootDialogProc(TWindowHandle window, uint32_t message, TWParam wParam, TLParam lParam) {
    switch (message) {
        case platform::WM_INITDIALOG:
            CenterOnScreen(window);
            return 1;
        case platform::WM_COMMAND:
            if (window == BootDialog) BootDialog = platform::kNoWindow;
            platform::DestroyWindow(window);
            return 1;
        case platform::WM_DESTROY:
            // The comparison keeps a late WM_DESTROY from an older dialog from wiping the handle
            // of a newer one.
            if (window == BootDialog) BootDialog = platform::kNoWindow;
            return 0;
        default:
            return 0;  // the dialog's default handling
    }
}

TWindowHandle GetBootDialog() { return BootDialog; }
