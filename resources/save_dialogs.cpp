// The save and load dialogs as data (see save_dialogs.h).
#include "resources/save_dialogs.h"

namespace {

using enum TDialogItemKind;

constexpr TDialogItem kLoadSaveItems[] = {
    {kLoadSaveTabId, kTab, "", 10, 10, 630, 190, false},
    // Fills the tab strip's display area.
    {kLoadSaveListId, kListView, "", 14, 34, 626, 186, false},
    {kLoadSavePreviewId, kPicture, "", kLoadSavePreviewLeft, kLoadSavePreviewTop, 330, 442, false},
    {kLoadSavePromptId, kStatic, "", 340, 202, 630, 222, false},
    {kLoadSaveChapterId, kStatic, "", 340, 232, 630, 252, false},
    {kLoadSaveCommentId, kStatic, "", 340, 258, 630, 318, false},
    {kLoadSaveDateId, kStatic, "", 340, 324, 630, 344, false},
    {kLoadSaveUnusedId, kStatic, "", 340, 350, 630, 370, false},
    {1, kButton, "", 440, 414, 530, 442, true},
    {2, kButton, "キャンセル", 540, 414, 630, 442, false},
};

constexpr TDialogResource kLoadSaveDialog = {
    "LOADSAVE", "", 640, 452, kLoadSaveItems, sizeof kLoadSaveItems / sizeof kLoadSaveItems[0],
};

constexpr TLoadSaveTexts kLoadTexts = {"データのロード", "ロードするデータを選択してください", "ロード"};
constexpr TLoadSaveTexts kSaveTexts = {"データのセーブ", "セーブする場所を選択してください", "セーブ"};

constexpr const char* kTabTexts[] = {
    "Page 1", "Page 2", "Page 3", "Page 4", "Page 5", "Page 6", "Page 7", "Page 8", "Page 9", "Page 10", "Auto / Quick",
};

constexpr const char* kColumnTitles[kLoadSaveColumnCount] = {"No", "章題", "コメント", "日時", "NEW"};
constexpr int kColumnWidths[kLoadSaveColumnCount] = {40, 160, 240, 120, 40};

constexpr TDialogItem kSaveFileItems[] = {
    {-1, kStatic, "위치:", 10, 10, 80, 30, false},
    {kSaveFileFolderId, kStatic, "", 80, 10, 470, 30, false},
    {kSaveFileListId, kListView, "", 10, 36, 470, 226, false},
    {-1, kStatic, "파일 이름:", 10, 236, 100, 256, false},
    {kSaveFileNameId, kEdit, "", 100, 236, 470, 256, false},
    {-1, kStatic, "파일 형식:", 10, 264, 100, 284, false},
    {kSaveFileFilterId, kStatic, "세이브 파일 (*.sav)", 100, 264, 470, 284, false},
    {1, kButton, "", 290, 294, 375, 320, true},
    {2, kButton, "취소", 385, 294, 470, 320, false},
};

constexpr TDialogResource kSaveFileDialog = {
    "SAVEFILE", "", 480, 330, kSaveFileItems, sizeof kSaveFileItems / sizeof kSaveFileItems[0],
};

constexpr TSaveFileTexts kSavingTexts = {"파일 이름을 지정하여 저장하기", "저장"};
constexpr TSaveFileTexts kOpeningTexts = {"파일 이름을 지정하여 불러오기", "열기"};

}  // namespace

const TDialogResource& GetLoadSaveDialog() { return kLoadSaveDialog; }

const TLoadSaveTexts& GetLoadSaveTexts(bool loading) { return loading ? kLoadTexts : kSaveTexts; }

const char* GetLoadSaveTabText(int index) {
    constexpr int kCount = sizeof kTabTexts / sizeof kTabTexts[0];
    return index >= 0 && index < kCount ? kTabTexts[index] : "";
}

const char* GetLoadSaveColumnTitle(int column) {
    return column >= 0 && column < kLoadSaveColumnCount ? kColumnTitles[column] : "";
}

int GetLoadSaveColumnWidth(int column) {
    return column >= 0 && column < kLoadSaveColumnCount ? kColumnWidths[column] : 0;
}

const TDialogResource& GetSaveFileDialog() { return kSaveFileDialog; }

const TSaveFileTexts& GetSaveFileTexts(bool saving) { return saving ? kSavingTexts : kOpeningTexts; }

const char* GetSaveFileColumnTitle() { return "이름"; }
