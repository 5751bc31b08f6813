// The disassembler: decodes instructions with the opcode table, then prints
// them with a label at every in-range jump target that starts an instruction.
#include "tools/disassembler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "engine/byte_reader.h"
#include "engine/opcodes.h"

namespace {

// Turns a bytecode block into text in two passes. The first sweeps from offset 0, turning each
// piece into a TDecoded and recording where it starts, since a forward jump can be labelled only
// once later starts are known. The second prints the items in order, reading operands again from
// the code bytes and taking jump targets from the decoded items. Whatever cannot be decoded or put
// into words falls back to a .bytes line, so no byte of the block is dropped.
struct TDecoded {
    uint32_t offset;
    uint32_t length;                 // bytes of the whole instruction
    const TOpcodeInfo* info;         // null: raw bytes
    std::vector<int64_t> targets;    // jump targets (offsets), one per offset operand
};

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

// Decodes one instruction at `at`; a word that is unknown or truncated
// gives a raw two-byte (or one-byte) item.
TDecoded DecodeAt(const uint8_t* code, size_t size, uint32_t at) {
    // Needs at < size: at the end itself the length would be 0 and the caller's sweep would not
    // advance.
    TDecoded d{at, 0, nullptr, {}};
    size_t left = size - at;
    if (left < 2) {
        d.length = static_cast<uint32_t>(left);
        return d;
    }
    const TOpcodeInfo* info = FindOpcode(LoadLe16(code + at));
    if (!info) {
        d.length = 2;
        return d;
    }
    size_t fixed = static_cast<size_t>(FixedOperandSize(info->layout));
    // Operands cut off by the end of the block make the word raw. Its length is 2, not the rest of
    // the block, so the sweep resumes at the next word.
    if (left < 2 + fixed) {
        d.length = 2;
        return d;
    }
    const uint8_t* operand = code + at + 2;
    size_t length = 2 + fixed;
    switch (info->layout) {
    case kOperandBytes:
    case kOperandTypes:
    case kOperandSwitch: {
        // The count is signed 16-bit and counts entries, not bytes: a switch with n = 3 has 12
        // extra bytes, a type list with n = 3 has 3.
        int n = static_cast<int16_t>(LoadLe16(operand));
        size_t extra = n > 0 ? static_cast<size_t>(n) * (info->layout == kOperandSwitch ? 4 : 1) : 0;
        // The count comes from the code: check it against what is left
        // before any byte it Names is read.
        if (n < 0 || left < length + extra ||
            (info->layout == kOperandBytes && (n == 0 || operand[2 + n - 1] != 0))) {
            d.length = 2;
            return d;
        }
        // For a byte string the count includes a closing zero, which the check above has already
        // required as its last byte.
        if (info->layout == kOperandBytes) {
            for (int k = 0; k + 1 < n; ++k)
                if (operand[2 + k] == 0) {  // an inner zero does not survive the text form
                    d.length = 2;
                    return d;
                }
        }
        if (info->layout == kOperandSwitch)
            for (int k = 0; k < n; ++k) {
                // A switch offset is relative to the end of its own four-byte entry, not of the
                // instruction. With at = 10 and length = 4, entry 1 ends at 22, so a stored -2
                // targets 20.
                size_t end = at + length + 4 * static_cast<size_t>(k) + 4;
                d.targets.push_back(static_cast<int64_t>(end) +
                                    static_cast<int32_t>(LoadLe32(operand + 2 + 4 * k)));
            }
        length += extra;
        break;
    }
    case kOperandOffset:
        // The 6 is the opcode word plus the four offset bytes, so the jump counts from the end of
        // the instruction: at offset 100, a stored -6 jumps to itself.
        d.targets.push_back(static_cast<int64_t>(at) + 6 + static_cast<int32_t>(LoadLe32(operand)));
        break;
    default: break;
    }
    // Set only after every check has passed, so a non-null info tells the printer that all operand
    // bytes lie inside the block.
    d.info = info;
    d.length = static_cast<uint32_t>(length);
    return d;
}

// Null for a code outside the table; the caller then prints the whole instruction as raw bytes.
const char* TypeName(int t) {
    static const char* Names[] = {"int", "float", "string", "int[]", "float[]", "string[]"};
    return t >= 0 && t <= 5 ? Names[t] : nullptr;
}

// Reads eight bytes: flags at 0, a 32-bit value at 2 and a signed slot at 6. An empty result tells
// the caller to use the raw form. The optional idx, inc and unary parts appear only when their
// flag bits are non-zero.
std::string VarText(const uint8_t* p) {
    int16_t flags = static_cast<int16_t>(LoadLe16(p));
    if (VarScope(flags) > 3 || VarType(flags) > 5) return "";  // not expressible
    static const char* Scopes[] = {"persistent", "global", "thread", "local", "4", "5", "6", "7"};
    std::string text = std::string(Scopes[VarScope(flags)]) + " " + std::to_string(VarType(flags)) + " " +
                       Hex(LoadLe32(p + 2)) + " slot=" + std::to_string(static_cast<int16_t>(LoadLe16(p + 6)));
    if (VarIndexCount(flags)) text += " idx=" + std::to_string(VarIndexCount(flags));
    static const char* Steps[] = {"", "preinc", "predec", "postinc", "postdec", "", "", ""};
    if (VarIncDecCode(flags)) {
        if (!Steps[VarIncDecCode(flags)][0]) return "";  // not expressible
        text += std::string(" inc=") + Steps[VarIncDecCode(flags)];
    }
    static const char* Unary[] = {"", "neg", "not", "compl"};
    // The unary code is still at its bit position within the flags, hence the shift: 0x10 >> 3
    // picks entry 2, "not".
    if (VarUnaryCode(flags)) text += std::string(" Unary=") + Unary[VarUnaryCode(flags) >> 3];
    return text;
}

// Escapes quotes, backslashes and everything outside printable ASCII, so the text stays on one
// line. Hex escapes have exactly two digits: byte 0x0A becomes \x0A.
std::string Quoted(const uint8_t* p, int n) {
    std::string text = "\"";
    for (int k = 0; k < n; ++k) {
        unsigned char c = p[k];
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            text += b;
        }
    }
    return text + "\"";
}

