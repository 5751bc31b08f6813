// The stand-alone setting dialogs (see setting_dialogs.h): the layouts of
// resources/setting_dialogs.h run as in-window dialogs; the words they show
// and change are the setting words, written to the registry after OK.
#include "shell/setting_dialogs.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "platform/code_page_text.h"
#include "platform/dialog.h"
#include "platform/font_faces.h"
#include "platform/text_codec.h"
#include "resources/setting_dialogs.h"
#include "shell/services/config_getters.h"
#include "shell/services/dialog_controls.h"
#include "shell/services/dialog_templates.h"
#include "shell/services/font_choice.h"
#include "shell/services/main_window.h"
#include "shell/services/platform_services.h"
#include "shell/services/registry.h"
#include "shell/services/setting_words.h"
#include "sound/sound_slots.h"

namespace {

using platform::TLParam;
using platform::TLResult;
using platform::TWindowHandle;
using platform::TWParam;

// What every one of these dialogs does alike: centred over the main window
// as it opens, a right click is Cancel. True when the message was one of
// them (WM_INITDIALOG still goes on to the dialog's own set-up).
bool HandleCommonMessage(TWindowHandle dialog, uint32_t message) {
    if (message == platform::WM_INITDIALOG) {
        CenterWindow(dialog, GetMainWindow());
        return false;
    }
    if (message == platform::WM_RBUTTONDOWN) {
        // The right click is posted as an IDCANCEL command instead of ending the dialog here, so
        // it takes the same path through the dialog's own procedure as the Cancel button.
        platform::PostMessage(dialog, platform::WM_COMMAND, platform::IDCANCEL, 0);
        return true;
    }
    return false;
}

// The commands every one of these dialogs takes: OK calls `accept` and
// ends the dialog, Cancel ends it, the defaults button calls
// `showDefaults`. 0 for any other message.
TLResult HandleSettingCommand(TWindowHandle dialog, uint32_t message, TWParam wParam,
                              void (*accept)(TWindowHandle dialog), void (*showDefaults)(TWindowHandle dialog)) {
    switch (GetDlgCommandId(message, wParam)) {
        case platform::IDOK:
            // `accept` must run before EndDialog: it reads the sliders and check boxes, so the
            // controls still have to exist.
            accept(dialog);
            platform::EndDialog(dialog, platform::IDOK);
            return 1;
        case platform::IDCANCEL:
            platform::EndDialog(dialog, platform::IDCANCEL);
            return 1;
        // The defaults button leaves the dialog open, so the player can still adjust what it shows
        // before choosing OK or Cancel.
        case kSettingDefaultsId:
            showDefaults(dialog);
            return 1;
        default:
            return 0;
    }
}

// The modal run over the main window, after the before-dialog hook (the
// program's instance handle has no counterpart here).
int RunSettingDialog(const TDialogResource& resource, platform::TDialogProc proc) {
    CallDialogHook();
    // The openers below compare this result with IDOK before they write settings, so Cancel or a
    // dialog that could not be shown skips that step.
    return static_cast<int>(platform::DialogBox(GetMainWindow(), MakeDialogTemplate(resource), proc));
}

// A slider showing a setting word as it is, and the word's default from
// the environment.
struct TSliderWord {
    int id;
    // A pointer to member, so one table drives the set-up, reading and defaults of a dialog's
    // sliders: `w.*slider.word` picks the field out of the shared setting words.
    int32_t TSettingWords::*word;
    // A function, not a value: the tables are compile-time constants, while the default is asked
    // for when the defaults button is pressed.
    int (*byDefault)();
};

// All sliders of one table share `maximum`, so a slider with another range needs its own call.
void InitSliderWords(TWindowHandle dialog, std::span<const TSliderWord> sliders, int maximum) {
    const TSettingWords& w = GetSettingWords();
    for (const TSliderWord& slider : sliders) InitDlgSlider(dialog, slider.id, maximum, w.*slider.word);
}

// Changes the words in memory only. The dialog's opener writes them to the registry once the modal
// run has returned IDOK.
void ReadSliderWords(TWindowHandle dialog, std::span<const TSliderWord> sliders) {
    TSettingWords& w = GetSettingWords();
    for (const TSliderWord& slider : sliders) w.*slider.word = platform::GetSliderPos(dialog, slider.id);
}

// Moves the sliders without touching the setting words, so a Cancel after the defaults button
// leaves those words as they were.
void ShowSliderDefaults(TWindowHandle dialog, std::span<const TSliderWord> sliders) {
    for (const TSliderWord& slider : sliders) platform::SetSliderPos(dialog, slider.id, slider.byDefault());
}

// ---- SPEEDCONFIG -------------------------------------------------------------

constexpr TSliderWord kSpeedSliders[] = {
    {kSpeedEffectId, &TSettingWords::effectSpeed, GetEnvEffectSpeed},
    {kSpeedMojiId, &TSettingWords::mojiSpeed, GetEnvMojiSpeed},
    {kSpeedAutoId, &TSettingWords::autoSpeed, GetEnvAutoSpeed},
};

// Runs while the dialog is still open; OpenSpeedConfigDialog calls WriteSpeedWords afterwards and
// relies on the slider words having been updated here.
void AcceptSpeedConfig(TWindowHandle dialog) {
    ReadSliderWords(dialog, kSpeedSliders);
    StoreCtrlReadOnlyBox(dialog, kSpeedCtrlReadOnlyId);
}

void ShowSpeedDefaults(TWindowHandle dialog) {
    ShowSliderDefaults(dialog, kSpeedSliders);
    // Only the value 1 ticks the box; 0 or 2, for example, clears it.
    SetDlgChecked(dialog, kSpeedCtrlReadOnlyId, GetEnvCtrlKeyDef() == 1);
}

TLResult SpeedConfigDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    // WM_INITDIALOG comes back false from here after the centring, which is why the set-up below
    // still runs.
    if (HandleCommonMessage(dialog, message)) return 1;
    if (message == platform::WM_INITDIALOG) {
        InitSliderWords(dialog, kSpeedSliders, kSpeedMaximum);
        ShowCtrlReadOnlyBox(dialog, kSpeedCtrlReadOnlyId);
        return 1;
    }
    return HandleSettingCommand(dialog, message, wParam, AcceptSpeedConfig, ShowSpeedDefaults);
}

