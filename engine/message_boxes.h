// The five message boxes every part of the program uses. Each formats its
// text printf-style (outside text goes in as an argument, never as the
// format), cuts it to 1023 bytes at a character boundary and hands it to the
// box presenter of the host hooks (engine/host_hooks.h), which the main
// window fills: owned by the main window, its caption as title, error and
// warning texts also to the clipboard. Cancel in a Retry/Cancel box ends the
// program with exit code -1.
#pragma once

// Result codes of a box: the button pressed.
enum TBoxResult : int {
    kBoxOk = 1,
    kBoxCancel = 2,
    kBoxRetry = 4,
    kBoxYes = 6,
    kBoxNo = 7,
};

// The kinds of box, each with its buttons, icon and hook (see BoxStyle).
enum TBoxKind : int {
    kBoxKindErrorRetry,  // Retry/Cancel, stop icon, before-error hook, clipboard
    kBoxKindError,       // OK, stop icon, before-error hook, clipboard
    kBoxKindWarning,     // OK, exclamation icon, before-dialog hook, clipboard
    kBoxKindInfo,        // OK, no icon, before-dialog hook
    kBoxKindYesNo,       // Yes/No, question icon, before-dialog hook, not topmost
};

// How a kind of box looks and behaves (the presenter reads it).
struct TBoxStyle {
    int buttons;   // platform::TBoxButtons
    int icon;      // platform::TBoxIcon
    bool errorHook;  // the before-error hook runs first, else the before-dialog hook
    bool copyToClipboard;
    bool topmost;
};
const TBoxStyle& BoxStyle(TBoxKind kind);

int ShowErrorRetryBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ShowErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ShowWarningBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ShowInfoBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// 1 for Yes, 0 otherwise.
int AskYesNo(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The engine's own texts that the active code page cannot hold (the Korean
// user-interface texts): the whole text is given in UTF-8, no format, cut to
// 1023 bytes without splitting a character.
int ShowErrorRetryBoxUtf8(const char* utf8Text);
int AskYesNoUtf8(const char* utf8Text);
