// Test helper: calls a built-in by its script name with values pushed on
// the main thread's stack, the way the dispatcher runs opcode 0x0834, and
// hands back what the one result held.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/array_builtins.h"
#include "engine/builtin_names.h"
#include "engine/dispatcher.h"
#include "engine/number_builtins.h"
#include "engine/string_builtins.h"
#include "platform/text_codec.h"
#include "tests/support/vm_fixture.h"

// One argument: an int, a float, a text (engine bytes) or an array record
// (the call gets a reference of its own).
struct TArg {
    int16_t type = kTypeInt;
    int32_t i = 0;
    float f = 0.0f;
    std::string text;
    TScriptArray* array = nullptr;
    TScriptString* record = nullptr;  // a text given as this very record
};
inline TArg Int(int32_t i) {
    TArg a;
    a.i = i;
    return a;
}
inline TArg Float(float f) {
    TArg a;
    a.type = kTypeFloat;
    a.f = f;
    return a;
}
inline TArg Text(std::string text) {
    TArg a;
    a.type = kTypeString;
    a.text = std::move(text);
    return a;
}
// The same record passed again and again, as a script variable would.
inline TArg TextRecord(TScriptString* record) {
    TArg a;
    a.type = kTypeString;
    a.record = record;
    return a;
}
inline TArg Array(TScriptArray* array, int16_t valueType) {
    TArg a;
    a.type = valueType;
    a.array = array;
    return a;
}

// Engine text (the active code page) of a UTF-8 source text.
inline std::string Sj(const char* utf8) { return platform::FromUtf8(utf8); }

// What the result slot held, copied out before it was popped.
struct TResult {
    int16_t type = -1;
    int32_t i = 0;
    float f = 0.0f;
    std::string text;
    const void* record = nullptr;   // the string or array record
    bool sharesFirstArgument = false;  // the record is the first argument's own
    int32_t dims[3] = {0, 0, 0};
    std::vector<int32_t> ints;        // elements of int and float arrays (bits)
    std::vector<std::string> texts;   // elements of string arrays
    std::vector<int32_t> elementRefs;  // reference counts of string elements (-1: none)
    std::vector<int32_t> elementLengths;
    int depthChange = 0;               // stack depth after the call less before
};

class BuiltinCallFixture : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterNumberBuiltins();
        RegisterArrayBuiltins();
        RegisterStringBuiltins();
    }
    void TearDown() override {
        ClearBuiltins();
        VmFixture::TearDown();
    }

    static int Depth() { return CurrentFrame->stackPointer; }

    // Runs the built-in with the arguments (first argument first) and pops
    // its result.
    static TResult Call(const char* name, const std::vector<TArg>& args) {
        const int before = Depth();
        for (size_t k = args.size(); k-- > 0;) {
            const TArg& a = args[k];
            switch (a.type) {
            case kTypeInt: PushInt(a.i); break;
            case kTypeFloat: PushFloat(a.f); break;
            case kTypeString:
                if (a.record != nullptr) {
                    TScriptValue v{};
                    v.type = kTypeString;
                    v.scope = kScopeLocal;
                    v.str = a.record;
                    RetainString(a.record);
                    PushValue(&v);
                } else {
                    PushStringBytes(a.text.data(), a.text.size());
                }
                break;
            default: {
                TScriptValue v{};
                v.type = a.type;
                v.scope = kScopeLocal;
                v.arr = a.array;
                RetainArray(a.array);
                PushValue(&v);
            }
            }
        }
        const void* firstRecord = args.empty() ? nullptr : TopValue()->ptr;
        bool retry = false;
        uint32_t selectors[2];
        GetBuiltinSelectors(name, selectors);
        EXPECT_NE(FindBuiltin(selectors[0]), nullptr) << name << " is not registered";
        DispatchBuiltin(selectors[0], static_cast<int>(args.size()), 0, &retry);
        EXPECT_FALSE(retry) << name;
        TResult r;
        r.depthChange = Depth() - before;
        EXPECT_EQ(r.depthChange, 1) << name << " must leave exactly its result";
        if (r.depthChange != 1) return r;
        const TScriptValue* v = TopValue();
        r.type = v->type;
        r.i = v->i;
        r.f = v->f;
        if (v->type == kTypeString) {
            r.record = v->str;
            r.text = ValueText(v);
        } else if (v->type >= kTypeIntArray) {
            const TScriptArray* a = v->arr;
            r.record = a;
            r.dims[0] = a->dimA;
            r.dims[1] = a->dimB;
            r.dims[2] = a->dimC;
            const TArrayElement* e = ArrayElements(a);
            for (int64_t k = 0; k < ArrayElementCount(a); ++k) {
                if (a->elementType == kTypeString) {
                    r.texts.push_back(e[k].str ? StringText(e[k].str) : "");
                    r.elementRefs.push_back(e[k].str ? e[k].str->refs : -1);
                    r.elementLengths.push_back(e[k].str ? e[k].str->length : -1);
                } else {
                    r.ints.push_back(e[k].i);
                }
            }
        }
        r.sharesFirstArgument = r.record != nullptr && r.record == firstRecord;
        PopValue();
        return r;
    }

    static int32_t CallInt(const char* name, const std::vector<TArg>& args) {
        TResult r = Call(name, args);
        EXPECT_EQ(r.type, kTypeInt) << name;
        return r.i;
    }
    static std::string CallText(const char* name, const std::vector<TArg>& args) {
        TResult r = Call(name, args);
        EXPECT_EQ(r.type, kTypeString) << name;
        return r.text;
    }
};
