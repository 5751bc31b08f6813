// The tabbed settings dialog CONFIG_ALL and its pages as data: the speed
// page SUB_SPEEDCONFIG, the volume page SUB_VOLUMECONFIG, the screen page
// SUB_SCREENOPTION (SUB_SCREENOPTION_HALFHD for wide game screens) and the
// font page SUB_SELFONT. Texts are UTF-8 (they only go to the screen).
#pragma once
#include "resources/dialog_resource.h"

inline constexpr int kAllSetupTabId = 1048;
inline constexpr int kAllSetupTabCount = 4;
// Tab 0 speed, 1 volume, 2 screen, 3 font.
const char* GetAllSetupTabText(int index);
const TDialogResource& GetAllSetupDialog();
// Where the pages sit: the tab control's display area in a dialog of this
// client size (the tab takes the width and the height less 40).
TDialogItem GetAllSetupPageArea(int width, int height);

// ---- SUB_SPEEDCONFIG -----------------------------------------------------------
inline constexpr int kSpeedPageEffectId = 1001;  // sliders 0..5000, 1000 = the default speed
inline constexpr int kSpeedPageMojiId = 1002;
inline constexpr int kSpeedPageAutoId = 1003;
inline constexpr int kSpeedPageCtrlReadOnlyId = 1004;
inline constexpr int kSpeedPageKeepSkipId = 1005;  // KEEPFASTSKIP
inline constexpr int kSpeedPageQuickloadAskId = 1006;
inline constexpr int kSpeedPageQuicksaveAskId = 1008;
const TDialogResource& GetSpeedPage();

// ---- SUB_VOLUMECONFIG ----------------------------------------------------------
inline constexpr int kVolumePageMusicId = 1001;  // sliders 0..1000
inline constexpr int kVolumePageVoiceId = 1002;
inline constexpr int kVolumePageSoundId = 1003;
inline constexpr int kVolumePageMusicdownId = 1062;
inline constexpr int kVolumePageMaleOffId = 1004;
inline constexpr int kVolumePageFemaleOffId = 1005;
inline constexpr int kVolumePageMusicOffId = 1006;
inline constexpr int kVolumePageSoundOffId = 1008;
inline constexpr int kVolumePageVoiceStopId = 1015;  // checked = VoiceContinue 0
inline constexpr int kVolumePagePanningId = 1014;
inline constexpr int kVolumePageMusicdownOnId = 1016;
const TDialogResource& GetVolumePage();

// ---- SUB_SCREENOPTION ----------------------------------------------------------
inline constexpr int kScreenPageModeListId = 1040;
inline constexpr int kScreenPageTopmostId = 1005;
inline constexpr int kScreenPageSavePosId = 1006;  // SaveScreenpos
inline constexpr int kScreenPageFitId = 1008;
inline constexpr int kScreenPageWindowId = 1054;  // radios: window or full screen
inline constexpr int kScreenPageFullId = 1055;
// SUB_SCREENOPTION_HALFHD only: the window sizes 1280x720, 1024x576, 800x450.
inline constexpr int kScreenPageSize1280Id = 1056;
inline constexpr int kScreenPageSize1024Id = 1057;
inline constexpr int kScreenPageSize800Id = 1092;
const TDialogResource& GetScreenPage(bool halfHd);

// ---- SUB_SELFONT ---------------------------------------------------------------
inline constexpr int kFontPageComboId = 1009;
inline constexpr int kFontPageAntiId = 1004;    // FontAnti
inline constexpr int kFontPageShadowId = 1005;  // FontShadow
inline constexpr int kFontPageEdgeId = 1006;    // Fuchidori
inline constexpr int kFontPageBoldId = 1008;    // FontBold
// The two preview lines, at (15, 10) and (15, 40).
inline constexpr int kFontPageNameLineId = 1101;
inline constexpr int kFontPageSampleLineId = 1102;
const TDialogResource& GetFontPage();
