// The ".lmo" writer: header, function table, code size and code, the code
// scrambled with the installed transform for the scrambled variant.
#include "tools/object_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/byte_reader.h"
#include "engine/object_loader.h"
#include "engine/object_scramble.h"
#include "engine/opcodes.h"

namespace {

void Put32(std::vector<uint8_t>* bytes, uint32_t value) {
    uint8_t b[4];
    StoreLe32(b, value);
    bytes->insert(bytes->end(), b, b + 4);
}

// The highest script line a line opcode names: the instructions are walked
// with the opcode table; raw bytes that are no opcode end the walk.
uint32_t HighestLineOperand(const std::vector<uint8_t>& code) {
    uint32_t highest = 0;
    size_t at = 0;
    while (at + 2 <= code.size()) {
        const uint16_t word = LoadLe16(&code[at]);
        const TOpcodeInfo* info = FindOpcode(word);
        if (info == nullptr) break;
        at += 2;
        size_t size = static_cast<size_t>(FixedOperandSize(info->layout));
        if (at + size > code.size()) break;
        if (info->layout == kOperandBytes || info->layout == kOperandTypes || info->layout == kOperandSwitch) {
            const int16_t n = static_cast<int16_t>(LoadLe16(&code[at]));
            if (n < 0) break;
            size += static_cast<size_t>(n) * (info->layout == kOperandSwitch ? 4 : 1);
        }
        if (word == kOpLine) {
            const int16_t line = static_cast<int16_t>(LoadLe16(&code[at]));
            if (line > 0 && static_cast<uint32_t>(line) > highest) highest = static_cast<uint32_t>(line);
        }
        at += size;
    }
    return highest;
}

uint32_t LineCountOf(const TAssembly& assembly, int64_t requested) {
    if (requested >= 0) return static_cast<uint32_t>(requested);
    // The walk also sees line opcodes written as raw words; the assembler's
    // own record sees those after raw bytes that end the walk.
    return std::max(HighestLineOperand(assembly.code), assembly.highestLine);
}

}  // namespace

bool WriteObjectBytes(const TAssembly& assembly, const TObjectWriteOptions& options, std::vector<uint8_t>* bytes,
                      std::string* error) {
    // An entry or function label with no code after it is an author's
    // mistake (the loader takes such a file, and a call there stops with an
    // out-of-range error), so the writer refuses it.
    const size_t codeSize = assembly.code.size();
    bool outside = assembly.entryOffset >= 0 && static_cast<size_t>(assembly.entryOffset) >= codeSize;
    for (const TAsmFunction& f : assembly.functions) outside = outside || f.offset >= codeSize;
    if (outside) {
        if (error) *error = "an entry or function label stands at the end of the code, with no code after it";
        return false;
    }
    std::vector<uint8_t> code = assembly.code;
    if (options.scrambled && !ScrambleObjectCode(code.data(), code.size())) {
        if (error) *error = "no code transform is known for scrambled objects";
        return false;
    }
    bytes->assign(kObjectMagicSize, 0);
    std::memcpy(bytes->data(), options.scrambled ? kScrambledObjectMagic : kPlainObjectMagic, kObjectMagicSize);
    Put32(bytes, assembly.entryOffset < 0 ? kNoEntry : static_cast<uint32_t>(assembly.entryOffset));
    Put32(bytes, LineCountOf(assembly, options.lineCount));
    Put32(bytes, static_cast<uint32_t>(assembly.functions.size()));
    for (const TAsmFunction& f : assembly.functions) {
        Put32(bytes, f.hash);
        Put32(bytes, f.offset);
    }
    Put32(bytes, static_cast<uint32_t>(code.size()));
    bytes->insert(bytes->end(), code.begin(), code.end());
    return true;
}

bool AssembleObject(std::string_view text, const TObjectWriteOptions& options, std::vector<uint8_t>* bytes,
                    std::string* error) {
    TAssembly assembly;
    if (!Assemble(text, &assembly)) {
        if (error) *error = assembly.error;
        return false;
    }
    return WriteObjectBytes(assembly, options, bytes, error);
}

bool SaveObjectFile(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(hostPath.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
