// The captured save point (copies of the global, per-thread and local values
// of the main thread, its two 40,000-byte buffers) and the save thumbnail,
// as the virtual machine's reset and teardown handle them. Capturing and
// writing come with the save files; until then the save point stays empty.
#pragma once

// Reset: the save and load request flags are cleared.
void ClearSaveLoadFlags();
// Reset: the copies are released and emptied, the buffers cleared.
void ResetSavePoint();
// Teardown stage "thumbnail": frees the current save thumbnail.
void FreeSaveThumbnail();
// Teardown stages "save_global", "save_threadglobal", "save_local": each
// releases and frees one copy table.
void ReleaseSavePointGlobals();
void ReleaseSavePointThreadGlobals();
void ReleaseSavePointLocals();
