// Font states, the per-thread stacks and the font files added at run time.
#include "graphics/fonts.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/threads.h"
#include "graphics/display.h"
#include "graphics/pages.h"
#include "platform/code_page_text.h"
#include "platform/font_faces.h"
#include "platform/path_resolver.h"
#include "platform/text_codec.h"

namespace {

// Newest first.
std::vector<std::string> FontFileList;

// An engine text of the active code page made once from source text.
const std::string& EngineText(const char* utf8, std::string* cache, int* cacheCodePage) {
    if (*cacheCodePage != platform::GetActiveCodePage()) {
        *cache = platform::FromUtf8(utf8);
        *cacheCodePage = platform::GetActiveCodePage();
    }
    return *cache;
}

const std::string& DefaultFaceText() {
    static std::string Text;
    static int CodePage = 0;
    return EngineText("ＭＳ ゴシック", &Text, &CodePage);
}

const std::string& MinchoText() {
    static std::string Text;
    static int CodePage = 0;
    return EngineText("明朝", &Text, &CodePage);
}

bool CanOpen(const std::string& enginePath) {
    FILE* file = platform::OpenFile(enginePath, "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

}  // namespace

int IsMinchoFace(const char* face) {
    if (face == nullptr) return 0;
    const std::string_view text(face);
    const std::string& mincho = MinchoText();
    // Only at character starts, so no trail byte begins a match.
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, mincho.size(), mincho) == 0) return 1;
        at += platform::CharWidthAt(text, at);
    }
    return 0;
}

void SetFontStateFace(TFontState* state, const char* face) {
    platform::CopyTextBounded(state->face, sizeof state->face, face);
    state->mincho = IsMinchoFace(state->face);
}

TFontState MakeDefaultFontState() {
    TFontState state{};
    SetFontStateFace(&state, DefaultFaceText().c_str());
    state.proportional = 0;
    state.size = 20;
    state.width = 10;
    state.pitch = 25;
    state.colour = 0xFFFFFF;
    state.edge = kNoEdge;
    state.noWait = 0;
    state.speed = -1;
    state.targetPage = PageHandle(GetDisplayPage());
    state.areaWidth = 640;
    state.areaHeight = 480;
    return state;
}

TFontState* PushThreadFontState(TScriptThread* thread) {
    auto* state = new TFontState(MakeDefaultFontState());
    state->previous = thread->fontStack;
    thread->fontStack = state;
    return state;
}

TFontState* GetThreadFontState(TScriptThread* thread) {
    return thread->fontStack != nullptr ? thread->fontStack : PushThreadFontState(thread);
}

void PopThreadFontState(TScriptThread* thread) {
    TFontState* state = thread->fontStack;
    if (state == nullptr) return;
    thread->fontStack = state->previous;
    delete state;
}

void FreeThreadFontStack(TScriptThread* thread) {
    while (thread->fontStack != nullptr) PopThreadFontState(thread);
}

void InstallFontStateHooks() {
    static bool Installed = false;
    if (Installed) return;
    Installed = true;
    AddThreadResetHook(FreeThreadFontStack);
}

std::string FindFontFile(const std::string& name) {
    // A path that does not fit the list's entries is not looked for.
    if (!name.empty() && name.size() <= kFontPathMax && CanOpen(name)) return name;
    const std::string inFontFolder = "font\\" + name;
    if (!name.empty() && inFontFolder.size() <= kFontPathMax && CanOpen(inFontFolder)) return inFontFolder;
    return {};
}

bool AddFontFile(const std::string& enginePath) {
    FontFileList.insert(FontFileList.begin(), enginePath);
    return platform::AddApplicationFont(platform::ResolvePath(enginePath));
}

int CountFontFiles() { return static_cast<int>(FontFileList.size()); }

void RemoveFont() {
    // The font system removes its added fonts all at once, and every one
    // of them came from this list.
    if (!FontFileList.empty()) platform::RemoveApplicationFonts();
    FontFileList.clear();
}
