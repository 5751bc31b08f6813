// Start-up load of the speed, volume and voice setting words.
#include "shell/services/setting_words.h"

#include <cstdio>

#include "engine/skip_modes.h"
#include "shell/services/config_getters.h"
#include "shell/services/registry.h"

namespace {

TSettingWords SettingWords;

}  // namespace

TSettingWords& GetSettingWords() { return SettingWords; }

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
        std::snprintf(name, sizeof name, "VoiceSetupLvl%d", k);
        w.voiceSetupLvl[k] = ReadProgramRegInt(name, 1000);
    }
    LoadFastModeFlg_AR(ReadProgramRegInt("FastModeFlg_AR", GetFastModeFlg_AR()));
}

int ReadQuickloadFailsafe() { return ReadProgramRegInt("QuickloadFailsafe", GetEnvQuickloadFailsafe()); }

int ReadQuicksaveFailsafe() { return ReadProgramRegInt("QuicksaveFailsafe", GetEnvQuicksaveFailsafe()); }
