// The text built-ins: lengths, cuts, comparisons, case, search, comma
// fields and wildcard matching, all counting characters of the active code
// page (a double-byte character is one position and is never split).
#include "engine/string_builtins.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/builtin_arguments.h"
#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "platform/code_page_text.h"

namespace {

// Case conversion, search and field splitting work on copies of at most
// this many bytes; longer texts are cut at a character boundary.
constexpr size_t kWorkTextMax = 2047;

// A working copy of a text in a fixed buffer.
struct TWorkText {
    char bytes[kWorkTextMax + 1];
    size_t length;
};

// The part of a text a working copy would hold, read in place.
std::string_view CutToWorkText(std::string_view text) {
    return text.size() <= kWorkTextMax ? text : text.substr(0, platform::CutLength(text, kWorkTextMax));
}

void CopyWorkText(std::string_view text, TWorkText* out) {
    out->length = CutToWorkText(text).size();
    std::memcpy(out->bytes, text.data(), out->length);
    out->bytes[out->length] = '\0';
}

std::string_view View(const TWorkText& work) { return std::string_view(work.bytes, work.length); }

// Counts and positions are read as unsigned: a negative one is very large.
uint32_t CountArgument(int argumentCount, int k) { return static_cast<uint32_t>(IntArgument(argumentCount, k)); }

// The string record of argument k, or null.
TScriptString* ArgumentString(int argumentCount, int k) {
    const TScriptValue* v = ArgumentValue(argumentCount, k);
    return v != nullptr && v->type == kTypeString ? v->str : nullptr;
}

// Pushes the argument's own string record once more (no copy), or the
// empty string when the argument holds none.
void PushSameText(int argumentCount, int k) {
    const TScriptValue* v = ArgumentValue(argumentCount, k);
    if (v == nullptr || v->type != kTypeString || v->str == nullptr) {
        PushString("");
        return;
    }
    TScriptValue same = *v;
    same.scope = kScopeLocal;
    RetainString(same.str);
    PushValue(&same);
}

// The last character position found in a text: scripts cut one text again
// and again (strmid$ in a loop over its characters, strstr and then strmid$
// at the place found), and stepping on from here spares stepping from the
// start each time. The memo holds a reference, so the record cannot be
// freed and its address reused while it is remembered; script strings are
// never changed in place, so the offset stays true.
struct TPositionMemo {
    TScriptString* text = nullptr;
    size_t characters = 0;  // a character index in the text
    size_t offset = 0;      // its byte offset
};
TPositionMemo PositionMemo;

void RememberPosition(TScriptString* text, size_t characters, size_t offset) {
    if (text == nullptr) return;
    if (PositionMemo.text != text) {
        RetainString(text);
        ReleaseString(PositionMemo.text);
        PositionMemo.text = text;
    }
    PositionMemo.characters = characters;
    PositionMemo.offset = offset;
}

// Byte offset of character `characters` in `text` (the record's own text),
// or the text's length when it has fewer; stepping on from the memo when it
// holds an earlier position in the same record.
size_t FindCharacterOffset(TScriptString* record, std::string_view text, size_t characters) {
    size_t from = 0, skipped = 0;
    if (record != nullptr && PositionMemo.text == record && PositionMemo.characters <= characters &&
        PositionMemo.offset <= text.size()) {
        from = PositionMemo.offset;
        skipped = PositionMemo.characters;
    }
    return from + platform::CharacterOffset(text.substr(from), characters - skipped);
}

int BuiltinStrlen(int argumentCount) {
    PushInt(static_cast<int32_t>(platform::CountCharacters(ArgumentText(argumentCount, 0))));
    return 0;
}

int BuiltinStrleft(int argumentCount) {
    TScriptString* record = ArgumentString(argumentCount, 0);
    const std::string_view text = ArgumentText(argumentCount, 0);
    const uint32_t count = CountArgument(argumentCount, 1);
    const size_t end = FindCharacterOffset(record, text, count);
    if (end == text.size()) {
        PushSameText(argumentCount, 0);
        return 0;
    }
    RememberPosition(record, count, end);
    PushStringBytes(text.data(), end);
    return 0;
}

int BuiltinStrright(int argumentCount) {
    const std::string_view text = ArgumentText(argumentCount, 0);
    const uint32_t keep = CountArgument(argumentCount, 1);
    const size_t total = platform::CountCharacters(text);
    if (keep >= total) {
        PushSameText(argumentCount, 0);
        return 0;
    }
    const size_t start = platform::CharacterOffset(text, total - keep);
    PushStringBytes(text.data() + start, text.size() - start);
    return 0;
}

int BuiltinStrmid(int argumentCount) {
    TScriptString* record = ArgumentString(argumentCount, 0);
    const std::string_view text = ArgumentText(argumentCount, 0);
    const uint32_t first = CountArgument(argumentCount, 1);
    const size_t start = FindCharacterOffset(record, text, first);
    if (start == text.size()) {
        PushString("");
        return 0;
    }
    const std::string_view rest = text.substr(start);
    const uint32_t count = CountArgument(argumentCount, 2);
    const size_t length = platform::CharacterOffset(rest, count);
    // The end is where a loop over the text asks next. A cut that reached
    // the text's end counted fewer characters than asked, but every position
    // from there on lies at the end too.
    RememberPosition(record, static_cast<size_t>(first) + count, start + length);
    if (start == 0 && length == rest.size()) PushSameText(argumentCount, 0);
    else PushStringBytes(rest.data(), length);
    return 0;
}

// strcmp and stricmp compare the second text with the first.
int BuiltinStrcmp(int argumentCount) {
    PushInt(platform::CompareCharacters(ArgumentText(argumentCount, 1), ArgumentText(argumentCount, 0)));
    return 0;
}

int BuiltinStricmp(int argumentCount) {
    PushInt(platform::CompareCharactersNoCase(ArgumentText(argumentCount, 1), ArgumentText(argumentCount, 0)));
    return 0;
}

template <bool Upper>
int BuiltinFoldCase(int argumentCount) {
    TWorkText work;
    CopyWorkText(ArgumentText(argumentCount, 0), &work);
    if (Upper) platform::UpperLettersInPlace(work.bytes, work.length);
    else platform::LowerLettersInPlace(work.bytes, work.length);
    PushStringBytes(work.bytes, work.length);
    return 0;
}

int BuiltinStrstr(int argumentCount) {
    TWorkText sub;
    CopyWorkText(ArgumentText(argumentCount, 1), &sub);
    platform::UpperLettersInPlace(sub.bytes, sub.length);
    // The text is upper-cased as it is searched, the same as searching an
    // upper-cased working copy.
    size_t index = 0;
    const size_t at = platform::FindUpperCasedText(CutToWorkText(ArgumentText(argumentCount, 0)), View(sub), &index);
    if (at == std::string_view::npos) {
        PushInt(-1);
        return 0;
    }
    // The working copy starts as the text does, so the place holds there.
    RememberPosition(ArgumentString(argumentCount, 0), index, at);
    PushInt(static_cast<int32_t>(index));
    return 0;
}

// Offsets of the commas that are characters of their own.
template <typename TVisit>
void ForEachComma(std::string_view text, TVisit visit) {
    for (size_t i = 0; i < text.size();) {
        const size_t width = platform::CharWidthAt(text, i);
        if (width == 1 && text[i] == ',' && !visit(i)) return;
        i += width;
    }
}

int BuiltinNumStrsplit(int argumentCount) {
    int32_t fields = 1;
    ForEachComma(ArgumentText(argumentCount, 0), [&](size_t) {
        ++fields;
        return true;
    });
    PushInt(fields);
    return 0;
}

// Field `n` of a comma-separated text, trimmed of bytes 1 to 32 at both
// ends and then of one pair of enclosing double quotes; false when the text
// has no such field.
bool FindField(std::string_view text, int32_t n, std::string_view* field) {
    if (n < 0) return false;
    size_t start = 0, end = text.size();
    int32_t at = 0;
    ForEachComma(text, [&](size_t comma) {
        if (at == n) {
            end = comma;
            return false;
        }
        ++at;
        start = comma + 1;
        return true;
    });
    if (at != n) return false;
    std::string_view f = text.substr(start, end - start);
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32; };
    while (!f.empty() && isBlank(f.front())) f.remove_prefix(1);
    while (!f.empty() && isBlank(f.back())) f.remove_suffix(1);
    if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
    *field = f;
    return true;
}

