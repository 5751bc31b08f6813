// Test helper for the message window: assembled scripts of text opcodes run
// on a fresh machine, a fixed-advance text backend (single-byte characters
// 10 pixels, double-byte 20) that records every drawn line, handlers for
// every window event that record the event and its arguments in order, the
// environment file's text, the active code page and a scratch user-data
// folder for the debug log.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "engine/dispatcher.h"
#include "engine/events.h"
#include "engine/inline_builtins.h"
#include "engine/user_data_path.h"
#include "graphics/backlog.h"
#include "graphics/fonts.h"
#include "graphics/message_builtins.h"
#include "graphics/message_layout.h"
#include "graphics/message_window.h"
#include "graphics/pages.h"
#include "graphics/text_renderer.h"
#include "platform/code_page_text.h"
#include "platform/text_codec.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "support/scratch.h"
#include "support/vm_fixture.h"
#include "backlog_records.h"

namespace message_test {

struct TDrawnLine {
    std::string line;  // UTF-8
    int x;
    int y;
};

inline std::vector<TDrawnLine>& DrawnLines() {
    static std::vector<TDrawnLine> Lines;
    return Lines;
}
inline std::vector<std::string>& RaisedEvents() {
    static std::vector<std::string> Events;
    return Events;
}

inline int FixedAdvance(const TFontState&, std::string_view character) { return character.size() == 1 ? 10 : 20; }

inline int FixedDraw(const TFontState& state, TPage*, const char* line, TRect* rect) {
    const std::string_view text(line);
    int w = 0;
    for (size_t at = 0; at < text.size(); at += platform::CharWidthAt(text, at))
        w += FixedAdvance(state, text.substr(at, platform::CharWidthAt(text, at)));
    if (GetForcedLineWidth() != 0) {
        w = GetForcedLineWidth() + 1;
        SetForcedLineWidth(0);
    }
    DrawnLines().push_back({platform::ToUtf8(text), state.cursorX, state.cursorY});
    *rect = TRect{state.cursorX, state.cursorY, w, state.size};
    return w;
}

inline constexpr TMessageTextBackend kFixedBackend{.advance = FixedAdvance, .draw = FixedDraw};

struct TEventName {
    uint32_t key;
    const char* name;
};
inline constexpr TEventName kWindowEvents[] = {
    {kEventCrlf, "CRLF"},           {kEventPause, "PAUSE"},          {kEventConsoleCls, "CONSOLE_CLS"},
    {kEventConsoleOn, "CONSOLE_ON"}, {kEventConsoleOff, "CONSOLE_OFF"}, {kEventNameDisp, "NAME_DISP"},
    {kEventXControl, "X_CONTROL"},   {kEventPageCode, "PAGE_CODE"},   {kEventGraphCode, "GRAPH_CODE"},
    {kEventTextDisp, "TEXT_DISP"},   {kEventTextSkip, "TEXT_SKIP"},
};

// lumeto_test_note (tag): called by a handler, records "TAG(arguments)" from
// the handler's own frame (its count below its locals, the first argument
// below that). TEXT_DISP's page handle is left out.
inline int NoteEvent(int argumentCount) {
    std::string note = TextArgument(argumentCount, 0);
    const TScriptValue* stack = CurrentThread->stack;
    const int base = CurrentFrame->localsBase;
    const int count = base >= 1 ? stack[base - 1].i : 0;
    const bool textDisp = note == "TEXT_DISP";
    if (count > 0) {
        note += "(";
        bool first = true;
        for (int k = textDisp ? 1 : 0; k < count; ++k) {
            const TScriptValue& v = stack[base - 2 - k];
            if (!first) note += ",";
            first = false;
            note += v.type == kTypeString ? platform::ToUtf8(ValueText(&v)) : std::to_string(v.i);
        }
        note += ")";
    }
    RaisedEvents().push_back(note);
    PushInt(0);
    return 0;
}

// lumeto_test_depth: records how many values main has left on its stack
// when it ends (each control code pops what it uses).
inline int& MainStackDepth() {
    static int Depth = -1;
    return Depth;
}
inline int NoteDepth(int) {
    MainStackDepth() = StackDepth();
    PushInt(0);
    return 0;
}

// Every byte as \xHH for the assembler.
inline std::string EscapeBytes(const std::string& bytes) {
    std::string out;
    char hex[8];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        out += hex;
    }
    return out;
}

// A script step: text handed over and shown (0x0840 then 0x0841), text only
// handed over, a control code (0x0842), raw assembler lines, or values
// pushed for a control code.
struct TStep {
    enum TKind { kText, kTextOnly, kCode, kRaw } kind;
    std::string text;  // UTF-8 for texts (converted to the active code page), bytes for codes
};
inline TStep Text(const std::string& utf8) { return {TStep::kText, utf8}; }
inline TStep TextOnly(const std::string& utf8) { return {TStep::kTextOnly, utf8}; }
inline TStep Code(const std::string& code) { return {TStep::kCode, code}; }
inline TStep Raw(const std::string& lines) { return {TStep::kRaw, lines}; }
inline TStep Int(int32_t value) { return {TStep::kRaw, "    PushIntConst " + std::to_string(value) + "\n"}; }
inline TStep Str(const std::string& utf8) {
    return {TStep::kRaw, "    PushStringConst \"" + EscapeBytes(platform::FromUtf8(utf8)) + "\"\n"};
}

}  // namespace message_test

