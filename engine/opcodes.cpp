// The table of all opcodes and its lookups.
#include "engine/opcodes.h"

#include <array>

// Describes each opcode by its code word, name, operand layout and effect, and serves as the
// single source for the lookups. Two constexpr builders turn the rows into arrays indexed by the
// code word: one gives operand sizes, the other row numbers. FindOpcode uses the row numbers to
// reach a row directly, while FindOpcodeByName walks the rows. From 0x0100 to 0x0320 the low three
// bits give the type: 0 int, 1 float, 2 string, 3 to 5 their arrays. In that range adding 0x60 to
// an assignment gives its form that drops the value, as 0x01B0 becomes 0x0210.
constexpr TOpcodeInfo kOpcodeTable[kOpcodeCount] = {
    {0x0100, "MulInt", kOperandNone, "multiply"},
    {0x0101, "MulFloat", kOperandNone, "multiply"},
    {0x0108, "DivInt", kOperandNone, "divide; by 0 gives left x 10000 (float: divides by 0.00001)"},
    {0x0109, "DivFloat", kOperandNone, "divide; by 0 gives left x 10000 (float: divides by 0.00001)"},
    {0x0110, "ModInt", kOperandNone, "remainder, sign of the left operand; by 0 gives 0"},
    {0x0118, "AddInt", kOperandNone, "add (strings: concatenate)"},
    {0x0119, "AddFloat", kOperandNone, "add (strings: concatenate)"},
    {0x011A, "AddString", kOperandNone, "add (strings: concatenate)"},
    {0x0120, "SubInt", kOperandNone, "subtract"},
    {0x0121, "SubFloat", kOperandNone, "subtract"},
    {0x0128, "ShrInt", kOperandNone, "arithmetic shift right by (right & 31)"},
    {0x0130, "ShlInt", kOperandNone, "shift left by (right & 31)"},
    {0x0138, "LessEqualInt", kOperandNone, "left <= right: 1 / 0"},
    {0x0139, "LessEqualFloat", kOperandNone, "left <= right: 1 / 0"},
    {0x013A, "LessEqualString", kOperandNone, "left <= right: 1 / 0"},
    {0x0140, "LessInt", kOperandNone, "left < right: 1 / 0 (float: -1 / 0)"},
    {0x0141, "LessFloat", kOperandNone, "left < right: 1 / 0 (float: -1 / 0)"},
    {0x0142, "LessString", kOperandNone, "left < right: 1 / 0 (float: -1 / 0)"},
    {0x0148, "GreaterEqualInt", kOperandNone, "left >= right: -1 / 0 (string: 1 / 0)"},
    {0x0149, "GreaterEqualFloat", kOperandNone, "left >= right: -1 / 0 (string: 1 / 0)"},
    {0x014A, "GreaterEqualString", kOperandNone, "left >= right: -1 / 0 (string: 1 / 0)"},
    {0x0150, "GreaterInt", kOperandNone, "left > right: 1 / 0"},
    {0x0151, "GreaterFloat", kOperandNone, "left > right: 1 / 0"},
    {0x0152, "GreaterString", kOperandNone, "left > right: 1 / 0"},
    {0x0158, "EqualInt", kOperandNone, "left == right: 1 / 0 (arrays: same record)"},
    {0x0159, "EqualFloat", kOperandNone, "left == right: 1 / 0 (arrays: same record)"},
    {0x015A, "EqualString", kOperandNone, "left == right: 1 / 0 (arrays: same record)"},
    {0x015B, "EqualIntArray", kOperandNone, "left == right: 1 / 0 (arrays: same record)"},
    {0x015C, "EqualFloatArray", kOperandNone, "left == right: 1 / 0 (arrays: same record)"},
    {0x015D, "EqualStringArray", kOperandNone, "left == right: 1 / 0 (arrays: same record)"},
    {0x0160, "NotEqualInt", kOperandNone, "left != right: 1 / 0 (arrays: different records)"},
    {0x0161, "NotEqualFloat", kOperandNone, "left != right: 1 / 0 (arrays: different records)"},
    {0x0162, "NotEqualString", kOperandNone, "left != right: 1 / 0 (arrays: different records)"},
    {0x0163, "NotEqualIntArray", kOperandNone, "left != right: 1 / 0 (arrays: different records)"},
    {0x0164, "NotEqualFloatArray", kOperandNone, "left != right: 1 / 0 (arrays: different records)"},
    {0x0165, "NotEqualStringArray", kOperandNone, "left != right: 1 / 0 (arrays: different records)"},
    {0x0168, "XorInt", kOperandNone, "bitwise xor"},
    {0x0170, "LogicalAndInt", kOperandNone, "1 if both are non-zero"},
    {0x0178, "LogicalOrInt", kOperandNone, "1 if either is non-zero"},
    {0x0180, "AndInt", kOperandNone, "bitwise and"},
    {0x0188, "OrInt", kOperandNone, "bitwise or"},
    {0x0190, "LogicalNotInt", kOperandNone, "top int: 1 if 0, else 0"},
    {0x0191, "LogicalNotFloat", kOperandNone, "no effect"},
    {0x0198, "ComplementInt", kOperandNone, "top int: bitwise complement"},
    {0x01A0, "NegateInt", kOperandNone, "top int: negate"},
    {0x01A1, "NegateFloat", kOperandNone, "top float: negate"},
    {0x01A8, "UnaryPlusInt", kOperandNone, "no effect"},
    {0x01A9, "UnaryPlusFloat", kOperandNone, "no effect"},
    {0x01B0, "AssignInt", kOperandVar, "variable = top; the result stays on the stack"},
    {0x01B1, "AssignFloat", kOperandVar, "variable = top; the result stays on the stack"},
    {0x01B2, "AssignString", kOperandVar, "variable = top; the result stays on the stack"},
    {0x01B3, "AssignIntArray", kOperandVar, "variable = top; the result stays on the stack"},
    {0x01B4, "AssignFloatArray", kOperandVar, "variable = top; the result stays on the stack"},
    {0x01B5, "AssignStringArray", kOperandVar, "variable = top; the result stays on the stack"},
    {0x01B8, "MulAssignInt", kOperandVar, "variable *= top; the result stays on the stack"},
    {0x01B9, "MulAssignFloat", kOperandVar, "variable *= top; the result stays on the stack"},
    {0x01C0, "DivAssignInt", kOperandVar, "variable /= top; the result stays on the stack"},
    {0x01C1, "DivAssignFloat", kOperandVar, "variable /= top; the result stays on the stack"},
    {0x01C8, "ModAssignInt", kOperandVar, "variable %= top; the result stays on the stack"},
    {0x01D0, "AddAssignInt", kOperandVar, "variable += top; the result stays on the stack"},
    {0x01D1, "AddAssignFloat", kOperandVar, "variable += top; the result stays on the stack"},
    {0x01D2, "AddAssignString", kOperandVar, "variable += top; the result stays on the stack"},
    {0x01D8, "SubAssignInt", kOperandVar, "variable -= top; the result stays on the stack"},
    {0x01D9, "SubAssignFloat", kOperandVar, "variable -= top; the result stays on the stack"},
    {0x01E0, "ShlAssignInt", kOperandVar, "variable <<= top; the result stays on the stack"},
    {0x01E8, "ShrAssignInt", kOperandVar, "variable >>= (arithmetic) top; the result stays on the stack"},
    {0x01F0, "AndAssignInt", kOperandVar, "variable &= top; the result stays on the stack"},
    {0x01F8, "XorAssignInt", kOperandVar, "variable ^= top; the result stays on the stack"},
    {0x0200, "OrAssignInt", kOperandVar, "variable |= top; the result stays on the stack"},
    {0x0210, "AssignIntPop", kOperandVar, "variable = top; the value is dropped"},
    {0x0211, "AssignFloatPop", kOperandVar, "variable = top; the value is dropped"},
    {0x0212, "AssignStringPop", kOperandVar, "variable = top; the value is dropped"},
    {0x0213, "AssignIntArrayPop", kOperandVar, "variable = top; the value is dropped"},
    {0x0214, "AssignFloatArrayPop", kOperandVar, "variable = top; the value is dropped"},
    {0x0215, "AssignStringArrayPop", kOperandVar, "variable = top; the value is dropped"},
    {0x0218, "MulAssignIntPop", kOperandVar, "variable *= top; the value is dropped"},
    {0x0219, "MulAssignFloatPop", kOperandVar, "variable *= top; the value is dropped"},
    {0x0220, "DivAssignIntPop", kOperandVar, "variable /= top; the value is dropped"},
    {0x0221, "DivAssignFloatPop", kOperandVar, "variable /= top; the value is dropped"},
    {0x0228, "ModAssignIntPop", kOperandVar, "variable %= top; the value is dropped"},
    {0x0230, "AddAssignIntPop", kOperandVar, "variable += top; the value is dropped"},
    {0x0231, "AddAssignFloatPop", kOperandVar, "variable += top; the value is dropped"},
    {0x0232, "AddAssignStringPop", kOperandVar, "variable += top; the value is dropped"},
    {0x0238, "SubAssignIntPop", kOperandVar, "variable -= top; the value is dropped"},
    {0x0239, "SubAssignFloatPop", kOperandVar, "variable -= top; the value is dropped"},
    {0x0240, "ShlAssignIntPop", kOperandVar, "variable <<= top; the value is dropped"},
    {0x0248, "ShrAssignIntPop", kOperandVar, "variable >>= (arithmetic) top; the value is dropped"},
    {0x0250, "AndAssignIntPop", kOperandVar, "variable &= top; the value is dropped"},
    {0x0258, "XorAssignIntPop", kOperandVar, "variable ^= top; the value is dropped"},
    {0x0260, "OrAssignIntPop", kOperandVar, "variable |= top; the value is dropped"},
    {0x0270, "AssignElementInt", kOperandVar, "array element = top; the result stays on the stack"},
    {0x0271, "AssignElementFloat", kOperandVar, "array element = top; the result stays on the stack"},
    {0x0272, "AssignElementString", kOperandVar, "array element = top; the result stays on the stack"},
    {0x0278, "MulAssignElementInt", kOperandVar, "array element *= top; the result stays on the stack"},
    {0x0279, "MulAssignElementFloat", kOperandVar, "array element *= top; the result stays on the stack"},
    {0x0280, "DivAssignElementInt", kOperandVar, "array element /= top; the result stays on the stack"},
    {0x0281, "DivAssignElementFloat", kOperandVar, "array element /= top; the result stays on the stack"},
    {0x0288, "ModAssignElementInt", kOperandVar, "array element %= top; the result stays on the stack"},
    {0x0290, "AddAssignElementInt", kOperandVar, "array element += top; the result stays on the stack"},
    {0x0291, "AddAssignElementFloat", kOperandVar, "array element += top; the result stays on the stack"},
    {0x0292, "AddAssignElementString", kOperandVar, "array element += top; the result stays on the stack"},
    {0x0298, "SubAssignElementInt", kOperandVar, "array element -= top; the result stays on the stack"},
    {0x0299, "SubAssignElementFloat", kOperandVar, "array element -= top; the result stays on the stack"},
    {0x02A0, "ShlAssignElementInt", kOperandVar, "array element <<= top; the result stays on the stack"},
    {0x02A8, "ShrAssignElementInt", kOperandVar, "array element >>= (arithmetic) top; the result stays on the stack"},
    {0x02B0, "AndAssignElementInt", kOperandVar, "array element &= top; the result stays on the stack"},
    {0x02B8, "XorAssignElementInt", kOperandVar, "array element ^= top; the result stays on the stack"},
    {0x02C0, "OrAssignElementInt", kOperandVar, "array element |= top; the result stays on the stack"},
    {0x02D0, "AssignElementIntPop", kOperandVar, "array element = top; the value is dropped"},
    {0x02D1, "AssignElementFloatPop", kOperandVar, "array element = top; the value is dropped"},
    {0x02D2, "AssignElementStringPop", kOperandVar, "array element = top; the value is dropped"},
    {0x02D8, "MulAssignElementIntPop", kOperandVar, "array element *= top; the value is dropped"},
    {0x02D9, "MulAssignElementFloatPop", kOperandVar, "array element *= top; the value is dropped"},
    {0x02E0, "DivAssignElementIntPop", kOperandVar, "array element /= top; the value is dropped"},
    {0x02E1, "DivAssignElementFloatPop", kOperandVar, "array element /= top; the value is dropped"},
    {0x02E8, "ModAssignElementIntPop", kOperandVar, "array element %= top; the value is dropped"},
    {0x02F0, "AddAssignElementIntPop", kOperandVar, "array element += top; the value is dropped"},
    {0x02F1, "AddAssignElementFloatPop", kOperandVar, "array element += top; the value is dropped"},
    {0x02F2, "AddAssignElementStringPop", kOperandVar, "array element += top; the value is dropped"},
    {0x02F8, "SubAssignElementIntPop", kOperandVar, "array element -= top; the value is dropped"},
    {0x02F9, "SubAssignElementFloatPop", kOperandVar, "array element -= top; the value is dropped"},
    {0x0300, "ShlAssignElementIntPop", kOperandVar, "array element <<= top; the value is dropped"},
    {0x0308, "ShrAssignElementIntPop", kOperandVar, "array element >>= (arithmetic) top; the value is dropped"},
    {0x0310, "AndAssignElementIntPop", kOperandVar, "array element &= top; the value is dropped"},
    {0x0318, "XorAssignElementIntPop", kOperandVar, "array element ^= top; the value is dropped"},
    {0x0320, "OrAssignElementIntPop", kOperandVar, "array element |= top; the value is dropped"},
    {0x0800, "PushIntConst", kOperandInt, "push int"},
    {0x0801, "PushStringConst", kOperandBytes, "push a new string of the inline bytes"},
    {0x0802, "PushVariable", kOperandVar, "push variable"},
    {0x0803, "PushFloatConst", kOperandFloat, "push float"},
    {0x080F, "CallScriptFunction", kOperandCall, "call a script function, keep its result"},
    {0x0810, "CallScriptFunctionDrop", kOperandCall, "call a script function, drop its result"},
    {0x0829, "AllocLocals", kOperandTypes, "push n new locals, each the default of its type"},
    {0x082B, "ReturnFromFunction", kOperandNone, "return"},
    {0x082C, "Jump", kOperandOffset, "jump"},
    {0x082D, "JumpIfTrue", kOperandOffset, "pop; jump if true"},
    {0x082E, "JumpIfFalse", kOperandOffset, "pop; jump if false"},
    {0x082F, "PopValue", kOperandNone, "pop and release the top value"},
    {0x0830, "StoreCaseSubject", kOperandOffset, "pop the case subject, then jump"},
    {0x0831, "CaseJumpUnlessEqual", kOperandOffset, "jump unless top = subject"},
    {0x0832, "CaseJumpUnlessGreater", kOperandOffset, "jump unless top > subject"},
    {0x0833, "CaseJumpUnlessLess", kOperandOffset, "jump unless top < subject"},
    {0x0834, "CallBuiltin", kOperandBuiltin, "call a built-in, keep its result"},
    {0x0835, "CallBuiltinDrop", kOperandBuiltin, "call a built-in, drop its result"},
    {0x0836, "CheckArguments", kOperandTypes, "check the arguments of the running function"},
    {0x0837, "PushArrayElement", kOperandVar, "push array element"},
    {0x0838, "CaseJumpUnlessLessEqual", kOperandOffset, "jump unless top <= subject"},
    {0x0839, "CaseJumpUnlessGreaterEqual", kOperandOffset, "jump unless top >= subject"},
    {0x083A, "SetLineNumber", kOperandLine, "line mark"},
    {0x083B, "SetEventTargetA", kOperandOffset, "set event target A (decide)"},
    {0x083C, "SetEventTargetC", kOperandOffset, "set event target C (middle button)"},
    {0x083D, "SetEventTargetB", kOperandOffset, "set event target B (cancel)"},
    {0x083E, "FloatToInt", kOperandNone, "top float to int, truncated"},
    {0x083F, "IntToFloat", kOperandNone, "top int to float"},
    {0x0840, "AddPendingText", kOperandBytes, "store inline text for the message window"},
    {0x0841, "message", kOperandNone, "show pending text, one line per call"},
    {0x0842, "BuildMessageCode", kOperandBytes, "message-window control code"},
    {0x0843, "SetEventTargets", kOperandOffset, "set event targets A, B and C to one address"},
    {0x0844, "ClearEventTargets", kOperandNone, "clear event targets A, B and C"},
    {0x0845, "SetUnwindTarget", kOperandOffset, "set the unwind target"},
    {0x0846, "UnwindToTarget", kOperandNone, "resume at an unwind target"},
    {0x0847, "SetReturnHook", kOperandOffset, "set the return hook"},
    {0x0850, "SwitchJump", kOperandSwitch, "pop an index and jump through the table"},
};

