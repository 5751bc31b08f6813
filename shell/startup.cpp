// Start-up: the steps from the random seed to the start script's
// initialisation, in their fixed order (see startup.h).
#include "shell/startup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "engine/archives.h"
#include "engine/data_files.h"
#include "engine/debugger_link.h"
#include "engine/dev_tools.h"
#include "engine/errors.h"
#include "engine/events.h"
#include "engine/hash.h"
#include "engine/interpreter.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/user_data_path.h"
#include "engine/vm_reset.h"
#include "graphics/dirty_tiles.h"
#include "graphics/display.h"
#include "graphics/full_screen.h"
#include "graphics/glyph_cache_builder.h"
#include "graphics/pages.h"
#include "graphics/picture_cache.h"
#include "graphics/sprites.h"
#include "platform/code_page_text.h"
#include "platform/exit.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/program_paths.h"
#include "platform/program_paths.h"
#include "platform/settings_store.h"
#include "platform/special_folders.h"
#include "platform/text_codec.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/all_builtins.h"
#include "shell/program_hooks.h"
#include "shell/services/config_getters.h"
#include "shell/dev_cache.h"
#include "shell/services/env_file.h"
#include "shell/services/input.h"
#include "shell/services/main_window.h"
#include "shell/main_window_handler.h"
#include "shell/menu_bar_link.h"
#include "shell/menu_pruning.h"
#include "shell/services/main_menu.h"
#include "shell/menu_state.h"
#include "shell/services/message_boxes.h"
#include "shell/services/platform_services.h"
#include "shell/services/registry.h"
#include "shell/run_loop.h"
#include "shell/save_settings.h"
#include "shell/shutdown.h"
#include "shell/services/setting_words.h"
#include "shell/window_placement.h"
#include "sound/sound_device.h"

namespace {

constexpr uintptr_t kStartupTimerId = 0x10002;

int TopmostState = 0;
TPage* MainPage = nullptr;

bool IsDevelopmentMode() { return GetReleaseMode() != 1; }

// The update pass, then the environment file, with one retry from the
// program's own folder.
void LocateEnvironmentFile() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        RegisterUpdateArchives();
        if (DataFileExists(GetEnvFileName())) {
            LoadEnvFile(GetEnvFileName());
            return;
        }
        if (attempt == 0) {
            // Started with the wrong working folder (a shortcut, a desktop
            // launcher): look again beside the program.
            const std::string folder = platform::GetProgramFolder();
            // A failed change leaves nowhere else to look.
            if (!platform::SetCurrentDirectoryDisk(folder)) break;
            ResetArchives();
        }
    }
    ShowErrorBox("%s", platform::FromUtf8("起動に必要なファイルが不足しています。\nインストールの異常終了、起動するフォルダ異常、等を"
                                          "確認してください。\nショートカットからの起動は作業フォルダの設定をご確認ください。")
                           .c_str());
    platform::ExitProgram(-1);
}

// The memory box of the allocation wrappers (engine/memory.h), with the
// same text and caption, then exit code -1.
[[noreturn]] void EndForLackOfMemory() {
    platform::ShowMessageBox(platform::FromUtf8("メモリ容量が不足しています。処理を中断します。"), "malloc",
                             platform::kButtonsOk, platform::kIconStop, false);
    platform::ExitProgram(-1);
}

// CLIENT_WIDTH and CLIENT_HEIGHT size the window's picture, the main page
// and the display: a size that no allocation can hold (or a negative one)
// ends the start here, before anything is marked running, rather than deep
// inside an allocation. 16384 pixels a side is past any screen.
constexpr int kLargestClientSide = 16384;

void RefuseUnallocatableClientSize() {
    const int width = GetEnvClientWidth();
    const int height = GetEnvClientHeight();
    if (width >= 0 && height >= 0 && width <= kLargestClientSide && height <= kLargestClientSide) return;
    std::fprintf(stderr, "lumeto: CLIENT_WIDTH x CLIENT_HEIGHT (%d x %d) cannot be allocated (0 to %d pixels a side)\n",
                 width, height, kLargestClientSide);
    EndForLackOfMemory();
}


