// The dialogs' shared control helpers (see dialog_controls.h).
#include "shell/services/dialog_controls.h"

#include "engine/skip_modes.h"
#include "resources/setting_dialogs.h"
#include "shell/services/config_getters.h"

// Only the checked state counts, so a box in the third, undetermined state reads as unchecked.
bool IsDlgChecked(platform::TWindowHandle dialog, int id) {
    return platform::IsDlgButtonChecked(dialog, id) == platform::BST_CHECKED;
}

void SetDlgChecked(platform::TWindowHandle dialog, int id, bool checked) {
    platform::CheckDlgButton(dialog, id, checked ? platform::BST_CHECKED : platform::BST_UNCHECKED);
}

// The range is set before the position, so the position is applied within 0 to maximum and not
// within the range the slider had before.
void InitDlgSlider(platform::TWindowHandle dialog, int id, int maximum, int position) {
    platform::SetSliderRange(dialog, id, 0, maximum);
    platform::SetSliderPos(dialog, id, position);
}

// The low word is the control id; the high word, which carries the notification code, is dropped.
// Any other message gives 0, so a caller can compare ids without testing the message first.
int GetDlgCommandId(uint32_t message, platform::TWParam wParam) {
    return message == platform::WM_COMMAND ? static_cast<int>(platform::LowWord(wParam)) : 0;
}

// Comparing the two truth values handles both kinds of box. With checkedWhenOff set, a word of 0
// gives a check mark and 1 gives none; with it clear, the result is reversed.
void ShowSettingSwitches(platform::TWindowHandle dialog, std::span<const TSettingSwitch> switches) {
    const TSettingWords& w = GetSettingWords();
    for (const TSettingSwitch& box : switches) SetDlgChecked(dialog, box.id, (w.*box.word == 0) == box.checkedWhenOff);
}

// The inverse of ShowSettingSwitches, and both must keep the same comparison. Words come back as 0
// or 1 only, so a word of 5 is shown as on and stored as 1.
void ReadSettingSwitches(platform::TWindowHandle dialog, std::span<const TSettingSwitch> switches) {
    TSettingWords& w = GetSettingWords();
    for (const TSettingSwitch& box : switches) w.*box.word = IsDlgChecked(dialog, box.id) == box.checkedWhenOff ? 0 : 1;
}

// An alternative label wins over the gender-free setting: both boxes stay and get new texts. With
// gender-free alone the first box is removed and the second speaks for any voice. With neither,
// the dialog's own labels remain.
void LabelVoiceSwitches(platform::TWindowHandle dialog, int maleOffId, int femaleOffId) {
    if (const char* altGender = GetEnvAltGender(); altGender != nullptr) {
        // This text is engine text from the environment, while the fixed label below is UTF-8,
        // hence the two different setters.
        platform::SetDlgItemText(dialog, maleOffId, altGender);
        platform::SetDlgItemTextUtf8(dialog, femaleOffId, kVolumeAnyVoiceOffText);
    } else if (GetEnvGenderFree() != 0) {
        platform::DestroyDlgItem(dialog, maleOffId);
        platform::SetDlgItemTextUtf8(dialog, femaleOffId, kVolumeAnyVoiceOffText);
    }
}

// Changes only the words in memory. The boxes on screen and the stored settings keep their state
// until ShowSettingSwitches and WriteVolumeWords are called.
void TakeDefaultSoundSwitches() {
    TSettingWords& w = GetSettingWords();
    w.talkMale = GetEnvIsTalkMale();
    w.talkFemale = GetEnvIsTalkFemale();
    w.playMusic = GetEnvIsPlayMusic();
    w.playSound = GetEnvIsPlaySound();
}

// Writes the words as they stand in memory, so a dialog has to read its switches back with
// ReadSettingSwitches first.
void WriteVolumeWords() {
    const TSettingWords& w = GetSettingWords();
    WriteSettingWord("MusicVolume", w.musicVolume);
    WriteSettingWord("VoiceVolume", w.voiceVolume);
    WriteSettingWord("SoundVolume", w.soundVolume);
    WriteSettingWord("TalkMale", w.talkMale);
    WriteSettingWord("TalkFemale", w.talkFemale);
    WriteSettingWord("PlayMusic", w.playMusic);
    WriteSettingWord("PlaySound", w.playSound);
}

void WriteSpeedWords() {
    const TSettingWords& w = GetSettingWords();
    WriteSettingWord("EffectSpeed", w.effectSpeed);
    WriteSettingWord("MojiSpeed", w.mojiSpeed);
    WriteSettingWord("AutoSpeed", w.autoSpeed);
}

// The box exists only while CTRLKEYDEF is non-zero; otherwise it is removed from the dialog.
void ShowCtrlReadOnlyBox(platform::TWindowHandle dialog, int id) {
    if (GetEnvCtrlKeyDef() != 0)
        SetDlgChecked(dialog, id, GetFastModeFlg_AR() != 0);
    else
        platform::DestroyDlgItem(dialog, id);
}

void StoreCtrlReadOnlyBox(platform::TWindowHandle dialog, int id) {
    // Needs the same condition as ShowCtrlReadOnlyBox: a removed box would read as unchecked and
    // clear the flag.
    if (GetEnvCtrlKeyDef() != 0) SetFastModeFlg_AR(IsDlgChecked(dialog, id) ? 1 : 0);
}

// Expects the wParam of a command message, since the message itself is not tested here. Returns 1
// when the command was used and 0 to let the caller go on.
platform::TLResult HandleOkCancelCommand(platform::TWindowHandle dialog, platform::TWParam wParam,
                                         void (*onOk)(platform::TWindowHandle dialog)) {
    if (platform::LowWord(wParam) == static_cast<uint32_t>(platform::IDOK)) {
        // OK does not close the dialog here; onOk decides that, so it can keep the dialog open on
        // bad input. Cancel closes it at once.
        onOk(dialog);
        return 1;
    }
    if (platform::LowWord(wParam) == static_cast<uint32_t>(platform::IDCANCEL)) {
        platform::EndDialog(dialog, platform::IDCANCEL);
        return 1;
    }
    return 0;
}

platform::TLResult HandleFileListNotify(platform::TWindowHandle dialog, platform::TLParam lParam, int listId,
                                        int nameId, const std::vector<std::string>& listed,
                                        void (*accept)(platform::TWindowHandle dialog)) {
    const auto* header = reinterpret_cast<const platform::TNotifyHeader*>(lParam);
    // A notification from another control is left to the caller with 0.
    if (header == nullptr || header->controlId != listId) return 0;
    // The row number is used directly as an index into listed, so the list view must show the
    // names in the same order as the vector.
    const int row = platform::ListViewGetSelection(dialog, listId);
    // No selection gives a negative row. The notification still counts as handled, and the name
    // field keeps its text.
    if (row < 0 || static_cast<size_t>(row) >= listed.size()) return 1;
    if (header->code == platform::LVN_ITEMCHANGED || header->code == platform::LVN_ITEMACTIVATE)
        platform::SetDlgItemTextUtf8(dialog, nameId, listed[static_cast<size_t>(row)]);
    // Activation fills the name field first and only then accepts, so accept can read the chosen
    // name from the field. A mere selection change stops after filling it.
    if (header->code == platform::LVN_ITEMACTIVATE) accept(dialog);
    return 1;
}
