// The assembler: operand encodings of every layout, labels with offsets
// relative to the end of their operand, function labels, the line table and
// its error reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>


#include "engine/byte_reader.h"
#include "engine/hash.h"
#include "engine/opcodes.h"
#include "tools/assembler.h"
#include "tools/object_writer.h"
#include "tools/disassembler.h"

namespace {

// Assembles short texts and compares the code bytes, labels, line table and error messages with
// values worked out by hand. Later tests close the loop: the conveniences must give the same bytes
// as the plain text they replace, and a disassembled listing must assemble back to the block it
// came from. The opcode table is checked on its own as well, since the tests look up names, codes
// and operand sizes in it. Assemble returns false on bad input and leaves a message that starts
// with the line number.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(static_cast<uint8_t>(b));
    return v;
}

}  // namespace

TEST(AssemblerTest, OffsetsCountFromTheEndOfTheirOperand) {
    TAssembly a;
    ASSERT_TRUE(Assemble("top:\n Jump done\n PushIntConst -2\ndone:\n Jump top\n", &a)) << a.error;
    // Three instructions of 6 bytes each: a 2-byte opcode word and a 4-byte operand. The fixed
    // indexes below rely on this size.
    ASSERT_EQ(a.code.size(), 18u);
    EXPECT_EQ(LoadLe16(&a.code[0]), 0x082C);
    EXPECT_EQ(static_cast<int32_t>(LoadLe32(&a.code[2])), 6) << "done (12) - end of operand (6)";
    EXPECT_EQ(static_cast<int32_t>(LoadLe32(&a.code[8])), -2);
    // The last operand ends at 18 and top is at 0, so the backward jump stores 0 - 18.
    EXPECT_EQ(static_cast<int32_t>(LoadLe32(&a.code[14])), -18);
    EXPECT_EQ(a.labels.at("done"), 12u);
}

