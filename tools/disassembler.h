// Bytecode disassembler: a code block back to the assembler's text form,
// with labels at jump targets. Bytes that do not decode (an unknown word, an
// operand running past the end) are written as .word / .bytes lines, so the
// text assembles back to the same block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assembler.h"

// `functions` (optional) puts a ".func" line at each function's offset.
std::string Disassemble(const uint8_t* code, size_t size, const std::vector<TAsmFunction>* functions = nullptr);