std::string Label(int64_t offset) { return "L" + std::to_string(offset); }

}  // namespace

std::string Disassemble(const uint8_t* code, size_t size, const std::vector<TAsmFunction>* functions) {
    std::vector<TDecoded> items;
    std::set<uint32_t> starts;
    // DecodeAt returns a length of at least 1 here, so the sweep ends, and the items cover the
    // block without gaps or overlaps.
    for (uint32_t at = 0; at < size;) {
        TDecoded d = DecodeAt(code, size, at);
        items.push_back(d);
        starts.insert(at);
        at += d.length;
    }
    // A target inside an instruction, or at the very end of the block, gets no label. The range
    // test comes first because the cast to unsigned would wrap a negative target.
    std::set<int64_t> labels;
    for (const TDecoded& d : items)
        for (int64_t t : d.targets)
            if (t >= 0 && t < static_cast<int64_t>(size) && starts.count(static_cast<uint32_t>(t))) labels.insert(t);
    // A multimap keeps functions that share an offset, each with its own .func line. A nameless
    // function is shown by its hash.
    std::multimap<uint32_t, std::string> funcs;
    if (functions)
        for (const TAsmFunction& f : *functions) funcs.emplace(f.offset, f.name.empty() ? Hex(f.hash) : f.name);

    std::string out;
    for (const TDecoded& d : items) {
        auto range = funcs.equal_range(d.offset);
        for (auto it = range.first; it != range.second; ++it) out += ".func " + it->second + "\n";
        if (labels.count(d.offset)) out += Label(d.offset) + ":\n";
        const uint8_t* p = code + d.offset;
        std::string line;
        if (d.info) {
            const uint8_t* operand = p + 2;
            line = d.info->name;
            size_t target = 0;
            // Each call consumes the next entry of d.targets, so it must run once per offset
            // operand, in the order DecodeAt stored them. Without a label it prints the stored
            // relative offset, not the target: an offset of 1 at position 10 means target 17 but
            // prints as 1.
            auto offsetText = [&](const uint8_t* at) {
                int64_t t = d.targets[target++];
                return labels.count(t) ? Label(t) : std::to_string(static_cast<int32_t>(LoadLe32(at)));
            };
            switch (d.info->layout) {
            case kOperandNone: break;
            case kOperandVar: {
                std::string var = VarText(operand);
                if (var.empty()) line.clear();
                else line += " " + var;
                break;
            }
            case kOperandInt: line += " " + std::to_string(static_cast<int32_t>(LoadLe32(operand))); break;
            case kOperandFloat: {
                uint32_t bits = LoadLe32(operand);
                float f;
                std::memcpy(&f, &bits, 4);
                char b[32];
                // Nine significant digits are enough to bring back any finite float. The result is
                // parsed again and compared bit by bit, which also tells -0 from 0.
                std::snprintf(b, sizeof b, "%.9g", static_cast<double>(f));
                float back = std::strtof(b, nullptr);
                if (std::memcmp(&back, &bits, 4) == 0) line += std::string(" ") + b;
                else line.clear();  // NaN payloads keep their bytes
                break;
            }
            case kOperandOffset: line += " " + offsetText(operand); break;
            case kOperandBytes: {
                int n = static_cast<int16_t>(LoadLe16(operand));
                // DecodeAt accepts only n >= 1 here, so n - 1 is not negative; it leaves out the
                // closing zero.
                line += " " + Quoted(operand + 2, n - 1);
                break;
            }
            case kOperandCall:
                // The text order differs from the byte order: the field at 8 is printed before the
                // one at 4.
                line += " " + Hex(LoadLe32(operand)) + " " + std::to_string(static_cast<int16_t>(LoadLe16(operand + 8))) +
                        " cache=" + std::to_string(LoadLe32(operand + 4));
                break;
            case kOperandBuiltin:
                line += " " + Hex(LoadLe32(operand)) + " " + std::to_string(static_cast<int16_t>(LoadLe16(operand + 4)));
                break;
            case kOperandTypes: {
                int n = static_cast<int16_t>(LoadLe16(operand));
                for (int k = 0; k < n; ++k) {
                    const char* name = TypeName(operand[2 + k]);
                    if (!name) {
                        // Drops the names already added too, so the line is never half text and
                        // half raw.
                        line.clear();
                        break;
                    }
                    line += std::string(" ") + name;
                }
                break;
            }
            case kOperandLine: line += " " + std::to_string(static_cast<int16_t>(LoadLe16(operand))); break;
            case kOperandSwitch: {
                int n = static_cast<int16_t>(LoadLe16(operand));
                for (int k = 0; k < n; ++k) line += " " + offsetText(operand + 2 + 4 * k);
                break;
            }
            }
        }
        if (line.empty()) {
            // Raw form: what the text form cannot say keeps its bytes.
            line = ".bytes";
            // Covers the opcode word as well as the operands, each byte in decimal.
            for (uint32_t k = 0; k < d.length; ++k) line += " " + std::to_string(p[k]);
        }
        out += "    " + line + "\n";
    }
    // Functions that start at no instruction (inside one, or at the end)
    // cannot stand as labels; they are listed so that none goes unseen.
    for (const auto& [offset, name] : funcs)
        if (!starts.count(offset)) out += "; .func " + name + " at offset " + std::to_string(offset) + ", no instruction starts there\n";
    return out;
}