TEST(AssemblerTest, OperandsOfEveryLayout) {
    struct Case {
        const char* text;
        std::vector<uint8_t> expected;
        const char* shows;
    };
    // Variables are encoded by the hash of their name, computed here with the same function, so
    // the expected bytes hold no copied hash values.
    uint32_t h = Crc32String("@x@GLOBAL");
    auto le32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    // Takes the first vector by value and appends to that copy, so calls can be nested to join
    // several pieces.
    auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    uint32_t fn = Crc32String("fact@GLOBAL");
    // A built-in is named without decoration in the text, but its selector is the hash of this
    // longer form.
    uint32_t sel = Crc32String("$wait@LUMETO_INTER");
    // The flag word of a variable is a sum of fields. The array element case gives 0x1000 + 0x100
    // + 0x60 + 8 + 3 = 0x116B, stored low byte first as 6B 11. The last case is 0x800 for one
    // index, 0x200 for string and 0x40 for thread, together 0x0A40. For SwitchJump, two opcode
    // bytes and a two-byte count put the ends of the entries at 8 and 12, so a label at 0 gives -8
    // and -12.
    const Case cases[] = {
        {"PushIntConst 0x11223344", Bytes({0x00, 0x08, 0x44, 0x33, 0x22, 0x11}), "int"},
        {"PushFloatConst 1.5", Bytes({0x03, 0x08, 0x00, 0x00, 0xC0, 0x3F}), "float"},
        {"PushStringConst \"ab\\n\"", Bytes({0x01, 0x08, 4, 0, 'a', 'b', '\n', 0}), "bytes with the zero counted"},
        {"PushVariable global int @x@GLOBAL slot=3",
         cat(cat(Bytes({0x02, 0x08, 0x20, 0x00}), le32(h)), Bytes({3, 0})), "var: scope in bits 5-7"},
        {"PushArrayElement local float @x@GLOBAL slot=-2 idx=2 inc=postinc unary=neg",
         cat(cat(Bytes({0x37, 0x08, 0x6B, 0x11}), le32(h)), Bytes({0xFE, 0xFF})),
         "var: inc 3 | neg 8 | local 0x60 | float 0x100 | two indexes 0x1000"},
        {"CallScriptFunction fact@GLOBAL 2", cat(cat(Bytes({0x0F, 0x08}), le32(fn)), Bytes({0, 0, 0, 0, 2, 0})),
         "call: hash, zero cache, count"},
        {"CallBuiltinDrop wait 1", cat(cat(Bytes({0x35, 0x08}), le32(sel)), Bytes({1, 0})), "builtin selector"},
        {"CallBuiltin 0x12345678 0", Bytes({0x34, 0x08, 0x78, 0x56, 0x34, 0x12, 0, 0}), "raw selector"},
        {"CallBuiltin event_hook_first 2", Bytes({0x34, 0x08, 0xDA, 0xBB, 0x95, 0x12, 2, 0}),
         "selector written out in the name table, not the CRC-32 rule"},
        {"AllocLocals int string float[] 5", Bytes({0x29, 0x08, 4, 0, 0, 2, 4, 5}), "types"},
        {"SetLineNumber 300", Bytes({0x3A, 0x08, 0x2C, 0x01}), "line"},
        {"e:\n SwitchJump e e", Bytes({0x50, 0x08, 2, 0, 0xF8, 0xFF, 0xFF, 0xFF, 0xF4, 0xFF, 0xFF, 0xFF}),
         "switch entries relative to their own end"},
        {"ReturnFromFunction", Bytes({0x2B, 0x08}), "none"},
        {"0x0999\n .word 0x0102\n .bytes 7 0xFF", Bytes({0x99, 0x09, 0x02, 0x01, 7, 0xFF}), "raw words and bytes"},
        {"addint ; any case, comment", Bytes({0x18, 0x01}), "operator by name"},
        {"AddAssignElementStringPop thread string %s@GLOBAL idx=1",
         cat(cat(Bytes({0xF2, 0x02, 0x40, 0x0A}), le32(Crc32String("%s@GLOBAL"))), Bytes({0, 0})), "assignment"},
    };
    for (const Case& c : cases) {
        TAssembly a;
        ASSERT_TRUE(Assemble(c.text, &a)) << c.shows << ": " << a.error;
        // The whole vector is compared, so surplus bytes after a correct start fail too.
        EXPECT_EQ(a.code, c.expected) << c.shows;
    }
}

TEST(AssemblerTest, EveryOpcodeOfTheTableAssemblesByName) {
    for (const TOpcodeInfo& info : kOpcodeTable) {
        std::string operands;
        // Supplies the smallest valid operand text for each layout. A new layout needs a case
        // here, or its opcodes are assembled without an operand. The names used need not exist,
        // because functions, built-ins and variables are only hashed.
        switch (info.layout) {
        case kOperandNone: break;
        case kOperandVar: operands = " global int @v@GLOBAL"; break;
        case kOperandInt: operands = " 1"; break;
        case kOperandFloat: operands = " 1.0"; break;
        case kOperandOffset: operands = " here"; break;
        case kOperandBytes: operands = " \"t\""; break;
        case kOperandCall: operands = " f 0"; break;
        case kOperandBuiltin: operands = " b 0"; break;
        case kOperandTypes: operands = " int"; break;
        case kOperandLine: operands = " 1"; break;
        case kOperandSwitch: operands = " here"; break;
        }
        TAssembly a;
        // The label at offset 0 gives the jump and switch layouts a target and is harmless to the
        // others.
        ASSERT_TRUE(Assemble(std::string("here:\n") + info.name + operands, &a)) << info.name << ": " << a.error;
        ASSERT_GE(a.code.size(), 2u);
        EXPECT_EQ(LoadLe16(a.code.data()), info.code) << info.name;
        int fixed = FixedOperandSize(info.layout);
        // At least, not exactly: strings, type lists and switch tables add bytes beyond their
        // fixed part.
        EXPECT_GE(static_cast<int>(a.code.size()), 2 + fixed) << info.name;
    }
}

