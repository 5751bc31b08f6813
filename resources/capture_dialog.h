// The screen-capture Save dialog as data: the folder it saves in, the list
// of the pictures already there, the file name and the file type, with its
// texts. Texts are UTF-8 (they only go to the screen).
#pragma once

#include "resources/save_dialogs.h"

inline constexpr int kCaptureFolderId = 1091;
inline constexpr int kCaptureListId = 1120;
inline constexpr int kCaptureNameId = 1152;
inline constexpr int kCaptureFilterId = 1089;

const TDialogResource& GetCaptureFileDialog();
// The one column of the file list.
const char* GetCaptureColumnTitle();
