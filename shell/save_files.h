// What the run loop asks of the save files after a load request: rebuild
// the machine from the save, restore its sound, and the message-window flag
// it stored. Save files cannot be read yet: ApplyLoad answers 0 (saying so
// on stderr and in the debug log), so the run starts again from the start
// object; LoadSoundState does nothing and GetSavedWindowFlag answers 0.
#pragma once

// Reads the save chosen by the load request into the freshly reset machine.
// 1 when thread 0 was rebuilt from it; 0 when no save could be read (then
// nothing was applied and the caller starts a fresh run).
int ApplyLoad();
// Restarts the music and sounds stored in the loaded save.
void LoadSoundState();
// The message-window flag stored in the loaded save (0 when none was read).
int GetSavedWindowFlag();
