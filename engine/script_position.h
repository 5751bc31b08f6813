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