TEST(AssemblerTest, FunctionsEntryAndLineTable) {
    TAssembly a;
    ASSERT_TRUE(Assemble("; header\n.func main@GLOBAL\n.entry\n PushIntConst 1\n\n.func f\n ReturnFromFunction\n", &a))
        << a.error;
    ASSERT_EQ(a.functions.size(), 2u);
    EXPECT_EQ(a.functions[0].hash, Crc32String("main@GLOBAL"));
    EXPECT_EQ(a.functions[0].offset, 0u);
    // The one instruction before the second function takes 6 bytes.
    EXPECT_EQ(a.functions[1].offset, 6u);
    EXPECT_EQ(a.entryOffset, 0);
    ASSERT_EQ(a.lines.size(), 2u);
    EXPECT_EQ(a.lines[0].offset, 0u);
    EXPECT_EQ(a.lines[0].sourceLine, 4);
    EXPECT_EQ(a.lines[1].offset, 6u);
    EXPECT_EQ(a.lines[1].sourceLine, 7);
}

TEST(AssemblerTest, BadLinesAreReportedWithTheirNumber) {
    // The numeric cases sit just past or well past their field: 4294967296 is 2^32, 65536 is one
    // more than a 16-bit slot holds, and 256 is one more than a byte. The message is compared in
    // full, so changing its wording means changing this table.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"PushIntConst 1\nNoSuchOpcode", "line 2: unknown opcode NoSuchOpcode"},
        {"Jump nowhere", "line 1: unknown label nowhere"},
        {"PushIntConst x", "line 1: bad int operand"},
        {"PushVariable galaxy int a", "line 1: unknown scope galaxy"},
        {"PushStringConst \"open", "line 1: unterminated string"},
        {"a:\na:", "line 2: label defined twice: a"},
        {"ReturnFromFunction 3", "line 1: ReturnFromFunction takes no operand"},
        // Numbers that do not fit their field are refused, not cut.
        {"PushIntConst 4294967296", "line 1: bad int operand"},
        {"PushIntConst 99999999999999999999", "line 1: bad int operand"},
        {"SetLineNumber 70000", "line 1: bad line operand"},
        {".bytes 256", "line 1: bad number 256"},
        {"PushVariable global int a slot=65536", "line 1: bad slot 65536"},
        {"0x10000", "line 1: opcode word out of range 0x10000"},
    };
    for (const auto& c : cases) {
        TAssembly a;
        EXPECT_FALSE(Assemble(c.text, &a)) << c.text;
        EXPECT_EQ(a.error, c.error) << c.text;
    }
    // A string whose count word cannot hold its length.
    TAssembly a;
    EXPECT_FALSE(Assemble("PushStringConst \"" + std::string(40000, 'x') + "\"", &a));
    // The limit is 32766 because the count includes the closing zero, which brings it to 32767,
    // the largest signed 16-bit value.
    EXPECT_EQ(a.error, "line 1: string longer than 32766 bytes");
}

// A leading zero does not mean octal: 010 is ten. A field accepts the signed and the unsigned
// range of its width, so -2147483648 and 4294967295 both fit 32 bits, and 40000 is stored as
// 0x9C40 although it exceeds the signed 16-bit maximum.
TEST(AssemblerTest, NumbersAreDecimalOrHexAndFitSignedOrUnsigned) {
    struct Case {
        const char* text;
        std::vector<uint8_t> operand;
    } cases[] = {
        {"PushIntConst 010", {10, 0, 0, 0}},
        {"PushIntConst 0x10", {0x10, 0, 0, 0}},
        {"PushIntConst -2147483648", {0, 0, 0, 0x80}},
        {"PushIntConst 4294967295", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"SetLineNumber 40000", {0x40, 0x9C}},
    };
    for (const auto& c : cases) {
        TAssembly a;
        ASSERT_TRUE(Assemble(c.text, &a)) << c.text << ": " << a.error;
        // The operand starts after the 2-byte opcode word, and the size must hold before the slice
        // below is taken.
        ASSERT_EQ(a.code.size(), 2 + c.operand.size()) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(a.code.begin() + 2, a.code.end()), c.operand) << c.text;
    }
}

