// The stand-alone setting dialogs driven as the player drives them: each
// shows the words, takes the controls on OK and writes them, keeps them on
// Cancel (a right click too) and puts the controls to their defaults with
// 1000; the environment's gender keys shape the volume dialog, the voice
// names shape VOICE_SETUP, and SELFONT lists the registered faces first;
// EXTRASETUP stores its radio groups and check boxes; the screen options
// list the full-screen modes for the monitor and store the one chosen.
#include "shell/setting_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/archives.h"
#include "engine/skip_modes.h"
#include "platform/dialog.h"
#include "platform/dialog_internal.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_control.h"
#include "platform/path_resolver.h"
#include "platform/sound_mixer.h"
#include "platform/text_codec.h"
#include "platform/time.h"
#include "platform/window.h"
#include "resources/config_dialogs.h"
#include "resources/setting_dialogs.h"
#include "shell/config_dialogs.h"
#include "shell/startup.h"
#include "shell/all_builtins.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/font_choice.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"
#include "shell/services/setting_words.h"
#include "sound/sound_device.h"
#include "sound/sound_reset.h"
#include "sound/sound_slots.h"
#include "sound/sound_streams.h"
#include "sound/stream_thread.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/shell/dialog_driver.h"
#include "tests/support/scratch.h"
#include "tools/sound_encoders.h"