// ---- VOLUMECONFIG ------------------------------------------------------------

constexpr TSettingSwitch kVolumeSwitches[] = {
    {kVolumeMaleOffId, &TSettingWords::talkMale, true},
    {kVolumeFemaleOffId, &TSettingWords::talkFemale, true},
    {kVolumeMusicOffId, &TSettingWords::playMusic, true},
    {kVolumeSoundOffId, &TSettingWords::playSound, true},
};

constexpr TSliderWord kVolumeSliders[] = {
    {kVolumeMusicId, &TSettingWords::musicVolume, GetEnvMusicVol},
    {kVolumeVoiceId, &TSettingWords::voiceVolume, GetEnvVoiceVol},
    {kVolumeSoundId, &TSettingWords::soundVolume, GetEnvSoundVol},
};

// Both reads must be done before the dialog ends, since OpenVolumeConfigDialog then writes the
// words and applies the sound switches.
void AcceptVolumeConfig(TWindowHandle dialog) {
    ReadSliderWords(dialog, kVolumeSliders);
    ReadSettingSwitches(dialog, kVolumeSwitches);
}

void ShowVolumeDefaults(TWindowHandle dialog) {
    ShowSliderDefaults(dialog, kVolumeSliders);
    // The four switches take their defaults at once (a Cancel then keeps
    // them for this run, unwritten); the volumes only on OK.
    TakeDefaultSoundSwitches();
    // The boxes are drawn from the setting words, so this has to follow the call that puts the
    // defaults into them.
    ShowSettingSwitches(dialog, kVolumeSwitches);
    // The slider was moved by code, so its new level is applied explicitly. The level comes from
    // the slider because the musicVolume word keeps its old value until OK.
    ApplyMusicVolume(platform::GetSliderPos(dialog, kVolumeMusicId));
}

