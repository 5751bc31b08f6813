// The file last dropped on the main window (260 bytes, engine text).
#pragma once

void SetDroppedFile(const char* name);
void ClearDroppedFile();
const char* GetDroppedFile();
