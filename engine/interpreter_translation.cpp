// Translating a code block into the interpreter's records: the linear
// decode, jump targets resolved to records, fused runs and line marks
// folded into the record they precede; and the table of translations by
// code block.
#include "engine/interpreter_translation.h"

#include <unordered_map>

#include "engine/byte_reader.h"
#include "engine/opcodes.h"
#include "engine/variables.h"

uint32_t CodeTranslationGeneration = 1;

namespace {

std::unordered_map<const uint8_t*, TCodeTranslation*> Translations;
bool TranslationEnabled = true;

// The kind of a record for its instruction alone.
uint16_t SingleKind(uint16_t opcode, int16_t flags) {
    switch (opcode) {
#define X(name, code, expression) \
    case code:                    \
        return kFast##name;
        LUMETO_FAST_INT_OPERATORS(X)
#undef X
        case kOpPushInt:
            return kFastPushInt;
        case kOpPushFloat:
            return kFastPushFloat;
        case kOpPushVariable:
            return VarScope(flags) <= kScopeLocal && VarType(flags) <= kTypeString ? kFastPushVar
                                                                                   : kFastGeneral;
        case kOpPushArrayElement:
            return VarScope(flags) <= kScopeLocal && ElementType(flags) <= kTypeFloat ? kFastPushElement
                                                                                      : kFastGeneral;
        case kOpJump:
            return kFastJump;
        case kOpJumpIfTrue:
            return kFastJumpIfTrue;
        case kOpJumpIfFalse:
            return kFastJumpIfFalse;
        case kOpPop:
            return kFastPop;
        case kOpLine:
            return kFastLine;
        case kOpCallBuiltin:
        case kOpCallBuiltinDrop:
            return kFastBuiltin;
        default:
            break;
    }
    if (opcode >= kOpAssignVarKeep && opcode <= 0x0320) {
        const int block = (opcode - kOpAssignVarKeep) / 0x60;
        const int within = (opcode - kOpAssignVarKeep) % 0x60;
        const int offset = within & ~7;
        const int type = within & 7;
        if (offset > kAssignOr || VarScope(flags) > kScopeLocal) return kFastGeneral;
        if (block < 2) return type == kTypeInt ? kFastAssign : kFastGeneral;
        const bool floatForm = offset == kAssignSet || offset == kAssignMul || offset == kAssignDiv ||
                               offset == kAssignAdd || offset == kAssignSub;
        // The element type the flags give must agree with the opcode's.
        if (ElementType(flags) != type) return kFastGeneral;
        return type == kTypeInt || (type == kTypeFloat && floatForm) ? kFastAssignElement : kFastGeneral;
    }
    return kFastGeneral;
}

// Operator, pop flag and element type of an assignment record.
int32_t AssignmentTarget(uint16_t opcode) {
    const int block = (opcode - kOpAssignVarKeep) / 0x60;
    const int within = (opcode - kOpAssignVarKeep) % 0x60;
    const bool pop = block == 1 || block == 3;
    return (within & ~7) | (pop ? 1 : 0) << 8 | (within & 7) << 12;
}

// TFastOp::next from record `from` to record `to`.
int32_t Delta(int32_t from, int32_t to) {
    return (to - from) * static_cast<int32_t>(sizeof(TFastOp));
}

bool IsIntPush(const TFastOp& op) {
    return op.kind == kFastPushInt || (op.kind == kFastPushVar && VarType(op.flags) == kTypeInt);
}
bool IsIntStore(const TFastOp& op) {
    return op.kind == kFastAssign && (op.target >> 8 & 1) != 0;
}
int IntOperatorIndex(const TFastOp& op) {
    return op.kind >= kFastMul && op.kind <= kFastOr ? op.kind - kFastMul : -1;
}
// The comparison a local test makes (in LUMETO_FAST_COMPARISONS order), or -1.
int ComparisonIndex(uint16_t kind) {
    static const uint16_t kComparisons[] = {kFastLessEqual, kFastLess,  kFastGreaterEqual,
                                            kFastGreater,   kFastEqual, kFastNotEqual};
    for (int c = 0; c < 6; ++c) {
        const int op = kComparisons[c] - kFastMul;
        if (kind == kFuseTestLCMul + op || kind == kFuseTestLLMul + op) return c;
    }
    return -1;
}

bool IsConditionalJump(const TFastOp& op) {
    return op.kind == kFastJumpIfTrue || op.kind == kFastJumpIfFalse;
}

// A local int read with no increment, decrement or unary operator (the
// index-count bits mean nothing to 0x0802).
bool IsPlainLocalPush(const TFastOp& op) {
    return op.opcode == kOpPushVariable && (op.flags & 0x07FF) == kScopeLocal << 5;
}
bool IsLocalSetStore(const TFastOp& op) {
    return op.opcode == kOpAssignIntPop && VarScope(op.flags) == kScopeLocal;
}

}  // namespace

