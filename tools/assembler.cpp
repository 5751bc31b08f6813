// The bytecode assembler: parses the text form line by line, emits opcode
// words and operands little-endian, and patches label offsets at the end.
#include "tools/assembler.h"

#include <algorithm>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/builtin_names.h"
#include "engine/byte_reader.h"
#include "engine/hash.h"
#include "engine/opcodes.h"

namespace {

// Turns assembly text into code bytes with tables of labels, functions and lines. Assemble hands
// each line to AssembleLine, which splits it with Tokenize, handles a label or directive, or finds
// the opcode and lets EmitOperands write what its layout asks for. TAsmState carries the output,
// the current line, the error text and the open label references through these calls. Since a
// label may be used before its definition, EmitOffset leaves a zero and a TFixup, which Assemble
// resolves after the last line. A false return stops the work at once.
struct TFixup {
    size_t at;          // where the i32 goes
    size_t end;         // the position the offset is relative to
    std::string label;
    int line;
};

// State of one Assemble call. The output is the caller's, and the size of its code is the current
// position, so no separate counter has to be kept in step.
struct TAsmState {
    TAssembly* out;
    std::vector<TFixup> fixups;
    int line = 0;
    std::string error;
};

std::string Lower(std::string_view s) {
    std::string r(s);
    // The cast matters because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Splits a line into tokens; a quoted string stays one token with quotes.
bool Tokenize(std::string_view text, std::vector<std::string>* tokens, std::string* error) {
    size_t k = 0;
    while (k < text.size()) {
        char c = text[k];
        // A semicolon starts a comment only outside quotes; the string scan below steps over one
        // inside.
        if (c == ';') break;
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++k;
            continue;
        }
        if (c == '"') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. A backslash at the very end carries k past the text, hence the >= in the
            // test that follows.
            size_t start = k++;
            while (k < text.size() && text[k] != '"') k += text[k] == '\\' ? 2 : 1;
            if (k >= text.size()) {
                *error = "unterminated string";
                return false;
            }
            tokens->emplace_back(text.substr(start, k + 1 - start));
            ++k;
            continue;
        }
        size_t start = k;
        while (k < text.size() && !std::isspace(static_cast<unsigned char>(text[k])) && text[k] != ',' && text[k] != ';')
            ++k;
        tokens->emplace_back(text.substr(start, k - start));
    }
    return true;
}

// Accepts a sign and a magnitude up to 0xFFFFFFFF, and the whole token must be used. Callers rely
// on false to tell a name from a number, so "12ab" counts as a name.
bool ParseInt(const std::string& s, int64_t* value) {
    if (s.empty()) return false;
    char* end = nullptr;
    const char* p = s.c_str();
    bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    // strtoull would itself accept blanks or a second sign here, so the first character must be a
    // digit.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    // Decimal, or hexadecimal after "0x"; a leading zero is no octal mark.
    const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    errno = 0;
    unsigned long long v = std::strtoull(p, &end, hex ? 16 : 10);
    if (*end || errno == ERANGE || v > 0xFFFFFFFFull) return false;
    *value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
}

// A number that fits a field of `bits` bits, read as signed or unsigned.
bool ParseSized(const std::string& s, int bits, int64_t* value) {
    // For 16 bits the range is -32768 to 65535, so -1 and 0xFFFF both pass and give the same word.
    // The 64-bit shift keeps the 32-bit case from overflowing.
    return ParseInt(s, value) && *value >= -(int64_t{1} << (bits - 1)) && *value < (int64_t{1} << bits);
}

// Counts of strings, type lists and switch tables are signed 16-bit words.
constexpr size_t kMaxOperandCount = 32767;

bool ParseFloat(const std::string& s, float* value) {
    char* end = nullptr;
    *value = std::strtof(s.c_str(), &end);
    return !s.empty() && !*end;
}

bool ParseQuoted(const std::string& token, std::string* text) {
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
    text->clear();
    for (size_t k = 1; k + 1 < token.size(); ++k) {
        char c = token[k];
        if (c != '\\') {
            text->push_back(c);
            continue;
        }
        // Tokenize never ends a string on an escaped quote, so a character before the closing
        // quote always follows the backslash.
        char e = token[++k];
        switch (e) {
        case 'n': text->push_back('\n'); break;
        case 't': text->push_back('\t'); break;
        case '0': text->push_back('\0'); break;
        case 'x': {
            // The two characters after the x are always consumed, so small values need a leading
            // zero, as in \x0A.
            std::string hex = token.substr(k + 1, 2);
            text->push_back(static_cast<char>(std::strtoul(hex.c_str(), nullptr, 16)));
            k += 2;
            break;
        }
        default: text->push_back(e); break;
        }
    }
    return true;
}

