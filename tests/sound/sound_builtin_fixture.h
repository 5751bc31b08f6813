// Test helper for the sound built-ins: a scratch game folder as the data
// folder, every volume full and every kind of sound on, a missing voice
// reported in a box, the stream engine on the headless rig, and short wav
// files written into the game folder.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "engine/archives.h"
#include "platform/path_resolver.h"
#include "shell/services/config_getters.h"
#include "shell/services/setting_words.h"
#include "sound/sound_reset.h"
#include "stream_rig.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/support/scratch.h"

class SoundBuiltinFixture : public BuiltinCallFixture {
protected:
    // The game folder under the scratch name, with the settings and
    // options the tests expect (the previous ones kept for CloseSoundGame).
    void OpenSoundGame(const char* scratchName) {
        ResetArchives();
        root_ = MakeScratchFolder(LUMETO_BINARY_DIR "/test-scratch", scratchName);
        ASSERT_FALSE(root_.empty());
        game_ = root_ + "/game";
        std::filesystem::create_directories(game_);
        SetDataDir(platform::DiskPathToEngine(game_).c_str());
        TSettingWords& w = GetSettingWords();
        saved_words_ = w;
        w.musicVolume = w.voiceVolume = w.soundVolume = 1000;
        w.playMusic = w.playSound = w.talkMale = w.talkFemale = 1;
        saved_options_ = GetDebugOptions();
        TDebugOptions options = saved_options_;
        options.reportNoVoice = 1;
        options.logNoVoice = 0;
        SetDebugOptions(options);
    }
    // The rig started on a reset sound state, and a 0.5 s wav of each name.
    void StartSound(std::initializer_list<const char*> wavNames) {
        rig_.Start();
        ResetSound();
        for (const char* name : wavNames) WriteWav(name, 22050);
    }
    void StopSound() {
        ResetSound();
        rig_.Stop();
    }
    // Restores the settings and options and removes the game folder.
    void CloseSoundGame() {
        SetDebugOptions(saved_options_);
        GetSettingWords() = saved_words_;
        ResetArchives();
        std::filesystem::remove_all(root_);
    }

    void WriteWav(const std::string& base, int frames, int seed = 1) {
        ASSERT_TRUE(WriteWholeFile(game_ + "/" + base + ".wav", StereoWav(Signal(frames, seed))));
    }
    static int32_t VolumeOf(int32_t id) {
        const TSoundStream* stream = FindStream(id);
        return stream ? stream->volume : -1;
    }

    std::string root_;
    std::string game_;
    TSettingWords saved_words_;
    TDebugOptions saved_options_{};
    TSoundRig rig_;
};