TCodeTranslation* BuildCodeTranslation(const uint8_t* begin, uint32_t size) {
    auto* translation = new TCodeTranslation{};
    translation->begin = begin;
    translation->size = size;
    std::vector<TFastOp>& ops = translation->ops;
    translation->starts.assign(size / 64 + 1, 0);

    // The linear decode. It stops at an instruction that does not fit the
    // block: running in place reports it where it stands.
    uint32_t at = 0;
    while (size - at >= 2) {
        const uint16_t opcode = LoadLe16(begin + at);
        const int fixed = OpcodeOperandSize(opcode);
        TFastOp op{};
        op.opcode = opcode;
        op.offset = at;
        uint32_t length = 2;
        if (fixed < 0) {
            op.kind = kFastUnknown;
        } else {
            if (size - at - 2 < static_cast<uint32_t>(fixed)) break;
            const uint8_t* operand = begin + at + 2;
            length += static_cast<uint32_t>(fixed);
            switch (FindOpcode(opcode)->layout) {
                case kOperandVar:
                    op.flags = static_cast<int16_t>(LoadLe16(operand));
                    op.word = LoadLe32(operand + 2);
                    op.small = static_cast<int16_t>(LoadLe16(operand + 6));
                    break;
                case kOperandInt:
                case kOperandFloat:
                case kOperandOffset:
                    op.word = LoadLe32(operand);
                    break;
                case kOperandLine:
                    op.small = static_cast<int16_t>(LoadLe16(operand));
                    break;
                case kOperandBuiltin:
                    op.word = LoadLe32(operand);
                    op.small = static_cast<int16_t>(LoadLe16(operand + 4));
                    break;
                case kOperandBytes:
                case kOperandTypes:
                case kOperandSwitch: {
                    const int n = static_cast<int16_t>(LoadLe16(operand));
                    const uint32_t unit = FindOpcode(opcode)->layout == kOperandSwitch ? 4 : 1;
                    const uint64_t bytes = n > 0 ? static_cast<uint64_t>(n) * unit : 0;
                    if (bytes > size - at - length) goto decoded;
                    length += static_cast<uint32_t>(bytes);
                    break;
                }
                default:
                    break;
            }
            op.kind = SingleKind(opcode, op.flags);
            if (op.kind == kFastAssign || op.kind == kFastAssignElement) op.target = AssignmentTarget(opcode);
            if (op.kind == kFastBuiltin) {
                op.target = static_cast<int32_t>(translation->builtinSites.size());
                translation->builtinSites.push_back(TBuiltinSite{0, -1, nullptr});
            }
        }
        translation->starts[at >> 6] |= uint64_t{1} << (at & 63);
        ops.push_back(op);
        at += length;
    }
decoded:
    TFastOp leave{};
    leave.kind = kFastLeave;
    leave.offset = at;
    ops.push_back(leave);
    translation->rankBefore.resize(translation->starts.size());
    uint32_t rank = 0;
    for (size_t w = 0; w < translation->starts.size(); ++w) {
        translation->rankBefore[w] = rank;
        rank += static_cast<uint32_t>(__builtin_popcountll(translation->starts[w]));
    }

    // Jump targets as records, then followed through unconditional jumps:
    // a jump does nothing but move, so landing on one is landing on its
    // target.
    const int32_t last = static_cast<int32_t>(ops.size()) - 1;
    std::vector<int32_t> direct(ops.size(), kTargetUnmapped);
    for (int32_t k = 0; k < last; ++k) {
        TFastOp& op = ops[static_cast<size_t>(k)];
        if (op.kind != kFastJump && op.kind != kFastJumpIfTrue && op.kind != kFastJumpIfFalse) continue;
        const int64_t target = static_cast<int64_t>(op.offset) + 6 + static_cast<int32_t>(op.word);
        if (target < 0 || target >= size)
            direct[static_cast<size_t>(k)] = kTargetOutside;
        else
            direct[static_cast<size_t>(k)] = FindFastOp(*translation, static_cast<uint32_t>(target));
    }
    auto follow = [&](int32_t k) {
        for (int hops = 0; hops < 8 && k >= 0 && ops[static_cast<size_t>(k)].kind == kFastJump &&
                           direct[static_cast<size_t>(k)] >= 0;
             ++hops)
            k = direct[static_cast<size_t>(k)];
        return k;
    };
    for (int32_t k = 0; k < last; ++k) {
        TFastOp& op = ops[static_cast<size_t>(k)];
        if (op.kind != kFastJump && op.kind != kFastJumpIfTrue && op.kind != kFastJumpIfFalse) continue;
        op.target = follow(direct[static_cast<size_t>(k)]);
        if (op.target >= 0) op.next = Delta(k, op.target);
    }

    // Fused runs. Each part still has its own record and its own checks; a
    // run stops at the first part that cannot run fast and leaves that part
    // to the general routines.
    for (int32_t k = 0; k < last; ++k) {
        TFastOp& op = ops[static_cast<size_t>(k)];
        if (!IsIntPush(op)) continue;
        if (k + 3 < last && IsIntPush(ops[static_cast<size_t>(k + 1)])) {
            const int operatorIndex = IntOperatorIndex(ops[static_cast<size_t>(k + 2)]);
            const TFastOp& fourth = ops[static_cast<size_t>(k + 3)];
            const TFastOp& second = ops[static_cast<size_t>(k + 1)];
            const bool local =
                IsPlainLocalPush(op) && (IsPlainLocalPush(second) || second.opcode == kOpPushInt);
            const int localForm = second.opcode == kOpPushInt ? 1 : 0;  // LL or LC
            if (operatorIndex >= 0 && IsIntStore(fourth)) {
                if (local && IsLocalSetStore(fourth))
                    op.kind = static_cast<uint16_t>((localForm ? kFuseStoreLCMul : kFuseStoreLLMul) +
                                                    operatorIndex);
                else
                    op.kind = static_cast<uint16_t>(kFuseStoreMul + operatorIndex);
                op.next = Delta(k, follow(k + 4));
                continue;
            }
            if (operatorIndex >= 0 && IsConditionalJump(fourth)) {
                if (local)
                    op.kind =
                        static_cast<uint16_t>((localForm ? kFuseTestLCMul : kFuseTestLLMul) + operatorIndex);
                else
                    op.kind = static_cast<uint16_t>(kFuseTestMul + operatorIndex);
                op.next = Delta(k, follow(k + 4));
                continue;
            }
        }
        if (k + 1 < last && IsIntStore(ops[static_cast<size_t>(k + 1)])) {
            op.kind = kFastPushStore;
            op.next = Delta(k, follow(k + 2));
        }
    }
    // Loop steps: an LC store of i + c or i - c whose run goes on (through
    // the jump back, and past a line mark) at the loop's test of i.
    for (int32_t k = 0; k < last; ++k) {
        TFastOp& op = ops[static_cast<size_t>(k)];
        if (op.kind != kFuseStoreLCAdd && op.kind != kFuseStoreLCSub) continue;
        int32_t test = k + op.next / static_cast<int32_t>(sizeof(TFastOp));
        if (ops[static_cast<size_t>(test)].kind == kFastLine && test + 1 < last) ++test;
        const TFastOp& first = ops[static_cast<size_t>(test)];
        const int comparison = ComparisonIndex(first.kind);
        TFastOp& store = ops[static_cast<size_t>(k + 3)];
        // i = i +/- c and then a test of i: one slot throughout.
        if (comparison < 0 || first.small != store.small || op.small != store.small) continue;
        const TFastOp& second = ops[static_cast<size_t>(test + 1)];
        const TFastOp& jump = ops[static_cast<size_t>(test + 3)];
        if (jump.target < 0) continue;
        op.kind = static_cast<uint16_t>(kFuseStepLessEqual + comparison);
        op.target = Delta(k, test);
        // The test as the step runs it, kept in fields the step's own
        // constant and operator records do not use, so that the step reads
        // nothing through the test's records.
        TFastOp& constant = ops[static_cast<size_t>(k + 1)];
        TFastOp& step = ops[static_cast<size_t>(k + 2)];
        constant.target = Delta(k, jump.target);
        constant.next = Delta(k, test + first.next / static_cast<int32_t>(sizeof(TFastOp)));
        step.word = first.word;
        step.small = second.small;
        step.target = static_cast<int32_t>(second.word);
        step.flags = static_cast<int16_t>((second.opcode == kOpPushInt ? kStepConstant : 0) |
                                          (jump.opcode == kOpJumpIfTrue ? kStepJumpIfTrue : 0));
        // The step as one addition (wrapping, as the subtraction does).
        const uint32_t c = ops[static_cast<size_t>(k + 1)].word;
        store.next = static_cast<int32_t>(ops[static_cast<size_t>(k + 2)].opcode == kOpAdd ? c : 0u - c);
    }
    // A line mark runs on the way into the record behind it.
    for (int32_t k = 0; k < last; ++k) {
        TFastOp& op = ops[static_cast<size_t>(k)];
        const uint16_t behind = ops[static_cast<size_t>(k + 1)].kind;
        if (op.kind == kFastLine && behind != kFastLine && behind < kFastKindCount)
            op.kind = static_cast<uint16_t>(kFastLineThen + behind);
    }
    return translation;
}

