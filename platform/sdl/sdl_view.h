// The sdl backend's view of the in-window interface: Dear ImGui drawing the
// menu bar, the status bar, the dialogs and the message boxes of a window
// over its game picture, in the same render pass, with a CJK font. The
// backend hands it events and calls it while composing a frame.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace platform {

// Height of the menu bar, the status bar and a dialog's caption, in window
// pixels (one line of the interface font and its frame padding).
int SdlViewBarHeight();

// A native window the view may draw on; Detach before its renderer goes.
void SdlViewAttach(TWindowHandle window, SDL_Window* sdlWindow, SDL_Renderer* renderer);
void SdlViewDetach(TWindowHandle window);
void SdlViewShutdown();

// Heights the window's menu bar and status bar take now (0 in full screen
// or without a bar).
void SdlViewBarHeights(TWindowHandle window, int* menuBar, int* statusBar);

// Gives the view an input event of `window`; true when the event belongs to
// the interface and must not reach the game (a modal dialog over the
// window, an open menu, the pointer over a bar or a dialog, text typed into
// a dialog).
bool SdlViewTakeEvent(TWindowHandle window, const SDL_Event& event);

// Builds and draws one interface frame onto the window's renderer (the
// picture is already there); nothing when the window has no interface.
void SdlViewDrawInterface(TWindowHandle window);
// Windows whose interface changed, got input or is animating: the backend
// composes a frame for each.
std::vector<TWindowHandle> SdlViewWindowsWantingFrames();

// ---- for tests: where the last frame put things, in window pixels --------
bool SdlViewMenuTitleRect(TWindowHandle window, int index, TRect* rect);
bool SdlViewMenuItemRect(TWindowHandle window, int id, TRect* rect);
// The top-level entry whose pop-up is open, -1 none.
int SdlViewOpenMenuIndex(TWindowHandle window);
// A control of a dialog drawn on its host window.
bool SdlViewControlRect(TWindowHandle dialog, int id, TRect* rect);
// Whether the interface font of the window holds a glyph (not the
// fallback) for the code point.
bool SdlViewHasGlyph(TWindowHandle window, uint32_t codePoint);

}  // namespace platform
