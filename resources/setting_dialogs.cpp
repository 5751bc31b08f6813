// The stand-alone setting dialogs as data (see setting_dialogs.h).
#include "resources/setting_dialogs.h"

#include <array>

#include "resources/dialog_item_lists.h"

namespace {

using enum TDialogItemKind;

// A speed row, the slider's top at `top`.
constexpr std::array<TDialogItem, 4> SpeedRow(const char* label, int sliderId, int top) {
    return SliderRow(label, "高速", "低速", sliderId, top, 90, 330);
}

constexpr std::array<TDialogItem, 4> kSpeedButtons = {{
    {kSpeedCtrlReadOnlyId, kCheckBox, "CTRLキーのスキップ動作は既読のみ", 10, 130, 374, 150, false},
    {kSettingDefaultsId, kButton, "初期化", 10, 164, 100, 190, false},
    {1, kButton, "OK", 194, 164, 280, 190, true},
    {2, kButton, "ｷｬﾝｾﾙ", 288, 164, 374, 190, false},
}};

constexpr auto kSpeedItems =
    JoinDialogItems(SpeedRow("画面効果", kSpeedEffectId, 10), SpeedRow("文字表示", kSpeedMojiId, 50),
                    SpeedRow("オートモード", kSpeedAutoId, 90), kSpeedButtons);

constexpr TDialogResource kSpeedDialog = MakeDialogResource("SPEEDCONFIG", "スピード設定", 384, 200, kSpeedItems);

// A volume row, the slider's top at `top`.
constexpr std::array<TDialogItem, 4> VolumeRow(const char* label, int sliderId, int top) {
    return SliderRow(label, "最小", "最大", sliderId, top, 70, 310);
}

constexpr std::array<TDialogItem, 7> kVolumeBoxes = {{
    {kVolumeMaleOffId, kCheckBox, "男性の音声をＯＦＦ", 10, 130, 180, 150, false},
    {kVolumeFemaleOffId, kCheckBox, "女性の音声をＯＦＦ", 190, 130, 354, 150, false},
    {kVolumeMusicOffId, kCheckBox, "音楽をＯＦＦ", 10, 156, 180, 176, false},
    {kVolumeSoundOffId, kCheckBox, "効果音をOFF", 190, 156, 354, 176, false},
    {kSettingDefaultsId, kButton, "初期化", 10, 190, 100, 216, false},
    {1, kButton, "OK", 174, 190, 260, 216, true},
    {2, kButton, "ｷｬﾝｾﾙ", 268, 190, 354, 216, false},
}};

constexpr auto kVolumeItems =
    JoinDialogItems(VolumeRow("音楽", kVolumeMusicId, 10), VolumeRow("音声", kVolumeVoiceId, 50),
                    VolumeRow("効果音", kVolumeSoundId, 90), kVolumeBoxes);

constexpr TDialogResource kVolumeDialog = MakeDialogResource("VOLUMECONFIG", "サウンド設定", 364, 226, kVolumeItems);

constexpr int kVoiceBoxIds[kVoiceSetupBoxCount] = {
    1004, 1005, 1006, 1008, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023,
    1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038,
};
constexpr int kVoiceLabelIds[kVoiceSetupLabelCount] = {
    1049, 1050, 1057, 1063, 1064, 1065, 1066, 1067, 1068, 1069, 1070, 1071, 1072, 1073, 1074,
};

// Three columns of ten check boxes, five group labels above each column's
// rows; the boxes and labels are placed from their index.
constexpr TDialogItem VoiceBox(int index) {
    const int column = index / 10;
    const int row = index % 10;
    return {kVoiceBoxIds[index], kCheckBox, "", 10 + 180 * column, 40 + 24 * row, 180 + 180 * column,
            60 + 24 * row, false};
}
constexpr TDialogItem VoiceLabel(int index) {
    const int column = index / 5;
    const int row = index % 5;
    return {kVoiceLabelIds[index], kStatic, "", 10 + 180 * column, 290 + 20 * row, 180 + 180 * column,
            308 + 20 * row, false};
}

constexpr TDialogItem kVoiceItems[] = {
    {-1, kStatic, "ＯＦＦにする音声をチェックしてください", 10, 10, 530, 30, false},
    VoiceBox(0), VoiceBox(1), VoiceBox(2), VoiceBox(3), VoiceBox(4), VoiceBox(5), VoiceBox(6), VoiceBox(7),
    VoiceBox(8), VoiceBox(9), VoiceBox(10), VoiceBox(11), VoiceBox(12), VoiceBox(13), VoiceBox(14),
    VoiceBox(15), VoiceBox(16), VoiceBox(17), VoiceBox(18), VoiceBox(19), VoiceBox(20), VoiceBox(21),
    VoiceBox(22), VoiceBox(23), VoiceBox(24), VoiceBox(25), VoiceBox(26), VoiceBox(27), VoiceBox(28),
    VoiceBox(29),
    VoiceLabel(0), VoiceLabel(1), VoiceLabel(2), VoiceLabel(3), VoiceLabel(4), VoiceLabel(5), VoiceLabel(6),
    VoiceLabel(7), VoiceLabel(8), VoiceLabel(9), VoiceLabel(10), VoiceLabel(11), VoiceLabel(12),
    VoiceLabel(13), VoiceLabel(14),
    {kVoiceSetupAllOffId, kCheckBox, "音声は全てOFF", 10, 396, 250, 416, false},
    {1, kButton, "OK", 444, 392, 530, 418, true},
};

constexpr TDialogResource kVoiceDialog = {
    "VOICE_SETUP", "音声個別設定", 540, 428, kVoiceItems, sizeof kVoiceItems / sizeof kVoiceItems[0],
};

constexpr TDialogItem kFontItems[] = {
    {-1, kStatic, "글꼴명", 15, 16, 75, 36, false},
    {kSelectFontComboId, kComboBox, "", 75, 12, 375, 36, false},
    {kSelectFontNameLineId, kStatic, "", 15, 60, 495, 84, false},
    {kSelectFontSampleLineId, kStatic, "", 15, 90, 495, 114, false},
    {1, kButton, "확인", 310, 130, 400, 156, true},
    {2, kButton, "취소", 408, 130, 498, 156, false},
};

constexpr TDialogResource kFontDialog = {
    "SELFONT", "글꼴 선택", 510, 166, kFontItems, sizeof kFontItems / sizeof kFontItems[0],
};

}  // namespace

const TDialogResource& GetSpeedConfigDialog() { return kSpeedDialog; }

const TDialogResource& GetVolumeConfigDialog() { return kVolumeDialog; }

int GetVoiceSetupBoxId(int index) {
    return index >= 0 && index < kVoiceSetupBoxCount ? kVoiceBoxIds[index] : -1;
}

int GetVoiceSetupLabelId(int index) {
    return index >= 0 && index < kVoiceSetupLabelCount ? kVoiceLabelIds[index] : -1;
}

const TDialogResource& GetVoiceSetupDialog() { return kVoiceDialog; }

const TDialogResource& GetSelectFontDialog() { return kFontDialog; }