int BuiltinStrsplit(int argumentCount) {
    TWorkText work;
    CopyWorkText(ArgumentText(argumentCount, 0), &work);
    std::string_view field;
    if (FindField(View(work), IntArgument(argumentCount, 1), &field)) PushStringBytes(field.data(), field.size());
    else PushString("");
    return 0;
}

int BuiltinStrmatch(int argumentCount) {
    PushInt(MatchWildcards(ArgumentText(argumentCount, 0), ArgumentText(argumentCount, 1)) ? -1 : 0);
    return 0;
}

const TBuiltinEntry kStringBuiltins[] = {
    PlainBuiltin("strlen", BuiltinStrlen),
    PlainBuiltin("strleft$", BuiltinStrleft),
    PlainBuiltin("strright$", BuiltinStrright),
    PlainBuiltin("strmid$", BuiltinStrmid),
    PlainBuiltin("strcmp", BuiltinStrcmp),
    PlainBuiltin("stricmp", BuiltinStricmp),
    PlainBuiltin("strlwr$", BuiltinFoldCase<false>),
    PlainBuiltin("strupr$", BuiltinFoldCase<true>),
    PlainBuiltin("strstr", BuiltinStrstr),
    PlainBuiltin("num_strsplit", BuiltinNumStrsplit),
    PlainBuiltin("strsplit$", BuiltinStrsplit),
    PlainBuiltin("strmatch", BuiltinStrmatch),
};

}  // namespace

bool MatchWildcards(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        // A star takes as many bytes of the other text as leave both texts
        // with the same number of bytes behind it; a star that would need a
        // negative number of bytes ends the comparison.
        if (i < a.size() && a[i] == '*') {
            const size_t follow = a.size() - i - 1;
            if (b.size() - j < follow) return false;
            j = b.size() - follow;
            ++i;
            continue;
        }
        if (j < b.size() && b[j] == '*') {
            const size_t follow = b.size() - j - 1;
            if (a.size() - i < follow) return false;
            i = a.size() - follow;
            ++j;
            continue;
        }
        if (i == a.size() || j == b.size()) return false;
        if (a[i] != '?' && b[j] != '?' && a[i] != b[j]) return false;
        ++i;
        ++j;
    }
    return true;
}

void RegisterStringBuiltins() { RegisterBuiltins(kStringBuiltins); }

const TBuiltinEntry* GetStringBuiltins(size_t* count) {
    *count = sizeof kStringBuiltins / sizeof kStringBuiltins[0];
    return kStringBuiltins;
}
