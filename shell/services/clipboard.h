// Clipboard helpers: a text copied with SetClipboardText and the text of a
// following error or warning box (PutClipboardText) land on the clipboard
// together.
#pragma once

// Puts the text (engine text) on the clipboard and arms the append flag.
// 0, or -1 when it could not be set (flag unchanged).
int SetClipboardText(const char* text);
// With the append flag armed, the clipboard's current text followed by
// `text` when both fit in 4095 bytes, else `text` alone (cut to 4095);
// without it `text` alone. Clears the flag. 0, or -1 when it could not be set.
int PutClipboardText(const char* text);
