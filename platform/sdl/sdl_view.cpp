// The sdl view of the in-window interface: one Dear ImGui context per
// native window that shows a menu bar, a status bar or dialogs, its font
// atlas grown to the characters the models hold (IPA Gothic, with Nanum
// Gothic merged for Hangul), its input fed from the window's SDL events one
// button or key change per frame, and the models drawn from their records.
// What the player does goes back through the models' own calls, which post
// messages: nothing here calls a procedure while a frame is being built.
#include "platform/sdl/sdl_view.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>

#include "backends/imgui_impl_sdl.h"
#include "backends/imgui_impl_sdlrenderer.h"
#include "platform/dialog.h"
#include "platform/dialog_internal.h"
#include "platform/menu_bar.h"
#include "platform/ui_common.h"
#include "platform/virtual_keys.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

constexpr float kFontPixels = 16.0f;
constexpr float kFramePaddingY = 3.0f;
// 16 + 2 * 3 = 22 pixels: the height of a menu row and of the status bar. An ImGui title bar is
// also the font size plus twice the vertical frame padding, so DrawDialog uses this value for its
// title height too.
constexpr int kBarHeight = static_cast<int>(kFontPixels + 2 * kFramePaddingY);
// An interface with something open is redrawn this often without input
// (the caret of an edit field blinks).
constexpr uint32_t kIdleFrameMs = 250;
// Frames drawn after any change or input, so what ImGui decides in one
// frame (a pop-up opening, a window fitting its contents) is shown.
constexpr int kSettleFrames = 3;

// The SDL texture made from one picture control, with the picture version it was made from. The
// view owns the texture: DrawPicture replaces it when the version changes and DestroyContext frees
// it.
struct TPictureTexture {
    SDL_Texture* texture = nullptr;
    uint64_t version = 0;
    int width = 0;
    int height = 0;
};

using TControlKey = std::pair<TWindowHandle, int>;

// What the view keeps for one native window between frames. It owns the ImGui context and the
// picture textures; the SDL window and renderer are only borrowed and are not destroyed here.
// Several fields hold the last frame's answers, because events arrive between frames and must be
// routed before ImGui sees them.
struct TViewWindow {
    TWindowHandle handle = kNoWindow;
    SDL_Window* sdlWindow = nullptr;
    SDL_Renderer* renderer = nullptr;
    ImGuiContext* context = nullptr;
    // Code points the atlas was built for, and the ranges it was built from
    // (the atlas keeps a pointer to them).
    std::set<uint32_t> glyphs;
    ImVector<ImWchar> ranges;
    // The interface version whose texts were last collected into `glyphs`; while it matches,
    // EnsureGlyphs has nothing to do.
    uint64_t textsVersion = 0;
    // The interface version at the end of the last drawn frame. A difference makes
    // SdlViewWindowsWantingFrames ask for new frames.
    uint64_t drawnVersion = 0;
    // Events in order of arrival, filled by SdlViewTakeEvent and drained by ApplyInput, possibly
    // over several frames.
    std::deque<SDL_Event> input;
    // ImGui's mark for a mouse that is nowhere, so nothing is hovered before the first mouse
    // event.
    float mouseX = -FLT_MAX;
    float mouseY = -FLT_MAX;
    bool mouseDown[3] = {false, false, false};
    // Wheel steps add up here until the next frame, since several wheel events may come before it.
    float wheel = 0;
    // Which buttons' presses went to the interface, so their releases do too.
    bool pressTaken[5] = {false, false, false, false, false};
    std::vector<SDL_Keycode> keysPressed;  // key downs applied this frame
    // Counts down by one per drawn frame; starting above zero gets a new window drawn without any
    // input.
    int pendingFrames = kSettleFrames;
    uint32_t lastFrameTick = 0;
    uint64_t lastCounter = 0;
    // Read off at the end of a frame, these three answer for the interface until the next one is
    // drawn.
    bool popupOpen = false;
    bool wantMouse = false;
    bool wantText = false;
    // Whether the last check found an overlay, so that one more frame can be asked for when the
    // interface goes away and its picture must be cleared.
    bool hadOverlay = false;
    // Index of the open entry in the bar's items, or -1 when no menu is open.
    int openMenu = -1;
    // Rows the bar took when last drawn. SdlViewBarHeights multiplies by it, so it stays at least
    // 1.
    int menuRows = 1;
    // Rectangles of what the last frame drew, for the look-up functions at the end: titles by
    // position in the bar, items by command id, controls by dialog and id.
    std::map<int, TRect> titleRects;
    std::map<int, TRect> itemRects;
    std::map<TControlKey, TRect> controlRects;
    std::map<TControlKey, TPictureTexture> pictures;
    // Text being edited, kept outside the models because ImGui writes into the buffer while a
    // field is active.
    std::map<TControlKey, std::vector<char>> editBuffers;
    // The tab last shown for each tab control, which lets DrawTab tell a change by the program
    // from a click by the player.
    std::map<TControlKey, int> tabShown;
    // The modal dialog that has already been given the focus, so the focus is set once and not
    // taken back in each frame.
    TWindowHandle focusedModal = kNoWindow;
    // Set while a pop-up is being drawn and carried out by DrawMenuBar in the next frame.
    bool closeMenus = false;
};

// Filled by SdlViewAttach. The contexts and textures are raw pointers that erasing an entry would
// not free, so DestroyContext must run before an entry goes.
std::map<TWindowHandle, std::unique_ptr<TViewWindow>> Views;

TViewWindow* FindView(TWindowHandle window) {
    auto found = Views.find(window);
    return found == Views.end() ? nullptr : found->second.get();
}

bool IsFullScreen(TWindowHandle window) {
    const TNativeWindowState* state = FindWindowState(window);
    return state && state->fullScreen;
}

// Full screen hides the menu bar unless it is shown over the screen.
bool HidesMenuBar(TWindowHandle window) {
    const TNativeWindowState* state = FindWindowState(window);
    return state && state->fullScreen && !state->fullScreenMenuBar;
}

// An empty path, a failed stat and anything but a regular file, such as a directory, all count as
// missing.
bool FileExists(const std::string& path) {
    struct stat info{};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A font file of `family` through fontconfig, else the Debian path. The
// configuration is loaded for the look-up and let go after it.
std::string FindFontFile(const char* pattern, const char* family, const char* debianPath) {
    std::string path;
    FcConfig* config = FcInitLoadConfigAndFonts();
    // A configuration that failed to load leaves `wanted` null, so the whole look-up is skipped
    // and the fixed path below is tried.
    FcPattern* wanted = config ? FcNameParse(reinterpret_cast<const FcChar8*>(pattern)) : nullptr;
    if (wanted) {
        // fontconfig expects both substitutions before a match: they apply the configured rules
        // and fill in what the pattern leaves open.
        FcConfigSubstitute(config, wanted, FcMatchPattern);
        FcDefaultSubstitute(wanted);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, wanted, &result);
        if (match) {
            FcChar8* file = nullptr;
            FcChar8* found = nullptr;
            // fontconfig always answers with something: only the family asked for counts.
            if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch && found &&
                std::string(reinterpret_cast<char*>(found)) == family &&
                FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                path = reinterpret_cast<char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(wanted);
    }
    if (config) FcConfigDestroy(config);
    // An empty result tells BuildFonts to do without this font; it is returned when neither the
    // match nor the fixed path names a file.
    if (!FileExists(path)) path = FileExists(debianPath) ? debianPath : std::string();
    return path;
}

const std::string& JapaneseFontFile() {
    // Looked up once per process and then kept, so a font installed while the program runs is not
    // noticed, and a failed search is not repeated either.
    static const std::string kPath =
        FindFontFile("IPAGothic:lang=ja", "IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf");
    return kPath;
}

const std::string& KoreanFontFile() {
    static const std::string kPath =
        FindFontFile("NanumGothic:lang=ko", "NanumGothic", "/usr/share/fonts/truetype/nanum/NanumGothic.ttf");
    return kPath;
}

// ---- the characters the models hold ----------------------------------------

void AddCodePoints(std::set<uint32_t>* points, const std::string& text) {
    // Texts are well-formed UTF-8 (the models sanitise them).
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length and the top bits, each further byte six more. E3 81 82
        // starts with 0x03, becomes 0xC1 and ends as 0x3042.
        uint32_t code = c;
        size_t length = 1;
        if (c >= 0xF0) { code = c & 0x07; length = 4; }
        else if (c >= 0xE0) { code = c & 0x0F; length = 3; }
        else if (c >= 0xC0) { code = c & 0x1F; length = 2; }
        // Stops at the end of the text as well, so a sequence cut short does not read past it.
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // The atlas holds the basic plane only (16-bit ImWchar).
        if (code >= 0x80 && code <= 0xFFFF) points->insert(code);
        i += length;
    }
}