void Emit16(TAsmState& st, uint16_t v) {
    uint8_t b[2];
    StoreLe16(b, v);
    st.out->code.insert(st.out->code.end(), b, b + 2);
}

void Emit32(TAsmState& st, uint32_t v) {
    uint8_t b[4];
    StoreLe32(b, v);
    st.out->code.insert(st.out->code.end(), b, b + 4);
}

// Returns false so that callers can report and leave in one statement. A later call replaces the
// message of an earlier one.
bool Fail(TAsmState& st, const std::string& message) {
    st.error = "line " + std::to_string(st.line) + ": " + message;
    return false;
}

// A name or a 0x hash.
uint32_t HashOf(const std::string& token) {
    int64_t v;
    // Only text that parses in full is taken as a hash; "0xyz" is hashed as a name, with its case
    // kept.
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X') && ParseInt(token, &v))
        return static_cast<uint32_t>(v);
    return Crc32String(token.c_str());
}

// An offset operand: a label (patched later) or a raw number.
bool EmitOffset(TAsmState& st, const std::string& token, size_t relativeTo) {
    int64_t v;
    // Any number is taken as a raw offset, so a label made of digits could never be referred to.
    if (ParseInt(token, &v)) {
        if (!ParseSized(token, 32, &v)) return Fail(st, "offset out of range " + token);
        Emit32(st, static_cast<uint32_t>(v));
        return true;
    }
    // The position is noted before the zero is emitted, so it points at the four bytes to patch.
    // The line is kept because an unknown label is reported only after all lines are read.
    st.fixups.push_back({st.out->code.size(), relativeTo, token, st.line});
    Emit32(st, 0);
    return true;
}

// The digits are the same numbers this returns, so "float" and "1" both give 1; -1 means unknown.
int ParseType(const std::string& token) {
    std::string t = Lower(token);
    if (t == "int" || t == "0") return 0;
    if (t == "float" || t == "1") return 1;
    if (t == "string" || t == "2") return 2;
    if (t == "int[]" || t == "3") return 3;
    if (t == "float[]" || t == "4") return 4;
    if (t == "string[]" || t == "5") return 5;
    return -1;
}

int ParseScope(const std::string& token) {
    std::string t = Lower(token);
    if (t == "persistent" || t == "#" || t == "0") return 0;
    if (t == "global" || t == "@" || t == "1") return 1;
    if (t == "thread" || t == "%" || t == "2") return 2;
    if (t == "local" || t == "_" || t == "3") return 3;
    return -1;
}

bool EmitVar(TAsmState& st, const std::vector<std::string>& args) {
    if (args.size() < 3) return Fail(st, "var operand needs SCOPE TYPE NAME");
    int scope = ParseScope(args[0]);
    int type = ParseType(args[1]);
    if (scope < 0) return Fail(st, "unknown scope " + args[0]);
    if (type < 0) return Fail(st, "unknown type " + args[1]);
    uint32_t hash = HashOf(args[2]);
    int64_t slot = 0, idx = 0;
    int inc = 0, unary = 0;
    // Options may come in any order, and the last of a repeated one wins. Nothing is emitted until
    // all have been checked.
    for (size_t k = 3; k < args.size(); ++k) {
        const std::string& a = args[k];
        size_t eq = a.find('=');
        if (eq == std::string::npos) return Fail(st, "bad var option " + a);
        std::string key = Lower(a.substr(0, eq)), value = Lower(a.substr(eq + 1));
        if (key == "slot") {
            if (!ParseSized(value, 16, &slot)) return Fail(st, "bad slot " + value);
        } else if (key == "idx") {
            if (!ParseInt(value, &idx) || idx < 0 || idx > 31) return Fail(st, "bad idx " + value);
        } else if (key == "inc") {
            static const char* Names[] = {"none", "preinc", "predec", "postinc", "postdec"};
            // The value is the position in the list, so "postinc" gives 3; -1 remains when no name
            // matches.
            inc = -1;
            for (int n = 0; n < 5; ++n)
                if (value == Names[n]) inc = n;
            if (inc < 0) return Fail(st, "bad inc " + value);
        } else if (key == "unary") {
            if (value == "neg") unary = 8;
            else if (value == "not") unary = 16;
            else if (value == "compl") unary = 24;
            else return Fail(st, "bad unary " + value);
        } else {
            return Fail(st, "bad var option " + a);
        }
    }
    // The operand takes eight bytes: flags in two, the name's hash in four and the slot in two.
    Emit16(st, static_cast<uint16_t>(MakeVarFlags(scope, type, static_cast<int>(idx), inc, unary)));
    Emit32(st, hash);
    Emit16(st, static_cast<uint16_t>(slot));
    return true;
}