TLResult VolumeConfigDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    if (HandleCommonMessage(dialog, message)) return 1;
    if (message == platform::WM_INITDIALOG) {
        InitSliderWords(dialog, kVolumeSliders, kVolumeMaximum);
        ShowSettingSwitches(dialog, kVolumeSwitches);
        LabelVoiceSwitches(dialog, kVolumeMaleOffId, kVolumeFemaleOffId);
        return 1;
    }
    if (message == platform::WM_HSCROLL) {
        // The notice does not name its slider: the music one is applied
        // whichever moved, so the player hears the music level at once.
        ApplyMusicVolume(platform::GetSliderPos(dialog, kVolumeMusicId));
        return 1;
    }
    return HandleSettingCommand(dialog, message, wParam, AcceptVolumeConfig, ShowVolumeDefaults);
}

// ---- VOICE_SETUP -------------------------------------------------------------

void AcceptVoiceSetup(TWindowHandle dialog) {
    // The boxes are "off" boxes: a tick stores 0 and a clear box stores the "on" value, which is 1
    // for talkFemale and 1000 for a level. Unlike the speed and volume dialogs, this one writes
    // its words to the registry while accepting.
    TSettingWords& w = GetSettingWords();
    w.talkFemale = IsDlgChecked(dialog, kVoiceSetupAllOffId) ? 0 : 1;
    WriteSettingWord("IsTalkFemale", w.talkFemale);
    for (int k = 0; k < kVoiceSetupBoxCount; ++k) {
        // Only 0 and 1000 are ever stored here. A level of 500 would show as a clear box at set-up
        // and become 1000 on OK.
        w.voiceSetupLvl[k] = IsDlgChecked(dialog, GetVoiceSetupBoxId(k)) ? 0 : 1000;
        char name[32];
        // The slot number is part of the registry name, so slot 3 is written as "VoiceSetupLvl3"
        // and reordering the slots would change which stored level belongs to which voice. The
        // longest possible int still fits: 13 letters, 11 characters and the terminator make 25 of
        // the 32 bytes.
        std::snprintf(name, sizeof name, "VoiceSetupLvl%d", k);
        WriteSettingWord(name, w.voiceSetupLvl[k]);
    }
}

// The defaults are fixed, not read from the environment: every box is cleared, and OK then turns
// the clear boxes into 1000 for the levels and 1 for talkFemale.
void ShowVoiceSetupDefaults(TWindowHandle dialog) {
    for (int k = 0; k < kVoiceSetupBoxCount; ++k) SetDlgChecked(dialog, GetVoiceSetupBoxId(k), false);
    SetDlgChecked(dialog, kVoiceSetupAllOffId, false);
}

TLResult VoiceSetupDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    if (HandleCommonMessage(dialog, message)) return 1;
    if (message == platform::WM_INITDIALOG) {
        const TSettingWords& w = GetSettingWords();
        for (int k = 0; k < kVoiceSetupBoxCount; ++k) {
            const int id = GetVoiceSetupBoxId(k);
            const char* name = GetVoiceSetupName(k);
            // An empty name marks an unused slot. Its box is removed, and the rest of the pass is
            // skipped because there is no control left to label or tick.
            if (name[0] == '\0') {
                platform::DestroyDlgItem(dialog, id);
                continue;
            }
            platform::SetDlgItemText(dialog, id, name);
            SetDlgChecked(dialog, id, w.voiceSetupLvl[k] == 0);
        }
        for (int k = 0; k < kVoiceSetupLabelCount; ++k) {
            const char* label = GetVoiceSetupLabel(k);
            // A label without text is left as the layout made it; the others get their text first
            // and are then made visible.
            if (label[0] == '\0') continue;
            platform::SetDlgItemText(dialog, GetVoiceSetupLabelId(k), label);
            platform::ShowDlgItem(dialog, GetVoiceSetupLabelId(k), true);
        }
        SetDlgChecked(dialog, kVoiceSetupAllOffId, w.talkFemale == 0);
        return 1;
    }
    return HandleSettingCommand(dialog, message, wParam, AcceptVoiceSetup, ShowVoiceSetupDefaults);
}