// The sprite compositor cuts pages into tiles CLIENT_WIDTH / 8 wide and
// CLIENT_WIDTH / 6 high: below 8 x 6 pixels the tiles would have no size, so
// such a client area is refused here, once the environment file has named it.
void RefuseTinyClientArea() {
    const int width = GetEnvClientWidth();
    const int height = GetEnvClientHeight();
    if (width >= kMinClientWidth && height >= kMinClientHeight) return;
    char text[256];
    std::snprintf(text, sizeof text,
                  "CLIENT_WIDTH %d と CLIENT_HEIGHT %d の画面は小さすぎます。\n%d x %d 以上にしてください。", width,
                  height, kMinClientWidth, kMinClientHeight);
    ShowErrorBox("%s", platform::FromUtf8(text).c_str());
    platform::ExitProgram(-1);
}

// The user-data folder: the development cache's choice, else the current
// folder, or the documents folder with SAVETOMYDOC.
void SetUpUserDataFolder() {
    SetUserDataDir("");
    if (IsDevelopmentMode()) ReadDevCacheFirstPass();
    if (UserDataDir()[0] == '\0') {
        const std::string current = platform::GetCurrentDirectoryDisk();
        if (current.size() <= 511) SetUserDataDir(current.c_str());
        SetDataDir(current.c_str());
    }
    if (GetEnvInt("SAVETOMYDOC", 0) == 1) {
        const std::string documents = platform::GetSpecialFolder(platform::TSpecialFolder::kDocuments);
        if (!documents.empty()) {
            const std::string folder = MakeMyDocumentsDataDir(documents);
            if (SetUserDataDir(folder.c_str())) CreateFolderPath(folder.c_str());
        }
    }
    // The development cache file is read whole by each pass, so nothing
    // stays open to close here.
}

// One instance per game title: a second start is refused. A lock that
// cannot be made at all ends the start too, saying why, with exit code -1:
// the game would otherwise vanish without a word.
void RefuseSecondInstance() {
    const char* title = GetEnvTitleBar();
    switch (platform::AcquireInstanceLock(title)) {
        case platform::kInstanceAcquired:
            return;
        case platform::kInstanceRunning:
            platform::ShowMessageBox(platform::FromUtf8("既に起動中です"), title, platform::kButtonsOk, platform::kIconStop, false);
            platform::ExitProgram(0);
        case platform::kInstanceFailed: {
            const std::string folder = platform::InstanceLockFolder();
            // The file name is plain ASCII (other bytes are written as %XX).
            const std::string path = (folder.empty() ? std::string("(no folder)") : folder) + "/" +
                                     platform::InstanceLockFileName(title);
            std::fprintf(stderr, "lumeto: the single-instance lock %s cannot be created\n", path.c_str());
            platform::ShowMessageBoxUtf8("多重起動を確認するためのロックファイルを作成できません。\n" + path, title,
                                         platform::kButtonsOk, platform::kIconStop, false);
            platform::ExitProgram(-1);
        }
    }
}

// The running mark, after asking in development mode whether a crash last
// time should discard the archive cache.
void MarkRunning() {
    // A write killed before its rename left its temporary file behind.
    platform::RemoveStaleSettingsFiles(platform::kSettingsUser,
                                       std::string("Software\\") + GetRegGlobalName() + "\\" + GetRegLocalName());
    if (ReadProgramRegInt("AbnormalTerminateFlg", 0) != 0 && IsDevelopmentMode()) {
        const int answer = platform::ShowMessageBox(
            platform::FromUtf8("前回のプログラム実行時に異常終了が確認されました。\n繰り返し異常終了が確認される場合は"
                               "ＨＤＤキャッシュの破損が考えられます。\n\nＨＤＤキャッシュを破棄しますか？（推奨）\n"),
            platform::FromUtf8("異常終了の検出"), platform::kButtonsYesNo, platform::kIconExclamation, false);
        if (answer == kBoxYes) SetDiscardArchiveCache(1);
    }
    WriteProgramRegStringFlush("AbnormalTerminateFlg", "1");
}

