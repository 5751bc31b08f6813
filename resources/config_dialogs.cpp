// The settings dialogs of the shell's top as data (see config_dialogs.h).
#include "resources/config_dialogs.h"

namespace {

using enum TDialogItemKind;

constexpr int kWindowColorIds[] = {1054, 1055, 1075, 1076, 1077, 1078, 1079, 1089};
constexpr int kKokkaWaitIds[] = {1081, 1082};
constexpr int kHSceneNormalIds[] = {1083, 1084, 1085};
constexpr int kHSceneYuriIds[] = {1086, 1087, 1088};
constexpr int kSpkContIds[] = {1090, 1091};

constexpr TExtraSetupGroup kGroups[kExtraSetupGroupCount] = {
    {"WindowColor", kWindowColorIds, sizeof kWindowColorIds / sizeof kWindowColorIds[0]},
    {"KokkaWait", kKokkaWaitIds, sizeof kKokkaWaitIds / sizeof kKokkaWaitIds[0]},
    {"HSceneNormal", kHSceneNormalIds, sizeof kHSceneNormalIds / sizeof kHSceneNormalIds[0]},
    {"HSceneYuri", kHSceneYuriIds, sizeof kHSceneYuriIds / sizeof kHSceneYuriIds[0]},
    {"SpkCont", kSpkContIds, sizeof kSpkContIds / sizeof kSpkContIds[0]},
};

// A radio of group g in row `row`, column `column` of that group's box.
constexpr TDialogItem Radio(int id, const char* text, int group, int top, int column) {
    return {id, kRadio, text, 20 + 120 * column, top, 130 + 120 * column, top + 20, false, group};
}

constexpr TDialogItem kExtraItems[] = {
    {-1, kGroupBox, "メッセージウィンドウの色", 10, 6, 500, 86, false},
    Radio(1054, "緑", 1, 26, 0),
    Radio(1055, "青", 1, 26, 1),
    Radio(1075, "深青", 1, 26, 2),
    Radio(1076, "パープル", 1, 26, 3),
    Radio(1077, "プラム", 1, 54, 0),
    Radio(1078, "茶", 1, 54, 1),
    Radio(1079, "深緑", 1, 54, 2),
    Radio(1089, "灰", 1, 54, 3),
    {-1, kGroupBox, "」の後", 10, 92, 500, 124, false},
    Radio(1081, "クリックを待つ", 2, 100, 0),
    Radio(1082, "クリックを待たない", 2, 100, 1),
    {-1, kGroupBox, "Hシーン", 10, 130, 500, 162, false},
    Radio(1083, "通常プレイ", 3, 138, 0),
    Radio(1084, "ダイジェスト・モード", 3, 138, 1),
    Radio(1085, "完全カット", 3, 138, 2),
    {-1, kGroupBox, "百合シーン", 10, 168, 500, 200, false},
    Radio(1086, "通常プレイ", 4, 176, 0),
    Radio(1087, "ダイジェスト・モード", 4, 176, 1),
    Radio(1088, "完全カット", 4, 176, 2),
    {-1, kGroupBox, "クリック時の音声", 10, 206, 500, 238, false},
    Radio(1090, "音声を消去", 5, 214, 0),
    Radio(1091, "音声継続", 5, 214, 1),
    {kExtraSetupMaleCutId, kCheckBox, "♂ボイスをカット", 20, 246, 200, 266, false},
    {kExtraSetupFemaleCutId, kCheckBox, "♀ボイスをカット", 220, 246, 400, 266, false},
    {1, kButton, "OK", 320, 276, 406, 302, true},
    {2, kButton, "ｷｬﾝｾﾙ", 414, 276, 500, 302, false},
};

constexpr TDialogResource kExtraDialog = {
    "EXTRASETUP", "拡張設定", 510, 312, kExtraItems, sizeof kExtraItems / sizeof kExtraItems[0],
};

constexpr TDialogItem kScreenItems[] = {
    {-1, kStatic, "フルスクリーン時の画面モード", 10, 10, 400, 30, false},
    {kScreenModeListId, kComboBox, "", 10, 34, 400, 58, false},
    {kScreenTopmostId, kCheckBox, "常に手前に表示", 10, 70, 400, 90, false},
    {kScreenFitId, kCheckBox, "全画面時に拡大する（中～低速にパフォーマンスは低下）", 10, 96, 400, 116, false},
    {1, kButton, "OK", 220, 130, 306, 156, true},
    {2, kButton, "ｷｬﾝｾﾙ", 314, 130, 400, 156, false},
};

constexpr TDialogItem kScreenHalfHdItems[] = {
    {-1, kStatic, "フルスクリーン時の画面モード", 10, 10, 400, 30, false},
    {kScreenModeListId, kComboBox, "", 10, 34, 400, 58, false},
    {kScreenTopmostId, kCheckBox, "常に手前に表示", 10, 70, 400, 90, false},
    {kScreenFitId, kCheckBox, "全画面時に拡大する（中～低速にパフォーマンスは低下）", 10, 96, 400, 116, false},
    {-1, kGroupBox, "ウインドウサイズ", 10, 124, 400, 204, false},
    {kScreenSize1280Id, kRadio, "1280x720(実サイズ / 高速 / 推奨)", 20, 140, 390, 160, false, 1},
    {kScreenSize1024Id, kRadio, "1024x576", 20, 160, 390, 180, false, 1},
    {kScreenSize800Id, kRadio, "800x450", 20, 180, 390, 200, false, 1},
    {1, kButton, "OK", 220, 212, 306, 238, true},
    {2, kButton, "ｷｬﾝｾﾙ", 314, 212, 400, 238, false},
};

constexpr TDialogResource kScreenDialog = {
    "SCREENOPTION", "画面設定", 410, 166, kScreenItems, sizeof kScreenItems / sizeof kScreenItems[0],
};
constexpr TDialogResource kScreenHalfHdDialog = {
    "SCREENOPTION_HALFHD", "画面設定", 410, 248, kScreenHalfHdItems,
    sizeof kScreenHalfHdItems / sizeof kScreenHalfHdItems[0],
};

}  // namespace

const TDialogResource& GetScreenOptionDialog(bool halfHd) { return halfHd ? kScreenHalfHdDialog : kScreenDialog; }

const TExtraSetupGroup& GetExtraSetupGroup(size_t index) {
    return kGroups[index < kExtraSetupGroupCount ? index : 0];
}

const TDialogResource& GetExtraSetupDialog() { return kExtraDialog; }
