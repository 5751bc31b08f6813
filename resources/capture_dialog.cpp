// The screen-capture Save dialog as data (see capture_dialog.h).
#include "resources/capture_dialog.h"

namespace {

using enum TDialogItemKind;

// Lays out the picture-saving dialog as one constant table and hands it out by reference, along
// with the list's column title. Labels that need no lookup share the id -1, while the file type is
// a static text, so it offers no choice.
constexpr TDialogItem kCaptureItems[] = {
    {-1, kStatic, "위치:", 10, 10, 80, 30, false},
    {kCaptureFolderId, kStatic, "", 80, 10, 470, 30, false},
    {kCaptureListId, kListView, "", 10, 36, 470, 226, false},
    {-1, kStatic, "파일 이름:", 10, 236, 100, 256, false},
    {kCaptureNameId, kEdit, "", 100, 236, 470, 256, false},
    {-1, kStatic, "파일 형식:", 10, 264, 100, 284, false},
    {kCaptureFilterId, kStatic, "BMP Files (*.BMP)", 100, 264, 470, 284, false},
    {1, kButton, "저장", 290, 294, 375, 320, true},
    {2, kButton, "취소", 385, 294, 470, 320, false},
};

// The count follows the table, so adding a row needs no second edit.
constexpr TDialogResource kCaptureFileDialog = {
    "CAPTUREFILE", "화면 저장(스크린샷)", 480, 330, kCaptureItems, sizeof kCaptureItems / sizeof kCaptureItems[0],
};

}  // namespace

const TDialogResource& GetCaptureFileDialog() { return kCaptureFileDialog; }

const char* GetCaptureColumnTitle() { return "이름"; }
