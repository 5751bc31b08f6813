// Screen capture (see screen_capture.h).
#include "graphics/screen_capture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/errors.h"
#include "engine/host_hooks.h"
#include "engine/message_boxes.h"
#include "graphics/capture_dialog.h"
#include "graphics/display.h"
#include "graphics/pages.h"
#include "platform/code_page_text.h"
#include "platform/contained_files.h"
#include "platform/file_system.h"
#include "platform/lexical_paths.h"
#include "platform/path_resolver.h"
#include "platform/text_codec.h"
#include "shell/services/env_file.h"
#include "shell/services/input.h"
#include "shell/services/main_window.h"
#include "shell/services/platform_services.h"
#include "shell/services/registry.h"

namespace {

constexpr char kCaptureFolderName[] = "savedata";
constexpr char kDefaultCaptureName[] = "Capture_";
// Names, folders and registry texts are held in 260-byte buffers.
constexpr size_t kNameMax = 259;
constexpr int kTextBufferSize = 260;
// A chosen path this long does not fit the caller's buffer.
constexpr size_t kChosenPathLimit = 192;

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kPixelOffset = kFileHeaderSize + kBitmapHeaderSize;
constexpr size_t kTrailerSize = 2;

char CaptureName[kTextBufferSize];

void PutU16(std::string* out, uint32_t value) {
    out->push_back(static_cast<char>(value & 0xFF));
    out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutU32(std::string* out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

void ShowErrorBoxUtf8(const char* utf8Text) { GetHostHooks().showBox(kBoxKindError, utf8Text, true); }

}  // namespace

bool BuildCaptureBmp(std::string* bytes) {
    const TPage* page = GetDisplayPage();
    if (page == nullptr || page->is8Bit != 0) return false;
    TRect visible{};
    GetVisiblePageRect(&visible);
    // A view moved wholly off the page shows nothing: there is no picture to
    // write, rather than a file with a negative size.
    if (ClipRectToPage(page, &visible) != 0) return false;
    const size_t width = static_cast<size_t>(visible.w);
    const size_t height = static_cast<size_t>(visible.h);
    const size_t rowBytes = (3 * width + 3) / 4 * 4;
    const size_t fileSize = kPixelOffset + height * rowBytes + kTrailerSize;
    bytes->clear();
    bytes->reserve(fileSize);
    // The file header.
    PutU16(bytes, 0x4D42);  // "BM"
    PutU32(bytes, static_cast<uint32_t>(fileSize));
    PutU32(bytes, 0);
    PutU32(bytes, static_cast<uint32_t>(kPixelOffset));
    // The page's own header, with the rectangle's size, rows bottom-up.
    const TBitmapInfoHeader& own = *page->header;
    PutU32(bytes, own.size);
    PutU32(bytes, static_cast<uint32_t>(visible.w));
    PutU32(bytes, static_cast<uint32_t>(visible.h));
    PutU16(bytes, own.planes);
    PutU16(bytes, 24);
    PutU32(bytes, 0);
    PutU32(bytes, own.sizeImage);
    PutU32(bytes, static_cast<uint32_t>(own.xPelsPerMeter));
    PutU32(bytes, static_cast<uint32_t>(own.yPelsPerMeter));
    PutU32(bytes, own.clrUsed);
    PutU32(bytes, own.clrImportant);
    for (size_t j = 0; j < height; ++j) {
        const int row = visible.y + visible.h - 1 - static_cast<int>(j);
        bytes->append(reinterpret_cast<const char*>(PagePixel(page, visible.x, row)), 3 * width);
        bytes->append(rowBytes - 3 * width, '\0');
    }
    bytes->append(kTrailerSize, '\0');
    return true;
}

int WriteCaptureBmp(const std::string& diskPath) {
    std::string bytes;
    if (!BuildCaptureBmp(&bytes)) return 1;
    const std::string current = platform::GetCurrentDirectoryDisk();
    if (current.empty()) return 1;
    std::string below;
    if (!platform::IsPathBelow(GetCaptureFolderDisk(), platform::MakeAbsoluteNormalPath(diskPath), &below)) return 1;
    // Written beneath the current folder without following a link on the
    // way, so no link in the game's folder can send the picture elsewhere.
    const std::string relative = std::string(kCaptureFolderName) + "/" + below;
    return platform::ReplaceFileBeneath(current, relative, bytes) ? 0 : 1;
}

std::string GetCaptureFolderDisk() { return platform::MakeAbsoluteNormalPath(kCaptureFolderName); }

std::string GetCaptureDialogFolder() {
    const std::string captureFolder = GetCaptureFolderDisk();
    char stored[kTextBufferSize];
    ReadProgramRegString("CapFolder", platform::DiskPathToEngine(captureFolder).c_str(), stored, kTextBufferSize);
    const std::string folder = platform::MakeAbsoluteNormalPath(platform::ResolvePath(stored));
    if (!platform::IsPathAtOrBelow(captureFolder, folder) || !platform::IsDirectory(folder)) return captureFolder;
    if (platform::IsDirectory(captureFolder) && !platform::IsWithinByRealPath(captureFolder, folder)) return captureFolder;
    return folder;
}

std::string GetCaptureBaseName() {
    if (GetReleaseMode() != 1) return GetWindowTitle();
    if (CaptureName[0] == '\0') {
        GetEnvString("CAPTURE_NAME", CaptureName, kTextBufferSize, kDefaultCaptureName);
        // The base is only a file name: a value that names folders could
        // send the proposed file out of the capture folder.
        if (platform::HasFolderSeparator(CaptureName)) {
            std::snprintf(CaptureName, sizeof CaptureName, "%s", kDefaultCaptureName);
        }
    }
    return CaptureName;
}

std::string ProposeCaptureFileName(const char* base, const std::tm& when) {
    char tail[96];
    std::snprintf(tail, sizeof tail, "(%02d년%02d월%02d일 %02d시%02d분%02d초).bmp", ((when.tm_year % 100) + 100) % 100,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    const std::string_view text(base != nullptr ? base : "");
    const size_t room = kNameMax - std::min(kNameMax, std::strlen(tail));
    // Character by character, so the cut falls between characters.
    std::string name;
    size_t at = 0;
    while (at < text.size()) {
        const size_t width = platform::CharWidthAt(text, at);
        const std::string utf8 = platform::ToUtf8(text.substr(at, width));
        if (name.size() + utf8.size() > room) break;
        name += utf8;
        at += width;
    }
    return name + tail;
}

void ResetScreenCapture() { CaptureName[0] = '\0'; }

int SaveCaptureDialog() {
    // The dialog keeps its own folder and never changes the process's, so
    // there is no current folder to remember and restore around it.
    const std::string captureFolder = GetCaptureFolderDisk();
    const std::string folder = GetCaptureDialogFolder();
    const TPage* page = GetDisplayPage();
    std::string chosen;
    bool saved = false;
    if (page != nullptr && page->is8Bit == 0) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const std::string base = GetCaptureBaseName();
        const std::string proposed = ProposeCaptureFileName(base.c_str(), local);
        EnableIme();
        CallDialogHook();
        switch (RunCaptureFileDialog(captureFolder, folder, proposed, &chosen)) {
            case TCaptureChoice::kChosen:
                if (chosen.size() >= kChosenPathLimit) {
                    ShowErrorBoxUtf8("파일명이 너무 깁니다");
                } else {
                    saved = WriteCaptureBmp(chosen) == 0;
                }
                break;
            case TCaptureChoice::kFailed: ShowErrorBoxUtf8("에러입니다"); break;
            case TCaptureChoice::kCancelled: break;
        }
    }
    // Keys pressed in the dialog do not reach the game.
    DisableIme();
    InitInput();
    if (!saved) return -1;
    WriteProgramRegString("CapFolder", platform::DiskPathToEngine(platform::GetPathFolder(chosen)).c_str());
    return 0;
}