// Constants, hash(), the code-page encoding and macros assemble to exactly
// what the plain operands they stand for assemble to.
TEST(AssemblerTest, ConveniencesAssembleLikeThePlainTextTheyStandFor) {
    // The expected text needs the hash as a number. "0x" and eight digits take 10 characters and a
    // zero, well within the buffer.
    char onClick[32];
    std::snprintf(onClick, sizeof onClick, "0x%08X", Crc32String("$on_click@GLOBAL"));
    struct Case {
        std::string text;
        std::string plain;
        const char* shows;
    };
    // Names are replaced only where an operand stands as a bare word: the quoted "k" stays a text
    // although k is a constant. Macro operands may be separated by spaces or commas, and a quoted
    // text with a space in it remains one operand. Under cp932 the characters are converted, while
    // bytes written as \x escapes pass through unchanged.
    const Case cases[] = {
        {".const kWidth 640\n PushIntConst kWidth", "PushIntConst 640", "a named number"},
        {".const kBack -0x10\n PushIntConst kBack", "PushIntConst -16", "a negative hex number"},
        {" PushIntConst hash($on_click@GLOBAL)", std::string("PushIntConst ") + onClick, "hash of a name"},
        {".const kOn hash($on_click@GLOBAL)\n.const kAlso kOn\n PushIntConst kAlso",
         std::string("PushIntConst ") + onClick, "a constant of a constant of a hash"},
        {".const kFace \"a b\"\n PushStringConst kFace", "PushStringConst \"a b\"", "a named text"},
        {".const k 3\n PushStringConst \"k\"\n Jump2:\n Jump Jump2", "PushStringConst \"k\"\n Jump2:\n Jump Jump2",
         "texts and labels are not constants"},
        {".encoding cp932\n PushStringConst \"日本\\x82\\xA0ab\"",
         "PushStringConst \"\\x93\\xFA\\x96\\x7B\\x82\\xA0ab\"", "UTF-8 stored as Shift-JIS, escapes as written"},
        {".encoding cp932\n.encoding bytes\n PushStringConst \"\xC3\xA9\"", "PushStringConst \"\\xC3\\xA9\"",
         "bytes again after switching back"},
        {".macro say name text\n PushStringConst name ; the speaker\n AddPendingText text\n message\n.endm\n"
         " say \"a\" \"b c\"\n say \"d\", \"e\"",
         "PushStringConst \"a\"\n AddPendingText \"b c\"\n message\n"
         "PushStringConst \"d\"\n AddPendingText \"e\"\n message",
         "a macro with a text of two words"},
        {".const kTime 500\n.macro pause ms\n PushIntConst ms\n CallBuiltinDrop wait 1\n.endm\n"
         ".macro twice ms\n pause ms\n pause kTime\n.endm\n twice 7",
         "PushIntConst 7\n CallBuiltinDrop wait 1\n PushIntConst 500\n CallBuiltinDrop wait 1",
         "a macro using a macro and a constant"},
    };
    for (const Case& c : cases) {
        TAssembly a, plain;
        EXPECT_TRUE(Assemble(c.text, &a)) << c.shows << ": " << a.error;
        EXPECT_TRUE(Assemble(c.plain, &plain)) << c.shows << ": " << plain.error;
        // Only the code is compared, because the line tables differ by design when a macro or a
        // constant takes up lines of its own.
        EXPECT_EQ(a.code, plain.code) << c.shows;
    }
    // The code of an expansion belongs to the line that names the macro.
    TAssembly a;
    ASSERT_TRUE(Assemble(".macro two\n PushIntConst 1\n PushIntConst 2\n.endm\n\n two\n", &a)) << a.error;
    ASSERT_EQ(a.lines.size(), 2u);
    EXPECT_EQ(a.lines[0].sourceLine, 6);
    EXPECT_EQ(a.lines[1].sourceLine, 6);
}

