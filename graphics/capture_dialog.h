// The screen capture's Save dialog: an in-window dialog model that lists the
// pictures of a folder and takes a file name, keeping every choice inside
// the capture folder; and the disk-path rules it and the capture writer
// share. Headless runs drive it like the player.
#pragma once
#include <string>

// A path (UTF-8 disk path; relative ones start at the current folder) in
// its lexical normal form: absolute, "." parts and repeated separators
// dropped, ".." taking the part before it (never above the root).
std::string MakeAbsoluteNormalPath(const std::string& path);
// The folder part of a normal path ("/" for a file at the root).
std::string GetPathFolder(const std::string& path);
// True when the normal `path` lies strictly below the normal `folder`; the
// part below it in `relative` when given.
bool IsPathBelow(const std::string& folder, const std::string& path, std::string* relative);
bool IsPathAtOrBelow(const std::string& folder, const std::string& path);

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
