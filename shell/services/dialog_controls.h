// What the in-window dialogs of the shell and the graphics layer do alike
// with their controls: check boxes, sliders, switch tables, the command id,
// the OK/Cancel pair and the file list that fills the name field.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "shell/services/setting_words.h"

bool IsDlgChecked(platform::TWindowHandle dialog, int id);
void SetDlgChecked(platform::TWindowHandle dialog, int id, bool checked);
// A slider from 0 to `maximum` standing at `position`.
void InitDlgSlider(platform::TWindowHandle dialog, int id, int maximum, int position);
// WM_COMMAND's control id, 0 for any other message.
int GetDlgCommandId(uint32_t message, platform::TWParam wParam);

// A check box showing a setting word: checked while the word is 0 when
// `checkedWhenOff` (the "off" boxes), else while it is not 0; read back as
// 0 or 1 the same way round.
struct TSettingSwitch {
    int id;
    int32_t TSettingWords::*word;
    bool checkedWhenOff;
};
void ShowSettingSwitches(platform::TWindowHandle dialog, std::span<const TSettingSwitch> switches);
void ReadSettingSwitches(platform::TWindowHandle dialog, std::span<const TSettingSwitch> switches);

// The male and female "off" boxes of a volume dialog: with an alternative
// gender text the male box takes it and the female box turns all voices
// off; a gender-free game has no male box.
void LabelVoiceSwitches(platform::TWindowHandle dialog, int maleOffId, int femaleOffId);
// The voice, music and sound switches back to the game's defaults.
void TakeDefaultSoundSwitches();

// The words a volume dialog and a speed dialog take, written to the
// settings store.
void WriteVolumeWords();
void WriteSpeedWords();

// The box for the Ctrl key skipping only read text: shown with the flag
// where the game gives the Ctrl key that choice, else taken away; OK stores
// it only where it is shown.
void ShowCtrlReadOnlyBox(platform::TWindowHandle dialog, int id);
void StoreCtrlReadOnlyBox(platform::TWindowHandle dialog, int id);

// WM_COMMAND of a dialog with OK and Cancel: OK calls `onOk`, which ends
// the dialog when it is done; Cancel ends it with IDCANCEL. 1 when one of
// the two, else 0.
platform::TLResult HandleOkCancelCommand(platform::TWindowHandle dialog, platform::TWParam wParam,
                                         void (*onOk)(platform::TWindowHandle dialog));

// WM_NOTIFY of a file list whose rows are `listed`: choosing a row puts its
// name in the name field, activating it also calls `accept`. 0 for a notice
// of another control.
platform::TLResult HandleFileListNotify(platform::TWindowHandle dialog, platform::TLParam lParam, int listId,
                                        int nameId, const std::vector<std::string>& listed,
                                        void (*accept)(platform::TWindowHandle dialog));
