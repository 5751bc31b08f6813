// Variable tables, lookup with slot hints, and the push-variable and
// push-element opcodes.
#include "engine/variables.h"

#include <cstdlib>
#include <cstring>

#include "engine/byte_reader.h"
#include "engine/errors.h"
#include "engine/memory.h"
#include "engine/operators.h"
#include "engine/opcodes.h"
#include "engine/threads.h"

// Finds, creates and reads script variables. The persistent and global tables are unsorted arrays
// searched by name hash, with a 16-bit position hint kept in the loaded code so that a repeated
// access can skip the search. Thread variables sit in the current thread's own array, and locals
// are stack slots found from the slot word alone. A push looks up its variable, stores a default
// if it is missing, applies the step and unary codes and pushes the result. Tables and the stack
// can move when they grow, so a pointer into them must not be kept across an append or a push.
TVariableTable EternalVars = {nullptr, 0, 0};
TVariableTable GlobalVars = {nullptr, 0, 0};

namespace {

// Compares hashes only and takes the first match; position is written only on a hit.
TScriptValue* SearchTable(TScriptValue* values, int count, uint32_t hash, int* position) {
    for (int k = 0; k < count; ++k)
        if (values[k].hash == hash) {
            *position = k;
            return &values[k];
        }
    return nullptr;
}

TScriptValue* FindInTable(TVariableTable* table, uint32_t hash, uint8_t* slotWord) {
    if (slotWord) {
        // Read as signed, so bytes FF FF give -1 and fail the range check. A stale hint costs just
        // a search, because the hash at that slot is compared too.
        int16_t hint = static_cast<int16_t>(LoadLe16(slotWord));
        if (hint >= 0 && hint < table->count && table->values[hint].hash == hash) return &table->values[hint];
    }
    int position = 0;
    TScriptValue* found = SearchTable(table->values, table->count, hash, &position);
    // Positions above 32767 are not recorded, since they would read back negative: 40000 would
    // become -25536.
    if (found && slotWord && position <= 0x7FFF) StoreLe16(slotWord, static_cast<uint16_t>(position));
    return found;
}

// The added slots are not cleared here; StoreVariable zeroes a slot when it hands it out.
void GrowThreadVars(TScriptThread* thread) {
    int capacity = thread->varCapacity + kTableGrowth;
    thread->vars = static_cast<TScriptValue*>(
        MemRealloc(thread->vars, static_cast<size_t>(capacity) * sizeof(TScriptValue)));
    thread->varCapacity = capacity;
}

// The local slot a slot word names, when it lies in the live stack below
// the `operands` topmost values (an opcode's own operands are no variable).
TScriptValue* LocalSlot(uint8_t* slotWord, int operands = 0) {
    if (!slotWord || !CurrentFrame) return nullptr;
    // The slot word is a signed offset: base 10 with word -2 names slot 8.
    int index = CurrentFrame->localsBase + static_cast<int16_t>(LoadLe16(slotWord));
    // With the stack pointer at 12 and one operand, slot 10 is accepted and slot 11, the operand
    // itself, is refused.
    if (index < 0 || index >= CurrentFrame->stackPointer - operands) return nullptr;
    return &CurrentThread->stack[index];
}

void ReportBadLocal(uint8_t* slotWord) {
    ReportScriptError("ローカル変数の位置[%d]がスタックの外を指しています",
                      slotWord ? static_cast<int16_t>(LoadLe16(slotWord)) : 0);
}

// Increment/decrement codes on an int or float cell; returns the result.
int32_t ApplyIntIncDec(int32_t* cell, int code) {
    int32_t old = *cell;
    // Codes 1 and 2 return the new value, 3 and 4 the old one. From 5, code 1 leaves 6 and returns
    // 6; code 3 leaves 6 and returns 5. Other codes leave the cell alone.
    switch (code) {
    case 1: *cell = WrapAdd(old, 1); return *cell;
    case 2: *cell = WrapSub(old, 1); return *cell;
    case 3: *cell = WrapAdd(old, 1); return old;
    case 4: *cell = WrapSub(old, 1); return old;
    default: return old;
    }
}

// Same codes as for ints, but with float rounding: 16777216.0f plus 1 stays 16777216.0f.
float ApplyFloatIncDec(float* cell, int code) {
    float old = *cell;
    switch (code) {
    case 1: *cell = old + 1.0f; return *cell;
    case 2: *cell = old - 1.0f; return *cell;
    case 3: *cell = old + 1.0f; return old;
    case 4: *cell = old - 1.0f; return old;
    default: return old;
    }
}

int32_t ApplyIntUnary(int32_t v, int unary) {
    // For v = 5 the three codes give -5, 0 and -6; other codes pass v through.
    switch (unary) {
    case 8: return WrapNeg(v);
    case 16: return v == 0 ? 1 : 0;
    case 24: return ~v;
    default: return v;
    }
}

// The result of reading an int or float cell with the operand's codes:
// increment/decrement on the cell, then the unary operator on the result
// (floats know only negate).
void ReadScalarCell(int type, int16_t flags, int32_t* asInt, float* asFloat, TScriptValue* result) {
    if (type == kTypeInt) {
        // The step runs first and the unary operator never reaches the cell: a cell of 5 with
        // codes 3 and 8 becomes 6 and yields -5.
        result->i = ApplyIntUnary(ApplyIntIncDec(asInt, VarIncDecCode(flags)), VarUnaryCode(flags));
    } else {
        result->f = ApplyFloatIncDec(asFloat, VarIncDecCode(flags));
        if (VarUnaryCode(flags) == 8) result->f = -result->f;
    }
}

// Pushes the scalar or the shared record of an int/float/string cell.
void PushResult(uint32_t hash, int type, TScriptValue* result) {
    result->hash = hash;
    result->type = static_cast<int16_t>(type);
    // The pushed copy is a temporary, whatever scope it was read from. PushValue takes over the
    // reference in result, so callers must not release it.
    result->scope = kScopeLocal;
    PushValue(result);
}

// Used when no cell can be read, so the opcode still leaves one value of the expected type on the
// stack.
void PushDefault(uint32_t hash, int type) {
    TScriptValue v{};
    v.type = static_cast<int16_t>(type);
    InitValue(&v);
    PushResult(hash, type, &v);
}

// These types hold a pointer to a counted record; the range test depends on the order of
// TValueType.
bool IsRecordType(int type) { return type >= kTypeString && type <= kTypeStringArray; }

}  // namespace


