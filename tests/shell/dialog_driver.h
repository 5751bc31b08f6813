// The player that drives the in-window dialogs in tests: one step per idle
// turn of the modal run, and the main window the dialogs open over.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/skip_modes.h"
#include "platform/dialog.h"
#include "platform/headless/headless_control.h"
#include "platform/window.h"
#include "shell/all_builtins.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/font_choice.h"
#include "shell/services/main_window.h"
#include "shell/services/setting_words.h"
#include "shell/startup.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/support/scratch.h"

using TDialog = platform::TWindowHandle;

// A step returns false to be tried again on the next turn (at most 200
// times); steps made with Do take one turn.
using TStep = std::function<bool(TDialog)>;

struct TDialogPlayer {
    std::vector<TStep> steps;
    size_t next = 0;
    int tries = 0;
    int dialogsSeen = 0;  // how many dialogs the steps met, one after another
    TDialog last = platform::kNoWindow;
};
inline TDialogPlayer DialogPlayer;

inline void PlayDialogTurn(TDialog dialog) {
    TDialogPlayer& p = DialogPlayer;
    if (dialog != p.last) ++p.dialogsSeen;
    p.last = dialog;
    if (p.next >= p.steps.size()) {
        // A dialog still open after the last step would wait for good.
        ADD_FAILURE() << "the dialog outlived its steps";
        if (!platform::ClickControl(dialog, platform::IDCANCEL)) platform::EndDialog(dialog, platform::IDCANCEL);
        return;
    }
    if (p.steps[p.next](dialog) || ++p.tries >= 200) {
        EXPECT_LT(p.tries, 200) << "step " << p.next << " never came true";
        ++p.next;
        p.tries = 0;
    }
}

// The steps for the dialogs the test opens next.
inline void Play(std::vector<TStep> steps) {
    DialogPlayer = TDialogPlayer{};
    DialogPlayer.steps = std::move(steps);
    platform::HeadlessSetDialogDriver(PlayDialogTurn);
}

inline int DialogsSeen() { return DialogPlayer.dialogsSeen; }

inline TStep Do(std::function<void(TDialog)> action) {
    return [action](TDialog d) {
        action(d);
        return true;
    };
}
// A click as soon as the control takes it.
inline TStep Click(int id) {
    return [id](TDialog d) { return platform::ClickControl(d, id); };
}
// A click on this very turn.
inline TStep ClickNow(int id) {
    return Do([id](TDialog d) { EXPECT_TRUE(platform::ClickControl(d, id)) << id; });
}

inline bool Checked(TDialog d, int id) { return platform::IsDlgButtonChecked(d, id) == platform::BST_CHECKED; }

// The main window the dialogs open over, made the program's main window.
inline platform::TWindowHandle OpenTestMainWindow(const char* caption) {
    platform::TWindowDesc desc;
    desc.caption = caption;
    desc.clientWidth = 640;
    desc.clientHeight = 480;
    desc.proc = MainWindowProc;
    const platform::TWindowHandle window = platform::CreateWindow(desc);
    if (window != platform::kNoWindow) SetMainWindow(window);
    return window;
}

// Throws away the messages left in the queue (a quit message would end
// the next modal run).
inline void DropQueuedMessages() {
    platform::TMessage left;
    while (platform::PeekMessage(&left, true)) {
    }
}

// The environment file, and the setting words as a fresh start loads them.
inline void UseSettingsEnv(const std::string& env) {
    FreeEnvFile();
    ResetConfigGetters();
    ParseEnvText(env.data(), env.size());
    LoadSoundSpeedSettings();
}

// The setting dialogs' tests: the main window, the setting words put back
// afterwards, and the skip modes, font choice, voice names and environment
// as a fresh start has them.
class SettingsDialogFixture : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        RegisterAllBuiltins();
        ResetMainWindowState();
        window_ = OpenTestMainWindow("settings");
        ASSERT_NE(window_, platform::kNoWindow);
        saved_ = GetSettingWords();
        ResetSkipModeState();
        ResetFontChoice();
        ClearVoiceSetupNames();
        ClearVoiceSetupLabels();
        UseEnv("");
    }
    void TearDown() override {
        platform::HeadlessSetDialogDriver(nullptr);
        platform::HeadlessSetScreenSize(1920, 1080);
        SetTopmost(0);
        GetSettingWords() = saved_;
        ResetSkipModeState();
        ResetFontChoice();
        FreeEnvFile();
        ResetConfigGetters();
        platform::DestroyWindow(window_);
        DropQueuedMessages();
        ResetMainWindowState();
        BuiltinCallFixture::TearDown();
    }
    static void UseEnv(const std::string& env) { UseSettingsEnv(env); }

    platform::TWindowHandle window_ = platform::kNoWindow;
    TSettingWords saved_;
    TScratchSettings settings_;
};