namespace {

// Runs at compile time and spreads the operand sizes over an array indexed by the code word, so
// the size for a word is one array read with no search. The result has an element for every word
// below kOpcodeLimit, including the large gaps between codes, such as 0x0321 to 0x07FF.
constexpr std::array<int8_t, kOpcodeLimit> BuildOperandSizes() {
    // The braces zero the elements. Before C++20 a constexpr function may not hold an
    // uninitialised variable, so they are needed even though the next loop overwrites every
    // element.
    std::array<int8_t, kOpcodeLimit> sizes{};
    // Marks every word as having no row before the rows are entered. Leaving the zeros would make
    // an unknown word such as 0x0102 look like an opcode that takes no operand bytes. The loop
    // variable must be a reference, or the array would stay unchanged.
    for (int8_t& size : sizes) size = -1;
    // The size depends on the layout alone, so rows with the same layout share it, and a new
    // layout must be known to FixedOperandSize first. The cast narrows to int8_t, so a size must
    // lie within -128 to 127 to survive. A row whose code is not below kOpcodeLimit would index
    // past the array, which stops the build because this is evaluated as a constant. If two rows
    // had the same code, the later one would set the size.
    for (const TOpcodeInfo& info : kOpcodeTable) sizes[info.code] = static_cast<int8_t>(FixedOperandSize(info.layout));
    // Words without a row still hold -1 here. What stands for a layout of varying length, such as
    // inline bytes or a switch table, is whatever FixedOperandSize gives for it.
    return sizes;
}

// Runs at compile time and makes the reverse of the table: from a code word to the position of its
// row. FindOpcode relies on it, and adding, removing or reordering rows needs no change here
// because the positions are counted anew at each build.
constexpr std::array<int16_t, kOpcodeLimit> BuildEntryIndex() {
    // The zeros matter here, unlike in BuildOperandSizes: a word that no row claims keeps 0, and
    // FindOpcode takes that as unknown.
    std::array<int16_t, kOpcodeLimit> index{};
    // Storing k + 1 keeps row 0 apart from the empty value: MulInt (0x0100) is row 0 and gets 1,
    // DivInt (0x0108) is row 2 and gets 3. The int16_t has room for 32767 rows. kOpcodeCount must
    // equal the number of rows: too small a count does not compile, and too large a one leaves
    // zeroed rows at the end, which would claim word 0 here and have a null name for
    // FindOpcodeByName to compare.
    for (int k = 0; k < kOpcodeCount; ++k) index[kOpcodeTable[k].code] = static_cast<int16_t>(k + 1);
    // For distinct codes, taking 1 from a non-zero element gives the row whose code is the
    // element's own index.
    return index;
}

// Index + 1 into kOpcodeTable for every word below kOpcodeLimit (0 = unknown).
constexpr std::array<int16_t, kOpcodeLimit> kEntryIndex = BuildEntryIndex();

}  // namespace