// Goes down into submenus too, so their characters are in the atlas before they are first opened.
void AddMenuTexts(std::set<uint32_t>* points, const std::vector<TMenuBarItem>& items) {
    for (const TMenuBarItem& item : items) {
        AddCodePoints(points, item.text);
        AddMenuTexts(points, item.children);
    }
}

bool IsDrawnOn(TWindowHandle dialog, TWindowHandle window) {
    return GetDialogHost(dialog) == window;
}

std::set<uint32_t> CollectCodePoints(TWindowHandle window) {
    std::set<uint32_t> points;
    // Printable ASCII is in the set whatever the texts hold, so what the player types in ASCII can
    // be shown without a rebuild. U+FFFD is there for ImGui to show in place of a missing glyph.
    for (uint32_t c = 0x20; c < 0x7F; ++c) points.insert(c);
    points.insert(0xFFFD);
    if (const TMenuBar* bar = GetMenuBar(window)) AddMenuTexts(&points, bar->items);
    AddCodePoints(&points, GetStatusBarTextUtf8(window));
    for (TWindowHandle dialog : ListDialogs()) {
        // Hidden dialogs of the window are counted as well, so showing one later needs no new
        // atlas for its texts.
        if (!IsDrawnOn(dialog, window)) continue;
        const TDialogModel* model = FindDialogModel(dialog);
        AddCodePoints(&points, GetDialogCaption(dialog));
        for (const TControl& control : model->controls) {
            AddCodePoints(&points, control.text);
            for (const std::string& item : control.items) AddCodePoints(&points, item);
            for (const TListColumn& column : control.columns) AddCodePoints(&points, column.title);
            for (const auto& row : control.rows)
                for (const std::string& cell : row) AddCodePoints(&points, cell);
        }
    }
    return points;
}

// Builds the atlas anew from all of `glyphs` and uploads it. The view's context must be current
// and no frame may be open, because ImGui locks the atlas between NewFrame and Render; DrawFrame
// therefore comes here before NewFrame.
void BuildFonts(TViewWindow& view) {
    ImGuiIO& io = ImGui::GetIO();
    ImFontGlyphRangesBuilder builder;
    for (uint32_t code : view.glyphs) builder.AddChar(static_cast<ImWchar>(code));
    // BuildRanges appends to the vector, so the old ranges have to go first. The fonts added below
    // point into this vector until the atlas is built.
    view.ranges.clear();
    builder.BuildRanges(&view.ranges);
    io.Fonts->Clear();
    ImFontConfig config;
    // CJK glyphs gain nothing from sub-pixel oversampling, and it quadruples the atlas.
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    bool added = false;
    if (!JapaneseFontFile().empty())
        added = io.Fonts->AddFontFromFileTTF(JapaneseFontFile().c_str(), kFontPixels, &config, view.ranges.Data) != nullptr;
    if (!KoreanFontFile().empty()) {
        // Merged glyphs never replace the first font's: only Hangul and what
        // IPA Gothic lacks come from here.
        config.MergeMode = added;
        // Merging needs a font to merge into, so without the Japanese font the Korean one becomes
        // the base. The trailing `|| added` keeps an earlier success when this file fails to load.
        added = io.Fonts->AddFontFromFileTTF(KoreanFontFile().c_str(), kFontPixels, &config, view.ranges.Data) != nullptr || added;
    }
    // With neither font file, ImGui's built-in font at the same size keeps the interface readable
    // for Latin text and the bar height right.
    if (!added) {
        ImFontConfig fallback;
        fallback.SizePixels = kFontPixels;
        io.Fonts->AddFontDefault(&fallback);
    }
    io.Fonts->Build();
    // The renderer backend still holds a texture of the old atlas. Its glyph positions no longer
    // match, so it is dropped and made again from the new pixels.
    ImGui_ImplSDLRenderer_DestroyFontsTexture();
    ImGui_ImplSDLRenderer_CreateFontsTexture();
}

// The set only grows: a character that disappears from the models stays in the atlas, and a text
// switching back and forth causes no rebuild. The costly BuildFonts runs for the first frame and
// when a new character turns up.
void EnsureGlyphs(TViewWindow& view) {
    const uint64_t version = GetUiVersion();
    if (view.textsVersion == version && !view.glyphs.empty()) return;
    view.textsVersion = version;
    std::set<uint32_t> wanted = CollectCodePoints(view.handle);
    // True on a first call even if nothing else happens, so the atlas is built before the first
    // NewFrame.
    bool grown = view.glyphs.empty();
    for (uint32_t code : wanted)
        if (view.glyphs.insert(code).second) grown = true;
    if (grown) BuildFonts(view);
}

void ApplyStyle() {
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    // Must stay the padding that kBarHeight is computed from, or title bars would no longer match
    // the height DrawDialog adds for them.
    style.FramePadding.y = kFramePaddingY;
    // Lets pop-ups be placed right up to the window's edge.
    style.DisplaySafeAreaPadding = ImVec2(0, 0);
    style.WindowRounding = 0;
    style.PopupRounding = 0;
    style.FrameRounding = 2;
    style.WindowBorderSize = 1;
    style.WindowTitleAlign = ImVec2(0.0f, 0.5f);
}

// Makes the view's context current, creating it on the first frame drawn. The ImGui calls that
// follow act on the current context, so with several windows each frame has to begin here. False
// only when the window has no renderer.
bool EnsureContext(TViewWindow& view) {
    if (view.context) {
        ImGui::SetCurrentContext(view.context);
        return true;
    }
    if (!view.renderer) return false;
    view.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(view.context);
    ImGuiIO& io = ImGui::GetIO();
    // Without these ImGui would write its settings and log files into the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The game owns the cursor's look and the mouse capture.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NoMouseCursorChange;
    ApplyStyle();
    ImGui_ImplSDL2_InitForSDLRenderer(view.sdlWindow);
    ImGui_ImplSDLRenderer_Init(view.renderer);
    return true;
}

// Safe to repeat: the textures are emptied out and the context pointer is cleared. It needs the
// renderer to be alive still, as the textures and the backend's objects belong to it.
void DestroyContext(TViewWindow& view) {
    for (auto& [key, picture] : view.pictures)
        if (picture.texture) SDL_DestroyTexture(picture.texture);
    view.pictures.clear();
    if (!view.context) return;
    // Both backends keep their data in the current context, so they are shut down with this view's
    // context set and before it is destroyed.
    ImGui::SetCurrentContext(view.context);
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(view.context);
    view.context = nullptr;
}

