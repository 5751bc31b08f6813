// The stand-alone setting dialogs opened from the menu and by scripts:
// SPEEDCONFIG, VOLUMECONFIG, VOICE_SETUP and SELFONT. Each returns what the modal run gave: 1 OK,
// 2 Cancel, -1 when the dialog could not be shown.
#pragma once

int OpenSpeedConfigDialog();
int OpenVolumeConfigDialog();
int OpenVoiceSetupDialog();
int OpenFontDialog();
