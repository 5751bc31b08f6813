// The settings dialogs of the shell's top as data (see config_dialogs.h).
#include "resources/config_dialogs.h"

#include <array>

#include "resources/dialog_item_lists.h"

namespace {

using enum TDialogItemKind;

// Describes the extra setup dialog and the stand-alone screen options dialog as constant tables.
// For the extra setup, the id arrays map a stored value to a radio button by position, and the
// group table pairs each array with its registry value name. The screen options come in two
// variants joined from the same parts, the larger one with window-size radios in between. Ids
// overlap between the two dialogs: 1054 is a colour in one and a window size in the other.
constexpr int kWindowColorIds[] = {1054, 1055, 1075, 1076, 1077, 1078, 1079, 1089};
constexpr int kKokkaWaitIds[] = {1081, 1082};
constexpr int kHSceneNormalIds[] = {1083, 1084, 1085};
constexpr int kHSceneYuriIds[] = {1086, 1087, 1088};
constexpr int kSpkContIds[] = {1090, 1091};

// Entry i describes the radios drawn with group number i + 1 in kExtraItems, so "SpkCont" at index
// 4 is group 5. Reordering an id array changes what already stored values mean; the ids are not
// consecutive (1089 stands for 7), so the value can't be computed from the id.
constexpr TExtraSetupGroup kGroups[kExtraSetupGroupCount] = {
    {"WindowColor", kWindowColorIds, sizeof kWindowColorIds / sizeof kWindowColorIds[0]},
    {"KokkaWait", kKokkaWaitIds, sizeof kKokkaWaitIds / sizeof kKokkaWaitIds[0]},
    {"HSceneNormal", kHSceneNormalIds, sizeof kHSceneNormalIds / sizeof kHSceneNormalIds[0]},
    {"HSceneYuri", kHSceneYuriIds, sizeof kHSceneYuriIds / sizeof kHSceneYuriIds[0]},
    {"SpkCont", kSpkContIds, sizeof kSpkContIds / sizeof kSpkContIds[0]},
};

// A radio of group g in row `row`, column `column` of that group's box.
constexpr TDialogItem Radio(int id, const char* text, int group, int top, int column) {
    // `top` is a y coordinate. Columns are 120 apart: column 3 spans x 380 to 490, the last that
    // fits in a box ending at 500.
    return {id, kRadio, text, 20 + 120 * column, top, 130 + 120 * column, top + 20, false, group};
}

// The radio ids are repeated here as plain numbers and must match the id arrays above, since
// nothing checks the two against each other.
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

constexpr std::array<TDialogItem, 4> kScreenModeItems = {{
    {-1, kStatic, "フルスクリーン時の画面モード", 10, 10, 400, 30, false},
    {kScreenModeListId, kComboBox, "", 10, 34, 400, 58, false},
    {kScreenTopmostId, kCheckBox, "常に手前に表示", 10, 70, 400, 90, false},
    {kScreenFitId, kCheckBox, "全画面時に拡大する（中～低速にパフォーマンスは低下）", 10, 96, 400, 116, false},
}};

// OK and Cancel at the foot, their tops at `top`.
constexpr std::array<TDialogItem, 2> OkCancelRow(int top) {
    return {{
        {1, kButton, "OK", 220, top, 306, top + 26, true},
        {2, kButton, "ｷｬﾝｾﾙ", 314, top, 400, top + 26, false},
    }};
}

// The foot row is placed by hand below whatever precedes it: 130 here, and 212 in the larger
// variant, whose size box ends at 204. Each dialog height is that top plus 36, leaving 10 under
// the buttons.
constexpr auto kScreenItems = JoinDialogItems(kScreenModeItems, OkCancelRow(130));
// The same with the window sizes under it.
constexpr auto kScreenHalfHdItems = JoinDialogItems(
    kScreenModeItems, WindowSizeItems(kScreenSize1280Id, kScreenSize1024Id, kScreenSize800Id, 124, 390, 1),
    OkCancelRow(212));

constexpr TDialogResource kScreenDialog = MakeDialogResource("SCREENOPTION", "画面設定", 410, 166, kScreenItems);
constexpr TDialogResource kScreenHalfHdDialog =
    MakeDialogResource("SCREENOPTION_HALFHD", "画面設定", 410, 248, kScreenHalfHdItems);

}  // namespace

const TDialogResource& GetScreenOptionDialog(bool halfHd) { return halfHd ? kScreenHalfHdDialog : kScreenDialog; }

const TExtraSetupGroup& GetExtraSetupGroup(size_t index) {
    // An index out of range falls back to the first group instead of failing, so a loop must stop
    // at kExtraSetupGroupCount itself; index 5 would silently give "WindowColor" again.
    return kGroups[index < kExtraSetupGroupCount ? index : 0];
}

const TDialogResource& GetExtraSetupDialog() { return kExtraDialog; }
