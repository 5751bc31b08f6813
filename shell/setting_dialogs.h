// The stand-alone setting dialogs opened from the menu and by scripts:
// SPEEDCONFIG, VOLUMECONFIG, VOICE_SETUP and SELFONT, modal over the main
// window. Each returns what the modal run gave: 1 OK, 2 Cancel, -1 when
// the dialog could not be shown.
#pragma once
#include <string>

#include "platform/window.h"

int OpenSpeedConfigDialog();
int OpenVolumeConfigDialog();
int OpenVoiceSetupDialog();
int OpenFontDialog();

// The font SELFONT previews the working face with, as the dialog describes
// it (the view draws the preview lines with its own font).
struct TPreviewFont {
    int height = 24;
    int width = 12;       // 10 proportional, 12 fixed
    int weight = 400;
    int charSet = 0x81;   // Korean
    int pitch = 1;        // 2 variable when proportional, 1 fixed
    std::string face;     // engine text
};
const TPreviewFont& GetFontDialogPreview();

// Whether SELFONT lists an installed family: Korean, not vertical ("@"),
// not メイリオ on systems that have it, scalable, of the pitch wanted unless
// it is the always-listed face, and not one of the registered faces.
// `family` is engine text.
bool IsListedFontFamily(const std::string& family, bool fixedPitch, bool scalable, bool korean);

// The font list of SELFONT and of the settings' font page: the registered
// faces (the one equal to `workingFace` selected, ignoring case), then the
// installed families IsListedFontFamily takes (the selected face's chosen);
// else the first entry.
void FillFontFaceList(platform::TWindowHandle dialog, int comboId, const std::string& workingFace);
// The preview's second line for a face (UTF-8): "- No Sample -" for a
// registered face, else the sample text.
const char* GetFontSampleText(const std::string& face);
