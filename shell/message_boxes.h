// The five message boxes every part of the engine uses, with their hooks.
// Each formats its text printf-style (outside text goes in as an argument,
// never as the format), cuts it to 1023 bytes and shows it owned by the main
// window with the window caption as title.
#pragma once

// Result codes of a box: the button pressed.
enum TBoxResult : int {
    kBoxOk = 1,
    kBoxCancel = 2,
    kBoxRetry = 4,
    kBoxYes = 6,
    kBoxNo = 7,
};

// Retry/Cancel, stop icon, before-error hook, text to the clipboard.
// Cancel calls the exit hook and ends the program with exit code -1.
int ShowErrorRetryBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// OK, stop icon, before-error hook, text to the clipboard.
int ShowErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// OK, exclamation icon, before-dialog hook, text to the clipboard.
int ShowWarningBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// OK, no icon, before-dialog hook.
int ShowInfoBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Yes/No, question icon, not topmost: 1 for Yes, 0 otherwise.
int AskYesNo(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The engine's own texts that the active code page cannot hold (the Korean
// user-interface texts): the whole text is given in UTF-8, no format. They
// behave as the boxes above; the clipboard copy gets what the code page keeps.
int ShowErrorRetryBoxUtf8(const char* utf8Text);
int AskYesNoUtf8(const char* utf8Text);
