// Operator opcodes over the type grid: int, float, string and array
// operators with the fixed results scripts rely on.
#include "engine/operators.h"

#include "engine/errors.h"
#include "engine/opcodes.h"
#include "platform/code_page_text.h"

namespace {

// Single-byte letters fold to lower case, as the C runtime's case-blind
// comparisons do (this orders "_" before "a").
inline int FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The next character of a text as one unit: a double-byte character as its
// 16-bit code, a single byte folded. Advances the pointer past it.
inline int NextTextUnit(const unsigned char** text) {
    const unsigned char* p = *text;
    if (platform::CharWidthAt(reinterpret_cast<const char*>(p)) == 2) {
        *text = p + 2;
        // The lead byte goes in the high half, so the pair 0x82 0xA0 becomes 0x82A0 (33440), far
        // above the 255 a single byte can reach.
        return *p << 8 | p[1];
    }
    *text = p + (*p ? 1 : 0);
    // At the terminator the pointer stays put and 0 comes back, so a further call reads the same
    // zero again instead of running past the end of the text.
    return FoldAscii(*p);
}

// String operator: both operands released, an int result pushed.
template <typename Op>
void CompareStringOperator(Op op) {
    if (CurrentFrame->stackPointer < 2) return ReportStackUnderflow();
    TScriptValue* right = TopValue();
    TScriptValue* left = right - 1;
    CheckTextOperands(left, right);
    // The comparison has to finish before the pops, because they release the strings whose text is
    // being read. The op sees only the sign of the three-way result and turns it into the int that
    // scripts get.
    int32_t result = op(CompareScriptTextNoCase(ValueText(left), ValueText(right)));
    PopValue();
    PopValue();
    PushInt(result);
}

// Array (and other record) identity: same record or not.
void CompareRecordOperator(bool equal) {
    if (CurrentFrame->stackPointer < 2) return ReportStackUnderflow();
    TScriptValue* right = TopValue();
    TScriptValue* left = right - 1;
    // Only the record pointers are compared, so two arrays with equal contents in separate records
    // count as different. The answer is kept in a local because the pops below release both
    // operands.
    bool same = left->ptr == right->ptr;
    PopValue();
    PopValue();
    // One test serves both operators: for the same record, `equal` true gives 1 and `equal` false
    // gives 0; for different records the two results swap.
    PushInt((same == equal) ? 1 : 0);
}

// Joins the two top strings, left text first, and replaces them with one new string value, so the
// stack ends one entry shorter.
void AddStrings() {
    if (CurrentFrame->stackPointer < 2) return ReportStackUnderflow();
    TScriptValue* right = TopValue();
    TScriptValue* left = right - 1;
    CheckTextOperands(left, right);
    // The joined string is built while both operands still hold their records; popping first would
    // release the texts it copies from.
    TScriptString* joined = ConcatScriptStrings(ValueText(left), ValueText(right));
    PopValue();
    PopValue();
    TScriptValue v{};
    v.type = kTypeString;
    v.scope = kScopeLocal;
    v.str = joined;
    PushValue(&v);
}

// Unary int operator on the top value in place.
template <typename Op>
void UnaryIntOperator(Op op) {
    if (CurrentFrame->stackPointer < 1) return ReportStackUnderflow();
    TScriptValue* top = TopValue();
    // Type numbers 0 and 1 pass the mask untouched; a higher one is turned into an int first. The
    // single operand is passed as both left and right.
    if (top->type & ~1) ScalarizeOperands(top, top);
    // Only the payload is rewritten. The type tag and the stack depth stay as they are, so nothing
    // is popped or pushed here.
    top->i = op(top->i);
}

}  // namespace

void CheckTextOperands(const TScriptValue* first, const TScriptValue* second) {
    // A null pointer counts as text, which lets a caller with one operand leave the second out. A
    // value tagged as string but without a record does not pass.
    auto isText = [](const TScriptValue* v) { return !v || (v->type == kTypeString && v->str); };
    if (!isText(first) || !isText(second)) ReportScriptError("文字列ではない値を文字列として参照しました");
}

void ReportStackUnderflow() { ReportScriptError("スタックに値がありません"); }

// Works in place on the stack slots, so callers can go on using the same pointers afterwards. Int
// and float operands are left alone.
void ScalarizeOperands(TScriptValue* left, TScriptValue* right) {
    for (TScriptValue* v : {left, right}) {
        if (v->type >= kTypeString) {
            // The low word is read before ReleaseValue, while the slot still holds its pointer. A
            // raw value of 0x0000000512345678 becomes the int 0x12345678.
            int32_t low = static_cast<int32_t>(v->raw & 0xFFFFFFFFu);
            ReleaseValue(v);
            // Clearing the whole payload first keeps the pointer's upper half from lingering
            // beside the 32-bit int.
            v->raw = 0;
            v->i = low;
            v->type = kTypeInt;
        }
        // Unary operators pass the same slot twice, so one pass is enough.
        if (left == right) break;
    }
}

