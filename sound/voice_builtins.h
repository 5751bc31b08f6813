// The voice built-ins (voice, voice_raw, voice_wait, voice_get_fn$, ...)
// and sound_is_exist / voice_is_exist.
#pragma once

// Runs one message-window control code (the message window's
// ExecMessageCode); `live` is 1 for codes of the running script. The voice
// built-in starts its voice as a "v" code through it, so the window's voice
// one-shots apply. The program installs the message window's runner.
using TMessageCodeRunner = void (*)(const char* code, int live);
void SetMessageCodeRunner(TMessageCodeRunner runner);

void RegisterVoiceBuiltins();
