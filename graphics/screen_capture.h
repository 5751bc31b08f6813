// Screen capture: the visible part of the display page saved as an
// uncompressed 24-bit BMP file that the player names in a Save dialog, from
// the capture menu command and F5. Captures go only into the "savedata"
// folder below the current folder (or a folder below it); the folder chosen
// last is kept in the registry value CapFolder.
#pragma once
#include <ctime>
#include <string>

// The whole command: with a 24-bit display page, proposes a dated name in
// the Save dialog and writes the capture where the player chooses. 0 when
// a picture was saved (CapFolder then becomes its folder), -1 when none was
// (no display page or an 8-bit one, cancelled, a name of 192 bytes or more,
// a dialog that could not be shown, a file that could not be written).
int SaveCaptureDialog();

// Writes the visible rectangle of the display page to `diskPath` (UTF-8;
// relative paths start at the current folder) through a temporary file
// renamed over the old one, following no link below the current folder:
// 0 written; 1 when there is no display page, it is 8-bit, nothing of it is
// visible, the path does not lie below the capture folder, or the file
// cannot be written.
int WriteCaptureBmp(const std::string& diskPath);
// The bytes WriteCaptureBmp writes; false in its first three cases.
bool BuildCaptureBmp(std::string* bytes);

// The capture folder: "savedata" below the current folder, as a normal
// absolute disk path.
std::string GetCaptureFolderDisk();
// The folder the next Save dialog opens in: CapFolder (default the capture
// folder) when it names an existing folder at or below the capture folder,
// else the capture folder.
std::string GetCaptureDialogFolder();
// The base of the proposed name: CAPTURE_NAME in release mode (engine text,
// read once and kept; default "Capture_", also for a value holding a folder
// separator), else the main window's title.
std::string GetCaptureBaseName();
// base + "(yy년mm월dd일 hh시mm분ss초).bmp" of the time, UTF-8; the base is cut
// at a character so that the name never passes 259 bytes.
std::string ProposeCaptureFileName(const char* base, const std::tm& when);
// Forgets the kept CAPTURE_NAME (tests; a new environment).
void ResetScreenCapture();
