// The engine's hooks and stages filled from the layers above it.
#include "shell/program_hooks.h"

#include "engine/host_hooks.h"
#include "engine/interpreter.h"
#include "engine/objects.h"
#include "engine/vm_reset.h"
#include "graphics/compositor.h"
#include "graphics/dirty_tiles.h"
#include "graphics/display.h"
#include "graphics/fonts.h"
#include "graphics/frame_limiter.h"
#include "graphics/full_screen.h"
#include "graphics/glyph_cache_file.h"
#include "graphics/message_window.h"
#include "graphics/pages.h"
#include "graphics/sprite_release.h"
#include "shell/click_areas.h"
#include "shell/menu_state.h"
#include "shell/read_marks.h"
#include "shell/save_point.h"
#include "shell/services/input.h"
#include "shell/services/mouse_state.h"
#include "shell/services/service_hooks.h"
#include "shell/system_file.h"
#include "shell/system_requests.h"
#include "sound/movie.h"
#include "sound/sound_reset.h"
#include "sound/sound_slots.h"
#include "sound/stream_thread.h"
#include "sound/voice_builtins.h"

namespace {

int (*ServicePump)() = nullptr;

// Every pass pumps messages: the streams' main-thread work goes with it (the
// stream thread's reports shown, and on the virtual clock its steps run), and
// the movie's frames and sound.
int PumpMessagesAndServeStreams() {
    const int handled = ServicePump ? ServicePump() : 0;
    ServeStreamsOnMainThread();
    ServeMovie();
    return handled;
}

void ReadSystemFileStage() { ReadSystemFile(); }

bool FrameDue(int force) { return IsFrameDue(force) != 0; }
bool RedrawLocked() { return GetRedrawLock() > 0; }
bool InFullScreen() { return IsFullScreen() != 0; }

uint32_t NewMovieTexturePage(int width, int height) { return PageHandle(NewPage(width, height, 0)); }

bool GetMovieTexturePixels(uint32_t handle, int width, int height, uint8_t** bits, int* stride) {
    TPage* page = FindPage(handle);
    if (!page || page->is8Bit || page->width != width || page->height != height) return false;
    *bits = page->bits;
    *stride = page->stride;
    return true;
}

void FreeMovieTexturePage(uint32_t handle) {
    if (TPage* page = FindPage(handle)) FreePage(page, 0);
}

// The movie player draws at the display's window mapping, as a page-sized
// texture, and keeps full screen while it plays.
void InstallMovieHooks() {
    GetMovieHooks() = TMovieHooks{
        .pageToWindowX = PageToWindowX,
        .pageToWindowY = PageToWindowY,
        .setIgnoreFocusLoss = SetIgnoreFocusLoss,
        .newTexturePage = NewMovieTexturePage,
        .getTexturePagePixels = GetMovieTexturePixels,
        .freeTexturePage = FreeMovieTexturePage,
    };
    SetMovieRectValidator(ValidateMovieRect);
}

// A screen-mode request of a game that handles screen modes itself.
void PostScreenModeRequest(int code) {
    if (AcceptSystemRequest(code) != 0) PostSystemRequest(code);
}

void InstallVmStages() {
    // After the services' own stages, in the order of each point.
    RegisterVmStage(kStageResetFirst, ClearSystemRequests);
    RegisterVmStage(kStageResetFirst, ClearSaveLoadFlags);
    RegisterVmStage(kStageResetFirst, LoadReadMarks);
    RegisterVmStage(kStageResetFirst, InitInput);
    RegisterVmStage(kStageResetFirst, ResetScreenOffset);
    // A list set aside by a system request cannot outlive the machine.
    RegisterVmStage(kStageResetFirst, FreeSetAsideClickAreas);
    RegisterVmStage(kStageResetMedia, ResetSound);
    RegisterVmStage(kStageResetMedia, ResetSpriteAll);
    RegisterVmStage(kStageResetMessageWindow, ResetMessage);
    RegisterVmStage(kStageResetPersistent, ReadSystemFileStage);
    RegisterVmStage(kStageResetSavePoint, ResetSavePoint);
    // The choice jumps and the other menu states follow the cleared flags.
    RegisterVmStage(kStageResetLast, UpdateMenuState);

    RegisterVmStage(kStageTeardownFirst, SaveReadMarks);
    RegisterVmStage(kStageTeardownFirst, WriteSystemFile);
    RegisterVmStage(kStageTeardownFirst, WriteGlyphCache);
    RegisterVmStage(kStageTeardownFirst, ResetSound);
    RegisterVmStage(kStageTeardownFirst, FreeSetAsideClickAreas);
    RegisterVmStage(kStageTeardownThumbnail, FreeSaveThumbnail, "thumbnail");
    RegisterVmStage(kStageTeardownSavePoint, ReleaseSavePointGlobals, "save_global");
    RegisterVmStage(kStageTeardownSavePoint, ReleaseSavePointThreadGlobals, "save_threadglobal");
    RegisterVmStage(kStageTeardownSavePoint, ReleaseSavePointLocals, "save_local");
    RegisterVmStage(kStageTeardownSprites, ReleaseSpriteAll, "ReleaseSpriteAll");
    RegisterVmStage(kStageTeardownFonts, RemoveFont, "RemoveFont");
}

}  // namespace

void InstallProgramHooks() {
    InstallServiceHooks();
    THostHooks& host = GetHostHooks();
    host.refreshMenuState = UpdateMenuState;
    host.keepSoundOnce = KeepSoundOnce;
    // Input reads as enabled while a system request is carried out.
    SetSystemRequestQuery(GetCurrentSystemRequest);
    // Mouse positions go through the display's view.
    SetViewMapping(TViewMapping{
        .isWindowPointInView = IsWindowPointInDisplayView,
        .windowToPageX = WindowToPageX,
        .windowToPageY = WindowToPageY,
        .pageToWindowX = PageToWindowX,
        .pageToWindowY = PageToWindowY,
    });
    // A thread reset frees the thread's stack of font states and its click
    // areas.
    InstallFontStateHooks();
    InstallClickAreaHooks();
    // The text opcodes 0x0840-0x0842 belong to the message window.
    SetTextOpcodeHandler(HandleTextOpcode);
    TPassHooks& pass = GetPassHooks();
    pass.isFrameDue = FrameDue;
    pass.updateFrame = UpdateFrame;
    pass.isRedrawLocked = RedrawLocked;
    pass.isFullScreen = InFullScreen;
    SetScreenModeRequestPoster(PostScreenModeRequest);
    // The movie window follows the main window's moves.
    SetMovieWindowPlacer(PlaceMovieWindow);
    pass.trackMenuBar = TrackMenuBarAtCursor;
    // Menus and keys post requests; the pass carries them out.
    pass.interruptSystemRequest = InterruptSystemRequest;
    pass.processSystemRequest = ProcessSystemRequest;
    // Each loaded object is linked to its read marks; the line opcode sets
    // their bits.
    SetReadMarkHooks(TReadMarkHooks{LinkReadMark, HasReadMark});
    pass.findReadMark = FindReadMarkOfCode;
    pass.testAndSetReadMark = TestAndSetReadMark;
    pass.readMarkBits = GetReadMarkBits;
    if (host.pumpMessages != PumpMessagesAndServeStreams) {
        ServicePump = host.pumpMessages;
        host.pumpMessages = PumpMessagesAndServeStreams;
    }
    // The message window's v code starts voices; the voice built-in runs
    // its voice as that code.
    GetMessageWindowHooks().startVoice = StartVoice;
    SetMessageCodeRunner(ExecMessageCode);
    InstallMovieHooks();
    InstallVmStages();
}
