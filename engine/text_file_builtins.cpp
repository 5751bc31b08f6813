// The text-file built-ins: the live list of open text files, the
// comma-file reading rules and the collected lines of written files.
#include "engine/text_file_builtins.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/archives.h"
#include "engine/data_files.h"
#include "engine/debug_log.h"
#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "engine/number_builtins.h"
#include "engine/values.h"
#include "platform/code_page_text.h"
#include "platform/contained_files.h"
#include "platform/path_resolver.h"

namespace {

struct TTextFile {
    uint32_t id = kNoTextFile;
    bool writing = false;
    // Reading: the open data file and the bytes of it still to read.
    std::FILE* file = nullptr;
    int64_t remaining = 0;
    // The unread rest of the current line; empty when none.
    char pending[kTextLinePieceMax + 1] = {};
    // Writing: where the text goes at close, and the text so far.
    std::string diskBase;
    std::string relative;
    std::string written;
    bool overflowed = false;
};

std::vector<std::unique_ptr<TTextFile>> TextFiles;
uint32_t LastTextFileId = 0;
bool ExitCloseRegistered = false;

TTextFile* FindTextFile(uint32_t id) {
    if (id == kNoTextFile) return nullptr;
    for (const auto& file : TextFiles)
        if (file->id == id) return file.get();
    return nullptr;
}

// Ids count up and are not given again before the counter wraps; after a
// wrap an id still in use is skipped.
uint32_t NextTextFileId() {
    do {
        ++LastTextFileId;
    } while (LastTextFileId == kNoTextFile || FindTextFile(LastTextFileId) != nullptr);
    return LastTextFileId;
}

void Log(const char* format, const std::string& text) {
    std::string line(format);
    line += text;
    DebugLog(line.c_str());
}

// Stores a written file, or says in the log why it could not.
void StoreWrittenFile(const TTextFile& file) {
    if (!platform::ReplaceFileBeneath(file.diskBase, file.relative, file.written))
        Log("file_close : the text file could not be written: ", file.relative);
}

void FinishTextFile(TTextFile* file) {
    if (file->writing) StoreWrittenFile(*file);
    else if (file->file != nullptr) std::fclose(file->file);
    file->file = nullptr;
}

// A script that never closes its written file still gets it at exit, as an
// open C stream would be flushed.
void CloseAllAtExit() { CloseAllTextFiles(); }

TTextFile* AddTextFile(std::unique_ptr<TTextFile> file) {
    if (TextFiles.size() >= kMaxOpenTextFiles) {
        DebugLog("text files : too many are open; no further file is opened");
        return nullptr;
    }
    if (!ExitCloseRegistered) {
        ExitCloseRegistered = true;
        std::atexit(CloseAllAtExit);
    }
    file->id = NextTextFileId();
    TextFiles.push_back(std::move(file));
    return TextFiles.back().get();
}

// ---- reading -----------------------------------------------------------

// One line piece as the C runtime's line reader gives it: up to and
// including the newline, at most kTextLinePieceMax bytes, never past the
// file's extent. False at the end with nothing read. The CR of a CR LF line
// end stays: it is trimmed with the other control bytes at the line's end.
bool ReadLinePiece(TTextFile* file, char* out) {
    size_t length = 0;
    bool any = false;
    while (length < kTextLinePieceMax && file->remaining > 0) {
        const int c = std::fgetc(file->file);
        if (c == EOF) {
            file->remaining = 0;
            break;
        }
        --file->remaining;
        any = true;
        out[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    out[length] = '\0';
    return any;
}

// Offset of the first ';' or "//" that stands as a character of its own
// (a trail byte is never taken for one), or the length.
size_t CommentStart(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        if (text[at] == ';' || (text[at] == '/' && at + 1 < text.size() && text[at + 1] == '/')) return at;
        at += platform::CharWidthAt(text, at);
    }
    return text.size();
}

// Offset of the first ',' character, or npos.
size_t CommaAt(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        if (text[at] == ',') return at;
        at += platform::CharWidthAt(text, at);
    }
    return std::string_view::npos;
}

bool IsTrimmed(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

// Comments cut off, then control bytes and blanks taken from both ends.
std::string_view PrepareText(std::string_view text) {
    text = text.substr(0, CommentStart(text));
    while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

// The pending line prepared in place.
void PreparePending(char* pending) {
    const std::string_view prepared = PrepareText(pending);
    std::memmove(pending, prepared.data(), prepared.size());
    pending[prepared.size()] = '\0';
}

// Takes the pending line's first field and its comma; a comma that was the
// line's last byte leaves a single blank, so a trailing comma yields one
// more, empty, field.
std::string TakeField(char* pending) {
    const std::string_view line(pending);
    const size_t comma = CommaAt(line);
    std::string field(PrepareText(line.substr(0, comma)));
    if (comma == std::string_view::npos) {
        pending[0] = '\0';
    } else if (comma + 1 == line.size()) {
        pending[0] = ' ';
        pending[1] = '\0';
    } else {
        const size_t rest = line.size() - comma - 1;
        std::memmove(pending, pending + comma + 1, rest);
        pending[rest] = '\0';
    }
    return field;
}

// A handle that finds nothing is said in the log; the built-in then gives
// its end-of-file result.
void NoteStaleHandle(uint32_t handle, const char* builtin) {
    if (FindTextFile(handle) == nullptr) Log(builtin, " : the handle names no open text file");
}

// ---- built-ins -----------------------------------------------------------

uint32_t HandleArgument(int argumentCount) { return static_cast<uint32_t>(IntArgument(argumentCount, 0)); }

int BuiltinFileOpen(int argumentCount) {
    const std::string name = TextArgument(argumentCount, 0);
    // A name that leaves the game folder (a root, a drive, ".." above the
    // base, a link out) is refused here; a missing one goes on to the data
    // layer's Retry/Cancel loop.
    std::string diskPath;
    if (!platform::ResolveContainedDiskPath(GetDataDir(), name, &diskPath)) {
        Log("file_open : refused a name outside the game folder: ", name);
        PushInt(static_cast<int32_t>(kNoTextFile));
        return 0;
    }
    if (GetOpenTextFileCount() >= kMaxOpenTextFiles) {
        Log("file_open : too many text files are open; not opened: ", name);
        PushInt(static_cast<int32_t>(kNoTextFile));
        return 0;
    }
    int64_t extent = 0;
    std::FILE* file = Ffopen(name.c_str(), "rt", &extent);
    PushInt(static_cast<int32_t>(AdoptTextFileForReading(file, extent)));
    return 0;
}

int BuiltinFilePuts(int argumentCount) {
    const uint32_t handle = HandleArgument(argumentCount);
    NoteStaleHandle(handle, "file_puts");
    WriteTextFileLine(handle, TextArgument(argumentCount, 1).c_str());
    PushInt(static_cast<int32_t>(handle));
    return 0;
}

int BuiltinFileClose(int argumentCount) {
    const uint32_t handle = HandleArgument(argumentCount);
    NoteStaleHandle(handle, "file_close");
    CloseTextFile(handle);
    PushInt(0);
    return 0;
}

int BuiltinFileRead(int argumentCount) {
    std::string field;
    const uint32_t handle = HandleArgument(argumentCount);
    NoteStaleHandle(handle, "file_read");
    ReadTextFileField(handle, &field);
    PushInt(ParseDecimalInt(field));
    return 0;
}

int BuiltinFileReadText(int argumentCount) {
    std::string field;
    const uint32_t handle = HandleArgument(argumentCount);
    NoteStaleHandle(handle, "file_read$");
    ReadTextFileField(handle, &field);
    // One pair of enclosing double quotes goes.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
    PushStringBytes(field.data(), field.size());
    return 0;
}

int BuiltinFileReadLine(int argumentCount) {
    std::string line;
    const uint32_t handle = HandleArgument(argumentCount);
    NoteStaleHandle(handle, "file_read_line$");
    ReadTextFileLine(handle, &line);
    PushStringBytes(line.data(), line.size());
    return 0;
}

const TBuiltinEntry kTextFileBuiltins[] = {
    PlainBuiltin("file_open", BuiltinFileOpen),
    PlainBuiltin("file_puts", BuiltinFilePuts),
    PlainBuiltin("file_close", BuiltinFileClose),
    PlainBuiltin("file_read", BuiltinFileRead),
    PlainBuiltin("file_read$", BuiltinFileReadText),
    PlainBuiltin("file_read_line$", BuiltinFileReadLine),
};

}  // namespace

uint32_t AdoptTextFileForReading(std::FILE* file, int64_t extent) {
    if (file == nullptr) return kNoTextFile;
    auto record = std::make_unique<TTextFile>();
    record->file = file;
    record->remaining = extent < 0 ? INT64_MAX : extent;
    TTextFile* added = AddTextFile(std::move(record));
    if (added == nullptr) {
        std::fclose(file);
        return kNoTextFile;
    }
    return added->id;
}

uint32_t OpenTextFileForWriting(const std::string& diskBase, const std::string& relative) {
    auto record = std::make_unique<TTextFile>();
    record->writing = true;
    record->diskBase = diskBase;
    record->relative = relative;
    TTextFile* added = AddTextFile(std::move(record));
    return added != nullptr ? added->id : kNoTextFile;
}

bool ReadTextFileField(uint32_t handle, std::string* field) {
    field->clear();
    TTextFile* file = FindTextFile(handle);
    if (file == nullptr || file->writing) return false;
    for (;;) {
        if (file->pending[0] != '\0') {
            *field = TakeField(file->pending);
            return true;
        }
        if (!ReadLinePiece(file, file->pending)) return false;
        PreparePending(file->pending);
    }
}

bool ReadTextFileLine(uint32_t handle, std::string* line) {
    line->clear();
    TTextFile* file = FindTextFile(handle);
    if (file == nullptr || file->writing) return false;
    if (file->pending[0] != '\0') {
        *line = PrepareText(file->pending);
        file->pending[0] = '\0';
        return true;
    }
    char piece[kTextLinePieceMax + 1];
    while (ReadLinePiece(file, piece)) {
        const std::string_view prepared = PrepareText(piece);
        if (!prepared.empty()) {
            *line = prepared;
            return true;
        }
    }
    return false;
}

bool WriteTextFileLine(uint32_t handle, const char* text) {
    TTextFile* file = FindTextFile(handle);
    if (file == nullptr || !file->writing) return false;
    const std::string_view view(text != nullptr ? text : "");
    std::string line;
    line.reserve(view.size() + 2);
    // Text mode: every line end on disk is CR LF.
    for (char c : view) {
        if (c == '\n') line += '\r';
        line += c;
    }
    line += "\r\n";
    if (file->written.size() + line.size() > kWrittenTextMax) {
        if (!file->overflowed) Log("file_puts : the text file is full; further lines are dropped: ", file->relative);
        file->overflowed = true;
        return true;
    }
    file->written += line;
    return true;
}

bool CloseTextFile(uint32_t handle) {
    for (auto it = TextFiles.begin(); it != TextFiles.end(); ++it) {
        if ((*it)->id != handle || handle == kNoTextFile) continue;
        std::unique_ptr<TTextFile> file = std::move(*it);
        TextFiles.erase(it);
        FinishTextFile(file.get());
        return true;
    }
    return false;
}

bool IsTextFileOpen(uint32_t handle) { return FindTextFile(handle) != nullptr; }

size_t GetOpenTextFileCount() { return TextFiles.size(); }

void CloseAllTextFiles() {
    std::vector<std::unique_ptr<TTextFile>> files = std::move(TextFiles);
    TextFiles.clear();
    for (const auto& file : files) FinishTextFile(file.get());
}

void RegisterTextFileBuiltins() { RegisterBuiltins(kTextFileBuiltins); }

const TBuiltinEntry* GetTextFileBuiltins(size_t* count) {
    *count = sizeof kTextFileBuiltins / sizeof kTextFileBuiltins[0];
    return kTextFileBuiltins;
}
