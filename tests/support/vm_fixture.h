// Test helper: builds script objects from assembly text, loads them and
// runs interpreter passes on a fresh machine with the headless backend.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/builtin_names.h"
#include "engine/byte_reader.h"
#include "engine/engine_clock.h"
#include "engine/errors.h"
#include "engine/hash.h"
#include "engine/host_hooks.h"
#include "engine/interpreter.h"
#include "engine/object_loader.h"
#include "engine/objects.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "platform/headless/headless_control.h"
#include "platform/time.h"
#include "engine/message_boxes.h"
#include "tools/assembler.h"
#include "tools/object_writer.h"

// The bytes of a plain script object holding an assembled code block.
inline std::vector<uint8_t> BuildPlainObjectBytes(const TAssembly& assembly, uint32_t lineCount = 0) {
    std::vector<uint8_t> bytes;
    std::string error;
    TObjectWriteOptions options;
    options.lineCount = lineCount;
    EXPECT_TRUE(WriteObjectBytes(assembly, options, &bytes, &error)) << error;
    return bytes;
}

// A built-in's first selector as assembler text ("0x%08X").
inline std::string SelectorText(const char* name) {
    uint32_t selectors[2];
    GetBuiltinSelectors(name, selectors);
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", selectors[0]);
    return text;
}

// A name's CRC-32 as assembler text ("0x%08X").
inline std::string HashText(const char* name) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", Crc32String(name));
    return text;
}

// A function `targets` that sets the three event targets and waits for a
// click; @fired@GLOBAL becomes 1, 2 or 3 by the target taken (9 if the wait
// ends on its own).
inline constexpr const char* kEventTargetsScript = R"(
.func targets
    SetEventTargetA on_a
    SetEventTargetB on_b
    SetEventTargetC on_c
    PushIntConst -1
    CallBuiltinDrop wait 1
    PushIntConst 9
    AssignIntPop global int @fired@GLOBAL
    ReturnFromFunction
on_a:
    PushIntConst 1
    AssignIntPop global int @fired@GLOBAL
    ReturnFromFunction
on_b:
    PushIntConst 2
    AssignIntPop global int @fired@GLOBAL
    ReturnFromFunction
on_c:
    PushIntConst 3
    AssignIntPop global int @fired@GLOBAL
    ReturnFromFunction
)";

class VmFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseVirtualClock(true);
        platform::SetVirtualClock(100000);
        SetReleaseMode(0);
        platform::HeadlessClearShownBoxes();
        platform::HeadlessClearBoxAnswers();
        // Every script error box is answered with Retry (go on).
        for (int k = 0; k < 4000; ++k) platform::HeadlessPushBoxAnswer(kBoxRetry);
        // Tests change host and pass slots freely; the test program's own
        // wiring comes back after each.
        saved_host_ = GetHostHooks();
        saved_pass_ = GetPassHooks();
        ResetInterpreterState();
        ResetEngineClock();
        ResetSkipModeState();
        FreeAllThreads();
        FreeAllObjects();
        ClearVariableTable(GetGlobalVars());
        ClearVariableTable(GetEternalVars());
        ReserveVariableTable(GetGlobalVars(), 1024);
        main_thread = NewThread(0);
        SwitchThread(main_thread);
    }

    void TearDown() override {
        FreeAllThreads();
        FreeAllObjects();
        FreeVariableTable(GetGlobalVars());
        FreeVariableTable(GetEternalVars());
        platform::HeadlessClearBoxAnswers();
        SetReleaseMode(-1);
        GetHostHooks() = saved_host_;
        GetPassHooks() = saved_pass_;
    }

    // Assembles and loads an object; fails the test on a bad text.
    TScriptObject* Load(const char* name, std::string_view text, uint32_t lineCount = 0) {
        TAssembly assembly;
        bool ok = Assemble(text, &assembly);
        EXPECT_TRUE(ok) << assembly.error;
        if (!ok) return nullptr;
        std::vector<uint8_t> bytes = BuildPlainObjectBytes(assembly, lineCount);
        TScriptObject* object = LoadScriptObjectFromBytes(name, bytes.data(), bytes.size());
        EXPECT_NE(object, nullptr);
        return object;
    }

    static uint8_t* Function(const TScriptObject* object, const char* name) {
        return FindFunctionInObject(object, Crc32String(name));
    }

    // Runs passes until RunInterpreterPass returns non-zero or `passes` ran.
    int RunPasses(int passes) {
        for (int k = 0; k < passes; ++k)
            if (int r = RunInterpreterPass()) return r;
        return 0;
    }

    // A global variable's value by decorated name (null when missing).
    static TScriptValue* Global(const char* name) { return FindVariable(Crc32String(name), kScopeGlobal, nullptr); }
    static int32_t GlobalInt(const char* name) {
        TScriptValue* v = Global(name);
        return v ? v->i : INT32_MIN;
    }

    // Script error boxes shown whose text contains `part` (UTF-8).
    static int BoxesContaining(const std::string& part) {
        int n = 0;
        for (const std::string& text : platform::HeadlessShownBoxes())
            if (text.find(part) != std::string::npos) ++n;
        return n;
    }
    static int BoxCount() { return static_cast<int>(platform::HeadlessShownBoxes().size()); }

    TScriptThread* main_thread = nullptr;

private:
    THostHooks saved_host_{};
    TPassHooks saved_pass_{};
};