// The menu variant the environment file asks for.
TMenuModel ChooseMainMenu() {
    TMenuVariantKeys keys;
    keys.fernMenu = GetEnvFernMenu();
    keys.opalMenu = GetEnvOpalMenu();
    keys.brigMenu = GetEnvBrigMenu();
    keys.nineFordMenu = GetEnvNinefordMenu();
    keys.noConfig = GetEnvNoConfig();
    keys.useExtraSetup = GetEnvUseExtraSetup();
    return BuildMenuModel(ChooseMenuVariant(keys));
}

struct TStoredWindowState {
    int winStat = 0;
    int winPosX = -9999;
    int winPosY = -9999;
};

// The settings read at start: difficulty, speed, debug options, editor,
// always-on-top, full-screen mode and the window's stored state.
TStoredWindowState ReadRegistrySettings() {
    SetNanido(std::clamp(ReadProgramRegInt("NANIDO", 1), 0, 4));
    SetGameSpeed(std::clamp(ReadProgramRegInt("GameSpeed", 1), 0, 3));
    LoadDebugOptions();
    char text[260];
    ReadProgramRegString("WatchList", "", text, sizeof text);
    SetWatchList(text);
    // The editor comes from the player's environment only: the program key is
    // written by the game's own scripts, so its "Editor" value is not taken.
    const std::string editor = platform::FromUtf8(platform::GetEnvironmentText(kEditorVariable));
    SetEditorCommand(editor.empty() ? "none" : editor.c_str());
    TopmostState = ReadProgramRegInt("TOPMOST", 0) != 0 ? 1 : 0;
    SetFullScreenFreq(ReadProgramRegInt("FullScFreq", 0));
    SetFullScreenBits(ReadProgramRegInt("FullScBits", 0));
    TStoredWindowState stored;
    stored.winStat = ReadProgramRegInt("WinStat", 0);
    WriteProgramRegStringFlush("WinStat", "0");
    stored.winPosX = ReadProgramRegInt("WinPosX", -9999);
    stored.winPosY = ReadProgramRegInt("WinPosY", -9999);
    return stored;
}

// The main window, at the stored position when it is still on the virtual
// screen, else where the system puts it.
void CreateMainWindow(TStoredWindowState* stored) {
    TWindowPlacementInput input;
    input.screen = MeasureScreenForPlacement();
    input.storedX = stored->winPosX;
    input.storedY = stored->winPosY;
    input.clientWidth = GetEnvClientWidth();
    input.clientHeight = GetEnvClientHeight();
    // The window is made by its client size; the frame, the menu bar and the
    // status bar are drawn around it, so none of them changes the size asked for.
    input.developmentMode = false;
    input.captionHeight = 0;
    const TWindowPlacement placement = PlaceMainWindow(input);
    if (!placement.restoreScreenMode) stored->winStat = 0;

    platform::TWindowDesc desc;
    desc.caption = GetEnvTitleBar();
    desc.clientWidth = placement.outerWidth;
    desc.clientHeight = placement.outerHeight;
    desc.visible = false;
    desc.proc = MainWindowProc;
    if (ReadProgramRegInt("SaveScreenpos", 1) != 0 && !placement.defaultPosition) {
        desc.x = placement.x;
        desc.y = placement.y;
    }
    const TWindowHandle window = platform::CreateWindow(desc);
    if (window == platform::kNoWindow) {
        // Nothing ran yet: the next start is no restart after a crash.
        WriteProgramRegInt("AbnormalTerminateFlg", 0);
        ShowErrorBox("%s", "CreateWindow failed");
        platform::ExitProgram(-1);
    }
    SetMainWindow(window);
    platform::TRect placed;
    if (platform::GetWindowRect(window, &placed)) RememberPlacedWindowPosition(placed.left, placed.top);
}