void ReserveVariableTable(TVariableTable* table, int capacity) {
    if (capacity <= table->capacity) return;
    table->values = static_cast<TScriptValue*>(
        MemRealloc(table->values, static_cast<size_t>(capacity) * sizeof(TScriptValue)));
    // Only the added tail is cleared; existing entries keep their words but may have a new
    // address.
    std::memset(table->values + table->capacity, 0,
                static_cast<size_t>(capacity - table->capacity) * sizeof(TScriptValue));
    table->capacity = capacity;
}

void ReserveEternalVars(int storedCount) {
    ReserveVariableTable(&EternalVars, (storedCount > 0 ? storedCount : 0) + kEternalTableSpare);
}

void ClearVariableTable(TVariableTable* table) {
    // The old words stay in the storage after the release, so nothing may read past count.
    // AppendVariable resets a slot before reuse.
    for (int k = 0; k < table->count; ++k) ReleaseValue(&table->values[k]);
    table->count = 0;
}

void FreeVariableTable(TVariableTable* table) {
    ClearVariableTable(table);
    std::free(table->values);
    *table = TVariableTable{nullptr, 0, 0};
}

TScriptValue* AppendVariable(TVariableTable* table, uint32_t hash) {
    int index = table->count++;
    // Grows before the entry's address is taken, because the storage may move. An empty table gets
    // 256 slots on its first append, and the append that brings count to 248 raises that to 512.
    if (table->count >= table->capacity - kTableHeadroom) ReserveVariableTable(table, table->capacity + kTableGrowth);
    TScriptValue* v = &table->values[index];
    *v = TScriptValue{};
    v->hash = hash;
    return v;
}

TScriptValue* FindVariable(uint32_t hash, int scope, uint8_t* slotWord) {
    switch (scope) {
    case kScopePersistent: return FindInTable(&EternalVars, hash, slotWord);
    case kScopeGlobal: return FindInTable(&GlobalVars, hash, slotWord);
    case kScopeThread: {
        if (!CurrentThread) return nullptr;
        // Thread lookups ignore slotWord and always scan; the position is dropped.
        int position = 0;
        return SearchTable(CurrentThread->vars, CurrentThread->varCount, hash, &position);
    }
    case kScopeLocal: return LocalSlot(slotWord);
    default: return nullptr;
    }
}

