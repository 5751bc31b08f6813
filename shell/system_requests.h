// System requests: the player's menu and key actions (saving, loading, the
// script's own screens, choice jumps, the screen, wide-mode and exit
// requests), posted as a code at any moment and carried out by the
// interpreter between passes. Most become a script event; saving and loading
// under a name and the quick save and load are carried out here.
#pragma once

// Codes that menus and keys post.
enum TSystemRequest : int {
    kRequestNone = 0,
    kRequestLoadScreen = 1,
    kRequestLoadByName = 2,
    kRequestSaveScreen = 3,
    kRequestSaveByName = 4,
    kRequestQuickLoad = 5,
    kRequestQuickSave = 6,
    kRequestF11 = 91,
    kRequestFullScreen = 92,
    kRequestWindowMode = 93,
    kRequestWideMode = 94,
    kRequestExitDialog = 95,
    kRequestNextChoice = 96,
    kRequestPrevChoice = 97,
    kRequestHelp = 98,
    kRequestConfig = 99,
};

// The active request of a handling that began with no current request.
inline constexpr int kRequestUnnamed = 9999;

// Keys of the script events the requests raise.
inline constexpr unsigned kLoadScreenEvent = 0xAAF02220u;
inline constexpr unsigned kSaveScreenEvent = 0x7CE76169u;
inline constexpr unsigned kF11Event = 0x5399D3AFu;  // F11 in release mode
inline constexpr unsigned kFullScreenEvent = 0x57B19BF8u;
inline constexpr unsigned kWindowModeEvent = 0xAD050BFFu;
inline constexpr unsigned kWideModeEvent = 0xEDF9F4F1u;  // one argument: WideMode
inline constexpr unsigned kExitDialogEvent = 0x4A6BF175u;
inline constexpr unsigned kNextChoiceEvent = 0x5CF65741u;
inline constexpr unsigned kPrevChoiceEvent = 0x2BF167D7u;
inline constexpr unsigned kHelpEvent = 0xCA908215u;
inline constexpr unsigned kConfigEvent = 0x24B05F59u;
// Raised once while a request's screen is active and another was accepted.
inline constexpr unsigned kRequestInterruptEvent = 0x42629F01u;

// Every reset of the virtual machine: the current, accepted, active and
// pending request are cleared.
void ClearSystemRequests();
int GetPendingSystemRequest();
// The first step of every post: 0 when the code is the request whose
// handling is active (nothing to do), else the accepted flag is set and 1.
int AcceptSystemRequest(int code);
// Makes the code the pending request (a newer post replaces an older one)
// when it is 92 to 95, which come from the screen and the close box, or
// when the mouse is not disabled; otherwise the code is dropped.
void PostSystemRequest(int code);
// The request carried out last, until a script takes it over (0 none).
int GetCurrentSystemRequest();
// The request whose script handling runs (0 none).
int GetActiveSystemRequest();

// Once per pass, before ProcessSystemRequest: an accepted request while
// another is active raises the interrupt event; the flag is cleared.
void InterruptSystemRequest();
// Carries out the pending request unless one is active; -1 when it started
// a load (the pass then ends for the run loop's load), else 0.
int ProcessSystemRequest();

// system_request_begin on the current thread: the current request becomes
// the active one (kRequestUnnamed without one), the movie window hides and
// the thread's click areas are set aside for an empty list.
void BeginSystemRequest();
// system_request_end: no active and no current request, the movie window
// shows again and the thread gets its click areas back (those made
// meanwhile are freed).
void EndSystemRequest();
// A load ends a request in progress: the current and active request become
// 0 and the click areas set aside are freed. A pending request stays.
void EndSystemRequestForLoad();

// The quick-save file of a QuickNum value: "savedata\lumeto_quick%d.sav".
const char* QuickSavePath(int quickNum);
