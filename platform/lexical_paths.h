// Disk paths (UTF-8, '/'-separated) worked on as text, for the dialogs that
// keep a player's choice inside one folder: the lexical normal form and
// whether one path lies below another. Links are not looked at here; the
// callers check the real path too (contained_files.h).
#pragma once
#include <string>

namespace platform {

// A path (relative ones start at the current folder) in its lexical normal
// form: absolute, "." parts and repeated separators dropped, ".." taking the
// part before it (never above the root).
std::string MakeAbsoluteNormalPath(const std::string& path);
// The folder part of a normal path ("/" for a file at the root).
std::string GetPathFolder(const std::string& path);
// True when the normal `path` lies strictly below the normal `folder`; the
// part below it in `relative` when given.
bool IsPathBelow(const std::string& folder, const std::string& path, std::string* relative);
bool IsPathAtOrBelow(const std::string& folder, const std::string& path);

}  // namespace platform
