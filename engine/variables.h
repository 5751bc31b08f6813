// Script variables of the four scopes: the persistent and global tables, the
// per-thread tables and locals in stack slots; lookup with the slot hints
// that the engine rewrites in the loaded code; the push opcodes.
#pragma once
#include <cstdint>

#include "engine/opcodes.h"
#include "engine/values.h"

// A growable table of variables (never sorted; emptied only as a whole).
struct TVariableTable {
    TScriptValue* values;
    int32_t count;
    int32_t capacity;
};

// The persistent ('#') table: created by the first store (capacity 256) or
// sized by the system-file reader; the global ('@') table. The dispatch
// loop reads GlobalVars directly for its slot-hint fast path.
extern TVariableTable EternalVars;
extern TVariableTable GlobalVars;
inline TVariableTable* GetEternalVars() { return &EternalVars; }
inline TVariableTable* GetGlobalVars() { return &GlobalVars; }

// Sizes the persistent table for `storedCount` values read from the system
// file: room for them and 1024 more (the reader then appends them).
inline constexpr int kEternalTableSpare = 1024;
void ReserveEternalVars(int storedCount);
// Makes the table hold at least `capacity` entries (count kept).
void ReserveVariableTable(TVariableTable* table, int capacity);
// Releases every value; count 0 (the storage stays).
void ClearVariableTable(TVariableTable* table);
// Releases every value and frees the storage.
void FreeVariableTable(TVariableTable* table);
// Appends an entry (type int 0, name hash) with the growth rule and returns it.
TScriptValue* AppendVariable(TVariableTable* table, uint32_t hash);

// Finds a variable by name hash in a scope. For scopes 0 and 1 `slotWord`
// (the two little-endian bytes of the slot word in the loaded code, or null)
// is a hint checked before use and rewritten when the search finds the
// variable elsewhere. Scope 2 searches the current thread's table; scope 3
// is the stack slot at the locals base + slot word, or null when that slot
// lies outside the live stack. The value type is not compared.
TScriptValue* FindVariable(uint32_t hash, int scope, uint8_t* slotWord);
// Finds or creates the variable of value->scope and moves the value into it
// (the variable takes over the value's reference). Null, with a report and
// the value released, when the variable cannot exist (bad local slot or
// scope).
TScriptValue* StoreVariable(TScriptValue* value, uint8_t* slotWord);
// Persistent, then global, then the current thread's table.
TScriptValue* FindVariableAnyScope(uint32_t hash);
// Persistent, then global.
TScriptValue* FindGlobalVariable(uint32_t hash);

// Decoded variable operand; `slot` points into the code.
struct TVarOperand {
    int16_t flags;
    uint32_t hash;
    uint8_t* slot;
};
// Reads the 8-byte operand at `operand` (the caller has checked its bounds).
TVarOperand DecodeVarOperand(uint8_t* operand);

// Opcode 0x802: pushes the variable (created with its default when new),
// with its increment/decrement and unary codes applied.
void PushVariable(const TVarOperand& op);
// Opcode 0x837: pops the indexes and pushes the array element.
void PushArrayElement(const TVarOperand& op);

// Whether a local-scope operand names a live stack slot below the
// `operands` topmost values (an opcode's own operands are no variable);
// reported when it does not. Other scopes pass.
bool CheckLocalTarget(const TVarOperand& op, int operands);

// Element type (int, float or string) and index count (1 to 3) of an
// element access; out-of-range codes are taken at the nearest bound.
inline int ElementType(int16_t flags) { return VarType(flags) > kTypeString ? kTypeString : VarType(flags); }
inline int ElementIndexCount(int16_t flags) {
    int n = VarIndexCount(flags);
    return n < 1 ? 1 : n > 3 ? 3 : n;
}
// Pops the indexes of an element access and gives the element they
// address in the array variable of type element type + 3 (the operand
// flags' element type; created as InitValue makes it, after the
// "uninitialised" report, when missing). `extraOperands` values lie below
// the indexes (an assignment's right operand). `accessType` is the element
// type the access reads or writes (-1: the flags' own); a string access
// never reaches a number array, nor a number access a string array. Null,
// after a report, when the variable holds no array of that kind, a local
// names an operand slot, or the array has no element; the indexes are
// popped in every case.
TArrayElement* PopArrayElement(const TVarOperand& op, int extraOperands, int accessType = -1);

// Hash of the thread variable that holds the case subject.
inline constexpr uint32_t kCaseSubjectHash = 0x11F91FD3u;