// Whether there is anything to draw on the window or to give events to: a menu bar, a status bar,
// the window being a dialog itself, or a visible dialog hosted by it.
bool HasInterface(TWindowHandle window) {
    if (GetMenuBar(window) || IsStatusBarShown(window) || IsDialog(window)) return true;
    for (TWindowHandle dialog : ListDialogs())
        if (dialog != window && IsDrawnOn(dialog, window) && IsWindowVisible(dialog)) return true;
    return false;
}

// True while the active modal dialog is drawn on this window. Its menu bar is then disabled and
// its input goes to the interface wherever the pointer is.
bool IsHeldByModal(TWindowHandle window) {
    const TWindowHandle modal = GetActiveModalDialog();
    return modal != kNoWindow && GetDialogHost(modal) == window;
}

// Something that keeps a frame going without input: an open menu or a
// dialog on the window.
bool HasOverlay(TViewWindow& view) {
    if (view.popupOpen) return true;
    for (TWindowHandle dialog : ListDialogs())
        if (IsDrawnOn(dialog, view.handle) && IsWindowVisible(dialog)) return true;
    return false;
}

// ---- input -----------------------------------------------------------------

bool IsTransition(const SDL_Event& event) {
    return event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP || event.type == SDL_KEYDOWN ||
           event.type == SDL_KEYUP;
}

// SDL counts left, middle, right and ImGui left, right, middle, so the two must be swapped. Other
// buttons give -1 and do not reach ImGui.
int ImGuiButton(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

// Applies queued events up to and including the first button or key change,
// so a press and its release land in different frames, as ImGui needs.
void ApplyInput(TViewWindow& view) {
    ImGuiIO& io = ImGui::GetIO();
    bool changed = false;
    while (!view.input.empty()) {
        const SDL_Event event = view.input.front();
        // Left in the queue for the next frame. With down, move and up waiting, this frame applies
        // the down and the move and the next one the up; taken together, ImGui would see the
        // button unchanged and miss the click.
        if (IsTransition(event) && changed) break;
        view.input.pop_front();
        switch (event.type) {
            case SDL_MOUSEMOTION:
                view.mouseX = static_cast<float>(event.motion.x);
                view.mouseY = static_cast<float>(event.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                view.mouseX = static_cast<float>(event.button.x);
                view.mouseY = static_cast<float>(event.button.y);
                const int button = ImGuiButton(event.button.button);
                if (button >= 0) view.mouseDown[button] = event.type == SDL_MOUSEBUTTONDOWN;
                changed = true;
                break;
            }
            case SDL_MOUSEWHEEL:
                view.wheel += static_cast<float>(event.wheel.y);
                break;
            case SDL_KEYDOWN:
                // Kept apart from ImGui's own key state for KeyPressed and PressedAccelerator,
                // which look for presses that arrived in this very frame.
                view.keysPressed.push_back(event.key.keysym.sym);
                ImGui_ImplSDL2_ProcessEvent(&event);
                changed = true;
                break;
            case SDL_KEYUP:
                ImGui_ImplSDL2_ProcessEvent(&event);
                changed = true;
                break;
            default:
                // Text input among others: the SDL backend passes the characters on to ImGui's
                // edit fields.
                ImGui_ImplSDL2_ProcessEvent(&event);
                break;
        }
    }
    // Events left behind need a further frame even if nothing else changes.
    if (!view.input.empty()) view.pendingFrames = std::max(view.pendingFrames, 1);
    // Set by hand from the queue rather than from the mouse's present state, so ImGui sees the
    // position and buttons as they were at the events applied.
    io.MousePos = ImVec2(view.mouseX, view.mouseY);
    for (int button = 0; button < 3; ++button) io.MouseDown[button] = view.mouseDown[button];
    io.MouseWheel = view.wheel;
    view.wheel = 0;
}

bool KeyPressed(const TViewWindow& view, SDL_Keycode key) {
    return std::find(view.keysPressed.begin(), view.keysPressed.end(), key) != view.keysPressed.end();
}

// ---- drawing helpers ---------------------------------------------------------

TRect ItemRect() {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    return TRect{static_cast<int32_t>(std::floor(min.x)), static_cast<int32_t>(std::floor(min.y)),
                 static_cast<int32_t>(std::ceil(max.x)), static_cast<int32_t>(std::ceil(max.y))};
}

// The "&" accelerator's underline under the label ImGui just drew, which
// starts `textOffsetX` right of the item's left edge, centred in its height.
void DrawAccelerator(const TMenuLabel& split, float textOffsetX, bool enabled) {
    // A negative offset means the label has no accelerator, and one at or past the end has no
    // character to underline.
    if (split.acceleratorOffset < 0 || split.acceleratorOffset >= static_cast<int>(split.label.size())) return;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const char* text = split.label.c_str();
    const char* at = text + split.acceleratorOffset;
    const char* next = at + 1;
    while (*next && (static_cast<unsigned char>(*next) & 0xC0) == 0x80) ++next;
    // Measures the label up to the marked character for the start and that character alone for the
    // length, since the font's characters differ in width.
    const float x = min.x + textOffsetX + ImGui::CalcTextSize(text, at).x;
    const float width = ImGui::CalcTextSize(at, next).x;
    // The bottom of a text line centred in the item: for an item from 0 to 22 with a 16-pixel
    // font, 11 + 8 = 19.
    const float y = std::floor((min.y + max.y) * 0.5f + ImGui::GetFontSize() * 0.5f);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, y), ImVec2(x + width, y),
                                        ImGui::GetColorU32(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled));
}

// ImGui takes an item's identity from its label and hides what follows "##". The kind and number
// keep two entries with the same text apart.
std::string ItemLabel(const std::string& label, const char* kind, long id) {
    return label + "##" + kind + std::to_string(id);
}

// ---- the menu bar --------------------------------------------------------------

uint32_t PressedAccelerator(const TViewWindow& view) {
    for (SDL_Keycode key : view.keysPressed)
        if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>(key);
    for (SDL_Keycode key : view.keysPressed)
        if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>(key);
    return 0;
}

// Draws one level of a menu and calls itself for open submenus. `path` numbers the level for
// ImGui's identities: entry 3 of the first menu, whose path is 1, gets 1 * 64 + 3 = 67. The
// numbers stay distinct while a pop-up has fewer than 64 entries.
void DrawPopupItems(TViewWindow& view, const std::vector<TMenuBarItem>& items, long path) {
    // ImGui stretches a menu row by half the item spacing to the left of its label, so the
    // underline must start that much further right.
    const float textOffset = std::floor(ImGui::GetStyle().ItemSpacing.x * 0.5f);
    // The player's accelerator letter picks from the innermost open pop-up.
    const uint32_t accelerator = ImGui::IsWindowFocused() ? PressedAccelerator(view) : 0;
    long index = 0;
    for (const TMenuBarItem& item : items) {
        // Counted before the separator check, so separators use up numbers as well.
        ++index;
        if (item.id == kMenuBarSeparator) {
            ImGui::Separator();
            continue;
        }
        const TMenuLabel split = SplitMenuText(item.text);
        if (item.id == kMenuBarPopup) {
            const bool open = ImGui::BeginMenu(ItemLabel(split.label, "p", path * 64 + index).c_str(), !item.greyed);
            DrawAccelerator(split, textOffset, !item.greyed);
            if (open) {
                DrawPopupItems(view, item.children, path * 64 + index);
                ImGui::EndMenu();
            }
            continue;
        }
        bool chosen = ImGui::MenuItem(ItemLabel(split.label, "c", item.id).c_str(),
                                      split.shortcut.empty() ? nullptr : split.shortcut.c_str(), item.checked,
                                      !item.greyed);
        // Only commands are recorded, not submenus, and only while their pop-up is open.
        view.itemRects[item.id] = ItemRect();
        DrawAccelerator(split, textOffset, !item.greyed);
        // A key press does not go through ImGui's own item activation, which would close the menus
        // after a click. The flag asks DrawMenuBar to do it in the next frame.
        if (!chosen && accelerator != 0 && split.accelerator == accelerator && !item.greyed) {
            chosen = true;
            view.closeMenus = true;
        }
        if (chosen) ChooseMenuItem(view.handle, item.id);
    }
}