// Indexed by the code word, so a reader must first check that the word is below kOpcodeLimit; the
// array does no check of its own. Neither lookup below uses it. As a constant it is ready before
// any code runs, so start-up code in other sources does not depend on initialisation order.
constexpr std::array<int8_t, kOpcodeLimit> kOpcodeOperandSizes = BuildOperandSizes();

// Finds a row in constant time, however long the table grows. The result points into the constant
// table: it stays valid for the whole run, must not be freed, and two finds of the same word give
// the same pointer.
const TOpcodeInfo* FindOpcode(uint16_t code) {
    // A uint16_t can hold any value up to 0xFFFF, and a word read from damaged code may be any of
    // them, so the limit is tested before the word is used as an index.
    if (code >= kOpcodeLimit) return nullptr;
    // For 0x0118 this gives 6, since AddInt is row 5. For 0x0102, which lies in the gap after
    // MulFloat, it gives 0.
    int k = kEntryIndex[code];
    // Takes back the 1 that BuildEntryIndex added, so 6 leads to row 5. The test for 0 must come
    // first, or an unknown word would address the element before the table.
    return k ? &kOpcodeTable[k - 1] : nullptr;
}

// Goes through the rows one by one, so it costs far more than FindOpcode and suits occasional use
// rather than a step taken for each instruction. The name is given as a string_view and so needs
// no terminating zero.
const TOpcodeInfo* FindOpcodeByName(std::string_view name) {
    // The whole name must match, with case: "Jump" does not find JumpIfTrue, and "message" finds
    // 0x0841 where "Message" finds nothing. The type is part of the name, so "Add" alone matches
    // no row while "AddInt" does. Rows are taken by reference because the address returned must be
    // that of the table's row, not of a copy that ends with the loop. If a name stood twice, the
    // first row would win.
    for (const TOpcodeInfo& info : kOpcodeTable)
        if (name == info.name) return &info;
    // An empty name ends here too, as no row has one. Callers must test for null before they read
    // the row.
    return nullptr;
}