// Walks both texts in step, one character unit at a time, until they differ or end together. "ABC"
// against "abd" folds to equal units for the first two letters, then compares 'c' with 'd' and
// gives -1.
int CompareScriptTextNoCase(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (;;) {
        // A double-byte character against a single byte compares its whole
        // code, so it sorts after every single byte.
        int x = NextTextUnit(&p), y = NextTextUnit(&q);
        // A text that ends first yields 0 against a nonzero unit, so a prefix sorts before the
        // longer text: "ab" is less than "abc".
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// Each case is a group base plus a type offset: 0 for int, 1 for float, 2 for string and 3 to 5
// for records. For example, 0x011A is kOpAdd + 2 and joins strings. True means the word was
// recognised, even if the operator only reported an underflow; combinations without a case, such
// as kOpMod + 1, return false.
bool ExecuteOperator(uint16_t opcode) {
    switch (opcode) {
    case kOpMul + 0: BinaryIntOperator(WrapMul); return true;
    case kOpMul + 1: BinaryFloatOperator([](float a, float b) { return a * b; }); return true;
    case kOpDiv + 0: BinaryIntOperator(ScriptDivInt); return true;
    case kOpDiv + 1: BinaryFloatOperator(ScriptDivFloat); return true;
    case kOpMod + 0: BinaryIntOperator(ScriptModInt); return true;
    case kOpAdd + 0: BinaryIntOperator(WrapAdd); return true;
    case kOpAdd + 1: BinaryFloatOperator([](float a, float b) { return a + b; }); return true;
    case kOpAdd + 2: AddStrings(); return true;
    case kOpSub + 0: BinaryIntOperator(WrapSub); return true;
    case kOpSub + 1: BinaryFloatOperator([](float a, float b) { return a - b; }); return true;
    case kOpShr + 0: BinaryIntOperator(ScriptShr); return true;
    case kOpShl + 0: BinaryIntOperator(ScriptShl); return true;

    case kOpLessEqual + 0: BinaryIntOperator([](int32_t a, int32_t b) { return a <= b ? 1 : 0; }); return true;
    case kOpLessEqual + 1: CompareFloatOperator([](float a, float b) { return a <= b ? 1 : 0; }); return true;
    case kOpLessEqual + 2: CompareStringOperator([](int c) { return c <= 0 ? 1 : 0; }); return true;
    case kOpLess + 0: BinaryIntOperator([](int32_t a, int32_t b) { return a < b ? 1 : 0; }); return true;
    case kOpLess + 1: CompareFloatOperator([](float a, float b) { return a < b ? -1 : 0; }); return true;
    case kOpLess + 2: CompareStringOperator([](int c) { return c < 0 ? 1 : 0; }); return true;
    case kOpGreaterEqual + 0: BinaryIntOperator([](int32_t a, int32_t b) { return a >= b ? -1 : 0; }); return true;
    case kOpGreaterEqual + 1: CompareFloatOperator([](float a, float b) { return a >= b ? -1 : 0; }); return true;
    case kOpGreaterEqual + 2: CompareStringOperator([](int c) { return c >= 0 ? 1 : 0; }); return true;
    case kOpGreater + 0: BinaryIntOperator([](int32_t a, int32_t b) { return a > b ? 1 : 0; }); return true;
    case kOpGreater + 1: CompareFloatOperator([](float a, float b) { return a > b ? 1 : 0; }); return true;
    case kOpGreater + 2: CompareStringOperator([](int c) { return c > 0 ? 1 : 0; }); return true;
    case kOpEqual + 0: BinaryIntOperator([](int32_t a, int32_t b) { return a == b ? 1 : 0; }); return true;
    case kOpEqual + 1: CompareFloatOperator([](float a, float b) { return a == b ? 1 : 0; }); return true;
    case kOpEqual + 2: CompareStringOperator([](int c) { return c == 0 ? 1 : 0; }); return true;
    case kOpEqual + 3:
    case kOpEqual + 4:
    case kOpEqual + 5: CompareRecordOperator(true); return true;
    case kOpNotEqual + 0: BinaryIntOperator([](int32_t a, int32_t b) { return a != b ? 1 : 0; }); return true;
    case kOpNotEqual + 1: CompareFloatOperator([](float a, float b) { return a != b ? 1 : 0; }); return true;
    case kOpNotEqual + 2: CompareStringOperator([](int c) { return c != 0 ? 1 : 0; }); return true;
    case kOpNotEqual + 3:
    case kOpNotEqual + 4:
    case kOpNotEqual + 5: CompareRecordOperator(false); return true;

    case kOpXor + 0: BinaryIntOperator([](int32_t a, int32_t b) { return a ^ b; }); return true;
    // Both operands are already on the stack by now, so the logical operators cannot skip
    // evaluating the right side. Any nonzero int counts as true, and the result is exactly 1 or 0.
    case kOpLogicalAnd + 0: BinaryIntOperator([](int32_t a, int32_t b) { return (a != 0 && b != 0) ? 1 : 0; }); return true;
    case kOpLogicalOr + 0: BinaryIntOperator([](int32_t a, int32_t b) { return (a != 0 || b != 0) ? 1 : 0; }); return true;
    case kOpAnd + 0: BinaryIntOperator([](int32_t a, int32_t b) { return a & b; }); return true;
    case kOpOr + 0: BinaryIntOperator([](int32_t a, int32_t b) { return a | b; }); return true;

    case kOpLogicalNot + 0: UnaryIntOperator([](int32_t a) { return a == 0 ? 1 : 0; }); return true;
    case kOpComplement + 0: UnaryIntOperator([](int32_t a) { return ~a; }); return true;
    case kOpNegate + 0: UnaryIntOperator(WrapNeg); return true;
    case kOpNegate + 1:
        if (CurrentFrame->stackPointer < 1) {
            ReportStackUnderflow();
        } else {
            TScriptValue* top = TopValue();
            if (top->type & ~1) ScalarizeOperands(top, top);
            top->f = -top->f;
        }
        return true;
    case kOpLogicalNot + 1:
    case kOpUnaryPlus + 0:
    case kOpUnaryPlus + 1: return true;
    default: return false;
    }
}
