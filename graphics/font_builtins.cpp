// The free-text built-ins: each script thread's stack of font states
// (fontout_push, fontout_pop), its target page, pen, colours and font
// (fontout_locate, fontout_color, fontout_font), drawing (fontout), font
// files added at run time (load_font) and the drawing factor (set_anti_use).
#include "graphics/font_builtins.h"

#include <string>

#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "graphics/display.h"
#include "graphics/fonts.h"
#include "graphics/pages.h"
#include "graphics/text_renderer.h"

namespace {

// The pushed value is what the script receives; the returned 0 is the handler's own status, also
// after a reported error.
int Finish(int result) {
    PushInt(result);
    return 0;
}

// Each built-in fetches the current thread's state afresh, so text settings of one script thread
// don't come from another.
TFontState* ThreadState() { return GetThreadFontState(CurrentThread); }

int FontoutPush(int) {
    PushThreadFontState(CurrentThread);
    return Finish(0);
}

int FontoutPop(int) {
    PopThreadFontState(CurrentThread);
    return Finish(0);
}

int FontoutLocate(int argumentCount) {
    TFontState* state = ThreadState();
    TPage* page = FindPage(static_cast<uint32_t>(IntArgument(argumentCount, 0)));
    // A missing page is reported, but the call goes on with the display page and still moves the
    // pen.
    if (page == nullptr) {
        ReportScriptError("fontout_locate: 出力先ページが存在しません");
        page = GetDisplayPage();
    }
    // The handle is stored rather than the pointer, so fontout can notice that the page was freed
    // in the meantime.
    state->targetPage = PageHandle(page);
    state->cursorX = IntArgument(argumentCount, 1);
    state->cursorY = IntArgument(argumentCount, 2);
    return Finish(0);
}

int FontoutColor(int argumentCount) {
    TFontState* state = ThreadState();
    state->colour = IntArgument(argumentCount, 0);
    // Leaving out the edge colour switches the edge off; an earlier edge does not carry over.
    state->edge = argumentCount > 1 ? IntArgument(argumentCount, 1) : kNoEdge;
    return Finish(0);
}

int FontoutFont(int argumentCount) {
    TFontState* state = ThreadState();
    const std::string face = TextArgument(argumentCount, 0);
    SetFontStateFace(state, face.c_str());
    // Omitted values are derived from the size, not kept from before: size 24 alone gives width 12
    // and pitch 30, and no size at all gives 20, 10 and 25.
    const int size = argumentCount > 1 ? IntArgument(argumentCount, 1) : 20;
    state->size = size;
    state->width = argumentCount > 2 ? IntArgument(argumentCount, 2) : size / 2;
    state->pitch = argumentCount > 3 ? IntArgument(argumentCount, 3) : size * 5 / 4;
    state->proportional = argumentCount > 4 ? IntArgument(argumentCount, 4) : 0;
    // Matched last, when the new face and all measurements are in the state.
    state->cacheMatch = MatchGlyphCache(state);
    return Finish(0);
}

// Draws at the pen, or aligned in a box when both box width and height are given. The pen ends
// after the text, so the next call continues the line.
int Fontout(int argumentCount) {
    TFontState* state = ThreadState();
    TPage* target = FindPage(state->targetPage);
    if (target == nullptr) {
        ReportScriptError("fontout: 出力先ページが存在しません");
        return Finish(0);
    }
    const std::string text = TextArgument(argumentCount, 0);
    TRect drawn{};
    // A box width without a height is ignored and the text is drawn plainly.
    if (argumentCount < 3) {
        state->cursorX += RenderText(state, target, text.c_str(), &drawn);
        return Finish(0);
    }
    const int boxWidth = IntArgument(argumentCount, 1);
    const int boxHeight = IntArgument(argumentCount, 2);
    const int align = argumentCount > 3 ? IntArgument(argumentCount, 3) : 0;
    int width = 0;
    MeasureText(state, text.c_str(), 0, &width, nullptr);
    // -2 aligns right, -1 left, and any other value, the default 0 included, centres. A text 80
    // wide in a box of 200 moves the pen by 120, 0 or 60. Text wider than the box gives a negative
    // move.
    if (align == -2) state->cursorX += boxWidth - width;
    else if (align != -1) state->cursorX += (boxWidth - width) / 2;
    const int cursorY = state->cursorY;
    // Centres the font size in the box height: size 20 in 40 lowers the pen by 10. This holds for
    // the drawing only; the old row is put back afterwards, while the column stays advanced.
    state->cursorY += (boxHeight - state->size) / 2;
    state->cursorX += RenderText(state, target, text.c_str(), &drawn);
    state->cursorY = cursorY;
    return Finish(0);
}

int LoadFont(int argumentCount) {
    const std::string name = TextArgument(argumentCount, 0);
    const std::string path = FindFontFile(name);
    // A file that isn't found is reported and no font is added; the script carries on.
    if (path.empty()) {
        ReportScriptError("load_font: ファイル[%s]が存在しません", name.c_str());
        return Finish(0);
    }
    AddFontFile(path);
    return Finish(0);
}

// Unlike the fontout settings, this does not go through the thread's font state, so fontout_push
// and fontout_pop are not involved.
int SetAntiUse(int argumentCount) {
    SetAntiAliasMode(IntArgument(argumentCount, 0));
    return Finish(0);
}

const TBuiltinEntry kFontBuiltins[] = {
    PlainBuiltin("fontout_push", FontoutPush),
    PlainBuiltin("fontout_pop", FontoutPop),
    PlainBuiltin("fontout_locate", FontoutLocate),
    PlainBuiltin("fontout_color", FontoutColor),
    PlainBuiltin("fontout_font", FontoutFont),
    PlainBuiltin("fontout", Fontout),
    PlainBuiltin("load_font", LoadFont),
    PlainBuiltin("set_anti_use", SetAntiUse),
};

}  // namespace

void RegisterFontBuiltins() { RegisterBuiltins(kFontBuiltins); }

const TBuiltinEntry* GetFontBuiltins(size_t* count) {
    *count = sizeof kFontBuiltins / sizeof kFontBuiltins[0];
    return kFontBuiltins;
}