// The bar wraps onto further rows when its entries do not fit the width,
// as Windows' menu bars do; its pop-up opens under the title clicked and
// follows the pointer along the bar while open.
void DrawMenuBar(TViewWindow& view, const ImVec2& display) {
    view.titleRects.clear();
    const TMenuBar* bar = GetMenuBar(view.handle);
    if (!bar || HidesMenuBar(view.handle)) {
        // With no bar to show, the open menu is forgotten, so it does not spring up again when the
        // bar returns.
        view.openMenu = -1;
        view.menuRows = 1;
        return;
    }
    // Done here rather than at the choice itself, because at that point the pop-ups being closed
    // were still being drawn.
    if (view.closeMenus) {
        ImGui::ClosePopupToLevel(0, true);
        view.closeMenus = false;
        view.openMenu = -1;
    }
    const float rowHeight = static_cast<float>(kBarHeight);
    const float padding = 8.0f;
    std::vector<ImVec2> positions;
    std::vector<float> widths;
    std::vector<TMenuLabel> labels;
    float x = 0;
    int row = 0;
    // The entries are laid out before the bar's window is begun, since its height depends on the
    // number of rows.
    for (const TMenuBarItem& item : bar->items) {
        labels.push_back(SplitMenuText(item.text));
        const float width = ImGui::CalcTextSize(labels.back().label.c_str()).x + 2 * padding;
        // In a width of 300, entries of 120 go to x 0 and 120, and the third, which would end at
        // 360, starts the next row. The test for x > 0 keeps an entry wider than the whole window
        // from leaving an empty row before it.
        if (x > 0 && x + width > display.x) {
            ++row;
            x = 0;
        }
        positions.emplace_back(x, static_cast<float>(row) * rowHeight);
        widths.push_back(width);
        x += width;
    }
    view.menuRows = row + 1;

    const bool held = IsHeldByModal(view.handle);
    // Remembered before the entries are handled, to tell below a menu just opened from one that
    // stays open or was switched to.
    const int wasOpen = view.openMenu;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(display.x, rowHeight * static_cast<float>(view.menuRows)));
    // The four style variables and one colour pushed here are popped right after End; the counts
    // there must follow any change made here.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_MenuBarBg));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##menubar", nullptr, flags)) {
        if (held) ImGui::BeginDisabled();
        for (size_t i = 0; i < bar->items.size(); ++i) {
            const TMenuBarItem& item = bar->items[i];
            const TMenuLabel& split = labels[i];
            const int index = static_cast<int>(i);
            ImGui::SetCursorScreenPos(positions[i]);
            if (item.greyed) ImGui::BeginDisabled();
            const bool isOpen = view.openMenu == index;
            // Pressed on the button's down, so a click on an open entry's
            // title closes it rather than opening it again.
            const bool pressed = ImGui::Selectable(ItemLabel(split.label, "t", index).c_str(), isOpen,
                                                   ImGuiSelectableFlags_SelectOnClick, ImVec2(widths[i], rowHeight));
            // An open pop-up normally blocks hovering on the windows behind it. The flag lifts
            // that, so the bar can notice the pointer on another title.
            const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup);
            view.titleRects[index] = ItemRect();
            const float textWidth = ImGui::CalcTextSize(split.label.c_str()).x;
            DrawAccelerator(split, std::floor((widths[i] - textWidth) * 0.5f), !item.greyed);
            if (item.greyed) ImGui::EndDisabled();
            // Comes after EndDisabled so that the disabled state stays balanced. A greyed entry
            // has a title rectangle but opens nothing.
            if (item.greyed || item.id == kMenuBarSeparator) continue;
            if (item.id == kMenuBarPopup) {
                // A press toggles the entry, while hovering only moves an already open menu:
                // passing over the bar with nothing open does nothing.
                if (pressed) view.openMenu = isOpen ? -1 : index;
                else if (hovered && view.openMenu >= 0 && view.openMenu != index) view.openMenu = index;
            } else {
                view.itemRects[item.id] = ItemRect();
                if (pressed) {
                    view.openMenu = -1;
                    // An entry that is a command itself also counts as entering the menu, so the
                    // program is told first and the choice follows.
                    OpenMenuBar(view.handle);
                    ChooseMenuItem(view.handle, item.id);
                }
            }
        }
        if (held) ImGui::EndDisabled();
    }
    // ImGui wants End for every Begin, whatever Begin returned, so it stands outside the
    // condition.
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);

    // Closes a menu that was open when a modal dialog came up.
    if (held) view.openMenu = -1;
    // The range check covers an index left over from a bar that has since lost entries.
    if (view.openMenu >= 0 && static_cast<size_t>(view.openMenu) < bar->items.size()) {
        const TRect& title = view.titleRects[view.openMenu];
        if (view.openMenu != wasOpen) {
            // One pop-up name serves all titles. It is opened again only when the index changes,
            // which also moves it when the pointer goes to another title.
            ImGui::OpenPopup("##menupopup");
            // Entering the menu: the program refreshes its checks and greys then.
            if (wasOpen < 0) OpenMenuBar(view.handle);
        }
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(title.left), static_cast<float>(title.bottom)));
        if (ImGui::BeginPopup("##menupopup", ImGuiWindowFlags_NoMove)) {
            DrawPopupItems(view, bar->items[static_cast<size_t>(view.openMenu)].children, view.openMenu + 1);
            ImGui::EndPopup();
        } else {
            view.openMenu = -1;  // closed by a choice, Esc or a click elsewhere
        }
    } else {
        view.openMenu = -1;
    }
}

