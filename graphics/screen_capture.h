// Screen capture: the visible part of the display page saved as a picture
// file the player names, from the capture menu command and F5.
#pragma once

// Asks for a file name and saves the capture there: 0 when a picture was
// saved, -1 when none was. Not built yet: it says so once and saves nothing.
int SaveCaptureDialog();
