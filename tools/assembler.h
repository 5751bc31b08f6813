// Bytecode assembler: a readable text form to a code block, with function
// labels and a line table. Used by tests, the object writer and the demo.
//
// Text form, one item per line; ';' starts a comment:
//   name:                      a label (jump and switch targets)
//   .func NAME                 a function starting here (hash = Crc32String(NAME))
//   .entry                     the object's entry starts here
//   .bytes 0x01 2 ...          raw bytes;  .word 0x1234  a raw 16-bit word
//   OpcodeName operands        any opcode of the table, by name (any case)
//   0x0999                     a raw opcode word (no operands)
// Operands by layout:
//   int / float                a number (decimal, 0x hex, negative)
//   offset                     a label, or a number taken as the raw offset
//   bytes                      "text" with \n \t \" \\ \xHH; the zero is added
//   call                       NAME|0xHASH argcount [cache=N]
//   builtin                    NAME|0xSELECTOR argcount  (a NAME takes the
//                              selector of the built-in name table)
//   types                      int float string int[] float[] string[] (or 0-5)
//   line                       a number
//   switch                     label label ...
//   var                        SCOPE TYPE NAME|0xHASH [slot=N] [idx=N]
//                              [inc=preinc|predec|postinc|postdec]
//                              [unary=neg|not|compl]
//     SCOPE: persistent|global|thread|local (or # @ % _)
//     TYPE:  int|float|string|int[]|float[]|string[]; for element access the
//            element type (int|float|string) with idx=1..3
//
// Conveniences for longer scripts (the demo's), all resolved here:
//   .const NAME VALUE          NAME stands for VALUE (a number, hash(...) or a
//                              "text") in every later operand; NAME is a
//                              word of letters, digits and '_'
//   hash(NAME)                 as an operand: the number Crc32String(NAME),
//                              e.g. a function handed to event_hook
//   .encoding cp932            later "texts" are written in UTF-8 and stored
//                              as code page 932 (Shift-JIS); \xHH bytes stay
//                              as written; ".encoding bytes" switches back
//   .macro NAME P1 P2 ...      lines up to .endm form a macro; a line
//     ...                      "NAME A1 A2 ..." is replaced by them, every
//   .endm                      operand Pn taken by An (texts stay one operand);
//                              a macro may use macros but define no labels
//                              and no macros
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct TAsmFunction {
    std::string name;
    uint32_t hash;
    uint32_t offset;  // from the start of the code block
};

struct TAsmLine {
    uint32_t offset;  // of an instruction
    int sourceLine;  // 1-based line of the text
};

struct TAssembly {
    std::vector<uint8_t> code;
    std::vector<TAsmFunction> functions;
    std::vector<TAsmLine> lines;
    std::map<std::string, uint32_t> labels;
    int64_t entryOffset = -1;  // -1: no entry
    uint32_t highestLine = 0;  // the largest positive SetLineNumber operand
    std::string error;          // "line N: message" when assembling failed
};

// Assembles the text; false (with `error` set) on the first bad line.
bool Assemble(std::string_view text, TAssembly* out);

// Selector of a built-in by script name: the one the built-in name table
// gives (written out, or Crc32String("$" name "@LUMETO_INTER")).
uint32_t BuiltinSelector(std::string_view name);
