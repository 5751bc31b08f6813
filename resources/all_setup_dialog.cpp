// The tabbed settings dialog and its pages as data (see all_setup_dialog.h).
#include "resources/all_setup_dialog.h"

#include <array>

#include "resources/dialog_item_lists.h"

namespace {

using enum TDialogItemKind;

// Holds the frame of the tabbed settings dialog and its four pages as constant tables, where an
// item carries a control's id, kind, text, rectangle and, for radios, a group number. Item lists
// are laid out first, with shared row builders joined in where rows repeat, and are then wrapped
// in resources that pair a list with its length. The getters at the end hand out references to
// these static objects, so callers own nothing and may keep them. Control ids repeat between pages
// (1005 is a check box on all four), so an id is meaningful only together with its page.
constexpr const char* kTabTexts[kAllSetupTabCount] = {"システム", "サウンド", "スクリーン", "フォント"};

constexpr int kWidth = 520;
constexpr int kHeight = 380;

// The tab control stops 40 above the bottom, at y 340, which leaves a strip for the buttons at y
// 348 to 374. OK and Cancel are placed from the right edge and the reset button from the left, so
// a wider dialog moves only the first two.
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
// Must agree with GetAllSetupPageArea: at 520x380 that area runs from (4, 28) to (516, 336), which
// is 512x308, the same as these two constants give.
constexpr int kPageHeight = kHeight - 40 - 32;

// A speed row, the slider's top at `top`.
constexpr std::array<TDialogItem, 4> SpeedRow(const char* label, int sliderId, int top) {
    // The word for fast stands on the left, so the low end of the slider is the quick one. The
    // slider itself runs from x 130 to 430, and the right word ends at 474, inside the 512 wide
    // page.
    return SliderRow(label, "高速", "低速", sliderId, top, 90, 430);
}

constexpr std::array<TDialogItem, 4> kSpeedBoxes = {{
    {kSpeedPageCtrlReadOnlyId, kCheckBox, "CTRLキーのスキップ動作は既読のみ", 10, 130, 490, 150, false},
    {kSpeedPageKeepSkipId, kCheckBox, "選択肢後もスキップを継続", 10, 156, 490, 176, false},
    {kSpeedPageQuickloadAskId, kCheckBox, "クイックロード時に確認ダイアログを表示する", 10, 182, 490, 202, false},
    {kSpeedPageQuicksaveAskId, kCheckBox, "クイックセーブ時に確認ダイアログを表示する", 10, 208, 490, 228, false},
}};

// Rows are 40 apart and a slider is 28 high, so the last one ends at y 118, clear of the first
// check box at 130. The joined list needs a name of its own because the resource keeps only a
// pointer into it.
constexpr auto kSpeedItems = JoinDialogItems(SpeedRow("画面効果", kSpeedPageEffectId, 10),
                                             SpeedRow("文字表示", kSpeedPageMojiId, 50),
                                             SpeedRow("オートモード", kSpeedPageAutoId, 90), kSpeedBoxes);

constexpr TDialogResource kSpeedPage = MakeDialogResource("SUB_SPEEDCONFIG", "", kPageWidth, kPageHeight, kSpeedItems);

// A volume row: its label and its slider; `top` is the slider's.
constexpr std::array<TDialogItem, 2> VolumeRow(const char* label, int sliderId, int top) {
    return {{
        {-1, kStatic, label, 10, top + 4, 110, top + 24, false},
        {sliderId, kSlider, "", 110, top, 430, top + 28, false},
    }};
}

constexpr std::array<TDialogItem, 7> kVolumeBoxes = {{
    {kVolumePageMaleOffId, kCheckBox, "男性の音声をＯＦＦ", 10, 150, 240, 170, false},
    {kVolumePageFemaleOffId, kCheckBox, "女性の音声をＯＦＦ", 250, 150, 500, 170, false},
    {kVolumePageMusicOffId, kCheckBox, "音楽をＯＦＦ", 10, 174, 240, 194, false},
    {kVolumePageSoundOffId, kCheckBox, "効果音をOFF", 250, 174, 500, 194, false},
    {kVolumePageVoiceStopId, kCheckBox, "次テキスト表示時に音声を停止する", 10, 198, 500, 218, false},
    {kVolumePagePanningId, kCheckBox, "人物の場所に合わせて音声をパンニング", 10, 222, 500, 242, false},
    {kVolumePageMusicdownOnId, kCheckBox, "音声再生中にBGM音量を下げる", 10, 246, 500, 266, false},
}};

// Rows step by 34 here to fit four sliders; the last ends at y 140, just above the boxes that
// start at 150.
constexpr auto kVolumeItems =
    JoinDialogItems(VolumeRow("音楽", kVolumePageMusicId, 10), VolumeRow("音声", kVolumePageVoiceId, 44),
                    VolumeRow("効果音", kVolumePageSoundId, 78), VolumeRow("音声中のBGM", kVolumePageMusicdownId, 112),
                    kVolumeBoxes);

constexpr TDialogResource kVolumePage =
    MakeDialogResource("SUB_VOLUMECONFIG", "", kPageWidth, kPageHeight, kVolumeItems);

// The trailing 1 ties the two mode radios together as one group.
constexpr std::array<TDialogItem, 7> kScreenItems = {{
    {kScreenPageWindowId, kRadio, "ウインドウモード", 10, 10, 200, 30, false, 1},
    {kScreenPageFullId, kRadio, "フルスクリーンモード", 210, 10, 500, 30, false, 1},
    {-1, kStatic, "フルスクリーン時の画面モード", 10, 40, 500, 60, false},
    {kScreenPageModeListId, kComboBox, "", 10, 62, 500, 86, false},
    {kScreenPageTopmostId, kCheckBox, "常に手前に表示", 10, 96, 500, 116, false},
    {kScreenPageSavePosId, kCheckBox, "終了時にウィンドウの位置を保存", 10, 120, 500, 140, false},
    {kScreenPageFitId, kCheckBox, "全画面時に拡大する（中～低速にパフォーマンスは低下）", 10, 144, 500, 164, false},
}};

// The same with the window sizes under it.
constexpr auto kScreenHalfHdItems = JoinDialogItems(
    kScreenItems, WindowSizeItems(kScreenPageSize1280Id, kScreenPageSize1024Id, kScreenPageSize800Id, 170, 490, 2));

// Both variants start with the same seven items, so code handling the common ids works on either;
// only the second has the size radios, in group 2 to keep them independent of the mode radios.
constexpr TDialogResource kScreenPage =
    MakeDialogResource("SUB_SCREENOPTION", "", kPageWidth, kPageHeight, kScreenItems);
constexpr TDialogResource kScreenPageHalfHd =
    MakeDialogResource("SUB_SCREENOPTION_HALFHD", "", kPageWidth, kPageHeight, kScreenHalfHdItems);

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
    // The signed index is checked at both ends, so -1 or 4 gives an empty text. Raising the tab
    // count without adding a text would leave a null entry that passes this check.
    return index >= 0 && index < kAllSetupTabCount ? kTabTexts[index] : "";
}

const TDialogResource& GetAllSetupDialog() { return kAllSetupDialog; }

// Only the rectangle matters in the returned item; its id of -1 and static kind are fillers.
TDialogItem GetAllSetupPageArea(int width, int height) {
    // Inside the tab's frame, below its strip of tabs.
    return {-1, kStatic, "", 4, 28, width - 4, height - 40 - 4, false};
}

const TDialogResource& GetSpeedPage() { return kSpeedPage; }

const TDialogResource& GetVolumePage() { return kVolumePage; }

const TDialogResource& GetScreenPage(bool halfHd) { return halfHd ? kScreenPageHalfHd : kScreenPage; }

const TDialogResource& GetFontPage() { return kFontPage; }
