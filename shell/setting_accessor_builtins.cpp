// The setting accessor built-ins (see setting_accessor_builtins.h).
#include "shell/setting_accessor_builtins.h"

#include <algorithm>
#include <cstdint>

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "graphics/message_window.h"
#include "shell/services/font_choice.h"
#include "shell/services/registry.h"
#include "shell/services/setting_words.h"
#include "shell/setting_dialogs.h"
#include "sound/sound_slots.h"

namespace {

// Lets scripts read and change the speed, volume, voice and font settings and open the setting
// dialogs. The getters mostly push a word from GetSettingWords, while the failsafe and font
// switches are read from the registry on each call. Setters for words go through SetWord, which
// keeps memory and registry in step, and volumes pass through SetVolume first so that the sound
// code hears of them. Numeric results go through this helper; built-ins with a text result push it
// themselves.
int Result(int32_t value) {
    PushInt(value);
    return 0;
}

// Ignores its arguments but still pushes a value, so a script that uses the result finds one.
int Nop(int) { return Result(0); }

// Texts in argument order into the slots, the rest emptied; arguments
// beyond the slots are ignored.
int VoiceSetup(int argumentCount) {
    // Clearing comes first so that a shorter list leaves no names from an earlier call; a call
    // without arguments empties all the slots.
    ClearVoiceSetupNames();
    // With 3 arguments slots 0 to 2 are set; with 40 the loop stops after slot 29. The temporary
    // text lives until the setter has copied it.
    for (int k = 0; k < std::min(argumentCount, kVoiceSetupCount); ++k)
        SetVoiceSetupName(k, TextArgument(argumentCount, k).c_str());
    return Result(0);
}

// Works as VoiceSetup does, on the 15 group labels, and leaves the names alone.
int VoiceTextSetup(int argumentCount) {
    ClearVoiceSetupLabels();
    for (int k = 0; k < std::min(argumentCount, kVoiceSetupLabelMax); ++k)
        SetVoiceSetupLabel(k, TextArgument(argumentCount, k).c_str());
    return Result(0);
}

int GetVoiceSetup(int argumentCount) {
    const TSettingWords& w = GetSettingWords();
    // An index outside the table is moved to its nearest end instead of being refused: -5 reads
    // entry 0 and 99 reads entry 29.
    const int index = std::clamp(IntArgument(argumentCount, 0), 0, kVoiceSetupCount - 1);
    // Tests the stored talkFemale word, not GetEffectiveTalkFemale, so a voice volume of 0 does
    // not turn the level into 0.
    return Result(w.talkFemale != 0 ? w.voiceSetupLvl[index] : 0);
}

int GetEffectSpeed(int) { return Result(GetSettingWords().effectSpeed); }

// The speed a text control code set wins while it is set.
int GetMojiSpeed(int) {
    // -1 stands for no speed set; 0 is a set speed and wins over the stored word.
    const int set = GetMessageSpeed();
    return Result(set != -1 ? set : GetSettingWords().mojiSpeed);
}

int GetAutoSpeed(int) { return Result(GetSettingWords().autoSpeed); }
// This and the next getter report the switch as stored; unlike GetEffectiveTalkMale and
// GetEffectiveTalkFemale they take no account of the voice volume.
int IsTalkMale(int) { return Result(GetSettingWords().talkMale); }
int IsTalkFemale(int) { return Result(GetSettingWords().talkFemale); }

// The pointer and the name must belong to the same setting, or the next start would load the value
// into another word. The value is kept as given, without a range check.
int SetWord(int32_t* word, const char* name, int32_t value) {
    *word = value;
    // Without this the change would last only until the words are loaded again.
    WriteSettingWord(name, value);
    return Result(0);
}

int SetEffectSpeed(int argumentCount) {
    return SetWord(&GetSettingWords().effectSpeed, "EffectSpeed", IntArgument(argumentCount, 0));
}
int SetMojiSpeed(int argumentCount) {
    return SetWord(&GetSettingWords().mojiSpeed, "MojiSpeed", IntArgument(argumentCount, 0));
}
int SetAutoSpeed(int argumentCount) {
    return SetWord(&GetSettingWords().autoSpeed, "AutoSpeed", IntArgument(argumentCount, 0));
}

// A volume is applied to what plays before it is stored.
int SetVolume(int32_t* word, const char* name, void (*apply)(int32_t), int32_t value) {
    // Runs while the word still holds the previous volume, so an apply function has to use the
    // value it is handed, not the word.
    apply(value);
    return SetWord(word, name, value);
}

int SetSoundVolume(int argumentCount) {
    return SetVolume(&GetSettingWords().soundVolume, "SoundVolume", ApplySoundVolume, IntArgument(argumentCount, 0));
}
int SetVoiceVolume(int argumentCount) {
    return SetVolume(&GetSettingWords().voiceVolume, "VoiceVolume", ApplyVoiceVolume, IntArgument(argumentCount, 0));
}
// The argument itself is applied, whatever playMusic says; the switch comes in only where
// GetEffectiveMusicVolume is used.
int SetMusicVolume(int argumentCount) {
    return SetVolume(&GetSettingWords().musicVolume, "MusicVolume", ApplyMusicVolume, IntArgument(argumentCount, 0));
}

int IsVoiceContinue(int) { return Result(GetSettingWords().voiceContinue); }
int IsVoicePanning(int) { return Result(GetSettingWords().voicePanning); }
int IsVoiceMusicdown(int) { return Result(GetSettingWords().voiceMusicdown); }
int VoiceMusicdownVol(int) { return Result(GetSettingWords().voiceMusicdownVol); }

// This and the next query go to the registry, since the two failsafe switches have no word in
// TSettingWords.
int IsQuickloadFailsafe(int) { return Result(ReadQuickloadFailsafe()); }
int IsQuicksaveFailsafe(int) { return Result(ReadQuicksaveFailsafe()); }

int SetQuickloadFailsafe(int argumentCount) {
    // Writing the registry is enough here: there is no copy in memory to update, and the next
    // query reads the new value.
    WriteProgramRegInt("QuickloadFailsafe", IntArgument(argumentCount, 0));
    return Result(0);
}

int SetQuicksaveFailsafe(int argumentCount) {
    WriteProgramRegInt("QuicksaveFailsafe", IntArgument(argumentCount, 0));
    return Result(0);
}

// The four font switches are read afresh on each call, so a value changed in the registry shows at
// once.
int IsFontAnti(int) { return Result(ReadFontAnti()); }
int IsFontShadow(int) { return Result(ReadFontShadow()); }
int IsFuchidori(int) { return Result(ReadFuchidori()); }
int IsFontBold(int) { return Result(ReadFontBold()); }

// Takes the face name from the first argument and an integer from the second; FontDialog and
// SetFontName share it so that both select a font the same way.
void SetFontFromArguments(int argumentCount) {
    SetSelectedFontFace(TextArgument(argumentCount, 0).c_str(), IntArgument(argumentCount, 1));
}

int FontDialog(int argumentCount) {
    // The selection is made before the dialog opens, so if the dialog changes nothing the script
    // gets back the selection it just made.
    SetFontFromArguments(argumentCount);
    OpenFontDialog();
    // The dialog's return code is dropped; the answer is whatever face is selected afterwards.
    PushString(GetSelectedFontFace().face);
    return 0;
}

int SetFontName(int argumentCount) {
    SetFontFromArguments(argumentCount);
    return Result(0);
}

int GetFontName(int) {
    PushString(GetSelectedFontFace().face);
    return 0;
}

int SetFontAlwaysListed(int argumentCount) {
    SetAlwaysListedFontFace(TextArgument(argumentCount, 0).c_str());
    return Result(0);
}

// Named apart from the RegisterFontFace it calls, so that the call inside does not lead back to
// the built-in.
int RegisterFontFaceBuiltin(int argumentCount) {
    RegisterFontFace(TextArgument(argumentCount, 0).c_str());
    return Result(0);
}

int VolumeSetupDialog(int) {
    // The result is not passed on: the script gets 0 after OK, Cancel or a dialog that could not
    // be shown.
    OpenVolumeConfigDialog();
    return Result(0);
}

int SpeedSetupDialog(int) {
    OpenSpeedConfigDialog();
    return Result(0);
}

// The two names ending in '$' are the entries that push text; the others push an integer. A new
// built-in needs a row here to be registered.
const TBuiltinEntry kSettingAccessorBuiltins[] = {
    PlainBuiltin("builtin_nop", Nop),
    PlainBuiltin("voice_setup", VoiceSetup),
    PlainBuiltin("voice_text_setup", VoiceTextSetup),
    PlainBuiltin("get_voice_setup", GetVoiceSetup),
    PlainBuiltin("get_effectspeed", GetEffectSpeed),
    PlainBuiltin("get_mojispeed", GetMojiSpeed),
    PlainBuiltin("get_autospeed", GetAutoSpeed),
    PlainBuiltin("is_talk_male", IsTalkMale),
    PlainBuiltin("is_talk_female", IsTalkFemale),
    PlainBuiltin("set_effectspeed", SetEffectSpeed),
    PlainBuiltin("set_mojispeed", SetMojiSpeed),
    PlainBuiltin("set_autospeed", SetAutoSpeed),
    PlainBuiltin("set_soundvolume", SetSoundVolume),
    PlainBuiltin("set_voicevolume", SetVoiceVolume),
    PlainBuiltin("set_musicvolume", SetMusicVolume),
    PlainBuiltin("is_voice_continue", IsVoiceContinue),
    PlainBuiltin("is_voice_panning", IsVoicePanning),
    PlainBuiltin("is_voice_musicdown", IsVoiceMusicdown),
    PlainBuiltin("voice_musicdown_vol", VoiceMusicdownVol),
    PlainBuiltin("is_quickload_failsafe", IsQuickloadFailsafe),
    PlainBuiltin("is_quicksave_failsafe", IsQuicksaveFailsafe),
    PlainBuiltin("set_quickload_failsafe", SetQuickloadFailsafe),
    PlainBuiltin("set_quicksave_failsafe", SetQuicksaveFailsafe),
    PlainBuiltin("is_font_anti", IsFontAnti),
    PlainBuiltin("is_font_shadow", IsFontShadow),
    PlainBuiltin("is_fuchidori", IsFuchidori),
    PlainBuiltin("is_font_bold", IsFontBold),
    PlainBuiltin("font_dialog$", FontDialog),
    PlainBuiltin("set_font_name", SetFontName),
    PlainBuiltin("get_font_name$", GetFontName),
    PlainBuiltin("set_font_always_listed", SetFontAlwaysListed),
    PlainBuiltin("register_font_face", RegisterFontFaceBuiltin),
    PlainBuiltin("volume_setup_dialog", VolumeSetupDialog),
    PlainBuiltin("speed_setup_dialog", SpeedSetupDialog),
};

}  // namespace

void RegisterSettingAccessorBuiltins() { RegisterBuiltins(kSettingAccessorBuiltins); }

// The count is taken from the array itself, so it follows the table when rows are added or
// removed.
const TBuiltinEntry* GetSettingAccessorBuiltins(size_t* count) {
    *count = sizeof kSettingAccessorBuiltins / sizeof kSettingAccessorBuiltins[0];
    return kSettingAccessorBuiltins;
}