void DrawStatusBar(TViewWindow& view, const ImVec2& display) {
    // Full screen hides the status bar even when the menu bar is shown over the screen.
    if (!IsStatusBarShown(view.handle) || IsFullScreen(view.handle)) return;
    const float height = static_cast<float>(kBarHeight);
    ImGui::SetNextWindowPos(ImVec2(0, display.y - height));
    ImGui::SetNextWindowSize(ImVec2(display.x, height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, kFramePaddingY));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##statusbar", nullptr, flags)) {
        const std::string text = GetStatusBarTextUtf8(view.handle);
        // Passed with its end and without a format, so a percent sign in the text is shown as it
        // is.
        ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

// ---- dialogs ---------------------------------------------------------------------

void RecordControl(TViewWindow& view, TWindowHandle dialog, int id) {
    // Takes the rectangle of the item drawn last, so it has to follow that item directly. Controls
    // with kStaticId leave none and cannot be looked up.
    if (id != kStaticId) view.controlRects[{dialog, id}] = ItemRect();
}

// Shows a picture control at its own pixel size, making the texture anew only when the model's
// picture version has changed. Without a texture an empty item of the control's size takes its
// place, so there is still something to record.
void DrawPicture(TViewWindow& view, TWindowHandle dialog, const TControl& control, const ImVec2& at) {
    TPictureTexture& picture = view.pictures[{dialog, control.id}];
    if (picture.version != control.pictureVersion) {
        if (picture.texture) SDL_DestroyTexture(picture.texture);
        picture = TPictureTexture{};
        // Noted before the texture is made: if creating it fails, the attempt is not repeated each
        // frame but waits for the next version.
        picture.version = control.pictureVersion;
        if (control.pictureWidth > 0 && control.pictureHeight > 0) {
            // Four bytes per pixel with the top one unused, which matches the row length of width
            // * 4 given to the update.
            picture.texture = SDL_CreateTexture(view.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC,
                                                control.pictureWidth, control.pictureHeight);
            if (picture.texture)
                SDL_UpdateTexture(picture.texture, nullptr, control.picture.data(), control.pictureWidth * 4);
            picture.width = control.pictureWidth;
            picture.height = control.pictureHeight;
        }
    }
    ImGui::SetCursorScreenPos(at);
    if (picture.texture)
        ImGui::Image(reinterpret_cast<ImTextureID>(picture.texture),
                     ImVec2(static_cast<float>(picture.width), static_cast<float>(picture.height)));
    else
        ImGui::Dummy(ImVec2(static_cast<float>(std::max(1, control.rect.right - control.rect.left)),
                            static_cast<float>(std::max(1, control.rect.bottom - control.rect.top))));
}

void DrawListView(TViewWindow& view, TWindowHandle dialog, const TControl& control, const ImVec2& size) {
    // ImGui needs at least one column, so a list without any still gets a table, only without a
    // header row.
    const int columns = std::max<int>(1, static_cast<int>(control.columns.size()));
    const ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_SizingFixedFit;
    // False when the table is out of sight; EndTable may be called only after a true result.
    if (!ImGui::BeginTable("##list", columns, flags, size)) return;
    for (const TListColumn& column : control.columns)
        ImGui::TableSetupColumn(column.title.c_str(), ImGuiTableColumnFlags_WidthFixed, static_cast<float>(column.width));
    // Keeps the header in place while the rows scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    if (!control.columns.empty()) ImGui::TableHeadersRow();
    for (size_t row = 0; row < control.rows.size(); ++row) {
        const auto& cells = control.rows[row];
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        // The row number goes into the identity, so rows with the same first cell can be selected
        // separately.
        ImGui::PushID(static_cast<int>(row));
        const std::string first = cells.empty() ? std::string() : cells[0];
        const bool selected = control.selection == static_cast<int>(row);
        if (ImGui::Selectable((first + "##row").c_str(), selected,
                              ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick)) {
            // The second click of a double click activates the row; a single one only selects it.
            if (ImGui::IsMouseDoubleClicked(0)) ActivateListRow(dialog, control.id, static_cast<int>(row));
            else SelectListRow(dialog, control.id, static_cast<int>(row));
        }
        ImGui::PopID();
        // The first cell was drawn by the Selectable. A row may have fewer cells than there are
        // columns, and the rest stay empty.
        for (int column = 1; column < columns && static_cast<size_t>(column) < cells.size(); ++column) {
            ImGui::TableSetColumnIndex(column);
            ImGui::TextUnformatted(cells[static_cast<size_t>(column)].c_str());
        }
    }
    ImGui::EndTable();
    (void)view;
}

void DrawTab(TViewWindow& view, TWindowHandle dialog, const TControl& control) {
    if (!ImGui::BeginTabBar("##tabs", ImGuiTabBarFlags_None)) return;
    // Starts at 0 for a control not drawn before, so a model that begins on another tab is treated
    // as changed by the program.
    int& shown = view.tabShown[{dialog, control.id}];
    // The program moved the selection: with 0 shown and 2 selected, tab 2 is forced open and
    // nothing is reported. When the player then opens tab 1, `force` is false and SelectTab is
    // called. Without this, the tab still open in ImGui would be sent back as the player's choice.
    const bool force = shown != control.selection;
    for (size_t i = 0; i < control.items.size(); ++i) {
        const int index = static_cast<int>(i);
        const ImGuiTabItemFlags flags = force && index == control.selection ? ImGuiTabItemFlags_SetSelected : 0;
        if (ImGui::BeginTabItem((control.items[i] + "##tab" + std::to_string(i)).c_str(), nullptr, flags)) {
            if (!force && index != control.selection) SelectTab(dialog, control.id, index);
            shown = force ? control.selection : index;
            ImGui::EndTabItem();
        }
    }
    ImGui::EndTabBar();
}

// Draws one control at its place in the dialog and passes what the player does to the model's
// calls. `origin` is the client area's top-left, which the control's rectangle counts from; a size
// below one pixel is raised to one.
void DrawControl(TViewWindow& view, TWindowHandle dialog, const TControl& control, const ImVec2& origin) {
    const ImVec2 at(origin.x + static_cast<float>(control.rect.left), origin.y + static_cast<float>(control.rect.top));
    const ImVec2 size(static_cast<float>(std::max(1, control.rect.right - control.rect.left)),
                      static_cast<float>(std::max(1, control.rect.bottom - control.rect.top)));
    const TMenuLabel split = SplitMenuText(control.text);
    const std::string label = split.label + "##" + std::to_string(control.id);
    ImGui::SetCursorScreenPos(at);
    // Lets the fixed names below, such as "##edit" and "##slider", serve every control of the
    // dialog.
    ImGui::PushID(control.id);
    if (!control.enabled) ImGui::BeginDisabled();
    switch (control.kind) {
        case TControlKind::kStatic: {
            // A text longer than its control is wrapped at its right edge and cut off at its
            // bottom, so it cannot run over its neighbours.
            ImGui::PushClipRect(at, ImVec2(at.x + size.x, at.y + size.y), true);
            ImGui::PushTextWrapPos(at.x + size.x);
            if (control.flags & kControlCentred) {
                const float width = std::min(size.x, ImGui::CalcTextSize(split.label.c_str(), nullptr, false, size.x).x);
                ImGui::SetCursorScreenPos(ImVec2(at.x + (size.x - width) * 0.5f, at.y));
            }
            ImGui::TextUnformatted(split.label.c_str());
            ImGui::PopTextWrapPos();
            ImGui::PopClipRect();
            break;
        }
        case TControlKind::kLink: {
            ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 255, 255));
            ImGui::TextUnformatted(split.label.c_str());
            ImGui::PopStyleColor();
            const ImVec2 min = ImGui::GetItemRectMin();
            const ImVec2 max = ImGui::GetItemRectMax();
            ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y), ImVec2(max.x, max.y), IM_COL32(0, 0, 255, 255));
            // The text is drawn first to learn its size; then an invisible button is laid over it
            // to catch the click.
            ImGui::SetCursorScreenPos(at);
            if (ImGui::InvisibleButton("##link", ImVec2(std::max(1.0f, max.x - min.x), std::max(1.0f, max.y - min.y))))
                ClickControl(dialog, control.id);
            break;
        }
        case TControlKind::kEdit: {
            std::vector<char>& buffer = view.editBuffers[{dialog, control.id}];
            // Must be asked under the same pushed id and with the same name as the field below, or
            // it would never match the active item.
            const bool editing = ImGui::GetActiveID() == ImGui::GetID("##edit");
            // While the field is being edited the buffer belongs to ImGui. At other times it is
            // filled from the model, so changes by the program show up.
            if (!editing || buffer.empty()) {
                buffer.assign(control.text.begin(), control.text.end());
                // Leaves room to type: the buffer has at least 2048 bytes with the terminator, and
                // a longer text gets just its length plus one.
                buffer.resize(std::max<size_t>(buffer.size() + 1, 2048), '\0');
            }
            bool changed = false;
            if (control.flags & kControlMultiline) {
                changed = ImGui::InputTextMultiline("##edit", buffer.data(), buffer.size(), size);
            } else {
                ImGui::SetNextItemWidth(size.x);
                changed = ImGui::InputText("##edit", buffer.data(), buffer.size());
            }
            if (changed) TypeControlText(dialog, control.id, buffer.data());
            break;
        }
        case TControlKind::kCheckBox: {
            bool checked = control.checked == BST_CHECKED;
            // ImGui flips only the local copy. The click goes to the model, and the next frame
            // shows whatever state the model then has.
            if (ImGui::Checkbox(label.c_str(), &checked)) ClickControl(dialog, control.id);
            break;
        }
        case TControlKind::kRadio:
            // A click on the button already chosen is not reported.
            if (ImGui::RadioButton(label.c_str(), control.checked == BST_CHECKED) && control.checked != BST_CHECKED)
                ClickControl(dialog, control.id);
            break;
        case TControlKind::kButton:
            if (ImGui::Button(label.c_str(), size)) ClickControl(dialog, control.id);
            if (control.flags & kControlDefault) {
                ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                                    ImGui::GetColorU32(ImGuiCol_NavHighlight), 2.0f, 0, 1.5f);
            }
            break;
        case TControlKind::kGroupBox: {
            ImDrawList* draw = ImGui::GetWindowDrawList();
            const float middle = at.y + ImGui::GetFontSize() * 0.5f;
            // The frame's top edge runs at half the caption's height, 8 pixels down with the
            // 16-pixel font, so the caption written next sits across it.
            draw->AddRect(ImVec2(at.x, middle), ImVec2(at.x + size.x, at.y + size.y), ImGui::GetColorU32(ImGuiCol_Border));
            ImGui::SetCursorScreenPos(ImVec2(at.x + 8, at.y));
            ImGui::TextUnformatted(split.label.c_str());
            break;
        }
        case TControlKind::kListView:
            DrawListView(view, dialog, control, size);
            break;
        case TControlKind::kSlider: {
            int position = control.position;
            ImGui::SetNextItemWidth(size.x);
            if (ImGui::SliderInt("##slider", &position, control.minimum, control.maximum, ""))
                DragSlider(dialog, control.id, position, false);
            // While the slider moves, the calls carry false; once it is let go after a change, one
            // call with true ends the drag.
            if (ImGui::IsItemDeactivatedAfterEdit()) DragSlider(dialog, control.id, control.position, true);
            break;
        }
        case TControlKind::kTab:
            DrawTab(view, dialog, control);
            break;
        case TControlKind::kComboBox: {
            ImGui::SetNextItemWidth(size.x);
            // A selection outside the list, such as -1 for none, shows an empty box.
            const char* preview = control.selection >= 0 && static_cast<size_t>(control.selection) < control.items.size()
                                      ? control.items[static_cast<size_t>(control.selection)].c_str()
                                      : "";
            if (ImGui::BeginCombo("##combo", preview)) {
                for (size_t i = 0; i < control.items.size(); ++i) {
                    ImGui::PushID(static_cast<int>(i));
                    if (ImGui::Selectable(control.items[i].c_str(), control.selection == static_cast<int>(i)))
                        SelectComboItem(dialog, control.id, static_cast<int>(i));
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
            break;
        }
        case TControlKind::kPicture:
            DrawPicture(view, dialog, control, at);
            break;
    }
    if (control.kind != TControlKind::kStatic || control.id != kStaticId) RecordControl(view, dialog, control.id);
    if (!control.enabled) ImGui::EndDisabled();
    ImGui::PopID();
}

