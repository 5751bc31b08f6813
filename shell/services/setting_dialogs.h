// The stand-alone setting dialogs opened from the menu and by scripts:
// SPEEDCONFIG and VOLUMECONFIG. Each returns what the modal run gave: 1 OK,
// 2 Cancel, -1 when the dialog could not be shown.
#pragma once

int OpenSpeedConfigDialog();
int OpenVolumeConfigDialog();
