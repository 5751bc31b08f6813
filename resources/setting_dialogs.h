// The stand-alone setting dialogs as data: speed (SPEEDCONFIG), volume
// (VOLUMECONFIG), the per-character voices (VOICE_SETUP) and the font
// choice (SELFONT). Texts are UTF-8 (they only go to the screen).
#pragma once
#include "resources/dialog_resource.h"

// The button that puts every control back to its default.
inline constexpr int kSettingDefaultsId = 1000;

// ---- SPEEDCONFIG -------------------------------------------------------------
inline constexpr int kSpeedEffectId = 1001;  // sliders 0..5000
inline constexpr int kSpeedMojiId = 1002;
inline constexpr int kSpeedAutoId = 1003;
inline constexpr int kSpeedCtrlReadOnlyId = 1004;  // Ctrl skips read text only
inline constexpr int kSpeedMaximum = 5000;

const TDialogResource& GetSpeedConfigDialog();

// ---- VOLUMECONFIG ------------------------------------------------------------
inline constexpr int kVolumeMusicId = 1001;  // sliders 0..1000
inline constexpr int kVolumeVoiceId = 1002;
inline constexpr int kVolumeSoundId = 1003;
inline constexpr int kVolumeMaleOffId = 1004;  // check boxes: checked = off
inline constexpr int kVolumeFemaleOffId = 1005;
inline constexpr int kVolumeMusicOffId = 1006;
inline constexpr int kVolumeSoundOffId = 1008;
inline constexpr int kVolumeMaximum = 1000;
// The text of the one voice box when voices are not told apart by gender.
inline constexpr char kVolumeAnyVoiceOffText[] = "音声をＯＦＦ";

const TDialogResource& GetVolumeConfigDialog();

// ---- VOICE_SETUP -------------------------------------------------------------
inline constexpr int kVoiceSetupBoxCount = 30;
inline constexpr int kVoiceSetupLabelCount = 15;
inline constexpr int kVoiceSetupAllOffId = 1039;
// The check box of character `index` (0..29) and the label `index` (0..14).
int GetVoiceSetupBoxId(int index);
int GetVoiceSetupLabelId(int index);

const TDialogResource& GetVoiceSetupDialog();

// ---- SELFONT -----------------------------------------------------------------
inline constexpr int kSelectFontComboId = 1009;
// The two preview lines the dialog paints: the face name at (15, 60) and
// the sample at (15, 90), each 60 characters wide.
inline constexpr int kSelectFontNameLineId = 1101;
inline constexpr int kSelectFontSampleLineId = 1102;
inline constexpr char kSelectFontSample[] = "「글꼴 확인 테스트. 1234」";
inline constexpr char kSelectFontNoSample[] = "- No Sample -";

const TDialogResource& GetSelectFontDialog();
