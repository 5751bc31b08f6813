// The about box ("ABOUTDIALOG_DEBUG" in development mode with the debug
// options, else "ABOUTDIALOG") and the user-support box ("USERSUPPORT"),
// each with a link that opens through the desktop's opener.
#pragma once

#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "shell/services/main_window.h"

// Control ids of the two boxes.
inline constexpr int kAboutReportNoVoiceId = 1004;
inline constexpr int kAboutReportNoPicId = 1005;
inline constexpr int kAboutAutoOpenErrorLineId = 1006;
inline constexpr int kAboutTextId = 1007;
inline constexpr int kAboutFastVoicePlayId = 1008;
inline constexpr int kAboutEditorId = 1010;
inline constexpr int kAboutWatchListId = 1011;
inline constexpr int kAboutLinkId = 1012;
inline constexpr int kAboutLogNoVoiceId = 1013;
inline constexpr int kAboutLogNoPicId = 1014;
inline constexpr int kSupportTextId = 1060;

// The about box, owned by the active window. In development mode the
// current script position goes into the title first.
void ShowAboutBox();
// The user-support box, owned by the active window.
void ShowUserSupportBox();

platform::TDialogTemplate AboutDialogTemplate(bool development);
platform::TDialogTemplate UserSupportDialogTemplate();
TLResult AboutDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam lParam);
TLResult UserSupportDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam lParam);

// SUPPORTSTR's text for the box: every "▼" (engine text) a line break.
std::string ExpandSupportText(std::string_view engineText);
