// Where the running script is: the object and line of each frame of the
// current thread, as the error reporter and the debug log print them.
#pragma once
#include <string>

struct TCallFrame;
struct TScriptObject;

// The object whose code holds the frame's code pointer (null for none).
TScriptObject* FindFrameObject(const TCallFrame& frame);

// "NAME.LMO(line)" for the frame; "?(line)" when its code lies in no object.
std::string FormatFramePosition(const TCallFrame& frame);

// Every frame of the current thread from the current one down to frame 0,
// each as a newline and its position, lower-cased ("" without a thread).
std::string FormatCallStackText();

// In development mode and while fast-forward is off, sets the main window's
// caption; otherwise does nothing.
void SetDebugTitle(const char* text);
// Development mode: the position of the innermost frame of the current
// thread that has a read-mark record (else frame 0) as "NAME(line)" in the
// title bar (while fast-forward is off), remembered for the editor.
void ShowSourcePosition();
// The last source position shown in the title bar: its object's base name
// and line (development tools open the editor there).
void SetShownSourcePosition(const char* objectBaseName, int line);
int GetShownSourceLine();
const char* GetShownSourceObject();