// Controls of a dialog and of its shown pages, from `origin` (the client
// area's top-left on the display).
void DrawDialogContents(TViewWindow& view, TWindowHandle dialog, const ImVec2& origin, int depth) {
    const TDialogModel* model = FindDialogModel(dialog);
    // The depth limit ends the recursion if pages own one another in a ring.
    if (!model || depth > 8) return;
    // Separates the ids of this dialog from those of its pages, which may use the same numbers. It
    // is popped before the pages are drawn, so each page has its own.
    ImGui::PushID(static_cast<int>(dialog));
    for (const TControl& control : model->controls)
        if (control.shown) DrawControl(view, dialog, control, origin);
    ImGui::PopID();
    for (TWindowHandle page : ListDialogs()) {
        const TDialogModel* pageModel = FindDialogModel(page);
        if (!pageModel || pageModel->kind != TDialogKind::kChild || pageModel->owner != dialog || !IsWindowVisible(page))
            continue;
        const TNativeWindowState* state = FindWindowState(page);
        if (!state) continue;
        // A page's position counts from its owner's client area, so the offsets add up from level
        // to level.
        DrawDialogContents(view, page, ImVec2(origin.x + static_cast<float>(state->x), origin.y + static_cast<float>(state->y)),
                           depth + 1);
    }
}

// A message box: icon, text, and the buttons in a row under it.
void DrawFlowContents(TViewWindow& view, TWindowHandle dialog, const TDialogModel& model, float wrapWidth) {
    // Buttons are set aside in the first pass, so the texts come first and the row of buttons
    // below them, whatever their order in the model.
    std::vector<const TControl*> buttons;
    ImGui::Dummy(ImVec2(1, 4));
    for (const TControl& control : model.controls) {
        if (!control.shown) continue;
        if (control.kind == TControlKind::kButton) {
            buttons.push_back(&control);
            continue;
        }
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 12);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrapWidth);
        ImGui::TextUnformatted(control.text.c_str());
        ImGui::PopTextWrapPos();
        RecordControl(view, dialog, control.id);
    }
    ImGui::Dummy(ImVec2(1, 8));
    const float buttonWidth = 88;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Two buttons with a spacing of 8 take 2 * 88 + 8 = 184 pixels. Raising the count to at least
    // one before subtracting keeps it from wrapping around when there are no buttons.
    const float rowWidth = static_cast<float>(buttons.size()) * buttonWidth +
                           static_cast<float>(std::max<size_t>(buttons.size(), 1) - 1) * spacing;
    const float contentWidth = std::max(rowWidth + 24, ImGui::GetWindowContentRegionMax().x);
    ImGui::SetCursorPosX(std::max(12.0f, (contentWidth - rowWidth) * 0.5f));
    for (size_t i = 0; i < buttons.size(); ++i) {
        const TControl& button = *buttons[i];
        if (i > 0) ImGui::SameLine();
        const TMenuLabel split = SplitMenuText(button.text);
        // Only in the first frame of the dialog, as DrawDialog notes it in `focusedModal` at its
        // end. Setting it each time would undo the player's moves with the keyboard.
        if ((button.flags & kControlDefault) && view.focusedModal != dialog) ImGui::SetKeyboardFocusHere();
        if (ImGui::Button((split.label + "##" + std::to_string(button.id)).c_str(), ImVec2(buttonWidth, 0)))
            ClickControl(dialog, button.id);
        RecordControl(view, dialog, button.id);
    }
    // The box fits its contents, so this empty item keeps it wide enough for the buttons with 12
    // pixels on either side.
    ImGui::Dummy(ImVec2(rowWidth + 24, 6));
}

