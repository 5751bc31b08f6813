// The player's speed, volume and voice settings as words in memory, loaded
// from the program key at start-up. Their getters, setters and dialogs
// build on this record.
#pragma once
#include <cstdint>

inline constexpr int kVoiceSetupCount = 30;

struct TSettingWords {
    int32_t effectSpeed = 0;  // 0..5000
    int32_t mojiSpeed = 0;
    int32_t autoSpeed = 0;
    int32_t musicVolume = 0;  // 0..1000
    int32_t voiceVolume = 0;
    int32_t soundVolume = 0;
    int32_t talkMale = 0;  // 0 or 1
    int32_t talkFemale = 0;
    int32_t playMusic = 0;
    int32_t playSound = 0;
    int32_t voiceContinue = 0;
    int32_t voicePanning = 0;
    int32_t voiceMusicdown = 0;
    int32_t voiceMusicdownVol = 0;                 // 0..1000
    int32_t voiceSetupLvl[kVoiceSetupCount] = {};  // 1000 on, 0 off
};

TSettingWords& GetSettingWords();

// Reads every word from its registry value (defaults from the environment
// file, VoiceMusicdown 0, VoiceMusicdownVol 500, VoiceSetupLvl%d 1000),
// then FastModeFlg_AR with the fast-mode flag's current value as default,
// handed to the skip modes (without writing it back).
void LoadSoundSpeedSettings();

// Whether a quick load and a quick save ask first: the registry values
// QuickloadFailsafe and QuicksaveFailsafe (defaults QUICKLOAD_FAILSAFE and
// QUICKSAVE_FAILSAFE), read on every call.
int ReadQuickloadFailsafe();
int ReadQuicksaveFailsafe();