// The opcode word is already in the code when this runs, so positions taken here lie behind it.
bool EmitOperands(TAsmState& st, const TOpcodeInfo& info, const std::vector<std::string>& args) {
    auto need = [&](size_t n) {
        if (args.size() < n) return Fail(st, std::string(info.name) + " needs more operands");
        return true;
    };
    int64_t v = 0;
    switch (info.layout) {
    case kOperandNone: return args.empty() || Fail(st, std::string(info.name) + " takes no operand");
    case kOperandVar: return EmitVar(st, args);
    case kOperandInt:
        // The count test comes first, as args[0] does not exist on an empty list.
        if (!need(1) || !ParseSized(args[0], 32, &v)) return Fail(st, "bad int operand");
        Emit32(st, static_cast<uint32_t>(v));
        return true;
    case kOperandFloat: {
        float f;
        if (!need(1) || !ParseFloat(args[0], &f)) return Fail(st, "bad float operand");
        uint32_t bits;
        // Copies the bit pattern of the float; a cast would convert 1.5 to 1.
        std::memcpy(&bits, &f, 4);
        Emit32(st, bits);
        return true;
    }
    case kOperandOffset:
        if (!need(1)) return false;
        // The offset counts from the end of its own four bytes, so 0 means the next instruction.
        return EmitOffset(st, args[0], st.out->code.size() + 4);
    case kOperandBytes: {
        std::string text;
        if (!need(1) || !ParseQuoted(args[0], &text)) return Fail(st, "bytes operand must be a quoted string");
        // The closing zero is part of the stored count: "abc" is written with a count of 4.
        text.push_back('\0');
        if (text.size() > kMaxOperandCount) return Fail(st, "string longer than 32766 bytes");
        Emit16(st, static_cast<uint16_t>(text.size()));
        st.out->code.insert(st.out->code.end(), text.begin(), text.end());
        return true;
    }
    case kOperandCall: {
        if (!need(2) || !ParseSized(args[1], 16, &v)) return Fail(st, "call needs NAME ARGCOUNT");
        int64_t cache = 0;
        for (size_t k = 2; k < args.size(); ++k)
            if (args[k].rfind("cache=", 0) != 0 || !ParseSized(args[k].substr(6), 32, &cache))
                return Fail(st, "bad call option " + args[k]);
        Emit32(st, HashOf(args[0]));
        Emit32(st, static_cast<uint32_t>(cache));
        Emit16(st, static_cast<uint16_t>(v));
        return true;
    }
    case kOperandBuiltin: {
        if (!need(2) || !ParseSized(args[1], 16, &v)) return Fail(st, "builtin needs NAME ARGCOUNT");
        int64_t sel;
        // sel is set only if this whole chain holds, and it is read only in that case; anything
        // else is looked up as a name.
        bool hex = args[0].size() > 2 && args[0][0] == '0' && (args[0][1] == 'x' || args[0][1] == 'X') &&
                   ParseSized(args[0], 32, &sel);
        Emit32(st, hex ? static_cast<uint32_t>(sel) : BuiltinSelector(args[0]));
        Emit16(st, static_cast<uint16_t>(v));
        return true;
    }
    case kOperandTypes: {
        if (args.size() > kMaxOperandCount) return Fail(st, "too many types");
        Emit16(st, static_cast<uint16_t>(args.size()));
        for (const std::string& a : args) {
            int t = ParseType(a);
            if (t < 0) return Fail(st, "unknown type " + a);
            st.out->code.push_back(static_cast<uint8_t>(t));
        }
        return true;
    }
    case kOperandLine:
        if (!need(1) || !ParseSized(args[0], 16, &v)) return Fail(st, "bad line operand");
        Emit16(st, static_cast<uint16_t>(v));
        // The word is read back as signed, so 40000 becomes -25536 and does not raise the highest
        // line.
        if (const auto line = static_cast<int16_t>(v); line > 0)
            st.out->highestLine = std::max(st.out->highestLine, static_cast<uint32_t>(line));
        return true;
    case kOperandSwitch: {
        if (args.size() > kMaxOperandCount) return Fail(st, "too many switch targets");
        Emit16(st, static_cast<uint16_t>(args.size()));
        // The size is taken anew for each target, so every offset counts from the end of its own
        // field and not from the end of the table.
        for (const std::string& a : args)
            if (!EmitOffset(st, a, st.out->code.size() + 4)) return false;
        return true;
    }
    }
    return Fail(st, "unknown layout");
}