// Draws a dialog in one of three ways: filling a native window of its own, centred and fitted to
// its contents as a message box, or at its own position inside the host. Input is passed on only
// while the dialog takes it; otherwise its contents are drawn disabled.
void DrawDialog(TViewWindow& view, TWindowHandle dialog, const ImVec2& display, const ImVec2& hostOrigin, bool ownWindow) {
    const TDialogModel* model = FindDialogModel(dialog);
    const TNativeWindowState* state = FindWindowState(dialog);
    if (!model || !state) return;
    const bool takesInput = IsDialogTakingInput(dialog);
    const std::string caption = GetDialogCaption(dialog);
    // ImGui uses only the part from "###" on as the window's identity, so a changed caption does
    // not make a new window.
    const std::string title = caption + "###dialog" + std::to_string(dialog);
    const float titleHeight = static_cast<float>(kBarHeight);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                             ImGuiWindowFlags_NoScrollWithMouse;
    if (ownWindow) {
        // The dialog is a native window of its own: it fills it, the desktop draws the caption.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(display);
        flags |= ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoBringToFrontOnFocus;
    } else if (model->flowLayout) {
        ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        flags |= ImGuiWindowFlags_AlwaysAutoResize;
    } else {
        const float width = static_cast<float>(state->clientWidth);
        // ImGui's window size includes the title bar, while the dialog's state holds the client
        // area alone.
        const float height = static_cast<float>(state->clientHeight) + titleHeight;
        // The dialog's position is on the desktop, and ImGui's display starts at the host window.
        float x = static_cast<float>(state->x) - hostOrigin.x;
        float y = static_cast<float>(state->y) - hostOrigin.y;
        // Kept inside the window so it can always be reached.
        x = std::clamp(x, 0.0f, std::max(0.0f, display.x - width));
        // The lower limit of 0 for the upper bound matters when the dialog is larger than the
        // window: std::clamp needs bounds in order, and the dialog then sits at 0.
        y = std::clamp(y, 0.0f, std::max(0.0f, display.y - height));
        ImGui::SetNextWindowPos(ImVec2(x, y));
        ImGui::SetNextWindowSize(ImVec2(width, height));
    }
    if (takesInput && model->kind == TDialogKind::kModal && view.focusedModal != dialog) ImGui::SetNextWindowFocus();
    bool open = true;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, model->flowLayout ? ImVec2(8, 8) : ImVec2(0, 0));
    // A null pointer here means no close box: for a dialog without one, and for a native window,
    // whose caption the desktop draws.
    const bool visible = ImGui::Begin(title.c_str(), model->closeBox && !ownWindow ? &open : nullptr, flags);
    // The padding is taken over by Begin, so it is popped at once and does not reach pop-ups
    // opened inside.
    ImGui::PopStyleVar();
    if (visible) {
        if (!takesInput) ImGui::BeginDisabled();
        if (model->flowLayout) {
            DrawFlowContents(view, dialog, *model, std::max(240.0f, display.x * 0.6f));
        } else {
            const ImVec2 windowPos = ImGui::GetWindowPos();
            const ImVec2 origin(windowPos.x, windowPos.y + (ownWindow ? 0.0f : titleHeight));
            DrawDialogContents(view, dialog, origin, 0);
        }
        if (!takesInput) ImGui::EndDisabled();
        if (takesInput) {
            const ImVec2 windowPos = ImGui::GetWindowPos();
            const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
            // The position handed on counts from the client area, so the title bar's height is
            // taken off unless the dialog fills its own window.
            if (hovered && ImGui::IsMouseClicked(1))
                RightClickDialog(dialog, static_cast<int>(view.mouseX - windowPos.x),
                                 static_cast<int>(view.mouseY - windowPos.y - (ownWindow ? 0.0f : titleHeight)));
            const bool typing = ImGui::GetIO().WantTextInput;
            // An open pop-up, such as a combo box's list, gets Esc and Enter for itself; otherwise
            // closing the list would close the dialog too.
            if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup)) {
                if (KeyPressed(view, SDLK_ESCAPE)) PressDialogKey(dialog, VK_ESCAPE);
                else if ((KeyPressed(view, SDLK_RETURN) || KeyPressed(view, SDLK_KP_ENTER)) &&
                         (typing || !ImGui::IsAnyItemActive()))
                    PressDialogKey(dialog, VK_RETURN);
            }
        }
    }
    ImGui::End();
    // `open` turns false only when the close box was clicked. The model is told after End, when
    // the window is complete.
    if (!open) PressCloseBox(dialog);
    // Set last, because the focus checks above still need to see the old value in the dialog's
    // first frame.
    if (takesInput && model->kind == TDialogKind::kModal) view.focusedModal = dialog;
}

// Draws the window's own dialog first, if it is one, and then the visible dialogs it hosts. Child
// pages are passed over, as their owners draw them.
void DrawDialogs(TViewWindow& view, const ImVec2& display) {
    int sdlX = 0, sdlY = 0;
    SDL_GetWindowPosition(view.sdlWindow, &sdlX, &sdlY);
    const ImVec2 hostOrigin(static_cast<float>(sdlX), static_cast<float>(sdlY));
    if (IsDialog(view.handle)) DrawDialog(view, view.handle, display, hostOrigin, true);
    for (TWindowHandle dialog : ListDialogs()) {
        const TDialogModel* model = FindDialogModel(dialog);
        if (dialog == view.handle || !model || model->kind == TDialogKind::kChild || !IsWindowVisible(dialog)) continue;
        if (IsDrawnOn(dialog, view.handle)) DrawDialog(view, dialog, display, hostOrigin, false);
    }
    // Forgotten once no modal dialog is active, so that the same dialog gets the focus again when
    // it is next shown.
    if (GetActiveModalDialog() == kNoWindow) view.focusedModal = kNoWindow;
}

// Builds and renders one interface frame. The order matters: context, atlas and input must be
// ready before NewFrame, and the answers kept for event routing are read when the frame is done.
// It does not present anything.
void DrawFrame(TViewWindow& view) {
    if (!EnsureContext(view)) return;
    EnsureGlyphs(view);
    ImGuiIO& io = ImGui::GetIO();
    view.keysPressed.clear();
    ApplyInput(view);
    int width = 0, height = 0, outWidth = 0, outHeight = 0;
    SDL_GetWindowSize(view.sdlWindow, &width, &height);
    SDL_GetRendererOutputSize(view.renderer, &outWidth, &outHeight);
    // A minimised window may report no size; ImGui still gets one pixel each way.
    io.DisplaySize = ImVec2(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
    // Output pixels per window unit: a window 800 wide with an output of 1600 gives 2. Mouse
    // positions and layout stay in window units.
    io.DisplayFramebufferScale = ImVec2(width > 0 ? static_cast<float>(outWidth) / width : 1.0f,
                                        height > 0 ? static_cast<float>(outHeight) / height : 1.0f);
    const uint64_t counter = SDL_GetPerformanceCounter();
    const double seconds = view.lastCounter
                               ? static_cast<double>(counter - view.lastCounter) / static_cast<double>(SDL_GetPerformanceFrequency())
                               : 1.0 / 60.0;
    // The first frame counts as a sixtieth of a second. The limits keep the step above zero, which
    // ImGui requires, and a long pause from counting as more than one second.
    io.DeltaTime = static_cast<float>(std::clamp(seconds, 1.0 / 1000.0, 1.0));
    view.lastCounter = counter;

    // Only the renderer backend's part is called. Size, time and mouse, which the SDL backend's
    // NewFrame would set from the present state, were set above from the queue.
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    view.itemRects.clear();
    view.controlRects.clear();
    DrawMenuBar(view, io.DisplaySize);
    DrawStatusBar(view, io.DisplaySize);
    DrawDialogs(view, io.DisplaySize);
    // Has to be asked before Render ends the frame.
    view.popupOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup);
    ImGui::Render();
    view.wantMouse = io.WantCaptureMouse;
    view.wantText = io.WantTextInput;
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    view.lastFrameTick = SDL_GetTicks();
    view.drawnVersion = GetUiVersion();
    if (view.pendingFrames > 0) --view.pendingFrames;
}

