// The player's speed, volume and voice settings as words in memory, loaded
// from the program key at start-up, with the getters other layers read and
// the voice names and labels the scripts give the VOICE_SETUP dialog.
#pragma once
#include <cstdint>

inline constexpr int kVoiceSetupCount = 30;
inline constexpr int kVoiceSetupLabelMax = 15;
// Each name and label holds at most 127 bytes and its terminator.
inline constexpr int kVoiceSetupTextSize = 128;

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

// Writes the word under its own registry name (EffectSpeed, MusicVolume ...).
void WriteSettingWord(const char* name, int32_t value);

// MusicVolume when PlayMusic is on, else 0.
int32_t GetEffectiveMusicVolume();
int32_t GetVoiceVolume();
int32_t GetSoundVolume();
// TalkMale or TalkFemale while VoiceVolume is not 0, else 0.
int32_t GetEffectiveTalkMale();
int32_t GetEffectiveTalkFemale();
int32_t IsMusicAllowed();  // always 1
// PlaySound while SoundVolume is not 0, else 0.
int32_t GetEffectivePlaySound();

// Registry values read on every call: SaveScreenpos (default 1), FontAnti
// (1), FontShadow (1), Fuchidori (1), FontBold (0).
int ReadSaveScreenpos();
int ReadFontAnti();
int ReadFontShadow();
int ReadFuchidori();
int ReadFontBold();

// The character names of the VOICE_SETUP check boxes (an empty name hides
// its box) and the group labels shown beside them; set by the scripts, not
// saved. Setting clears every entry first; texts are cut to 127 bytes at a
// character boundary.
const char* GetVoiceSetupName(int index);  // "" outside 0..29
const char* GetVoiceSetupLabel(int index);  // "" outside 0..14
void ClearVoiceSetupNames();
void SetVoiceSetupName(int index, const char* text);
void ClearVoiceSetupLabels();
void SetVoiceSetupLabel(int index, const char* text);
