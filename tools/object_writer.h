// Writes whole ".lmo" script objects, plain or scrambled, from an assembled
// code block with its function table and line count.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/assembler.h"

struct TObjectWriteOptions {
    bool scrambled = false;  // "LumetoObjX1.000" with the object transform applied
    // Lines of the read-mark bitmap; -1 takes the highest line that a line
    // opcode of the code names.
    int64_t lineCount = -1;
};

// The object's bytes. False (with `error`) when the object would be
// scrambled but no transform is known.
bool WriteObjectBytes(const TAssembly& assembly, const TObjectWriteOptions& options, std::vector<uint8_t>* bytes,
                      std::string* error);

// Assembles the text and writes the object's bytes.
bool AssembleObject(std::string_view text, const TObjectWriteOptions& options, std::vector<uint8_t>* bytes,
                    std::string* error);

// Writes bytes to a host path; false on any write failure.
bool SaveObjectFile(const std::string& hostPath, const std::vector<uint8_t>& bytes);