// Menu pruning and what runs between its rows.
void PruneMainMenu() {
    char helpFile[2048];
    GetEnvString("HELP_FILE", helpFile, sizeof helpFile, "none");
    TMenuPruneInput input;
    input.helpFileNone = platform::CompareTextNoCase(helpFile, "none") == 0;
    input.loadSaveDisable = GetEnvLoadSaveDisable();
    input.noSaveAs = GetEnvNoSaveAs();
    input.brigMenu = GetEnvBrigMenu();
    input.retLastSelEnable = GetEnvRetLastSelEnable();
    input.fontSel = GetEnvFontSel();
    input.voiceSel = GetEnvVoiceSel();
    input.joyUse = GetEnvJoyUse();
    input.fullScreen = IsFullScreen() != 0;
    input.captureDisable = GetEnvCaptureDisable();
    input.fnDisable = GetEnvFnDisable();
    input.wideModeMenu = GetEnvWideModeMenu();
    input.wideModeRegistry = input.wideModeMenu != 0 ? ReadProgramRegInt("WideMode", 0) : 0;
    input.releaseMode = GetReleaseMode() == 1;
    PruneMenu(GetMainMenu(), input);
    // The rows' side effects, in the rows' order: the joystick choice, the
    // movie player's step-down, the full-screen fit mode.
    if (input.joyUse != 0) SetJoyUse(ReadProgramRegInt("JoyUse", 0) != 0 ? input.joyUse : 0);
    GetMoviePlayMethod();
    StoreFullScreenFit(-1);
}

// The screen's geometry for window and full screen.
void SetUpScreen() {
    const int aspectClass = GetMonitorAspectClass();
    SetWindowReduction(GetWindowReduction());
    SetMonitorAspectClass(GetEnvDetectWideMonitor() != 0 ? aspectClass : 0);
    SetFullScreenWidth(GetRegWidth());
    SetFullScreenHeight(GetRegHeight());
    InitWindowGeometry(GetEnvClientWidth(), GetEnvClientHeight(), IsDevelopmentMode() ? 1 : 0);
    SetDisplayModeFrequency(GetFullScreenFreq(), GetFullScreenBits());
}

void WindowModeCallback(uint32_t) { GoWindowed(); }
void FullScreenModeCallback(uint32_t) { GoFullScreen(); }

// Main page, reset, the start script's "$init@GLOBAL".
void RunStartScriptInit() {
    MainPage = NewPage(GetEnvClientWidth(), GetEnvClientHeight(), 1);
    SetDisplayPage(MainPage);
    ApplyWindowReduction();
    InitExec();
    LoadScriptObject("start");
    CurrentFrame->code = FindFunction(Crc32String("$init@GLOBAL"));
    LockEventHandlers(1);
    RunInterpreter();
    KeepSpriteAll();
    KeepAllPages();
    MarkEventHandlersInUse();
    LockEventHandlers(0);
}

}  // namespace

TVirtualScreen MeasureScreenForPlacement() {
    int screenWidth = 0;
    int screenHeight = 0;
    if (!platform::GetScreenSize(platform::kNoWindow, &screenWidth, &screenHeight)) screenWidth = screenHeight = 0;
    platform::TRect bounds{0, 0, screenWidth, screenHeight};
    platform::GetVirtualScreenBounds(&bounds);
    return MeasureVirtualScreen(bounds.left, bounds.top, screenWidth, screenHeight, bounds.right - bounds.left,
                                bounds.bottom - bounds.top);
}

int SetTopmost(int value) {
    const int previous = TopmostState;
    if (value != -1) TopmostState = value != 0 ? 1 : 0;
    const TWindowHandle window = GetMainWindow();
    if (window != platform::kNoWindow) platform::SetWindowTopmost(window, TopmostState != 0);
    return previous;
}

