// The object the next run starts from instead of "start" (named by the
// reset_exec built-in, read by the run loop).
#pragma once

// Stores the name (at most 259 bytes) and returns its length plus one.
int SetRestartObject(const char* name);
// Empty when the next run starts from "start".
const char* GetRestartObject();
void ClearRestartObject();