// Consumes the value's reference on every path, so the caller must not release or reuse it
// afterwards.
TScriptValue* StoreVariable(TScriptValue* value, uint8_t* slotWord) {
    TScriptValue* target = FindVariable(value->hash, value->scope, slotWord);
    if (!target) {
        switch (value->scope) {
        case kScopePersistent:
        case kScopeGlobal: {
            TVariableTable* table = value->scope == kScopePersistent ? &EternalVars : &GlobalVars;
            // Written before the append, while count is still the index the new entry will get.
            // Beyond 32767 the hint becomes 0, which the hash comparison turns down later.
            if (slotWord) StoreLe16(slotWord, static_cast<uint16_t>(table->count <= 0x7FFF ? table->count : 0));
            target = AppendVariable(table, value->hash);
            break;
        }
        case kScopeThread: {
            TScriptThread* t = CurrentThread;
            if (!t) break;
            int index = t->varCount++;
            if (t->varCount >= t->varCapacity - kTableHeadroom) GrowThreadVars(t);
            // The name hash is not set here; it arrives with the copy of the whole value at the
            // end.
            target = &t->vars[index];
            *target = TScriptValue{};
            break;
        }
        case kScopeLocal:
            ReportBadLocal(slotWord);
            break;
        default:
            ReportScriptError("変数のスコープ[%d]が不正です", value->scope);
            break;
        }
        if (!target) {
            ReleaseValue(value);
            return nullptr;
        }
    }
    // Storing a variable onto itself must stop here, or the release below could free the record it
    // is about to keep.
    if (target == value) return target;
    // The old record goes first, then all words move over, type included. No reference is added,
    // because the value's own one moves along.
    ReleaseValue(target);
    *target = *value;
    return target;
}

bool CheckLocalTarget(const TVarOperand& op, int operands) {
    if (VarScope(op.flags) != kScopeLocal || LocalSlot(op.slot, operands)) return true;
    ReportBadLocal(op.slot);
    return false;
}

// The first scope holding the name wins. Locals are left out because they are reached by slot, not
// by name.
TScriptValue* FindVariableAnyScope(uint32_t hash) {
    if (TScriptValue* v = FindVariable(hash, kScopePersistent, nullptr)) return v;
    if (TScriptValue* v = FindVariable(hash, kScopeGlobal, nullptr)) return v;
    return FindVariable(hash, kScopeThread, nullptr);
}

TScriptValue* FindGlobalVariable(uint32_t hash) {
    if (TScriptValue* v = FindVariable(hash, kScopePersistent, nullptr)) return v;
    return FindVariable(hash, kScopeGlobal, nullptr);
}

TVarOperand DecodeVarOperand(uint8_t* operand) {
    // Flags are at offset 0, the hash at 2 and the slot word at 6. The slot stays a pointer so
    // that lookups can rewrite the hint in place.
    return TVarOperand{static_cast<int16_t>(LoadLe16(operand)), LoadLe32(operand + 2), operand + 6};
}

void PushVariable(const TVarOperand& op) {
    int scope = VarScope(op.flags);
    int type = VarType(op.flags);
    TScriptValue* v = FindVariable(op.hash, scope, op.slot);
    if (!v) {
        TScriptValue fresh{};
        fresh.hash = op.hash;
        fresh.type = static_cast<int16_t>(type);
        fresh.scope = static_cast<int16_t>(scope);
        InitValue(&fresh);
        v = StoreVariable(&fresh, op.slot);
        if (!v) {
            // StoreVariable has already released fresh, so a second default is built for the push.
            PushDefault(op.hash, type);
            return;
        }
    }
    // A float read accepts an int cell, since both use the same 32 bits; the bits are
    // reinterpreted, not converted. The reverse, an int read of a float cell, is reported but
    // still carried out below.
    bool matches = type == kTypeFloat ? (v->type == kTypeInt || v->type == kTypeFloat) : v->type == type;
    if (!matches) {
        ReportScriptError("発見した変数のタイプが違うエラー\nスタックに積まれて居ないのに参照したんではないか？");
        // A record is never read out of a value of another type, and a
        // record is never overwritten by an int step.
        if (IsRecordType(type) || IsRecordType(v->type)) {
            if (IsRecordType(type)) {
                PushDefault(op.hash, type);
            } else {
                TScriptValue r{};
                r.i = v->i;
                PushResult(op.hash, type, &r);
            }
            return;
        }
    }
    // The result is gathered in r before the push: v may be a stack slot, and the push can move
    // the stack. CopyValue adds the reference that the pushed value will own.
    TScriptValue r{};
    if (type == kTypeInt || type == kTypeFloat) ReadScalarCell(type, op.flags, &v->i, &v->f, &r);
    else CopyValue(&r, v);
    PushResult(op.hash, type, &r);
}