TEST(AssemblerTest, BadConveniencesAreReportedWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {".const 1x 2", "line 1: bad constant name 1x"},
        {".const k x", "line 1: bad constant value x"},
        {".const k 1\n.const k 2", "line 2: name defined twice: k"},
        {"k:\n.const k 2", "line 2: name defined twice: k"},
        {".encoding cp932\n PushStringConst \"\xED\x95\x9C\"", "line 2: text not in code page 932: \xED\x95\x9C"},
        {".encoding utf16", "line 1: .encoding takes cp932 or bytes"},
        {"\n.macro m\n PushIntConst 1\n", "line 2: .macro m has no .endm"},
        {".endm", "line 1: .endm without .macro"},
        {".macro Jump\n.endm", "line 1: a macro may not take an opcode's name: Jump"},
        {".macro m a a\n.endm", "line 1: parameter named twice: a"},
        {".macro m\n.macro n\n.endm", "line 2: a macro may not define a macro"},
        {".macro m a\n PushIntConst a\n.endm\n m", "line 4: macro m takes 1 operands, not 0"},
        {".macro m\n x:\n.endm\n m", "line 4: in macro m: a macro may not define a label: x"},
        {".macro m\n NoSuchOpcode\n.endm\n m", "line 4: in macro m: unknown opcode NoSuchOpcode"},
        {".macro m\n m\n.endm\n m", "line 4: in macro m: in macro m: in macro m: in macro m: in macro m: in macro m: "
                                    "in macro m: in macro m: in macro m: in macro m: in macro m: in macro m: in macro m: "
                                    "in macro m: in macro m: in macro m: macros nested deeper than 16"},
    };
    for (const auto& c : cases) {
        TAssembly a;
        EXPECT_FALSE(Assemble(c.text, &a)) << c.text;
        EXPECT_EQ(a.error, c.error) << c.text;
    }
}

// A function or entry label placed after the last instruction has no code to point to. The first
// text is the accepted counterpart: the same function without the trailing label.
TEST(ObjectWriterTest, ALabelWithNoCodeAfterItIsNoObject) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(AssembleObject(".func f\n ReturnFromFunction\n", TObjectWriteOptions{}, &bytes, &error)) << error;
    for (const char* text : {".func f\n ReturnFromFunction\n.func g\n", " ReturnFromFunction\n.entry\n"}) {
        EXPECT_FALSE(AssembleObject(text, TObjectWriteOptions{}, &bytes, &error)) << text;
        // Only part of the message is matched, because the two texts fail for different labels.
        EXPECT_NE(error.find("end of the code"), std::string::npos) << error;
    }
}

TEST(OpcodeTableTest, HoldsEveryOpcodeOnceInOrder) {
    int operators = 0, assignments = 0, control = 0;
    for (int k = 0; k < kOpcodeCount; ++k) {
        const TOpcodeInfo& info = kOpcodeTable[k];
        // Strictly ascending codes also rule out duplicates.
        if (k > 0) { EXPECT_LT(kOpcodeTable[k - 1].code, info.code) << info.name; }
        // The lookups must return the table's own entry, so addresses are compared; a name used
        // twice would fail the check by name for one of its entries.
        EXPECT_EQ(FindOpcode(info.code), &info);
        EXPECT_EQ(FindOpcodeByName(info.name), &info);
        EXPECT_EQ(OpcodeOperandSize(info.code), FixedOperandSize(info.layout));
        EXPECT_NE(std::string(info.effect), "");
        // The groups are ranges of codes, split at the first assignment and the first push opcode.
        // The three totals add up to 163, so a new opcode changes one of them.
        if (info.code < kOpAssignVarKeep) ++operators;
        else if (info.code < kOpPushInt) ++assignments;
        else ++control;
    }
    EXPECT_EQ(operators, 48);
    EXPECT_EQ(assignments, 78);
    EXPECT_EQ(control, 37);
    // These values lie before, between and after the codes in use; 0x0851, for example, directly
    // follows SwitchJump at 0x0850. An unknown code has the operand size -1, which keeps it apart
    // from an opcode without operands, whose size is 0.
    for (uint16_t unknown : {0x0000, 0x00FF, 0x01AA, 0x0202, 0x0804, 0x0848, 0x0851, 0xFFFF}) {
        EXPECT_EQ(FindOpcode(unknown), nullptr) << unknown;
        EXPECT_EQ(OpcodeOperandSize(unknown), -1) << unknown;
    }
}

