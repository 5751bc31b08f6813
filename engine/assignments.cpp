// Assignment opcodes (0x01B0-0x0320): plain and compound assignments to
// variables and to array elements, in keep and pop forms.
#include <cstring>

#include "engine/errors.h"
#include "engine/opcodes.h"
#include "engine/operators.h"
#include "engine/variables.h"

namespace {

enum TAssignKind { kToVariable, kToElement };

// An int or float combination of a compound assignment.
int32_t CombineInt(int offset, int32_t a, int32_t b) {
    switch (offset) {
    case kAssignMul: return WrapMul(a, b);
    case kAssignDiv: return ScriptDivInt(a, b);
    case kAssignMod: return ScriptModInt(a, b);
    case kAssignAdd: return WrapAdd(a, b);
    case kAssignSub: return WrapSub(a, b);
    case kAssignShl: return ScriptShl(a, b);
    case kAssignShr: return ScriptShr(a, b);
    case kAssignAnd: return a & b;
    case kAssignXor: return a ^ b;
    case kAssignOr: return a | b;
    default: return b;
    }
}

float CombineFloat(int offset, float a, float b) {
    switch (offset) {
    case kAssignMul: return a * b;
    case kAssignDiv: return ScriptDivFloat(a, b);
    case kAssignAdd: return a + b;
    case kAssignSub: return a - b;
    default: return b;
    }
}

// Whether (offset, type) is one of the opcodes of the grid.
bool IsAssignment(int offset, int type, TAssignKind kind) {
    switch (offset) {
    case kAssignSet: return kind == kToVariable ? type <= kTypeStringArray : type <= kTypeString;
    case kAssignMul:
    case kAssignDiv:
    case kAssignSub: return type <= kTypeFloat;
    case kAssignAdd: return type <= kTypeString;
    case kAssignMod:
    case kAssignShl:
    case kAssignShr:
    case kAssignAnd:
    case kAssignXor:
    case kAssignOr: return type == kTypeInt;
    default: return false;
    }
}

// A top value that holds a record where a scalar is needed: released and
// replaced by an int 0, after a report.
void RequireScalar(TScriptValue* v) {
    if (v->type >= kTypeString) {
        ReportScriptError("代入する値のタイプが違います");
        ReleaseValue(v);
        v->raw = 0;
        v->type = kTypeInt;
    }
}

// A variable that holds a record where a compound int/float form writes
// its payload: released and reset to an int 0, after a report.
void RequireScalarVariable(TScriptValue* v) {
    if (v->type >= kTypeString) {
        ReportScriptError("発見した変数のタイプが違うエラー\nスタックに積まれて居ないのに参照したんではないか？");
        ReleaseValue(v);
        v->raw = 0;
        v->type = kTypeInt;
    }
}

TScriptValue* NewStringValue(TScriptString* s, uint32_t hash) {
    static TScriptValue Scratch;
    Scratch = TScriptValue{};
    Scratch.hash = hash;
    Scratch.type = kTypeString;
    Scratch.scope = kScopeLocal;
    Scratch.str = s;
    return &Scratch;
}

void AssignToVariable(const TVarOperand& op, int offset, int type, bool pop) {
    if (CurrentFrame->stackPointer < 1) return ReportStackUnderflow();
    if (!CheckLocalTarget(op, 1)) {
        if (pop) PopValue();
        return;
    }
    int scope = VarScope(op.flags);
    TScriptValue* top = TopValue();

    if (offset == kAssignSet) {
        top->hash = op.hash;
        top->scope = static_cast<int16_t>(scope);
        TScriptValue stored;
        if (type == kTypeInt || type == kTypeFloat) {
            RequireScalar(top);
            if (type == kTypeInt && top->type == kTypeFloat) {
                int32_t n = FloatToIntTruncate(top->f);
                top->raw = 0;
                top->i = n;
            } else if (type == kTypeFloat && top->type == kTypeInt) {
                float f = static_cast<float>(top->i);
                top->raw = 0;
                top->f = f;
            }
            top->type = static_cast<int16_t>(type);
            stored = *top;
        } else {
            CopyValue(&stored, top);  // the stack and the variable both hold it
        }
        StoreVariable(&stored, op.slot);
        if (pop) PopValue();
        return;
    }

    // Compound forms: the variable, created with the default of the top's type.
    TScriptValue* v = FindVariable(op.hash, scope, op.slot);
    if (!v) {
        TScriptValue fresh{};
        fresh.hash = op.hash;
        fresh.type = top->type >= kTypeInt && top->type <= kTypeStringArray ? top->type : static_cast<int16_t>(kTypeInt);
        fresh.scope = static_cast<int16_t>(scope);
        InitValue(&fresh);
        v = StoreVariable(&fresh, op.slot);
        if (!v) {
            if (pop) PopValue();
            return;
        }
        top = TopValue();
    }

    if (type == kTypeString) {
        // += string: a new record replaces the variable's text.
        CheckTextOperands(v, top);
        TScriptString* joined = ConcatScriptStrings(ValueText(v), ValueText(top));
        ReleaseValue(v);
        v->type = kTypeString;
        v->str = joined;
        PopValue();
        if (!pop) {
            RetainString(joined);
            PushValue(NewStringValue(joined, op.hash));
        }
        return;
    }

    RequireScalar(top);
    RequireScalarVariable(v);
    if (type == kTypeInt) {
        int32_t result;
        if (offset == kAssignMod && top->i == 0) {
            result = 0;  // the variable keeps its value
        } else {
            v->i = CombineInt(offset, v->i, top->i);
            result = v->i;
        }
        top->i = result;
    } else {
        v->f = CombineFloat(offset, v->f, OperandAsFloat(top));
        top->f = v->f;
        top->type = kTypeFloat;
    }
    if (pop) PopValue();
}

void AssignToElement(const TVarOperand& given, int offset, int type, bool pop) {
    if (CurrentFrame->stackPointer < ElementIndexCount(given.flags) + 1) return ReportStackUnderflow();
    // The array is looked up (and a missing one made) as the operand's
    // flags say; it must hold the kind of element this opcode writes, so an
    // int never lands on a string record.
    const TVarOperand& op = given;
    TArrayElement* e = PopArrayElement(op, 1, type);
    TScriptValue* top = TopValue();

    if (type == kTypeString) {
        CheckTextOperands(top, nullptr);
        if (offset == kAssignSet) {
            if (e) {
                TScriptString* s;
                if (top->type == kTypeString && top->str) {
                    s = top->str;
                    RetainString(s);
                } else {
                    s = NewScriptStringZ(ValueText(top));
                }
                ReleaseString(e->str);
                e->str = s;
            }
            if (pop) PopValue();
            return;
        }
        // += string
        TScriptString* joined =
            ConcatScriptStrings(e && e->str ? StringText(e->str) : "", ValueText(top));
        PopValue();
        if (e) {
            ReleaseString(e->str);
            e->str = joined;
        }
        if (!pop) {
            if (e) RetainString(joined);
            PushValue(NewStringValue(joined, op.hash));
        } else if (!e) {
            ReleaseString(joined);
        }
        return;
    }

    if (offset == kAssignSet) {
        // The element takes the payload word as it is.
        if (e) {
            int32_t word = static_cast<int32_t>(top->raw & 0xFFFFFFFFu);
            e->raw = 0;
            e->i = word;
        }
        if (pop) PopValue();
        return;
    }

    RequireScalar(top);
    if (e) {
        if (type == kTypeInt) {
            e->i = offset == kAssignMod && top->i == 0 ? 0 : CombineInt(offset, e->i, top->i);
            if (offset == kAssignMul) top->i = e->i;
        } else {
            float right = OperandAsFloat(top);
            if (offset == kAssignDiv && right == 0.0f) e->f = e->f * 10000.0f;
            else e->f = CombineFloat(offset, e->f, right);
        }
    }
    if (pop) PopValue();
}

}  // namespace

bool ExecuteAssignment(uint16_t opcode, uint8_t* operand) {
    if (opcode < kOpAssignVarKeep || opcode > 0x0320) return false;
    int block = (opcode - kOpAssignVarKeep) / 0x60;
    int within = (opcode - kOpAssignVarKeep) % 0x60;
    int offset = within & ~7;
    int type = within & 7;
    TAssignKind kind = block < 2 ? kToVariable : kToElement;
    bool pop = block == 1 || block == 3;
    if (!IsAssignment(offset, type, kind)) return false;
    TVarOperand op = DecodeVarOperand(operand);
    if (kind == kToVariable) AssignToVariable(op, offset, type, pop);
    else AssignToElement(op, offset, type, pop);
    return true;
}