// ---- SELFONT -----------------------------------------------------------------

TPreviewFont PreviewFont;
// The face being tried out, kept apart from the selected font so that browsing the list changes
// nothing until OK.
std::string WorkingFace;  // engine text

// Starts from a fresh TPreviewFont, so height, weight and character set return to their defaults.
// The pitch follows the selected font's proportional flag, not the working face: with the flag set
// the result is width 10 and variable pitch, otherwise width 12 and fixed pitch.
void MakePreviewFont() {
    const bool proportional = GetSelectedFontFace().proportional != 0;
    PreviewFont = TPreviewFont{};
    PreviewFont.width = proportional ? 10 : 12;
    PreviewFont.pitch = proportional ? platform::kPitchVariable : platform::kPitchFixed;
    PreviewFont.face = WorkingFace;
}

// The paint: the working face on the first line, the sample (or, for a
// registered face, which has no sample to show) on the second.
void PaintFontPreview(TWindowHandle dialog) {
    platform::SetDlgItemText(dialog, kSelectFontNameLineId, WorkingFace);
    // The sample is UTF-8 while the face name above is engine text, hence the two different
    // setters.
    platform::SetDlgItemTextUtf8(dialog, kSelectFontSampleLineId, GetFontSampleText(WorkingFace));
}

bool SameFace(const std::string& a, const char* b) { return platform::CompareTextNoCase(a, b) == 0; }

// Unlike the accept routines given to HandleSettingCommand, this one ends the dialog itself.
void AcceptSelectFont(TWindowHandle dialog) {
    const int index = platform::ComboGetSelection(dialog, kSelectFontComboId);
    // A negative index means that nothing is selected, and the current font then stays. Otherwise
    // only the face changes; the proportional flag is passed back as it was.
    if (index >= 0)
        SetSelectedFontFace(platform::ComboGetText(dialog, kSelectFontComboId, index).c_str(),
                            GetSelectedFontFace().proportional);
    platform::EndDialog(dialog, platform::IDOK);
}

TLResult SelectFontDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    if (HandleCommonMessage(dialog, message)) return 1;
    if (message == platform::WM_INITDIALOG) {
        // Must come first: both the list's selection and the preview lines are taken from
        // WorkingFace.
        WorkingFace = GetSelectedFontFace().face;
        FillFontFaceList(dialog, kSelectFontComboId, WorkingFace);
        PaintFontPreview(dialog);
        return 1;
    }
    const int id = GetDlgCommandId(message, wParam);
    // A combo box sends several kinds of notice under the same control id, told apart by the high
    // word; only a changed selection updates the preview.
    if (id == kSelectFontComboId && platform::HighWord(wParam) == platform::CBN_SELCHANGE) {
        const int index = platform::ComboGetSelection(dialog, kSelectFontComboId);
        if (index >= 0) WorkingFace = platform::ComboGetText(dialog, kSelectFontComboId, index);
        // Copies WorkingFace into the preview font, so it has to follow the assignment above.
        MakePreviewFont();
        PaintFontPreview(dialog);
        return 1;
    }
    // HandleOkCancelCommand is not given the message, so other messages must be kept from it here.
    return message == platform::WM_COMMAND ? HandleOkCancelCommand(dialog, wParam, AcceptSelectFont) : 0;
}

}  // namespace

int OpenSpeedConfigDialog() {
    const int result = RunSettingDialog(GetSpeedConfigDialog(), SpeedConfigDialogProc);
    if (result == platform::IDOK) WriteSpeedWords();
    return result;
}