namespace {

// Opens each setting dialog for real and lets a list of queued steps act as the player; Play takes
// the list, and the steps run inside the modal Open call, which returns the id that ended the
// dialog. Most tests have the same shape: words or registry values are prepared, a Look step
// copies what the controls show into locals, further steps move the controls, and after the call
// the words and the registry are compared. The same dialog is then opened again and cancelled, to
// see what must stay. Words and registry are checked apart, because some dialogs change the words
// before OK.
TStep Drag(int id, int position) {
    return Do([id, position](TDialog d) { EXPECT_TRUE(platform::DragSlider(d, id, position, true)) << id; });
}
// The defaults button (VOICE_SETUP has none on its face, but answers 1000).
TStep Defaults() {
    // Sends the command itself and does not click a control, so it also works in a dialog whose
    // face has no such button. The message is posted, not handled on the spot, so tests read the
    // result in a later step.
    return Do([](TDialog d) { platform::PostMessage(d, platform::WM_COMMAND, kSettingDefaultsId, 0); });
}
// Look steps may capture the test's locals by reference: they run while the test waits in the Open
// call, so the locals are still alive.
TStep Look(std::function<void(TDialog)> look) { return Do(std::move(look)); }

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class SettingDialogsTest : public SettingsDialogFixture {};

// ---- SPEEDCONFIG -------------------------------------------------------------

TEST_F(SettingDialogsTest, SpeedConfigTakesTheSlidersOnOkAndKeepsTheWordsOnCancel) {
    // The environment's speeds, 800, 600 and 400, differ from the words set below. The sliders can
    // therefore be seen to open at the words and to reach the environment's values only through
    // the defaults command.
    UseEnv("CTRLKEYDEF 1\nEFFECTSPEED 800\nMOJISPEED 600\nAUTOSPEED 400\n");
    TSettingWords& w = GetSettingWords();
    w.effectSpeed = 100;
    w.mojiSpeed = 200;
    w.autoSpeed = 300;
    std::string caption;
    int shown[3] = {};
    int maximum = 0;
    // Starts as the opposite of what is expected, so the check fails if the Look step did not run.
    bool box = true;
    // The first step, so it reads the controls before any drag has moved them.
    Play({Look([&](TDialog d) {
              caption = platform::ToUtf8(platform::GetWindowText(d));
              shown[0] = platform::GetSliderPos(d, kSpeedEffectId);
              shown[1] = platform::GetSliderPos(d, kSpeedMojiId);
              shown[2] = platform::GetSliderPos(d, kSpeedAutoId);
              maximum = static_cast<int>(platform::SendDlgItemMessage(d, kSpeedAutoId, platform::TBM_GETRANGEMAX, 0, 0));
              box = Checked(d, kSpeedCtrlReadOnlyId);
          }),
          Drag(kSpeedEffectId, 4500), Drag(kSpeedMojiId, 0), Drag(kSpeedAutoId, 9999), ClickNow(kSpeedCtrlReadOnlyId),
          ClickNow(platform::IDOK)});
    // Modal: all steps above have run by the time this returns, and the locals they fill may be
    // read from here on.
    EXPECT_EQ(OpenSpeedConfigDialog(), platform::IDOK);
    EXPECT_EQ(caption, "スピード設定");
    EXPECT_EQ(shown[0], 100);
    EXPECT_EQ(shown[1], 200);
    EXPECT_EQ(shown[2], 300);
    EXPECT_EQ(maximum, 5000);
    EXPECT_FALSE(box) << "the fast-mode flag starts off";
    EXPECT_EQ(w.effectSpeed, 4500);
    // 0 is a valid speed and is stored as such, not taken for "nothing set".
    EXPECT_EQ(w.mojiSpeed, 0);
    EXPECT_EQ(w.autoSpeed, 5000) << "the slider stops at its end";
    EXPECT_EQ(ReadProgramRegInt("EffectSpeed", -1), 4500);
    // The registry gets the slider's position, 5000, and not the 9999 the drag asked for.
    EXPECT_EQ(ReadProgramRegInt("AutoSpeed", -1), 5000);
    // The box started unchecked and was clicked once, so OK sets the flag and stores it.
    EXPECT_EQ(GetFastModeFlg_AR(), 1);
    EXPECT_EQ(ReadProgramRegInt("FastModeFlg_AR", -1), 1);

    // Defaults, then Cancel: nothing changes.
    int defaults[3] = {};
    bool defaultBox = false;
    // Look comes after Defaults and before Cancel, so it sees the default positions while the
    // dialog is still open.
    Play({Defaults(), Look([&](TDialog d) {
              defaults[0] = platform::GetSliderPos(d, kSpeedEffectId);
              defaults[1] = platform::GetSliderPos(d, kSpeedMojiId);
              defaults[2] = platform::GetSliderPos(d, kSpeedAutoId);
              defaultBox = Checked(d, kSpeedCtrlReadOnlyId);
          }),
          ClickNow(platform::IDCANCEL)});
    EXPECT_EQ(OpenSpeedConfigDialog(), platform::IDCANCEL);
    EXPECT_EQ(defaults[0], 800);
    EXPECT_EQ(defaults[1], 600);
    EXPECT_EQ(defaults[2], 400);
    EXPECT_TRUE(defaultBox) << "CTRLKEYDEF 1";
    // The slider stood at 800 when the dialog was cancelled; the word keeps the 4500 from the
    // first OK.
    EXPECT_EQ(w.effectSpeed, 4500);
    EXPECT_EQ(ReadProgramRegInt("EffectSpeed", -1), 4500);
    EXPECT_EQ(GetFastModeFlg_AR(), 1);

    // A right click is Cancel too.
    Play({Drag(kSpeedEffectId, 1), Do([](TDialog d) { platform::RightClickDialog(d, 5, 5); })});
    // The slider was moved to 1 before the right click, so a dialog that took its controls on this
    // way out would show 1 here.
    EXPECT_EQ(OpenSpeedConfigDialog(), platform::IDCANCEL);
    EXPECT_EQ(w.effectSpeed, 4500);
}

TEST_F(SettingDialogsTest, SpeedConfigHasNoFastModeBoxWithoutCtrlKeyDef) {
    // Starts at 1 so that a loss can be seen: if OK treated the absent box as an unchecked one,
    // the flag would fall to 0.
    SetFastModeFlg_AR(1);
    bool hasBox = true;
    Play({Look([&](TDialog d) { hasBox = platform::HasDlgItem(d, kSpeedCtrlReadOnlyId); }), ClickNow(platform::IDOK)});
    EXPECT_EQ(OpenSpeedConfigDialog(), platform::IDOK);
    EXPECT_FALSE(hasBox);
    EXPECT_EQ(GetFastModeFlg_AR(), 1) << "OK leaves the flag alone";
}

// ---- VOLUMECONFIG ------------------------------------------------------------

TEST_F(SettingDialogsTest, VolumeConfigTakesTheControlsOnOkAndKeepsTheWordsOnCancel) {
    UseEnv("MUSICVOL 111\nVOICEVOL 222\nSOUNDVOL 333\nISPLAYSOUND 0\n");
    // The volumes and switches differ from the environment's values, so the first Look shows the
    // words and the later one the defaults.
    TSettingWords& w = GetSettingWords();
    w.musicVolume = 500;
    w.voiceVolume = 600;
    w.soundVolume = 700;
    w.talkMale = 1;
    w.talkFemale = 0;
    w.playMusic = 1;
    w.playSound = 1;
    // The boxes say "off" while the words say "on", so each box shows the opposite of its word:
    // talkMale 1 is unchecked and talkFemale 0 is checked.
    bool boxes[4] = {};
    std::string female;
    Play({Look([&](TDialog d) {
              boxes[0] = Checked(d, kVolumeMaleOffId);
              boxes[1] = Checked(d, kVolumeFemaleOffId);
              boxes[2] = Checked(d, kVolumeMusicOffId);
              boxes[3] = Checked(d, kVolumeSoundOffId);
              female = platform::GetDlgItemTextUtf8(d, kVolumeFemaleOffId);
          }),
          Drag(kVolumeMusicId, 10), Drag(kVolumeVoiceId, 20), Drag(kVolumeSoundId, 30), ClickNow(kVolumeMaleOffId),
          ClickNow(kVolumeFemaleOffId), ClickNow(kVolumeMusicOffId), ClickNow(platform::IDOK)});
    EXPECT_EQ(OpenVolumeConfigDialog(), platform::IDOK);
    EXPECT_FALSE(boxes[0]);
    EXPECT_TRUE(boxes[1]) << "checked means female voices off";
    EXPECT_FALSE(boxes[2]);
    EXPECT_FALSE(boxes[3]);
    EXPECT_EQ(female, "女性の音声をＯＦＦ");
    EXPECT_EQ(w.musicVolume, 10);
    EXPECT_EQ(w.voiceVolume, 20);
    EXPECT_EQ(w.soundVolume, 30);
    // The click checked the male box, so its word went from 1 to 0; the same click unchecked the
    // female box, and its word went from 0 to 1.
    EXPECT_EQ(w.talkMale, 0);
    EXPECT_EQ(w.talkFemale, 1);
    EXPECT_EQ(w.playMusic, 0);
    // Its box was not clicked, so the word comes through OK as it was.
    EXPECT_EQ(w.playSound, 1);
    struct TStored {
        const char* name;
        int value;
    };
    // The seven values must match the words checked above. The default -1 is none of them, so a
    // value that was not written is noticed.
    for (const TStored& s : {TStored{"MusicVolume", 10}, TStored{"VoiceVolume", 20}, TStored{"SoundVolume", 30},
                             TStored{"TalkMale", 0}, TStored{"TalkFemale", 1}, TStored{"PlayMusic", 0},
                             TStored{"PlaySound", 1}})
        EXPECT_EQ(ReadProgramRegInt(s.name, -1), s.value) << s.name;

    // Defaults put the controls to the environment's values and the four
    // switches in memory at once; Cancel keeps the volumes and writes
    // nothing.
    int sliders[3] = {};
    bool defaults[4] = {};
    // No control is clicked between the defaults command and Cancel, so whatever has changed
    // afterwards was changed by the command alone.
    Play({Defaults(), Look([&](TDialog d) {
              sliders[0] = platform::GetSliderPos(d, kVolumeMusicId);
              sliders[1] = platform::GetSliderPos(d, kVolumeVoiceId);
              sliders[2] = platform::GetSliderPos(d, kVolumeSoundId);
              defaults[0] = Checked(d, kVolumeMaleOffId);
              defaults[1] = Checked(d, kVolumeFemaleOffId);
              defaults[2] = Checked(d, kVolumeMusicOffId);
              defaults[3] = Checked(d, kVolumeSoundOffId);
          }),
          ClickNow(platform::IDCANCEL)});
    EXPECT_EQ(OpenVolumeConfigDialog(), platform::IDCANCEL);
    EXPECT_EQ(sliders[0], 111);
    EXPECT_EQ(sliders[1], 222);
    EXPECT_EQ(sliders[2], 333);
    EXPECT_FALSE(defaults[0]);
    EXPECT_FALSE(defaults[1]);
    EXPECT_FALSE(defaults[2]);
    EXPECT_TRUE(defaults[3]) << "ISPLAYSOUND 0";
    // The volume sliders reach the words only on OK: the slider stood at 111, and the word is
    // still 10.
    EXPECT_EQ(w.musicVolume, 10);
    // Was 0 after the first OK. The defaults command set the switches in memory at once, and
    // Cancel does not take that back.
    EXPECT_EQ(w.talkMale, 1);
    EXPECT_EQ(w.playMusic, 1);
    EXPECT_EQ(w.playSound, 0);
    // The registry still holds 1 while the word is 0, so the next load would bring the old switch
    // back. TalkMale is split the same way, 0 stored and 1 in memory.
    EXPECT_EQ(ReadProgramRegInt("PlaySound", -1), 1);
    EXPECT_EQ(ReadProgramRegInt("TalkMale", -1), 0);
}

TEST_F(SettingDialogsTest, VolumeConfigVoiceBoxesFollowTheGenderKeys) {
    struct TCase {
        const char* env;
        bool maleBox;
        const char* maleText;
        const char* femaleText;
        const char* shows;
    };
    const TCase cases[] = {
        {"", true, "男性の音声をＯＦＦ", "女性の音声をＯＦＦ", "two voice boxes"},
        {"GENDERFREE 1\n", false, "", "音声をＯＦＦ", "one box for every voice"},
        {"GENDERFREE 1\nALTGENDER 主人公の声をＯＦＦ\n", true, "主人公の声をＯＦＦ", "音声をＯＦＦ",
         "ALTGENDER names the first box"},
    };
    for (const TCase& c : cases) {
        // The environment text is engine text, as the file holds it.
        UseEnv(platform::FromUtf8(c.env));
        // Set again for each case, so the female box opens unchecked and a single click must give
        // 0.
        GetSettingWords().talkFemale = 1;
        bool maleBox = false;
        std::string maleText, femaleText;
        Play({Look([&](TDialog d) {
                  maleBox = platform::HasDlgItem(d, kVolumeMaleOffId);
                  // When the dialog has no such control the text comes back empty, which is what
                  // the GENDERFREE row without ALTGENDER expects.
                  maleText = platform::GetDlgItemTextUtf8(d, kVolumeMaleOffId);
                  femaleText = platform::GetDlgItemTextUtf8(d, kVolumeFemaleOffId);
              }),
              ClickNow(kVolumeFemaleOffId), ClickNow(platform::IDOK)});
        EXPECT_EQ(OpenVolumeConfigDialog(), platform::IDOK) << c.shows;
        EXPECT_EQ(maleBox, c.maleBox) << c.shows;
        EXPECT_EQ(maleText, c.maleText) << c.shows;
        EXPECT_EQ(femaleText, c.femaleText) << c.shows;
        // Whatever the box is called, and also where it is the only one, it works on talkFemale.
        EXPECT_EQ(GetSettingWords().talkFemale, 0) << c.shows << ": the box switches female voices";
    }
}

// The music slider is heard at once, and stays applied after Cancel.
TEST_F(SettingDialogsTest, VolumeConfigAppliesTheMusicSliderWhileItMoves) {
    const std::string game = MakeScratchFolder("setting-dialog-game");
    std::vector<int16_t> samples(2 * 22050, 1000);
    ASSERT_TRUE(WriteWholeFile(game + "/bgm.wav", EncodePcmWav(samples, 2, 22050)));
    SetDataDir(platform::DiskPathToEngine(game).c_str());
    platform::UseVirtualClock(true);
    // The output has to be chosen before the device is initialised, so the device opens on the
    // headless one.
    platform::SelectAudioOutput(&platform::kHeadlessAudioOutput);
    ASSERT_EQ(InitSoundDevice(), 0);
    StopAllStreams();
    TSettingWords& w = GetSettingWords();
    w.playMusic = 1;
    // At full volume before the stream starts, so the later 250 can come only from the slider.
    w.musicVolume = 1000;
    CallInt("music", {Text("bgm")});
    const int32_t music = GetSoundSlot(kSlotMusic).streamId;
    // Stops the test here if the music did not start; no later check would mean anything without a
    // stream.
    ASSERT_NE(music, 0);
    int32_t heard = -1;
    // Passes false where Drag passes true, so the slider is moved without the drag being finished.
    // The next step then reads the stream's volume while the dialog is still open.
    Play({Do([](TDialog d) { platform::DragSlider(d, kVolumeMusicId, 250, false); }),
          Look([&](TDialog) { heard = FindStream(music) != nullptr ? FindStream(music)->volume : -1; }),
          ClickNow(platform::IDCANCEL)});
    EXPECT_EQ(OpenVolumeConfigDialog(), platform::IDCANCEL);
    EXPECT_EQ(heard, 250);
    EXPECT_EQ(w.musicVolume, 1000) << "Cancel keeps the word";
    ASSERT_NE(FindStream(music), nullptr);
    // Word and stream now disagree: the word is 1000 again what the next start would use, while
    // the running stream goes on at 250.
    EXPECT_EQ(FindStream(music)->volume, 250);
    // Sounds and streams end before the device is released, and the device before its output is
    // taken away.
    ResetSound();
    StopAllStreams();
    ReleaseSoundDevice();
    platform::SelectAudioOutput(nullptr);
    SetDataDir("");
    std::filesystem::remove_all(game);
}

// ---- VOICE_SETUP -------------------------------------------------------------

TEST_F(SettingDialogsTest, VoiceSetupShowsTheNamedCharactersAndStoresTheirLevels) {
    CallInt("voice_setup", {Text(Sj("ヒロイン")), Text("B"), Text("C")});
    // The second label is empty and the third is set, so a label has to stay with its index and
    // must not move up into the gap.
    CallInt("voice_text_setup", {Text(Sj("本編")), Text(""), Text("extra")});
    TSettingWords& w = GetSettingWords();
    // Character B starts switched off, so one box can be seen to open checked while the switch for
    // all voices is off.
    w.voiceSetupLvl[1] = 0;
    w.talkFemale = 1;
    int boxes = 0;
    std::string first, label0, label2;
    // Each flag starts as the opposite of its expected value, so a Look step that did not run
    // cannot pass.
    bool secondChecked = false, allOff = true, label0Shown = false;
    bool afterDefaults[4] = {true, true, true, true};
    Play({Look([&](TDialog d) {
              // Asks for every possible box id and counts the controls that exist; three names
              // must give exactly three.
              for (int k = 0; k < kVoiceSetupBoxCount; ++k) boxes += platform::HasDlgItem(d, GetVoiceSetupBoxId(k)) ? 1 : 0;
              first = platform::GetDlgItemTextUtf8(d, GetVoiceSetupBoxId(0));
              secondChecked = Checked(d, GetVoiceSetupBoxId(1));
              allOff = Checked(d, kVoiceSetupAllOffId);
              label0 = platform::GetDlgItemTextUtf8(d, GetVoiceSetupLabelId(0));
              label2 = platform::GetDlgItemTextUtf8(d, GetVoiceSetupLabelId(2));
              label0Shown = platform::IsDlgItemShown(d, GetVoiceSetupLabelId(0));
          }),
          ClickNow(GetVoiceSetupBoxId(0)), ClickNow(kVoiceSetupAllOffId), Defaults(), Look([&](TDialog d) {
              // The first three places hold the characters' boxes and the fourth the box that
              // switches off every voice. Box 0 and that last one were clicked just before the
              // defaults command, and box 1 was checked from the start.
              for (int k = 0; k < 3; ++k) afterDefaults[k] = Checked(d, GetVoiceSetupBoxId(k));
              afterDefaults[3] = Checked(d, kVoiceSetupAllOffId);
          }),
          ClickNow(GetVoiceSetupBoxId(2)), ClickNow(kVoiceSetupAllOffId), ClickNow(platform::IDOK)});
    // After the defaults all boxes are clear. The steps then click box 2 and the box for every
    // voice, so OK must leave levels 1000, 1000 and 0 and turn the female voices off.
    EXPECT_EQ(OpenVoiceSetupDialog(), platform::IDOK);
    EXPECT_EQ(boxes, 3) << "only the named characters have boxes";
    EXPECT_EQ(first, "ヒロイン");
    EXPECT_TRUE(secondChecked) << "level 0 shows as voice off";
    EXPECT_FALSE(allOff);
    EXPECT_EQ(label0, "本編");
    EXPECT_TRUE(label0Shown);
    EXPECT_EQ(label2, "extra");
    for (bool checked : afterDefaults) EXPECT_FALSE(checked) << "1000 unchecks every box";
    EXPECT_EQ(w.voiceSetupLvl[0], 1000);
    EXPECT_EQ(w.voiceSetupLvl[1], 1000);
    EXPECT_EQ(w.voiceSetupLvl[2], 0);
    // The last character has no name and so no box, yet its level is a full 1000 after OK.
    EXPECT_EQ(w.voiceSetupLvl[29], 1000);
    EXPECT_EQ(w.talkFemale, 0);
    EXPECT_EQ(ReadProgramRegInt("VoiceSetupLvl2", -1), 0);
    EXPECT_EQ(ReadProgramRegInt("VoiceSetupLvl1", -1), 1000);
    EXPECT_EQ(ReadProgramRegInt("TalkFemale", -1), 0);
    // The same switch is stored under two names, and both have to agree.
    EXPECT_EQ(ReadProgramRegInt("IsTalkFemale", -1), 0);
    // The character's own level is 1000, but the general switch is off and wins.
    EXPECT_EQ(CallInt("get_voice_setup", {Int(0)}), 0) << "every voice is off now";

    // A right click cancels: nothing changes.
    Play({ClickNow(GetVoiceSetupBoxId(0)), Do([](TDialog d) { platform::RightClickDialog(d, 5, 5); })});
    // Box 0 was clicked before the right click; had the dialog taken it, level 0 would now be 0.
    EXPECT_EQ(OpenVoiceSetupDialog(), platform::IDCANCEL);
    EXPECT_EQ(w.voiceSetupLvl[0], 1000);
    EXPECT_EQ(ReadProgramRegInt("VoiceSetupLvl0", -1), 1000);
}

// ---- SELFONT -----------------------------------------------------------------

TEST_F(SettingDialogsTest, FontDialogListsRegisteredFacesFirstAndTakesTheChoiceOnOk) {
    // Registered with capitals and asked for below in small letters, so finding it needs a
    // comparison that ignores case.
    CallInt("register_font_face", {Text("MyOwnFace")});
    std::string caption, firstEntry, nameLine, sampleLine, secondEntry, secondSample;
    int count = 0, selected = -1;
    TPreviewFont preview;
    Play({Look([&](TDialog d) {
              caption = platform::FindDialogModel(d)->captionUtf8;  // Korean: not engine text
              count = platform::ComboGetCount(d, kSelectFontComboId);
              selected = platform::ComboGetSelection(d, kSelectFontComboId);
              firstEntry = platform::ComboGetText(d, kSelectFontComboId, 0);
              // Nothing has been chosen yet, so the line shows the face as the caller spelled it,
              // "myownface", and not as the list spells it.
              nameLine = platform::GetDlgItemTextUtf8(d, kSelectFontNameLineId);
              sampleLine = platform::GetDlgItemTextUtf8(d, kSelectFontSampleLineId);
          }),
          Do([](TDialog d) { platform::SelectComboItem(d, kSelectFontComboId, 1); }),
          Look([&](TDialog d) {
              secondEntry = platform::ComboGetText(d, kSelectFontComboId, 1);
              // Appended behind a bar, so one string records the line before and after the choice.
              nameLine += "|" + platform::GetDlgItemText(d, kSelectFontNameLineId);
              secondSample = platform::GetDlgItemTextUtf8(d, kSelectFontSampleLineId);
              preview = GetFontDialogPreview();
          }),
          ClickNow(platform::IDOK)});
    // The steps choose entry 1, so the built-in has to return that entry and not the name it was
    // called with.
    EXPECT_EQ(CallText("font_dialog$", {Text("myownface"), Int(1)}), secondEntry);
    EXPECT_EQ(caption, "글꼴 선택");
    EXPECT_EQ(firstEntry, "MyOwnFace") << "registered faces come first";
    EXPECT_EQ(selected, 0) << "the selected face matches ignoring case";
    // Stops the test if the list is too short, because the steps relied on an entry 1.
    ASSERT_GE(count, 2) << "the Korean fonts installed by set-up are listed";
    EXPECT_EQ(nameLine, "myownface|" + secondEntry);
    EXPECT_EQ(sampleLine, "- No Sample -") << "a registered face has no sample";
    EXPECT_EQ(secondSample, "「글꼴 확인 테스트. 1234」");
    // The preview was copied after the choice, so it describes the second entry and not the
    // registered face shown first.
    EXPECT_EQ(preview.face, secondEntry);
    EXPECT_EQ(preview.width, 10) << "proportional";
    EXPECT_EQ(preview.pitch, 2);
    EXPECT_EQ(preview.height, 24);
    EXPECT_EQ(preview.charSet, 0x81);
    // The 1 was the second argument of font_dialog$; choosing another face leaves it as it was.
    EXPECT_EQ(GetSelectedFontFace().proportional, 1);

    // Cancel gives back the face the call set.
    Play({Do([](TDialog d) { platform::SelectComboItem(d, kSelectFontComboId, 1); }), ClickNow(platform::IDCANCEL)});
    // Entry 1 was selected before Cancel. The name returned is the one given to the call, although
    // no such face is in the list.
    EXPECT_EQ(CallText("font_dialog$", {Text("Kept"), Int(0)}), "Kept");
}

TEST_F(SettingDialogsTest, FontListTakesOnlyKoreanScalableFamiliesOfThePitchWanted) {
    CallInt("register_font_face", {Text("Owned")});
    // Named here so that one row can show a proportional face accepted for a fixed list, where
    // NanumGothic is refused.
    CallInt("set_font_always_listed", {Text("Always")});
    struct TCase {
        int proportional;
        const char* family;
        bool fixed;
        bool scalable;
        bool korean;
        bool listed;
        const char* shows;
    };
    // Each refused row fails for one reason. The two Nanum faces appear under both pitches: a
    // proportional list takes both, a fixed list only the coding face.
    const TCase cases[] = {
        {1, "NanumGothic", false, true, true, true, "a proportional Korean face"},
        {1, "NanumGothicCoding", true, true, true, true, "a proportional list takes fixed faces too"},
        {0, "NanumGothic", false, true, true, false, "a fixed list wants fixed faces"},
        {0, "NanumGothicCoding", true, true, true, true, "a fixed Korean face"},
        {0, "Always", false, true, true, true, "the always-listed face passes the pitch test"},
        {1, "IPAGothic", true, true, false, false, "not Korean"},
        {1, "@NanumGothic", false, true, true, false, "a vertical face"},
        {1, "Fixed", true, false, true, false, "a bitmap font"},
        {1, "owned", false, true, true, false, "registered already (case ignored)"},
    };
    for (const TCase& c : cases) {
        // The filter is not told the wanted pitch directly; it takes it from the selected font, so
        // the choice is set again for each row. The name "x" has no part in the result.
        CallInt("set_font_name", {Text("x"), Int(c.proportional)});
        EXPECT_EQ(IsListedFontFamily(c.family, c.fixed, c.scalable, c.korean), c.listed) << c.shows;
    }
}

// ---- EXTRASETUP --------------------------------------------------------------

TEST_F(SettingDialogsTest, ExtraSetupShowsAndStoresEveryGroup) {
    WriteProgramRegInt("WindowColor", 9);  // no such colour: none checked
    WriteProgramRegInt("KokkaWait", 1);
    WriteProgramRegInt("HSceneYuri", 2);
    WriteProgramRegInt("HOnseiFemale", 1);
    // Each flag starts as the opposite of its expected value, except anyColour, which the Look
    // step clears before it gathers the colours.
    bool anyColour = true, waitShown = false, yuriShown = false, femaleShown = false, maleShown = true;
    Play({Look([&](TDialog d) {
              anyColour = false;
              const TExtraSetupGroup& colours = GetExtraSetupGroup(0);
              // Goes through all ids of the group, so one checked colour is enough to make the
              // flag true.
              for (size_t k = 0; k < colours.count; ++k) anyColour = anyColour || Checked(d, colours.ids[k]);
              waitShown = Checked(d, 1082);
              yuriShown = Checked(d, 1088);
              femaleShown = Checked(d, kExtraSetupFemaleCutId);
              maleShown = Checked(d, kExtraSetupMaleCutId);
          }),
          ClickNow(1083), ClickNow(1085), ClickNow(1090), ClickNow(kExtraSetupMaleCutId), ClickNow(platform::IDOK)});
    EXPECT_EQ(OpenExtraSetupDialog(), platform::IDOK);
    // Opening the dialog with a bad stored value must not pick a colour for the player.
    EXPECT_FALSE(anyColour) << "a stored 9 checks no colour";
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(yuriShown);
    EXPECT_TRUE(femaleShown);
    EXPECT_FALSE(maleShown);
    struct TStored {
        const char* name;
        int value;
        const char* shows;
    };
    // KokkaWait, HSceneYuri and HOnseiFemale were not clicked and must come back as they were
    // stored. In the HSceneNormal group two radios were clicked and only the later one counts,
    // giving 2. WindowColor changes from 9 to 0 though nobody touched it, because OK stores a
    // group without a choice as 0.
    const TStored stored[] = {
        {"WindowColor", 0, "none checked stores 0"},
        {"KokkaWait", 1, "kept"},
        {"HSceneNormal", 2, "the last radio clicked in its group"},
        {"HSceneYuri", 2, "another group untouched by the clicks"},
        {"SpkCont", 0, "clicked"},
        {"HOnseiMale", 1, "checked"},
        {"HOnseiFemale", 1, "kept"},
    };
    for (const TStored& s : stored) EXPECT_EQ(ReadProgramRegInt(s.name, -1), s.value) << s.name << ": " << s.shows;

    // Cancel writes nothing.
    Play({ClickNow(1091), ClickNow(1055), Do([](TDialog d) { platform::RightClickDialog(d, 5, 5); })});
    // Both clicks before the right click would have changed a stored value; SpkCont and
    // WindowColor still hold the 0 written by the earlier OK.
    EXPECT_EQ(OpenExtraSetupDialog(), platform::IDCANCEL);
    EXPECT_EQ(ReadProgramRegInt("SpkCont", -1), 0);
    EXPECT_EQ(ReadProgramRegInt("WindowColor", -1), 0);
}

// ---- SCREENOPTION ------------------------------------------------------------

std::vector<std::string> ModeLabels(TDialog d) {
    // Kept in the order of the list, so an index into the result is also the index to select in
    // the combo box.
    std::vector<std::string> labels;
    for (int k = 0; k < platform::ComboGetCount(d, kScreenModeListId); ++k)
        labels.push_back(platform::ComboGetTextUtf8(d, kScreenModeListId, k));
    return labels;
}

TEST_F(SettingDialogsTest, ScreenOptionsListTheMonitorsModesAndStoreTheChoice) {
    platform::HeadlessSetScreenSize(1920, 1080);  // a 16:9 monitor: class 2
    // The game's size decides which modes are listed: 640 x 480 is smaller than 800 x 600 and must
    // be left out, while 1024 x 768 is offered.
    UseEnv("CLIENT_WIDTH 800\nCLIENT_HEIGHT 600\nFITTOSCREEN 1\n");
    std::vector<std::string> labels;
    int selected = -1;
    bool fitBox = false;
    // Stays -1 when the wanted mode is not listed; the check after the call stops the test in that
    // case.
    int chosen = -1;
    Play({Look([&](TDialog d) {
              labels = ModeLabels(d);
              selected = platform::ComboGetSelection(d, kScreenModeListId);
              fitBox = platform::HasDlgItem(d, kScreenFitId);
              // The mode is found by its label, because its position depends on how many modes
              // come before it.
              for (size_t k = 0; k < labels.size(); ++k)
                  if (labels[k] == "1024x768 32Bit 60Hz") chosen = static_cast<int>(k);
              platform::SelectComboItem(d, kScreenModeListId, chosen);
          }),
          ClickNow(kScreenTopmostId), ClickNow(platform::IDOK)});
    EXPECT_EQ(ShowScreenOptionDialog(window_, "SCREENOPTION"), platform::IDOK);
    // Protects the reads of labels[0] to labels[4] below.
    ASSERT_GE(labels.size(), 5u);
    EXPECT_EQ(labels[0], "표준(4:3 우선)/고속");
    EXPECT_EQ(labels[1], "표준(16:10 우선)/고속");
    EXPECT_EQ(labels[2], "표준(16:9 우선)/고속");
    EXPECT_EQ(labels[3], "와이드지원 - 최적화 확대/약간 고속") << "800 x 600 on a screen of 1024 x 768 or more";
    EXPECT_NE(labels[4], "와이드지원 - 최적화 확대 2/중속") << "only for a class-1 monitor";
    // The standard entries come in the order 4:3, 16:10, 16:9, so class 2 is the entry with index
    // 2.
    EXPECT_EQ(selected, 2) << "the monitor's class";
    EXPECT_TRUE(fitBox);
    for (const std::string& label : labels) EXPECT_NE(label, "640x480 32Bit 60Hz") << "below the game's size";
    // Entries 0 to 3 are the fixed choices checked above, so a real screen mode can only come
    // after them.
    ASSERT_GT(chosen, 3);
    EXPECT_EQ(ReadProgramRegInt("RegWidth3", -1), 1024);
    EXPECT_EQ(ReadProgramRegInt("RegHeight3", -1), 768);
    EXPECT_EQ(ReadProgramRegInt("FullScWide5", -1), 0) << "1024 x 768 is not wide";
    EXPECT_EQ(ReadProgramRegInt("FullScFreq", -1), 60);
    EXPECT_EQ(ReadProgramRegInt("FullScBits", -1), 32);
    // The topmost box was clicked in the same run and takes effect with OK.
    EXPECT_EQ(IsTopmost(), 1);

    // The enlarged wide mode sets the fit from the monitor's class; the
    // mode list then shows the stored mode selected.
    int reopened = -1;
    Play({Look([&](TDialog d) {
              // Read before the new selection is made, so it shows which entry the dialog found
              // for the mode stored last time.
              reopened = platform::ComboGetSelection(d, kScreenModeListId);
              platform::SelectComboItem(d, kScreenModeListId, 3);
          }),
          ClickNow(platform::IDOK)});
    EXPECT_EQ(ShowScreenOptionDialog(window_, "SCREENOPTION"), platform::IDOK);
    EXPECT_EQ(reopened, chosen);
    EXPECT_EQ(ReadProgramRegInt("FullScreenFit", -1), 3) << "class 2 + 1";
    // The entry with index 3 is stored as 3, in place of the 0 that the plain 1024 x 768 mode had
    // left.
    EXPECT_EQ(ReadProgramRegInt("FullScWide5", -1), 3);

    // Cancel stores nothing.
    Play({Do([](TDialog d) { platform::SelectComboItem(d, kScreenModeListId, 0); }), ClickNow(platform::IDCANCEL)});
    EXPECT_EQ(ShowScreenOptionDialog(window_, "SCREENOPTION"), platform::IDCANCEL);
    // Entry 0 was selected before Cancel; the stored 3 shows that the selection was dropped.
    EXPECT_EQ(ReadProgramRegInt("FullScWide5", -1), 3);
}

TEST_F(SettingDialogsTest, ScreenOptionsOnANarrowScreenOfferOnlyTheSizesThatFit) {
    platform::HeadlessSetScreenSize(1024, 768);
    // The game is 1280 wide and the screen only 1024, so the full size cannot be offered and a
    // smaller one has to be chosen.
    UseEnv("CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\n");
    // Each flag starts as the opposite of its expected value, so the checks fail if the Look step
    // did not run.
    bool large = true, middle = false, fitBox = true;
    Play({Look([&](TDialog d) {
              large = platform::IsDlgItemEnabled(d, kScreenSize1280Id);
              middle = platform::IsDlgItemEnabled(d, kScreenSize1024Id);
              fitBox = platform::HasDlgItem(d, kScreenFitId);
          }),
          ClickNow(kScreenSize800Id), ClickNow(platform::IDOK)});
    // Uses another dialog template than the test above, one that has the window-size buttons the
    // steps look at and click.
    EXPECT_EQ(ShowScreenOptionDialog(window_, "SCREENOPTION_HALFHD"), platform::IDOK);
    EXPECT_FALSE(large) << "narrower than 1280";
    EXPECT_TRUE(middle);
    EXPECT_FALSE(fitBox) << "FITTOSCREEN 0";
    // The size of 800 is stored as 2, a number for the choice and not a width.
    EXPECT_EQ(ReadProgramRegInt("RegSyukusyou", -1), 2);
    // The screen size is not tied to a window or to the fixture, so the wide screen is set again
    // here for what runs next.
    platform::HeadlessSetScreenSize(1920, 1080);
}

}  // namespace