TEST(DisassemblerTest, TextAssemblesBackToTheSameBlock) {
    // The tail after the return is deliberately not code: it opens like a PushStringConst that
    // counts 5 bytes while 2 are left. The number 99 as a switch target and the word 0x0999 are
    // other things the listing has to carry through unchanged.
    const char* text = R"(
.func main
top:
    PushIntConst -5
    PushFloatConst 0.1
    PushStringConst "say \"hi\"\x82\xA0"
    PushVariable local int _x slot=-2 inc=postdec unary=compl
    PushArrayElement global string @a@GLOBAL idx=3
    AddAssignElementIntPop thread int %c@GLOBAL idx=1
    CallScriptFunction fact@GLOBAL 2 cache=7
    CallBuiltinDrop wait 1
    AllocLocals int string[] float
    SetLineNumber -1
    SwitchJump top done 99
    JumpIfFalse done
    0x0999
done:
    ReturnFromFunction
    .bytes 0x01 0x08 0x05 0x00 0x41
    .bytes 0x2C
)";
    TAssembly first;
    ASSERT_TRUE(Assemble(text, &first)) << first.error;
    std::string listing = Disassemble(first.code.data(), first.code.size(), &first.functions);
    TAssembly second;
    ASSERT_TRUE(Assemble(listing, &second)) << second.error << "\n" << listing;
    // Bytes are compared, not text, because the listing gives labels its own names: top comes back
    // as L0.
    EXPECT_EQ(second.code, first.code) << listing;
    ASSERT_EQ(second.functions.size(), 1u);
    EXPECT_EQ(second.functions[0].hash, first.functions[0].hash);
    EXPECT_NE(listing.find("    JumpIfFalse L"), std::string::npos) << listing;
    // 0x0999 is stored low byte first, so it is listed as 0x99 = 153 and then 9.
    EXPECT_NE(listing.find("    .bytes 153 9"), std::string::npos) << "the unknown word keeps its bytes\n" << listing;
    EXPECT_NE(listing.find("    SwitchJump L0 L"), std::string::npos) << listing;

    // A function entry inside an instruction is listed, not lost.
    std::vector<TAsmFunction> inside = first.functions;
    // Offset 1 falls in the middle of the opcode word of the first push, where no line of the
    // listing begins, so the function appears as a comment instead.
    inside.push_back(TAsmFunction{"odd", Crc32String("odd"), 1});
    const std::string withOdd = Disassemble(first.code.data(), first.code.size(), &inside);
    EXPECT_NE(withOdd.find("; .func odd at offset 1"), std::string::npos) << withOdd;
}

TEST(DisassemblerTest, CountsLargerThanTheBlockGiveRawBytesWithoutReadingPastIt) {
    // Each block ends right after its count word; the count names far more.
    const std::vector<std::vector<uint8_t>> blocks = {
        {0x01, 0x08, 0x30, 0x75},  // PushStringConst, 30000 bytes
        {0x29, 0x08, 0xE8, 0x03},  // AllocLocals, 1000 types
        {0x50, 0x08, 0xE8, 0x03},  // SwitchJump, 1000 entries
    };
    for (const std::vector<uint8_t>& block : blocks) {
        // An exact-size heap copy, so a read past the end is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[block.size()]);
        std::memcpy(exact.get(), block.data(), block.size());
        std::string listing = Disassemble(exact.get(), block.size());
        // The listing falls back to decimal bytes from the opcode on: its own low byte, then 8,
        // the high byte that these three opcodes share.
        EXPECT_NE(listing.find(".bytes " + std::to_string(block[0]) + " 8"), std::string::npos) << listing;
        TAssembly back;
        ASSERT_TRUE(Assemble(listing, &back)) << back.error;
        // Even a block that cannot be decoded must come back byte for byte.
        EXPECT_EQ(back.code, block) << listing;
    }
}
