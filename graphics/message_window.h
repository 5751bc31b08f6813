// The message window's state that every reset of the virtual machine clears.
// The text opcodes and control codes come with the message window module.
#pragma once

// Virtual-machine reset: drops the pending text, frees the glyph mask page,
// closes the window state and sets the voice-skip one-shot from VOICESKIPDEF.
void ResetMessage();
// 1 while the message window is open.
int IsConsoleOn();