const TOpcodeInfo* FindOpcodeAnyCase(const std::string& name) {
    // The exact spelling is tried first; the scan of the whole table runs only when that fails.
    if (const TOpcodeInfo* info = FindOpcodeByName(name)) return info;
    std::string wanted = Lower(name);
    for (const TOpcodeInfo& info : kOpcodeTable)
        if (Lower(info.name) == wanted) return &info;
    return nullptr;
}

bool AssembleLine(TAsmState& st, std::string_view text) {
    std::vector<std::string> tokens;
    std::string tokenError;
    if (!Tokenize(text, &tokens, &tokenError)) return Fail(st, tokenError);
    if (tokens.empty()) return true;
    TAssembly& out = *st.out;
    std::string& head = tokens[0];
    // A label may stand alone or before an instruction on the same line. A lone colon is not a
    // label.
    if (head.size() > 1 && head.back() == ':' && head[0] != '"') {
        std::string label = head.substr(0, head.size() - 1);
        if (out.labels.count(label)) return Fail(st, "label defined twice: " + label);
        out.labels[label] = static_cast<uint32_t>(out.code.size());
        // head refers to the first token, so after this it no longer holds the label.
        tokens.erase(tokens.begin());
        if (tokens.empty()) return true;
    }
    std::string directive = Lower(tokens[0]);
    std::vector<std::string> args(tokens.begin() + 1, tokens.end());
    if (directive == ".func") {
        if (args.size() != 1) return Fail(st, ".func needs one name");
        // Records the current position, so the directive goes before the function's code. The name
        // does not enter the label table, and a jump cannot use it.
        out.functions.push_back({args[0], HashOf(args[0]), static_cast<uint32_t>(out.code.size())});
        return true;
    }
    if (directive == ".entry") {
        // A later .entry replaces an earlier one.
        out.entryOffset = static_cast<int64_t>(out.code.size());
        return true;
    }
    if (directive == ".bytes" || directive == ".word") {
        for (const std::string& a : args) {
            int64_t v;
            if (!ParseSized(a, directive == ".word" ? 16 : 8, &v)) return Fail(st, "bad number " + a);
            if (directive == ".word") Emit16(st, static_cast<uint16_t>(v));
            else out.code.push_back(static_cast<uint8_t>(v));
        }
        return true;
    }
    // Noted before the opcode is emitted, so the offset is the instruction's first byte.
    // Directives have returned by now and get no line entry.
    out.lines.push_back({static_cast<uint32_t>(out.code.size()), st.line});
    int64_t raw;
    // A number in the opcode's place is written as it stands; its operand bytes can follow through
    // .bytes or .word.
    if (ParseInt(tokens[0], &raw)) {
        if (!args.empty()) return Fail(st, "a raw opcode word takes no operands");
        if (!ParseSized(tokens[0], 16, &raw)) return Fail(st, "opcode word out of range " + tokens[0]);
        Emit16(st, static_cast<uint16_t>(raw));
        return true;
    }
    const TOpcodeInfo* info = FindOpcodeAnyCase(tokens[0]);
    if (!info) return Fail(st, "unknown opcode " + tokens[0]);
    Emit16(st, info->code);
    return EmitOperands(st, *info, args);
}

}  // namespace

uint32_t BuiltinSelector(std::string_view name) {
    // The name table writes some selectors out; the rest follow the rule.
    uint32_t selectors[2] = {0, 0};
    // The copy supplies the closing zero that a string_view need not have.
    GetBuiltinSelectors(std::string(name).c_str(), selectors);
    return selectors[0];
}

bool Assemble(std::string_view text, TAssembly* out) {
    *out = TAssembly{};
    TAsmState st;
    st.out = out;
    size_t start = 0;
    // The <= lets the text after the last newline through even when it is empty; such a line emits
    // nothing.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++st.line;
        if (!AssembleLine(st, text.substr(start, end - start))) {
            // The code and tables built so far stay in the output next to the error.
            out->error = st.error;
            return false;
        }
        start = end + 1;
    }
    for (const TFixup& fix : st.fixups) {
        auto it = out->labels.find(fix.label);
        if (it == out->labels.end()) {
            out->error = "line " + std::to_string(fix.line) + ": unknown label " + fix.label;
            return false;
        }
        // With the field at 12 to 15, end is 16: a label at 40 gives 24, and one at 4 gives -12.
        int64_t offset = static_cast<int64_t>(it->second) - static_cast<int64_t>(fix.end);
        StoreLe32(&out->code[fix.at], static_cast<uint32_t>(static_cast<int32_t>(offset)));
    }
    return true;
}
