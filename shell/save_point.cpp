// The save point's reset and release.
#include "shell/save_point.h"

// Nothing is captured before the save files are built: every copy table is
// empty and no thumbnail exists, so reset and release have nothing to free.
void ClearSaveLoadFlags() {}
void ResetSavePoint() {}
void FreeSaveThumbnail() {}
void ReleaseSavePointGlobals() {}
void ReleaseSavePointThreadGlobals() {}
void ReleaseSavePointLocals() {}
