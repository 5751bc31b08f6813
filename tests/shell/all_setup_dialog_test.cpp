// The tabbed settings dialog driven as the player drives it: the page of
// the last tab opens, each page shows and takes its settings on OK, Cancel
// keeps them, the defaults button reaches only the page shown, and the
// speed sliders count relative to the game's default speeds; the screen
// page offers the window sizes that fit the screen.
#include "shell/all_setup_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/skip_modes.h"
#include "platform/dialog.h"
#include "platform/dialog_internal.h"
#include "platform/headless/headless_control.h"
#include "platform/window.h"
#include "resources/all_setup_dialog.h"
#include "shell/all_builtins.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/font_choice.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"
#include "shell/services/setting_words.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/shell/dialog_driver.h"
#include "tests/support/scratch.h"

namespace {

// The page of that resource name.
TDialog Page(const char* name) {
    // The pages are open dialogs of their own, so one is found among all open dialogs by the name
    // in its model. The first match wins, and a dialog without a model is skipped.
    for (TDialog d : platform::ListDialogs()) {
        const platform::TDialogModel* model = platform::FindDialogModel(d);
        if (model != nullptr && model->name == name) return d;
    }
    return platform::kNoWindow;
}

// Gives a step for Play's list, which runs later, while the dialog is open; index is therefore
// captured by value. A tab that cannot be selected fails the test without stopping it.
TStep Tab(int index) {
    return Do([index](TDialog d) { EXPECT_TRUE(platform::SelectTab(d, kAllSetupTabId, index)); });
}
// The page is looked up inside the step, not when the list is built, because the pages do not
// exist until the dialog opens. Only the pointer to the name is kept, so pass a string literal or
// something else that outlives the run.
TStep ClickOn(const char* page, int id) {
    return Do([page, id](TDialog) { EXPECT_TRUE(platform::ClickControl(Page(page), id)) << page << " " << id; });
}
TStep DragOn(const char* page, int id, int position) {
    return Do([page, id, position](TDialog) {
        EXPECT_TRUE(platform::DragSlider(Page(page), id, position, true)) << page << " " << id;
    });
}

class AllSetupDialogTest : public SettingsDialogFixture {};

// The figures follow from a slider that shows setting * 1000 / default and stores position *
// default / 1000. With a default of 2000, an autoSpeed of 1000 shows 500, and a drag to 250 stores
// 500. The steps read what the dialog shows first, then drag, then press OK.
TEST_F(AllSetupDialogTest, OpensOnTheLastTabAndTheSpeedPageCountsFromTheDefaults) {
    UseEnv("MOJISPEED 1000\nEFFECTSPEED 0\nAUTOSPEED 2000\n");
    WriteProgramRegInt("CONFIG_LASTPAGE", 2);
    TSettingWords& w = GetSettingWords();
    w.mojiSpeed = 2000;
    w.effectSpeed = 77;
    w.autoSpeed = 1000;
    int tab = -1, tabs = 0, moji = -1, effect = -1, autoSpeed = -1;
    // quickBoxes and ctrlBox start as the opposite of what is expected, so the test cannot pass if
    // the step that reads them never runs.
    bool screenShown = false, speedShown = true, quickBoxes = true, ctrlBox = true;
    Play({Do([&](TDialog d) {
              tab = platform::TabGetSelection(d, kAllSetupTabId);
              tabs = static_cast<int>(
                  platform::SendDlgItemMessage(d, kAllSetupTabId, platform::TCM_GETITEMCOUNT, 0, 0));
              screenShown = platform::IsWindowVisible(Page("SUB_SCREENOPTION"));
              speedShown = platform::IsWindowVisible(Page("SUB_SPEEDCONFIG"));
          }),
          Tab(0),
          Do([&](TDialog) {
              const TDialog speed = Page("SUB_SPEEDCONFIG");
              speedShown = platform::IsWindowVisible(speed);
              moji = platform::GetSliderPos(speed, kSpeedPageMojiId);
              effect = platform::GetSliderPos(speed, kSpeedPageEffectId);
              autoSpeed = platform::GetSliderPos(speed, kSpeedPageAutoId);
              quickBoxes = platform::HasDlgItem(speed, kSpeedPageQuickloadAskId) ||
                           platform::HasDlgItem(speed, kSpeedPageQuicksaveAskId);
              ctrlBox = platform::HasDlgItem(speed, kSpeedPageCtrlReadOnlyId);
          }),
          DragOn("SUB_SPEEDCONFIG", kSpeedPageMojiId, 500), DragOn("SUB_SPEEDCONFIG", kSpeedPageEffectId, 3000),
          DragOn("SUB_SPEEDCONFIG", kSpeedPageAutoId, 250), ClickOn("SUB_SPEEDCONFIG", kSpeedPageKeepSkipId),
          ClickNow(platform::IDOK)});
    // The built-in returns 0 even though the dialog closes with OK; the tests that call
    // OpenAllSetupDialog directly get the button's id instead.
    EXPECT_EQ(CallInt("all_setup_dialog", {}), 0);
    EXPECT_EQ(tab, 2) << "CONFIG_LASTPAGE";
    EXPECT_EQ(tabs, 4);
    EXPECT_TRUE(screenShown);
    EXPECT_TRUE(speedShown) << "tab 0 shows the speed page";
    EXPECT_EQ(moji, 2000) << "2000 at a default of 1000";
    EXPECT_EQ(effect, 0) << "a default of 0 shows 0";
    EXPECT_EQ(autoSpeed, 500) << "1000 at a default of 2000";
    EXPECT_FALSE(quickBoxes) << "QUICKLOAD_FAILSAFE 2 (absent) removes both";
    EXPECT_FALSE(ctrlBox) << "CTRLKEYDEF 0";
    EXPECT_EQ(w.mojiSpeed, 500);
    // The slider was dragged to 3000, yet a default of 0 gives no scale to convert a position by,
    // so 77 stays.
    EXPECT_EQ(w.effectSpeed, 77) << "a default of 0 keeps the setting";
    EXPECT_EQ(w.autoSpeed, 500);
    EXPECT_EQ(ReadProgramRegInt("MojiSpeed", -1), 500);
    EXPECT_EQ(ReadProgramRegInt("AutoSpeed", -1), 500);
    EXPECT_EQ(ReadProgramRegInt("KEEPFASTSKIP", -1), 1);
    // -1 is the fallback handed to the read, so getting it back means that OK wrote no value for a
    // box the page did not have.
    EXPECT_EQ(ReadProgramRegInt("QuickloadFailsafe", -1), -1) << "not touched";
    EXPECT_EQ(ReadProgramRegInt("QuicksaveFailsafe", -1), -1);
    EXPECT_EQ(ReadProgramRegInt("CONFIG_LASTPAGE", -1), 0);
    EXPECT_TRUE(platform::ListDialogs().empty()) << "the pages went with the dialog";
}

TEST_F(AllSetupDialogTest, VolumePageTakesItsControlsOnOkAndCancelKeepsThem) {
    // A value of 1 gives the speed page the two quick boxes that the test above finds removed.
    UseEnv("QUICKLOAD_FAILSAFE 1\n");
    TSettingWords& w = GetSettingWords();
    w.voiceMusicdownVol = 500;
    w.voiceContinue = 1;
    w.voicePanning = 0;
    w.musicVolume = 900;
    Play({Tab(1), DragOn("SUB_VOLUMECONFIG", kVolumePageMusicdownId, 300),
          DragOn("SUB_VOLUMECONFIG", kVolumePageMusicId, 100), ClickOn("SUB_VOLUMECONFIG", kVolumePageVoiceStopId),
          ClickOn("SUB_VOLUMECONFIG", kVolumePagePanningId), Tab(0),
          ClickOn("SUB_SPEEDCONFIG", kSpeedPageQuicksaveAskId), ClickNow(platform::IDOK)});
    EXPECT_EQ(OpenAllSetupDialog(), platform::IDOK);
    EXPECT_EQ(w.voiceMusicdownVol, 300);
    EXPECT_EQ(w.musicVolume, 100);
    // The stop box counts the other way round: clicking it takes voiceContinue from 1 to 0, while
    // the click on the panning box takes voicePanning from 0 to 1.
    EXPECT_EQ(w.voiceContinue, 0);
    EXPECT_EQ(w.voicePanning, 1);
    EXPECT_EQ(ReadProgramRegInt("VoiceMusicdownVol", -1), 300);
    EXPECT_EQ(ReadProgramRegInt("VoiceContinue", -1), 0);
    EXPECT_EQ(ReadProgramRegInt("VoicePanning", -1), 1);
    EXPECT_EQ(ReadProgramRegInt("MusicVolume", -1), 100);
    EXPECT_EQ(ReadProgramRegInt("QuickloadFailsafe", -1), 1) << "shown from QUICKLOAD_FAILSAFE, written on OK";
    EXPECT_EQ(ReadProgramRegInt("QuicksaveFailsafe", -1), 1) << "checked";

    Play({Tab(1), DragOn("SUB_VOLUMECONFIG", kVolumePageSoundId, 7), ClickOn("SUB_VOLUMECONFIG", kVolumePagePanningId),
          ClickNow(platform::IDCANCEL)});
    EXPECT_EQ(OpenAllSetupDialog(), platform::IDCANCEL);
    // The first run left 1 here, so the click would have made it 0 had Cancel taken the page.
    EXPECT_EQ(w.voicePanning, 1);
    EXPECT_NE(w.soundVolume, 7);
    // The first run ended on tab 0, so a 1 can only come from the cancelled run.
    EXPECT_EQ(ReadProgramRegInt("CONFIG_LASTPAGE", -1), 1) << "Cancel keeps the tab too";
}

TEST_F(AllSetupDialogTest, DefaultsReachOnlyThePageShownAndTheFontPageStoresItsBoxes) {
    CallInt("register_font_face", {Text("OwnFace")});
    // The face is chosen in another letter case than it was registered in; the check of the
    // selected face below expects the registered spelling.
    CallInt("set_font_name", {Text("ownface"), Int(0)});
    // Both values are the opposite of what the defaults button sets, so the reset shows in both
    // boxes.
    WriteProgramRegInt("FontAnti", 0);
    WriteProgramRegInt("FontBold", 1);
    bool before[2] = {true, false}, after[2] = {false, true};
    int mojiAfter = -1;
    std::string sample;
    Play({Tab(0), DragOn("SUB_SPEEDCONFIG", kSpeedPageMojiId, 4000), Tab(3),
          Do([&](TDialog) {
              const TDialog font = Page("SUB_SELFONT");
              before[0] = Checked(font, kFontPageAntiId);
              before[1] = Checked(font, kFontPageBoldId);
              sample = platform::GetDlgItemTextUtf8(font, kFontPageSampleLineId);
          }),
          ClickNow(1000),
          Do([&](TDialog) {
              after[0] = Checked(Page("SUB_SELFONT"), kFontPageAntiId);
              after[1] = Checked(Page("SUB_SELFONT"), kFontPageBoldId);
              // The speed page is no longer the one shown but is still open, so its slider can be
              // read and must hold the dragged 4000.
              mojiAfter = platform::GetSliderPos(Page("SUB_SPEEDCONFIG"), kSpeedPageMojiId);
          }),
          ClickOn("SUB_SELFONT", kFontPageShadowId), ClickNow(platform::IDOK)});
    EXPECT_EQ(CallInt("all_setup_dialog", {}), 0);
    EXPECT_FALSE(before[0]);
    EXPECT_TRUE(before[1]);
    EXPECT_EQ(sample, "- No Sample -") << "the registered face is selected";
    EXPECT_TRUE(after[0]);
    EXPECT_FALSE(after[1]);
    EXPECT_EQ(mojiAfter, 4000) << "the speed page is not reset";
    EXPECT_EQ(ReadProgramRegInt("FontAnti", -1), 1);
    // The reset checks this box and the later click clears it, so a 0 shows that OK stores the
    // boxes as they stand, not the defaults.
    EXPECT_EQ(ReadProgramRegInt("FontShadow", -1), 0) << "clicked after the reset";
    EXPECT_EQ(ReadProgramRegInt("Fuchidori", -1), 1);
    EXPECT_EQ(ReadProgramRegInt("FontBold", -1), 0);
    EXPECT_STREQ(GetSelectedFontFace().face, "OwnFace") << "the chosen entry's own spelling";
    EXPECT_EQ(GetFontPagePreview().charSet, 128);
}

TEST_F(AllSetupDialogTest, TheScreenPageOnANarrowScreenKeepsTheModeRadiosAndStoresItsBoxes) {
    platform::HeadlessSetScreenSize(1024, 768);
    // With this client size the screen page is SUB_SCREENOPTION_HALFHD, whereas the first test,
    // which sets no size, finds SUB_SCREENOPTION.
    UseEnv("CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\n");
    // Each flag starts as the opposite of its expected value, so a reading step that never ran
    // would fail the checks.
    bool large = true, middle = false, windowRadio = false, fullRadio = false, windowChecked = false;
    bool savePos = false;
    Play({Tab(2),
          Do([&](TDialog) {
              const TDialog page = Page("SUB_SCREENOPTION_HALFHD");
              large = platform::IsDlgItemEnabled(page, kScreenPageSize1280Id);
              middle = platform::IsDlgItemEnabled(page, kScreenPageSize1024Id);
              windowRadio = platform::IsDlgItemEnabled(page, kScreenPageWindowId);
              fullRadio = platform::IsDlgItemEnabled(page, kScreenPageFullId);
              windowChecked = Checked(page, kScreenPageWindowId);
              savePos = Checked(page, kScreenPageSavePosId);
          }),
          ClickOn("SUB_SCREENOPTION_HALFHD", kScreenPageSavePosId),
          ClickOn("SUB_SCREENOPTION_HALFHD", kScreenPageSize1024Id), ClickNow(platform::IDOK)});
    EXPECT_EQ(OpenAllSetupDialog(), platform::IDOK);
    // The screen size belongs to the backend, not to the dialog, so it is widened again here or
    // the narrow screen would outlast the dialog.
    platform::HeadlessSetScreenSize(1920, 1080);
    EXPECT_FALSE(large) << "1280x720 does not fit a 1024-wide screen";
    EXPECT_TRUE(middle);
    EXPECT_TRUE(windowRadio);
    EXPECT_TRUE(fullRadio);
    EXPECT_TRUE(windowChecked) << "the window is shown";
    EXPECT_TRUE(savePos) << "SaveScreenpos defaults to 1";
    // The box was shown checked and then clicked once, so OK stores 0.
    EXPECT_EQ(ReadProgramRegInt("SaveScreenpos", -1), 0);
    EXPECT_EQ(ReadProgramRegInt("RegSyukusyou", -1), 1);
}

}  // namespace