namespace {

// The array record an element access addresses, or null after a report.
TScriptArray* FindElementArray(const TVarOperand& op, int operands, int accessType) {
    // Checked first because FindVariable knows nothing of the operands and would accept an index's
    // own slot as the array variable.
    if (!CheckLocalTarget(op, operands)) return nullptr;
    int scope = VarScope(op.flags);
    int elementType = ElementType(op.flags);
    if (accessType < 0) accessType = elementType;
    TScriptValue* v = FindVariable(op.hash, scope, op.slot);
    if (!v) {
        ReportScriptError("Array : イニシャライズされていない配列を参照しました");
        TScriptValue fresh{};
        fresh.hash = op.hash;
        // Element types 0 to 2 map to array types 3 to 5, so string (2) gives 5. After the report
        // the access goes on with this new one-element array.
        fresh.type = static_cast<int16_t>(elementType + kTypeIntArray);
        fresh.scope = static_cast<int16_t>(scope);
        InitValue(&fresh);  // a string array's element is an empty text
        v = StoreVariable(&fresh, op.slot);
        if (!v) return nullptr;
    }
    bool isArray = v->type >= kTypeIntArray && v->type <= kTypeStringArray && v->arr;
    // Only string against number is told apart; int and float arrays may stand in for each other,
    // as their elements share the same bits.
    if (!isArray || (v->arr->elementType == kTypeString) != (accessType == kTypeString)) {
        ReportScriptError("Array : 配列ではない変数を配列として参照しました");
        return nullptr;
    }
    return v->arr;
}

}  // namespace

TArrayElement* PopArrayElement(const TVarOperand& op, int extraOperands, int accessType) {
    int indexCount = ElementIndexCount(op.flags);
    TScriptArray* a = FindElementArray(op, indexCount + extraOperands, accessType);
    if (!a) {
        // ComputeArrayIndex pops the indexes in the normal case; it is not reached here, so they
        // are dropped by hand to keep the stack balanced.
        for (int k = 0; k < indexCount; ++k) PopInt();
        return nullptr;
    }
    TScriptValue arrayValue{};
    // This wrapper only borrows the array: no reference is added, so it must not be released. Its
    // type is int array whatever the elements are.
    arrayValue.type = kTypeIntArray;
    arrayValue.arr = a;
    int64_t index = ComputeArrayIndex(&arrayValue, indexCount);
    return index >= 0 ? &ArrayElements(a)[index] : nullptr;
}

void PushArrayElement(const TVarOperand& op) {
    // The indexes come from the stack; bad code may not have pushed them.
    if (CurrentFrame->stackPointer < ElementIndexCount(op.flags)) return ReportStackUnderflow();
    int elementType = ElementType(op.flags);
    TArrayElement* e = PopArrayElement(op, 0);
    if (!e) {
        // The indexes are already gone, so one default value keeps the stack depth as after a
        // successful read.
        PushDefault(op.hash, elementType);
        return;
    }
    TScriptValue r{};
    if (elementType == kTypeInt || elementType == kTypeFloat) {
        ReadScalarCell(elementType, op.flags, &e->i, &e->f, &r);
    } else if (e->str) {
        // The array keeps its own reference and the pushed value needs another, or popping it
        // could free a text the array still holds.
        RetainString(e->str);
        r.str = e->str;
    } else {
        // A string array may hold no record in an element: push an empty text.
        r.str = NewScriptString("", 0);
    }
    PushResult(op.hash, elementType, &r);
}
