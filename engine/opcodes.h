// The one table of every bytecode opcode: value, name, operand layout and a
// one-line effect. The interpreter's operand checks, the assembler, the
// disassembler and the unknown-opcode report all read it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// Operand layouts behind the 16-bit opcode word (all little-endian).
enum TOperandLayout : uint8_t {
    kOperandNone,     // nothing
    kOperandVar,      // i16 flags, u32 name hash, i16 slot word (8 bytes)
    kOperandInt,      // i32 value
    kOperandFloat,    // f32 value
    kOperandOffset,   // i32 jump offset, relative to the end of the operand
    kOperandBytes,    // i16 n, n bytes (strings, inline text, control codes)
    kOperandCall,     // u32 function hash, u32 call cache word, i16 argument count
    kOperandBuiltin,  // u32 selector, i16 argument count
    kOperandTypes,    // i16 n, n type bytes
    kOperandLine,     // i16 line
    kOperandSwitch,   // i16 n, n x i32 offsets (each relative to its own end)
};

struct TOpcodeInfo {
    uint16_t code;
    const char* name;
    TOperandLayout layout;
    const char* effect;
};

inline constexpr int kOpcodeCount = 163;
// Highest opcode value + 1.
inline constexpr int kOpcodeLimit = 0x0851;

// All opcodes in ascending order.
extern const TOpcodeInfo kOpcodeTable[kOpcodeCount];

// The entry of an opcode word, or null for an unknown word.
const TOpcodeInfo* FindOpcode(uint16_t code);
// The entry of a name (exact match), or null.
const TOpcodeInfo* FindOpcodeByName(std::string_view name);
// Bytes of the fixed part of a layout (the count word for variable layouts).
constexpr int FixedOperandSize(TOperandLayout layout) {
    switch (layout) {
    case kOperandNone: return 0;
    case kOperandVar: return 8;
    case kOperandInt:
    case kOperandFloat:
    case kOperandOffset: return 4;
    case kOperandBytes:
    case kOperandTypes:
    case kOperandLine:
    case kOperandSwitch: return 2;
    case kOperandCall: return 10;
    case kOperandBuiltin: return 6;
    }
    return 0;
}
// Fixed operand size of every word below kOpcodeLimit, -1 for unknown words.
extern const std::array<int8_t, kOpcodeLimit> kOpcodeOperandSizes;
// Fixed operand size of an opcode word, -1 for an unknown word: one array
// read, cheap enough for the dispatch loop.
inline int OpcodeOperandSize(uint16_t code) { return code < kOpcodeLimit ? kOpcodeOperandSizes[code] : -1; }

// Variable-operand flag fields.
inline int VarIncDecCode(int16_t flags) { return flags & 7; }
inline int VarUnaryCode(int16_t flags) { return flags & 0x18; }
inline int VarScope(int16_t flags) { return (flags >> 5) & 7; }
inline int VarType(int16_t flags) { return (flags >> 8) & 7; }
inline int VarIndexCount(int16_t flags) { return (static_cast<uint16_t>(flags) >> 11) & 0x1F; }
inline int16_t MakeVarFlags(int scope, int type, int indexCount = 0, int incDec = 0, int unary = 0) {
    return static_cast<int16_t>((incDec & 7) | (unary & 0x18) | (scope & 7) << 5 | (type & 7) << 8 |
                                (indexCount & 0x1F) << 11);
}

// Opcode values the engine refers to by name.
enum TOpcode : uint16_t {
    kOpPushInt = 0x0800,
    kOpPushString = 0x0801,
    kOpPushVariable = 0x0802,
    kOpPushFloat = 0x0803,
    kOpCall = 0x080F,
    kOpCallDrop = 0x0810,
    kOpAllocLocals = 0x0829,
    kOpReturn = 0x082B,
    kOpJump = 0x082C,
    kOpJumpIfTrue = 0x082D,
    kOpJumpIfFalse = 0x082E,
    kOpPop = 0x082F,
    kOpStoreCaseSubject = 0x0830,
    kOpCaseEqual = 0x0831,
    kOpCaseGreater = 0x0832,
    kOpCaseLess = 0x0833,
    kOpCallBuiltin = 0x0834,
    kOpCallBuiltinDrop = 0x0835,
    kOpCheckArguments = 0x0836,
    kOpPushArrayElement = 0x0837,
    kOpCaseLessEqual = 0x0838,
    kOpCaseGreaterEqual = 0x0839,
    kOpLine = 0x083A,
    kOpEventTargetA = 0x083B,
    kOpEventTargetC = 0x083C,
    kOpEventTargetB = 0x083D,
    kOpFloatToInt = 0x083E,
    kOpIntToFloat = 0x083F,
    kOpAddPendingText = 0x0840,
    kOpMessage = 0x0841,
    kOpMessageCode = 0x0842,
    kOpEventTargets = 0x0843,
    kOpClearEventTargets = 0x0844,
    kOpSetUnwind = 0x0845,
    kOpUnwind = 0x0846,
    kOpSetReturnHook = 0x0847,
    kOpSwitch = 0x0850,
    // Assignments the dispatch loop runs in place.
    kOpAssignIntPop = 0x0210,
    kOpAddAssignIntPop = 0x0230,
};

// Group bases of the operator and assignment grid (add the type offset).
enum TOpcodeBase : uint16_t {
    kOpMul = 0x0100, kOpDiv = 0x0108, kOpMod = 0x0110, kOpAdd = 0x0118, kOpSub = 0x0120,
    kOpShr = 0x0128, kOpShl = 0x0130, kOpLessEqual = 0x0138, kOpLess = 0x0140,
    kOpGreaterEqual = 0x0148, kOpGreater = 0x0150, kOpEqual = 0x0158, kOpNotEqual = 0x0160,
    kOpXor = 0x0168, kOpLogicalAnd = 0x0170, kOpLogicalOr = 0x0178, kOpAnd = 0x0180, kOpOr = 0x0188,
    kOpLogicalNot = 0x0190, kOpComplement = 0x0198, kOpNegate = 0x01A0, kOpUnaryPlus = 0x01A8,
    // Assignment blocks; offsets inside a block are TAssignOffset.
    kOpAssignVarKeep = 0x01B0, kOpAssignVarPop = 0x0210,
    kOpAssignElementKeep = 0x0270, kOpAssignElementPop = 0x02D0,
};

enum TAssignOffset : uint16_t {
    kAssignSet = 0x00, kAssignMul = 0x08, kAssignDiv = 0x10, kAssignMod = 0x18, kAssignAdd = 0x20,
    kAssignSub = 0x28, kAssignShl = 0x30, kAssignShr = 0x38, kAssignAnd = 0x40, kAssignXor = 0x48,
    kAssignOr = 0x50,
};
