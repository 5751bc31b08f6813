// Start-up load of the speed, volume and voice setting words.
#include "shell/services/setting_words.h"

#include <cstdio>

#include "engine/skip_modes.h"
#include "platform/code_page_text.h"
#include "shell/services/config_getters.h"
#include "shell/services/registry.h"

namespace {

// Keeps the player's settings in one block of words in memory, which LoadSoundSpeedSettings fills
// from the registry with environment-file values as most of its defaults. Other code reads and
// changes the words through GetSettingWords or asks the getters, some of which combine a volume
// with its on/off switch at the moment of the call. Memory and registry are separate:
// WriteSettingWord stores a value but leaves the word alone, so a change needs both steps. The
// failsafe and font readers bypass the block and ask the registry each time. The voice names and
// labels sit in fixed buffers beside it.
TSettingWords SettingWords;
char VoiceSetupNames[kVoiceSetupCount][kVoiceSetupTextSize] = {};
char VoiceSetupLabels[kVoiceSetupLabelMax][kVoiceSetupTextSize] = {};

}  // namespace

TSettingWords& GetSettingWords() { return SettingWords; }

// The defaults are ordinary arguments, so each environment getter runs even when the registry
// holds a value; the environment settings must be in place before this call. Values are stored as
// read, without clamping to the ranges noted in the header.
void LoadSoundSpeedSettings() {
    TSettingWords& w = SettingWords;
    w.effectSpeed = ReadProgramRegInt("EffectSpeed", GetEnvEffectSpeed());
    w.mojiSpeed = ReadProgramRegInt("MojiSpeed", GetEnvMojiSpeed());
    w.autoSpeed = ReadProgramRegInt("AutoSpeed", GetEnvAutoSpeed());
    w.musicVolume = ReadProgramRegInt("MusicVolume", GetEnvMusicVol());
    w.voiceVolume = ReadProgramRegInt("VoiceVolume", GetEnvVoiceVol());
    w.soundVolume = ReadProgramRegInt("SoundVolume", GetEnvSoundVol());
    w.talkMale = ReadProgramRegInt("TalkMale", GetEnvIsTalkMale());
    w.talkFemale = ReadProgramRegInt("TalkFemale", GetEnvIsTalkFemale());
    w.playMusic = ReadProgramRegInt("PlayMusic", GetEnvIsPlayMusic());
    w.playSound = ReadProgramRegInt("PlaySound", GetEnvIsPlaySound());
    w.voiceContinue = ReadProgramRegInt("VoiceContinue", GetEnvIsVoiceContinue());
    w.voicePanning = ReadProgramRegInt("VoicePanning", GetEnvIsVoicePanning());
    w.voiceMusicdown = ReadProgramRegInt("VoiceMusicdown", 0);
    w.voiceMusicdownVol = ReadProgramRegInt("VoiceMusicdownVol", 500);
    for (int k = 0; k < kVoiceSetupCount; ++k) {
        char name[32];
        // The longest name, "VoiceSetupLvl29", takes 15 bytes and a terminator, well within the
        // 32.
        std::snprintf(name, sizeof name, "VoiceSetupLvl%d", k);
        w.voiceSetupLvl[k] = ReadProgramRegInt(name, 1000);
    }
    LoadFastModeFlg_AR(ReadProgramRegInt("FastModeFlg_AR", GetFastModeFlg_AR()));
}

int ReadQuickloadFailsafe() { return ReadProgramRegInt("QuickloadFailsafe", GetEnvQuickloadFailsafe()); }

int ReadQuicksaveFailsafe() { return ReadProgramRegInt("QuicksaveFailsafe", GetEnvQuicksaveFailsafe()); }

void WriteSettingWord(const char* name, int32_t value) { WriteProgramRegInt(name, value); }

// The stored volume survives the switch: with musicVolume 700 and playMusic 0 this gives 0, and
// 700 again once playMusic is set.
int32_t GetEffectiveMusicVolume() { return SettingWords.playMusic != 0 ? SettingWords.musicVolume : 0; }

int32_t GetVoiceVolume() { return SettingWords.voiceVolume; }

int32_t GetSoundVolume() { return SettingWords.soundVolume; }

int32_t GetEffectiveTalkMale() { return SettingWords.voiceVolume != 0 ? SettingWords.talkMale : 0; }

int32_t GetEffectiveTalkFemale() { return SettingWords.voiceVolume != 0 ? SettingWords.talkFemale : 0; }

int32_t IsMusicAllowed() { return 1; }

int32_t GetEffectivePlaySound() { return SettingWords.soundVolume != 0 ? SettingWords.playSound : 0; }

int ReadSaveScreenpos() { return ReadProgramRegInt("SaveScreenpos", 1); }

int ReadFontAnti() { return ReadProgramRegInt("FontAnti", 1); }

int ReadFontShadow() { return ReadProgramRegInt("FontShadow", 1); }

int ReadFuchidori() { return ReadProgramRegInt("Fuchidori", 1); }

int ReadFontBold() { return ReadProgramRegInt("FontBold", 0); }

// The pointer leads into the shared buffer, so a later set or clear changes the text under a
// caller that kept it.
const char* GetVoiceSetupName(int index) {
    return index >= 0 && index < kVoiceSetupCount ? VoiceSetupNames[index] : "";
}

const char* GetVoiceSetupLabel(int index) {
    return index >= 0 && index < kVoiceSetupLabelMax ? VoiceSetupLabels[index] : "";
}

void ClearVoiceSetupNames() {
    // Emptying the first byte is enough for text read up to its terminator; the bytes after it
    // stay.
    for (auto& name : VoiceSetupNames) name[0] = '\0';
}

void SetVoiceSetupName(int index, const char* text) {
    // An index outside the slots is ignored without a report.
    if (index >= 0 && index < kVoiceSetupCount) platform::CopyTextBounded(VoiceSetupNames[index], kVoiceSetupTextSize, text);
}

void ClearVoiceSetupLabels() {
    for (auto& label : VoiceSetupLabels) label[0] = '\0';
}

void SetVoiceSetupLabel(int index, const char* text) {
    if (index >= 0 && index < kVoiceSetupLabelMax)
        platform::CopyTextBounded(VoiceSetupLabels[index], kVoiceSetupTextSize, text);
}
