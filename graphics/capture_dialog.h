// The screen capture's Save dialog: an in-window dialog model that lists the
// pictures of a folder and takes a file name, keeping every choice inside
// the capture folder. Headless runs drive it like the player.
#pragma once
#include <string>

enum class TCaptureChoice {
    kChosen,     // a file name was taken
    kCancelled,  // the player cancelled
    kFailed,     // the dialog could not be shown
};

// Runs the dialog over the main window, opening in `folder` (at or below
// `captureFolder`, both normal) with the proposed name (UTF-8). A name the
// player types is taken relative to the folder shown, with ".bmp" added
// when it has none; a name that leads out of the capture folder (also
// through a link) is refused with a box and the dialog stays open; a folder
// name opens that folder; an existing file is replaced only when the player
// agrees. The chosen file, as a normal absolute disk path, in `chosen`.
TCaptureChoice RunCaptureFileDialog(const std::string& captureFolder, const std::string& folder,
                                    const std::string& proposedUtf8, std::string* chosen);