TCodeTranslation* GetCodeTranslation(const uint8_t* begin, const uint8_t* end) {
    if (!TranslationEnabled || begin == nullptr || end <= begin) return nullptr;
    const uint32_t size = static_cast<uint32_t>(end - begin);
    auto found = Translations.find(begin);
    if (found != Translations.end()) {
        if (found->second->size == size) return found->second;
        // Freed code whose address came back without a drop: start again.
        delete found->second;
        Translations.erase(found);
        ++CodeTranslationGeneration;
    }
    TCodeTranslation* translation = BuildCodeTranslation(begin, size);
    Translations.emplace(begin, translation);
    return translation;
}

void DropCodeTranslation(const uint8_t* begin) {
    auto found = Translations.find(begin);
    if (found == Translations.end()) return;
    delete found->second;
    Translations.erase(found);
    ++CodeTranslationGeneration;
}

void DropAllCodeTranslations() {
    if (Translations.empty()) return;
    for (auto& entry : Translations) delete entry.second;
    Translations.clear();
    ++CodeTranslationGeneration;
}

void SetCodeTranslationEnabled(bool enabled) {
    if (!enabled) DropAllCodeTranslations();
    TranslationEnabled = enabled;
}

bool IsCodeTranslationEnabled() {
    return TranslationEnabled;
}