int OpenVolumeConfigDialog() {
    const int result = RunSettingDialog(GetVolumeConfigDialog(), VolumeConfigDialogProc);
    if (result == platform::IDOK) {
        WriteVolumeWords();
        // Comes after the accept step has read the four switches, so it acts on the player's new
        // choices.
        ApplySoundEnable();
    }
    return result;
}

int OpenVoiceSetupDialog() {
    const int result = RunSettingDialog(GetVoiceSetupDialog(), VoiceSetupDialogProc);
    if (result == platform::IDOK) {
        WriteSettingWord("TalkFemale", GetSettingWords().talkFemale);
        ApplySoundEnable();
    }
    return result;
}

// The preview font is made before the dialog runs, because the dialog procedure remakes it only
// when the selection changes. No registry write follows here; an accepted face goes through
// SetSelectedFontFace.
int OpenFontDialog() {
    WorkingFace = GetSelectedFontFace().face;
    MakePreviewFont();
    return RunSettingDialog(GetSelectFontDialog(), SelectFontDialogProc);
}

// Refers to the one shared object, which MakePreviewFont overwrites; copy it to keep a description
// across a change of face.
const TPreviewFont& GetFontDialogPreview() { return PreviewFont; }

bool IsListedFontFamily(const std::string& family, bool fixedPitch, bool scalable, bool korean) {
    // The empty test must stand before the look at the first character.
    if (!korean || family.empty() || family[0] == '@') return false;
    // The literal is converted because `family` is engine text; comparing it with raw UTF-8 would
    // not match.
    if (IsWindowsVista() != 0 && family == platform::FromUtf8("メイリオ")) return false;
    // Any family has a pitch for a proportional list; a fixed list takes
    // only the monospaced ones. The always-listed face passes either way.
    if (family != GetAlwaysListedFontFace() && GetSelectedFontFace().proportional == 0 && !fixedPitch) return false;
    // This applies to the always-listed face too: its exemption above covers the pitch only.
    if (!scalable) return false;
    // Registered faces are refused because FillFontFaceList has already added them, so listing
    // them again would give duplicates.
    return !IsFontRegisteredNoCase(family);
}

void FillFontFaceList(TWindowHandle dialog, int comboId, const std::string& workingFace) {
    platform::ComboResetContent(dialog, comboId);
    int selected = -1;
    // The first registered face that matches `workingFace` wins, since `selected` is no longer
    // negative after it.
    for (int k = 0; k < GetRegisteredFontFaceCount(); ++k) {
        const int index = platform::ComboAddString(dialog, comboId, GetRegisteredFontFace(k));
        if (selected < 0 && SameFace(workingFace, GetRegisteredFontFace(k))) selected = index;
    }
    for (const platform::TFontFamily& family : platform::ListFontFamilies()) {
        const std::string name = platform::FromUtf8(family.name);
        if (!IsListedFontFamily(name, family.fixedPitch, family.scalable, family.korean)) continue;
        const int index = platform::ComboAddString(dialog, comboId, name);
        // Compares with the selected font, not `workingFace`, and replaces an earlier match: with
        // a registered match at entry 1 and the selected face at entry 5, entry 5 is chosen. The
        // combo's own index is used because refused families leave gaps in the loop.
        if (SameFace(name, GetSelectedFontFace().face)) selected = index;
    }
    // Without a match the first entry is chosen; an empty list stays without a selection.
    if (selected < 0 && platform::ComboGetCount(dialog, comboId) > 0) selected = 0;
    if (selected >= 0) platform::ComboSetSelection(dialog, comboId, selected);
}

// Uses the same registration test as IsListedFontFamily, so the installed families that function
// admits show the sample text.
const char* GetFontSampleText(const std::string& face) {
    return IsFontRegisteredNoCase(face) ? kSelectFontNoSample : kSelectFontSample;
}
