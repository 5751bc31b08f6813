// The environment file: reading it into the entry list and the lookups by
// key.
#include "shell/services/env_file.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data_files.h"
#include "platform/code_page_text.h"
#include "platform/text_codec.h"
#include "resources/string_table.h"

namespace {

constexpr int kMaxEnvLines = 400;
constexpr int kLineBufferSize = 512;     // a line holds at most 511 bytes
constexpr int kValueSearchWindow = 100;  // the value starts this close to the key

TEnvEntry* EnvHead = nullptr;
TEnvEntry* EnvTail = nullptr;
bool ExitRoutineRegistered = false;

char* CopyString(const char* text) {
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

void AppendEntry(const char* key, const char* value) {
    auto* entry = static_cast<TEnvEntry*>(std::malloc(sizeof(TEnvEntry)));
    if (entry == nullptr) return;
    entry->key = CopyString(key);
    entry->value = CopyString(value);
    entry->next = nullptr;
    if (entry->key == nullptr || entry->value == nullptr) {
        std::free(entry->key);
        std::free(entry->value);
        std::free(entry);
        return;
    }
    if (EnvTail == nullptr) {
        EnvHead = entry;
    } else {
        EnvTail->next = entry;
    }
    EnvTail = entry;
}

// "|" stands for a blank; a "|" that is the trail byte of a double-byte
// character is part of that character.
void ReplaceBarsWithBlanks(char* value) {
    for (size_t width; (width = platform::CharWidthAt(value)) != 0; value += width) {
        if (width == 1 && *value == '|') *value = ' ';
    }
}

// One line as read into the zeroed 512-byte buffer.
void ParseEnvLine(char* line) {
    // Bytes of value 32 or less separate the tokens.
    for (int i = 0; i < kLineBufferSize; ++i) {
        if (static_cast<unsigned char>(line[i]) <= 32) line[i] = '\0';
    }
    int keyEnd = static_cast<int>(std::strlen(line));
    int valueStart = -1;
    for (int p = keyEnd; p < keyEnd + kValueSearchWindow && p < kLineBufferSize; ++p) {
        if (line[p] != '\0') {
            valueStart = p;
            break;
        }
    }
    if (valueStart < 0) return;  // a key alone: no entry
    char* value = line + valueStart;
    ReplaceBarsWithBlanks(value);
    AppendEntry(line, value);
}

// The bytes as a text-mode read on the system the files are made on gives
// them: CR LF becomes LF, and Ctrl+Z ends the text.
std::string AsTextModeBytes(const char* data, size_t length) {
    std::string text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (data[i] == 0x1A) break;
        if (data[i] == '\r' && i + 1 < length && data[i + 1] == '\n') continue;
        text += data[i];
    }
    return text;
}

const TEnvEntry* FindEnvEntry(const char* key) {
    if (key == nullptr) return nullptr;
    for (const TEnvEntry* entry = EnvHead; entry != nullptr; entry = entry->next) {
        if (std::strcmp(entry->key, key) == 0) return entry;
    }
    return nullptr;
}

}  // namespace

const char* GetEnvFileName() {
    static char Name[2048];
    Name[0] = ' ';
    Name[1] = '\0';
    int loaded = LoadResourceString(1, Name, sizeof Name);
    if (loaded <= 0 || Name[0] == ' ') return "lumeto.env";
    return Name;
}

void ParseEnvText(const char* data, size_t length) {
    if (data == nullptr) return;
    std::string text = AsTextModeBytes(data, length);
    size_t position = 0;
    char line[kLineBufferSize];
    // Every line read counts, comments and blank lines too. A line longer
    // than 511 bytes goes on as the next line.
    for (int lineCount = 0; lineCount < kMaxEnvLines && position < text.size(); ++lineCount) {
        std::memset(line, 0, sizeof line);
        size_t size = 0;
        while (size < kLineBufferSize - 1 && position < text.size()) {
            char c = text[position++];
            line[size++] = c;
            if (c == '\n') break;
        }
        if (std::memcmp(line, "[EOF]", 5) == 0) break;
        auto first = static_cast<unsigned char>(line[0]);
        if (first <= 32 || first == '/') continue;
        ParseEnvLine(line);
    }
}