int IsTopmost() { return TopmostState; }

void GoWindowed() { RequestScreenMode(0); }

void GoFullScreen() { RequestScreenMode(1); }

TPage* GetMainPage() { return MainPage; }

void StartUp(const char* commandLine, int showCommand) {
    // COM and the common controls are Windows-only. The screen-saver restore
    // runs after every exit routine registered later.
    std::atexit(RestoreScreenSaver);
    InstallShutdownSignals();
    InstallProgramHooks();
    RegisterAllBuiltins();
    SeedEngineRand(static_cast<uint32_t>(std::time(nullptr)));

    LocateEnvironmentFile();
    RefuseUnallocatableClientSize();
    RefuseTinyClientArea();
    SetUpUserDataFolder();
    // The start-up launcher's notification (message 0x9005 to other
    // programs' windows) has no counterpart: there are no other programs'
    // windows to enumerate here.
    RefuseSecondInstance();
    MarkRunning();
    // The MPEG playback mapping: its "local machine" is the store's own
    // machine root, so the system's settings are never touched.
    SetMciExtensionsForRun();
    if (IsDevelopmentMode()) ShowBootDialog(platform::kNoWindow, "NAMECACHE");
    RegisterRemainingArchives();
    CloseBootDialog();
    // The multimedia timer period is Windows-only: sleeps here are precise
    // to the millisecond already.
    SetFullScreenHook(SetTopmost);
    // The window class itself is Windows-only; its menu is the model's.
    SetMainMenu(ChooseMainMenu());

    // The handler chain, main window handler first.
    AddMessageHandler(MainWindowHandler);
    SetDisplayPage(nullptr);
    RegisterFreeAllPages();
    InitInput();
    SetCapsLock(0);

    TStoredWindowState stored = ReadRegistrySettings();
    CreateMainWindow(&stored);
    if (IsDevelopmentMode()) ShowDevelopmentStatusBar();
    PruneMainMenu();
    if (GetEnvLoadSaveDisable() != 1) {
        BuildGlyphCache();
        BuildGlyphCache2();
    }
    InitSoundDevice();
    AttachDebugger(commandLine);
    platform::ShowWindow(GetMainWindow(), showCommand != 0);
    UpdateMenuState();
    ShowMainMenuBar();

    SetUpScreen();
    // Every error box first leaves full screen; Cancel in one ends in order.
    SetErrorHook(GoWindowed);
    SetExitHook(EmergencyExit);
    SetWindowModeCallback(WindowModeCallback);
    SetFullScreenModeCallback(FullScreenModeCallback);

    DisableIme();
    if (GetEnvOpalMenu() != 0) SetFullScreenKey(platform::VK_F1 + 1);
    platform::InvalidateRect(GetMainWindow(), nullptr);
    SetTopmost(-1);
    FitMenuBarToWorkArea();

    SwitchScreenSaverOff();
    platform::SetTimer(GetMainWindow(), kStartupTimerId, 100);
    if (GetEnvEraseOnSpace() != 0) SetSpaceKeyMode(1);

    LoadSoundSpeedSettings();

    SetImageCacheBudget(ImageCacheBudgetFor(GetFreePhysicalMemory()));

    InstallModalFrameHook();
    RunStartScriptInit();

    // The previous run's full-screen state, unless the game handles screen
    // modes itself or the position is not to be restored.
    if (GetEnvIgnoreScreenMode() == 0 && ReadProgramRegInt("SaveScreenpos", 1) != 0) {
        SwitchFullScreen(stored.winStat != 0 ? 1 : 0);
    }
}

void WinMain(const char* commandLine, int showCommand) {
    // The last resort for an allocation that throws (the engine's own
    // allocations end through their box instead): the same box, and the
    // orderly part of every -1 exit once it is installed.
    try {
        StartUp(commandLine, showCommand);
        RunLoop();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "lumeto: out of memory\n");
        CallExitHook();
        EndForLackOfMemory();
    }
}