// Tests a point in the host window's coordinates against the visible dialogs on it. Their
// rectangles are on the desktop, so the host's position is taken off; the right and bottom edges
// count as outside.
bool IsInsideDialog(TWindowHandle window, int x, int y) {
    int sdlX = 0, sdlY = 0;
    const TViewWindow* view = FindView(window);
    if (!view) return false;
    SDL_GetWindowPosition(view->sdlWindow, &sdlX, &sdlY);
    for (TWindowHandle dialog : ListDialogs()) {
        if (dialog == window || !IsDrawnOn(dialog, window) || !IsWindowVisible(dialog)) continue;
        TRect rect;
        if (!GetWindowRect(dialog, &rect)) continue;
        if (x >= rect.left - sdlX && x < rect.right - sdlX && y >= rect.top - sdlY && y < rect.bottom - sdlY) return true;
    }
    return false;
}

}  // namespace

int SdlViewBarHeight() { return kBarHeight; }

// Makes no context yet; that waits for the first frame. A window attached without a renderer is
// kept but never drawn.
void SdlViewAttach(TWindowHandle window, SDL_Window* sdlWindow, SDL_Renderer* renderer) {
    auto view = std::make_unique<TViewWindow>();
    view->handle = window;
    view->sdlWindow = sdlWindow;
    view->renderer = renderer;
    Views[window] = std::move(view);
}

// Must be called while the renderer still exists, since the picture textures and the font texture
// belong to it.
void SdlViewDetach(TWindowHandle window) {
    TViewWindow* view = FindView(window);
    if (!view) return;
    DestroyContext(*view);
    Views.erase(window);
}

void SdlViewShutdown() {
    for (auto& [handle, view] : Views) DestroyContext(*view);
    Views.clear();
}

void SdlViewBarHeights(TWindowHandle window, int* menuBar, int* statusBar) {
    const bool full = IsFullScreen(window);
    const TViewWindow* view = FindView(window);
    // The rows are those of the last frame, so when the bar wraps anew the height follows one
    // frame later. Before the first frame it counts as one row.
    const int rows = view ? std::max(1, view->menuRows) : 1;
    *menuBar = GetMenuBar(window) && !HidesMenuBar(window) ? kBarHeight * rows : 0;
    *statusBar = IsStatusBarShown(window) && !full ? kBarHeight : 0;
}

// Queues the event for ImGui in any case and returns whether the interface keeps it for itself.
// The decision uses positions and the last frame's answers, as ImGui has not seen the event yet.
bool SdlViewTakeEvent(TWindowHandle window, const SDL_Event& event) {
    TViewWindow* view = FindView(window);
    if (!view || !HasInterface(window)) return false;
    // Events meant for the picture are queued as well: ImGui must see the pointer leave the bar
    // and clicks land outside a menu.
    view->input.push_back(event);
    view->pendingFrames = kSettleFrames;
    const bool held = IsHeldByModal(window) || IsDialog(window);
    int menuBar = 0, statusBar = 0;
    SdlViewBarHeights(window, &menuBar, &statusBar);
    int height = 0, width = 0;
    SDL_GetWindowSize(view->sdlWindow, &width, &height);
    switch (event.type) {
        case SDL_MOUSEMOTION:
            return held || view->popupOpen || event.motion.y < menuBar || event.motion.y >= height - statusBar ||
                   IsInsideDialog(window, event.motion.x, event.motion.y);
        case SDL_MOUSEBUTTONDOWN: {
            const int y = event.button.y;
            // Decided by where the press falls, not by `wantMouse`, which may be a frame old.
            const bool taken = held || view->popupOpen || y < menuBar || y >= height - statusBar ||
                               IsInsideDialog(window, event.button.x, y);
            if (event.button.button >= 1 && event.button.button <= 5) view->pressTaken[event.button.button - 1] = taken;
            return taken;
        }
        case SDL_MOUSEBUTTONUP:
            if (event.button.button >= 1 && event.button.button <= 5) {
                // A release goes where its press went: pressed on the picture and let go over the
                // menu bar, it still reaches the program, which would otherwise think the button
                // is down.
                const bool taken = view->pressTaken[event.button.button - 1];
                view->pressTaken[event.button.button - 1] = false;
                return taken || held;
            }
            return held;
        case SDL_MOUSEWHEEL:
            return held || view->popupOpen || view->wantMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
            // Keys go to the interface while it holds the window, has a pop-up open or is editing
            // text; at other times the program gets them.
            return held || view->popupOpen || view->wantText;
        default:
            return false;
    }
}

void SdlViewDrawInterface(TWindowHandle window) {
    TViewWindow* view = FindView(window);
    if (!view || !view->renderer || !HasInterface(window)) return;
    DrawFrame(*view);
}

// Lists the windows to draw now. It also updates each view's counters, so it is more than a query:
// a changed interface version raises the pending frames to kSettleFrames.
std::vector<TWindowHandle> SdlViewWindowsWantingFrames() {
    std::vector<TWindowHandle> wanting;
    const uint64_t version = GetUiVersion();
    const uint32_t now = SDL_GetTicks();
    for (auto& [handle, view] : Views) {
        if (!view->renderer || !HasInterface(handle)) {
            if (view->hadOverlay) wanting.push_back(handle);  // once more, to clear what was drawn
            view->hadOverlay = false;
            continue;
        }
        const bool overlay = HasOverlay(*view);
        if (view->drawnVersion != version) view->pendingFrames = std::max(view->pendingFrames, kSettleFrames);
        // Pending frames and waiting events ask at once, an overlay alone only after 250 ms. The
        // unsigned difference stays right when the tick counter wraps.
        if (view->pendingFrames > 0 || !view->input.empty() || (overlay && now - view->lastFrameTick >= kIdleFrameMs))
            wanting.push_back(handle);
        view->hadOverlay = overlay;
    }
    return wanting;
}

// `index` is the entry's place in the bar. False for an unknown window or a title the last frame
// did not draw; `rect` is then left alone.
bool SdlViewMenuTitleRect(TWindowHandle window, int index, TRect* rect) {
    TViewWindow* view = FindView(window);
    if (!view) return false;
    auto found = view->titleRects.find(index);
    if (found == view->titleRects.end()) return false;
    *rect = found->second;
    return true;
}

// Finds a command only if it was drawn in the last frame, so one inside a pop-up has a rectangle
// only while that pop-up is open.
bool SdlViewMenuItemRect(TWindowHandle window, int id, TRect* rect) {
    TViewWindow* view = FindView(window);
    if (!view) return false;
    auto found = view->itemRects.find(id);
    if (found == view->itemRects.end()) return false;
    *rect = found->second;
    return true;
}

int SdlViewOpenMenuIndex(TWindowHandle window) {
    TViewWindow* view = FindView(window);
    return view ? view->openMenu : -1;
}

// Asks the view of the window the dialog is drawn on, as that is where its controls were recorded.
bool SdlViewControlRect(TWindowHandle dialog, int id, TRect* rect) {
    TViewWindow* view = FindView(GetDialogHost(dialog));
    if (!view) return false;
    auto found = view->controlRects.find({dialog, id});
    if (found == view->controlRects.end()) return false;
    *rect = found->second;
    return true;
}

bool SdlViewHasGlyph(TWindowHandle window, uint32_t codePoint) {
    TViewWindow* view = FindView(window);
    // No frame drawn yet means no atlas, and code points above 0xFFFF do not fit the 16-bit
    // ImWchar: the cast below would cut them to another character.
    if (!view || !view->context || codePoint > 0xFFFF) return false;
    ImGui::SetCurrentContext(view->context);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (!atlas || atlas->Fonts.empty()) return false;
    // The look-up without fallback tells a real glyph from the replacement ImGui would show.
    // Merged Korean glyphs are part of this first font as well.
    return atlas->Fonts[0]->FindGlyphNoFallback(static_cast<ImWchar>(codePoint)) != nullptr;
}

}  // namespace platform