int LoadEnvFile(const char* name) {
    if (!ExitRoutineRegistered) {
        ExitRoutineRegistered = true;
        std::atexit(FreeEnvFile);
    }
    if (name == nullptr) return -1;
    // The file may be an entry inside an archive: read only the entry's
    // own bytes, never on into the rest of the container.
    int64_t size = 0;
    FILE* file = Ffopen(name, "rb", &size);
    if (file == nullptr) return -1;
    // Only 400 lines of at most 511 bytes are ever read: a larger file is
    // read no further than those could reach (CR LF pairs counted twice).
    constexpr int64_t kMaxReadBytes = int64_t{kMaxEnvLines} * (kLineBufferSize - 1) * 2;
    if (size > kMaxReadBytes) size = kMaxReadBytes;
    std::string data;
    if (size > 0) {
        data.resize(static_cast<size_t>(size));
        size_t got = std::fread(data.data(), 1, data.size(), file);
        data.resize(got);
    }
    std::fclose(file);
    ParseEnvText(data.data(), data.size());
    return 0;
}

void FreeEnvFile() {
    TEnvEntry* entry = EnvHead;
    while (entry != nullptr) {
        TEnvEntry* next = entry->next;
        std::free(entry->key);
        std::free(entry->value);
        std::free(entry);
        entry = next;
    }
    EnvHead = nullptr;
    EnvTail = nullptr;
}

const TEnvEntry* GetEnvEntries() {
    return EnvHead;
}

bool HasEnvKey(const char* key) {
    return FindEnvEntry(key) != nullptr;
}

bool IsPlainNamePart(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    size_t size = std::strlen(name);
    if (size > 255) return false;
    const std::string_view text(name, size);
    for (size_t i = 0, width; i < size; i += width) {
        // A lead byte takes only a real trail byte with it, so a separator
        // cannot hide behind one.
        width = platform::CharWidthAt(text, i);
        if (width == 2) continue;
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F || byte == '\\' || byte == '/') return false;
    }
    return true;
}

std::vector<std::string> SplitNamePath(const char* name) {
    std::vector<std::string> parts(1);
    if (name == nullptr) return parts;
    const std::string_view text(name);
    for (size_t i = 0, width; i < text.size(); i += width) {
        width = platform::CharWidthAt(text, i);
        if (width == 1 && (text[i] == '\\' || text[i] == '/')) {
            parts.emplace_back();
            continue;
        }
        parts.back().append(text.substr(i, width));
    }
    return parts;
}

bool IsNestedNamePath(const char* name) {
    if (name == nullptr || std::strlen(name) > 255) return false;
    for (const std::string& part : SplitNamePath(name)) {
        if (!IsPlainNamePart(part.c_str())) return false;
    }
    return true;
}

int ParseDecimalInt(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate as a magnitude that stops growing past the int range.
    int64_t magnitude = 0;
    const int64_t limit = static_cast<int64_t>(INT_MAX) + 1;
    while (*p >= '0' && *p <= '9') {
        if (magnitude <= limit) magnitude = magnitude * 10 + (*p - '0');
        ++p;
    }
    if (negative) return magnitude >= limit ? INT_MIN : static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

int GetEnvInt(const char* key, int defaultValue) {
    const TEnvEntry* entry = FindEnvEntry(key);
    return entry == nullptr ? defaultValue : ParseDecimalInt(entry->value);
}

char* GetEnvString(const char* key, char* buffer, int length, const char* defaultValue) {
    if (buffer == nullptr || length <= 0) return buffer;
    const TEnvEntry* entry = FindEnvEntry(key);
    const char* source = entry != nullptr ? entry->value : defaultValue;
    if (source == nullptr) source = "";
    std::strncpy(buffer, source, static_cast<size_t>(length));
    buffer[length - 1] = '\0';
    return buffer;
}
