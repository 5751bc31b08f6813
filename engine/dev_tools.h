// Development tools: recompiling a changed script before it is loaded, the
// external compiler and editor, the record of text shown since the last
// script position, and the variable watch of the status bar. All of them do
// nothing in release mode.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Longest text of the shown-text record (its buffer holds one byte more).
inline constexpr size_t kMessageRecordMax = 8191;

// The development tools start other programs (the script compiler, an
// editor) only when the player allows it: the environment variable
// LUMETO_DEV_TOOLS is "1". The commands come only from the player's
// environment too (LUMETO_COMPILER, LUMETO_EDITOR, $VISUAL or $EDITOR), never
// from the game folder or the settings a game can write, since a downloaded
// game folder must not be able to run a program on the player's machine.
inline constexpr const char* kDevToolsVariable = "LUMETO_DEV_TOOLS";
inline constexpr const char* kCompilerVariable = "LUMETO_COMPILER";
inline constexpr const char* kEditorVariable = "LUMETO_EDITOR";
bool AreDevToolsAllowed();

// Development mode only, with the tools allowed and a compiler named: makes
// sure the compiled object of `name` is up to date, compiling its source when
// the source is newer or the object is missing. 1 when it compiled, 0 when
// nothing was to be done. The caller then loads the object as usual.
int LoadObject(const char* name);

// The source of an object (engine path) as the engine looks for it: the
// folder above the one that holds the compiled object, base name + ".txt"
// when that file exists, else + ".lms". False when the object is not found.
bool FindObjectSource(const char* objectName, std::string* sourcePath);

// The compiler's argument vector for a source file (host path, absolute):
// the command line of LUMETO_COMPILER split into arguments, then the switches
// "/f" "/t" "/d" "/txt" and "/s" directly followed by the source path; empty
// when no compiler is named.
std::vector<std::string> BuildCompilerArguments(const std::string& sourceHostPath);

// Starts the compiler on the source (engine path) in the source's folder and
// waits, pumping window messages, until the compiler's completion message
// sets the done flag or the compiler process ends. False when it could not
// be started (then nothing is waited for).
bool CompileAndWait(const char* sourcePath);
// Starts the compiler on a source file dropped on the main window (engine
// path) without waiting; its completion message reports back.
bool CompileDroppedFile(const char* droppedPath);

// The compiler's completion messages: finished (the run restarts after a
// dropped file) and finished without restart. Either sets the done flag.
inline constexpr uint32_t kCompilerDoneMessage = 0x9002;
inline constexpr uint32_t kCompilerDoneNoRestartMessage = 0x9003;
// The done flag; CompileAndWait also sets it itself from either message
// while it waits.
void SetCompilerDone();
int IsCompilerDone();

// The editor command template with "%fn%" and "%line%" (engine text); "none"
// until one is chosen. Start-up sets it from LUMETO_EDITOR. A command longer than 259 bytes is refused (the
// command stays as it was), since a cut one would start another program.
inline constexpr size_t kEditorCommandSize = 260;
const char* GetEditorCommand();
void SetEditorCommand(const char* command);

// Opens the source of `objectName` at `line`, with the tools allowed: in the
// editor of the command template, else in the player's $VISUAL or $EDITOR
// inside a terminal window (x-terminal-emulator or xterm). With no editor
// the debug log names the file and line. Development mode only.
void OpenEditorAtLine(const char* objectName, int line);
// The editor's argument vector: the template is split into arguments first,
// then the first "%fn%" and the first "%line%" are replaced inside their
// argument, so a path with blanks, quotes or ';' stays one argument.
std::vector<std::string> BuildEditorArguments(const std::string& commandTemplate,
                                              const std::string& sourceHostPath, int line);
// The argument vector OpenEditorAtLine starts (empty: no editor to start).
std::vector<std::string> ChooseEditorArguments(const std::string& sourceHostPath, int line);
// Starts the editor from a template; false when nothing was started.
bool StartEditor(const std::string& commandTemplate, const std::string& sourceHostPath, int line);

// The shown-text record: a position line "%s.lms(%d)\n" followed by every
// text shown since (at most kMessageRecordMax bytes; the rest is cut).
// Restarts the record at the source position last shown in the title bar.
void BeginMessageRecord();
void BeginMessageRecordAt(const char* objectBaseName, int line);
void AppendMessageRecord(const char* text);
const char* GetMessageRecord();

// The watch list (registry value "WatchList"): blank-separated variable
// names whose values the status bar shows.
void SetWatchList(const char* names);
const char* GetWatchList();
// The status-bar text for the watch list: for every word that begins with
// '@' or '#' (completed with "@GLOBAL" when it has no group) its value,
// "%d " for an int, "%e " for a float, "\"%s\" " for a string, "??? " for an
// array or a missing variable. At most 2047 bytes.
std::string FormatWatchList(const char* names);
// The status bar's simple part, installed by the window that has one
// (development mode); null (the start) means there is no status bar.
// The text is engine text.
using TWatchListDisplay = void (*)(const char* text);
void SetWatchListDisplay(TWatchListDisplay display);
// Shows FormatWatchList of the watch list through the display, at most once
// per 10 ms of real time; nothing in release mode, without a display or with
// an empty watch list. The error reporter and every interpreter pass call it.
void UpdateWatchList();

// Every state of this file back to its start (tests).
void ResetDevToolsState();