class MessageFixture : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        folder_ = MakeScratchFolder("message");
        ASSERT_FALSE(folder_.empty());
        ASSERT_TRUE(SetUserDataDir(folder_.c_str()));
        CodePage(932);
        UseEnv("");
        ReleaseEventAll();
        LockEventHandlers(0);
        RegisterEngineCoreBuiltins();
        RegisterMessageBuiltins();
        static const TBuiltinEntry kNote[] = {PlainBuiltin("lumeto_test_note", message_test::NoteEvent),
                                              PlainBuiltin("lumeto_test_depth", message_test::NoteDepth)};
        RegisterBuiltins(kNote);
        SetTextOpcodeHandler(HandleTextOpcode);
        savedHooks_ = GetMessageWindowHooks();
        ResetMessageWindowState();
        SetMessageTextBackend(&message_test::kFixedBackend);
        ClearBacklog();
        message_test::DrawnLines().clear();
        message_test::RaisedEvents().clear();
    }
    void TearDown() override {
        SetTextOpcodeHandler(nullptr);
        ResetMessageWindowState();
        GetMessageWindowHooks() = savedHooks_;
        FreeTextRendererState();
        ReleaseEventAll();
        for (uint32_t id : pages_) FreePage(FindPage(id), 1);
        FreeEnvFile();
        ResetConfigGetters();
        platform::SetActiveCodePage(932);
        CloseDebugLog();
        SetUserDataDir("");
        VmFixture::TearDown();
    }

    static void CodePage(int codePage) {
        platform::SetActiveCodePage(codePage);
        ForgetKinsokuSets();
    }
    // The environment file's text (UTF-8), read again by every getter.
    static void UseEnv(const std::string& utf8) {
        FreeEnvFile();
        ResetConfigGetters();
        const std::string text = platform::FromUtf8(utf8);
        ParseEnvText(text.data(), text.size());
        ForgetKinsokuSets();
    }
    // The window's text area and font (the fixed backend ignores the face).
    static void Area(int left, int top, int width, int height, int size = 20, int halfWidth = 10, int pitch = 25) {
        TFontState& s = *GetMessageState();
        s.left = left;
        s.top = top;
        s.areaWidth = width;
        s.areaHeight = height;
        s.size = size;
        s.width = halfWidth;
        s.pitch = pitch;
        s.cursorX = left;
        s.cursorY = top;
        s.indent = 0;
    }
    TPage* NewTarget(int width, int height) {
        TPage* page = NewPage(width, height, 0);
        pages_.push_back(page->id);
        return page;
    }

    // The script: the steps in a function main, and one handler per window
    // event that notes it. `pauseBody` runs in the PAUSE handler after the
    // note (assembler lines).
    std::string Program(const std::vector<message_test::TStep>& steps, const std::string& pauseBody = "") const {
        std::string text = ".func main\n";
        for (const message_test::TStep& step : steps) {
            switch (step.kind) {
            case message_test::TStep::kText:
            case message_test::TStep::kTextOnly:
                text += "    AddPendingText \"" + message_test::EscapeBytes(platform::FromUtf8(step.text)) + "\"\n";
                if (step.kind == message_test::TStep::kText) text += "    message\n";
                break;
            case message_test::TStep::kCode:
                text += "    BuildMessageCode \"" + message_test::EscapeBytes(step.text) + "\"\n";
                break;
            case message_test::TStep::kRaw: text += step.text; break;
            }
        }
        text += "    CallBuiltinDrop lumeto_test_depth 0\n    ReturnFromFunction\n";
        for (const message_test::TEventName& e : message_test::kWindowEvents) {
            text += std::string(".func on_") + e.name + "\n    PushStringConst \"" + e.name +
                    "\"\n    CallBuiltinDrop lumeto_test_note 1\n" + (e.key == kEventPause ? pauseBody : "") +
                    "    ReturnFromFunction\n";
        }
        return text;
    }

    // Loads the program, hooks its handlers on thread 0 and starts main.
    TScriptObject* Start(const std::vector<message_test::TStep>& steps, const std::string& pauseBody = "") {
        TScriptObject* object = Load("msgtest", Program(steps, pauseBody));
        if (object == nullptr) return nullptr;
        for (const message_test::TEventName& e : message_test::kWindowEvents)
            AddEventHandler(e.key, Function(object, (std::string("on_") + e.name).c_str()), 0, false);
        main_thread->frames[0].code = Function(object, "main");
        return object;
    }
    // Runs passes until thread 0 has ended; false when it was still running
    // after `passes`.
    bool RunToEnd(int passes = 200) {
        for (int k = 0; k < passes; ++k)
            if (RunInterpreterPass() != 0) return true;
        return false;
    }

    // A fresh thread 0 runs the steps to their end, with the drawn lines
    // and events recorded from empty; the window's state is left as it is.
    bool RunSteps(const std::vector<message_test::TStep>& steps, const std::string& pauseBody = "") {
        ReleaseEventAll();
        FreeAllThreads();
        FreeAllObjects();
        main_thread = NewThread(0);
        SwitchThread(main_thread);
        message_test::DrawnLines().clear();
        message_test::RaisedEvents().clear();
        message_test::MainStackDepth() = -1;
        if (Start(steps, pauseBody) == nullptr) return false;
        return RunToEnd();
    }

    static std::string Joined(const std::vector<std::string>& items) {
        std::string out;
        for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
        return out;
    }
    static std::string DrawnText() {
        std::string out;
        for (const message_test::TDrawnLine& l : message_test::DrawnLines())
            out += (out.empty() ? "" : " ") + l.line + "@" + std::to_string(l.x) + "," + std::to_string(l.y);
        return out;
    }
    static std::string EventText() { return Joined(message_test::RaisedEvents()); }

    std::string DebugLogText() const {
        std::ifstream in(folder_ + "/debugout.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string folder_;
    std::vector<uint32_t> pages_;
    TMessageWindowHooks savedHooks_{};
};
