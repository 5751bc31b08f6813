// The tabbed settings dialog and its pages as data (see all_setup_dialog.h).
#include "resources/all_setup_dialog.h"

namespace {

using enum TDialogItemKind;

constexpr const char* kTabTexts[kAllSetupTabCount] = {"システム", "サウンド", "スクリーン", "フォント"};

constexpr int kWidth = 520;
constexpr int kHeight = 380;

constexpr TDialogItem kAllSetupItems[] = {
    {kAllSetupTabId, kTab, "", 0, 0, kWidth, kHeight - 40, false},
    {1000, kButton, "初期化", 10, kHeight - 32, 100, kHeight - 6, false},
    {1, kButton, "OK", kWidth - 190, kHeight - 32, kWidth - 100, kHeight - 6, true},
    {2, kButton, "ｷｬﾝｾﾙ", kWidth - 94, kHeight - 32, kWidth - 4, kHeight - 6, false},
};

constexpr TDialogResource kAllSetupDialog = {
    "CONFIG_ALL", "環境設定", kWidth, kHeight, kAllSetupItems, sizeof kAllSetupItems / sizeof kAllSetupItems[0],
};

// Pages are laid out in their own client area (the tab's display area).
constexpr int kPageWidth = kWidth - 8;
constexpr int kPageHeight = kHeight - 40 - 32;

constexpr TDialogItem kSpeedItems[] = {
    {-1, kStatic, "画面効果", 10, 14, 90, 34, false},
    {-1, kStatic, "高速", 90, 14, 130, 34, false},
    {kSpeedPageEffectId, kSlider, "", 130, 10, 430, 38, false},
    {-1, kStatic, "低速", 434, 14, 474, 34, false},
    {-1, kStatic, "文字表示", 10, 54, 90, 74, false},
    {-1, kStatic, "高速", 90, 54, 130, 74, false},
    {kSpeedPageMojiId, kSlider, "", 130, 50, 430, 78, false},
    {-1, kStatic, "低速", 434, 54, 474, 74, false},
    {-1, kStatic, "オートモード", 10, 94, 90, 114, false},
    {-1, kStatic, "高速", 90, 94, 130, 114, false},
    {kSpeedPageAutoId, kSlider, "", 130, 90, 430, 118, false},
    {-1, kStatic, "低速", 434, 94, 474, 114, false},
    {kSpeedPageCtrlReadOnlyId, kCheckBox, "CTRLキーのスキップ動作は既読のみ", 10, 130, 490, 150, false},
    {kSpeedPageKeepSkipId, kCheckBox, "選択肢後もスキップを継続", 10, 156, 490, 176, false},
    {kSpeedPageQuickloadAskId, kCheckBox, "クイックロード時に確認ダイアログを表示する", 10, 182, 490, 202, false},
    {kSpeedPageQuicksaveAskId, kCheckBox, "クイックセーブ時に確認ダイアログを表示する", 10, 208, 490, 228, false},
};

constexpr TDialogResource kSpeedPage = {
    "SUB_SPEEDCONFIG", "", kPageWidth, kPageHeight, kSpeedItems, sizeof kSpeedItems / sizeof kSpeedItems[0],
};

constexpr TDialogItem kVolumeItems[] = {
    {-1, kStatic, "音楽", 10, 14, 110, 34, false},
    {kVolumePageMusicId, kSlider, "", 110, 10, 430, 38, false},
    {-1, kStatic, "音声", 10, 48, 110, 68, false},
    {kVolumePageVoiceId, kSlider, "", 110, 44, 430, 72, false},
    {-1, kStatic, "効果音", 10, 82, 110, 102, false},
    {kVolumePageSoundId, kSlider, "", 110, 78, 430, 106, false},
    {-1, kStatic, "音声中のBGM", 10, 116, 110, 136, false},
    {kVolumePageMusicdownId, kSlider, "", 110, 112, 430, 140, false},
    {kVolumePageMaleOffId, kCheckBox, "男性の音声をＯＦＦ", 10, 150, 240, 170, false},
    {kVolumePageFemaleOffId, kCheckBox, "女性の音声をＯＦＦ", 250, 150, 500, 170, false},
    {kVolumePageMusicOffId, kCheckBox, "音楽をＯＦＦ", 10, 174, 240, 194, false},
    {kVolumePageSoundOffId, kCheckBox, "効果音をOFF", 250, 174, 500, 194, false},
    {kVolumePageVoiceStopId, kCheckBox, "次テキスト表示時に音声を停止する", 10, 198, 500, 218, false},
    {kVolumePagePanningId, kCheckBox, "人物の場所に合わせて音声をパンニング", 10, 222, 500, 242, false},
    {kVolumePageMusicdownOnId, kCheckBox, "音声再生中にBGM音量を下げる", 10, 246, 500, 266, false},
};

constexpr TDialogResource kVolumePage = {
    "SUB_VOLUMECONFIG", "", kPageWidth, kPageHeight, kVolumeItems, sizeof kVolumeItems / sizeof kVolumeItems[0],
};

constexpr TDialogItem kScreenItems[] = {
    {kScreenPageWindowId, kRadio, "ウインドウモード", 10, 10, 200, 30, false, 1},
    {kScreenPageFullId, kRadio, "フルスクリーンモード", 210, 10, 500, 30, false, 1},
    {-1, kStatic, "フルスクリーン時の画面モード", 10, 40, 500, 60, false},
    {kScreenPageModeListId, kComboBox, "", 10, 62, 500, 86, false},
    {kScreenPageTopmostId, kCheckBox, "常に手前に表示", 10, 96, 500, 116, false},
    {kScreenPageSavePosId, kCheckBox, "終了時にウィンドウの位置を保存", 10, 120, 500, 140, false},
    {kScreenPageFitId, kCheckBox, "全画面時に拡大する（中～低速にパフォーマンスは低下）", 10, 144, 500, 164, false},
};

constexpr TDialogItem kScreenHalfHdItems[] = {
    {kScreenPageWindowId, kRadio, "ウインドウモード", 10, 10, 200, 30, false, 1},
    {kScreenPageFullId, kRadio, "フルスクリーンモード", 210, 10, 500, 30, false, 1},
    {-1, kStatic, "フルスクリーン時の画面モード", 10, 40, 500, 60, false},
    {kScreenPageModeListId, kComboBox, "", 10, 62, 500, 86, false},
    {kScreenPageTopmostId, kCheckBox, "常に手前に表示", 10, 96, 500, 116, false},
    {kScreenPageSavePosId, kCheckBox, "終了時にウィンドウの位置を保存", 10, 120, 500, 140, false},
    {kScreenPageFitId, kCheckBox, "全画面時に拡大する（中～低速にパフォーマンスは低下）", 10, 144, 500, 164, false},
    {-1, kGroupBox, "ウインドウサイズ", 10, 170, 500, 250, false},
    {kScreenPageSize1280Id, kRadio, "1280x720(実サイズ / 高速 / 推奨)", 20, 186, 490, 206, false, 2},
    {kScreenPageSize1024Id, kRadio, "1024x576", 20, 206, 490, 226, false, 2},
    {kScreenPageSize800Id, kRadio, "800x450", 20, 226, 490, 246, false, 2},
};

constexpr TDialogResource kScreenPage = {
    "SUB_SCREENOPTION", "", kPageWidth, kPageHeight, kScreenItems, sizeof kScreenItems / sizeof kScreenItems[0],
};
constexpr TDialogResource kScreenPageHalfHd = {
    "SUB_SCREENOPTION_HALFHD", "", kPageWidth, kPageHeight, kScreenHalfHdItems,
    sizeof kScreenHalfHdItems / sizeof kScreenHalfHdItems[0],
};

constexpr TDialogItem kFontItems[] = {
    {kFontPageNameLineId, kStatic, "", 15, 10, 495, 34, false},
    {kFontPageSampleLineId, kStatic, "", 15, 40, 495, 64, false},
    {-1, kStatic, "글꼴명", 15, 80, 75, 100, false},
    {kFontPageComboId, kComboBox, "", 75, 76, 375, 100, false},
    {kFontPageAntiId, kCheckBox, "アンチエイリアス", 15, 112, 240, 132, false},
    {kFontPageShadowId, kCheckBox, "影付き", 250, 112, 495, 132, false},
    {kFontPageEdgeId, kCheckBox, "縁取り", 15, 138, 240, 158, false},
    {kFontPageBoldId, kCheckBox, "太字", 250, 138, 495, 158, false},
};

constexpr TDialogResource kFontPage = {
    "SUB_SELFONT", "", kPageWidth, kPageHeight, kFontItems, sizeof kFontItems / sizeof kFontItems[0],
};

}  // namespace

const char* GetAllSetupTabText(int index) {
    return index >= 0 && index < kAllSetupTabCount ? kTabTexts[index] : "";
}

const TDialogResource& GetAllSetupDialog() { return kAllSetupDialog; }

TDialogItem GetAllSetupPageArea(int width, int height) {
    // Inside the tab's frame, below its strip of tabs.
    return {-1, kStatic, "", 4, 28, width - 4, height - 40 - 4, false};
}

const TDialogResource& GetSpeedPage() { return kSpeedPage; }

const TDialogResource& GetVolumePage() { return kVolumePage; }

const TDialogResource& GetScreenPage(bool halfHd) { return halfHd ? kScreenPageHalfHd : kScreenPage; }

const TDialogResource& GetFontPage() { return kFontPage; }
