// The configuration getters: environment keys cached on first use and the
// registry-backed values several parts read (full-screen parameters,
// difficulty, debug options, monitor class).
#pragma once

// Cached environment integers. Each keeps its value in a word that starts
// at an "unread" sentinel (-1; -999 for INDENTOFFSET; 0 for CLIENT_WIDTH and
// CLIENT_HEIGHT); while the word equals the sentinel the key is read again.
int GetEnvClientWidth();        // CLIENT_WIDTH, 640
int GetEnvClientHeight();       // CLIENT_HEIGHT, 480
int GetEnvSpaceIndent();        // SPACEINDENT, 1
int GetEnvIndentOffset();       // INDENTOFFSET, 0
int GetEnvNamePopup();          // NAMEPOPUP, 1
int GetEnvFernMenu();           // FERNMENU, 0
int GetEnvKinsokuType();        // KINSOKU_TYPE, 0
int GetEnvEffectSpeed();        // EFFECTSPEED, 1000
int GetEnvMojiSpeed();          // MOJISPEED, 1000
int GetEnvAutoSpeed();          // AUTOSPEED, 1000
int GetEnvMusicVol();           // MUSICVOL, 650
int GetEnvVoiceVol();           // VOICEVOL, 1000
int GetEnvSoundVol();           // SOUNDVOL, 650
int GetEnvIsTalkMale();         // ISTALKMALE, 1
int GetEnvIsTalkFemale();       // ISTALKFEMALE, 1
int GetEnvIsPlayMusic();        // ISPLAYMUSIC, 1
int GetEnvIsPlaySound();        // ISPLAYSOUND, 1
int GetEnvGenderFree();         // GENDERFREE, 0
int GetEnvVoiceSkipDef();       // VOICESKIPDEF, 0
int GetEnvNoUpdateOnWait0();    // NOUPDATEONWAIT0, 0
int GetEnvIsVoiceContinue();    // ISVOICECONTINUE, 0
int GetEnvIsVoicePanning();     // ISVOICEPANNING, 0
int GetEnvCtrlKeyDef();         // CTRLKEYDEF, 0
// LOADSAVEDISABLE, 0. A first read of exactly 1 also greys the save, save
// under a name, load and load by name commands of the main menu.
int GetEnvLoadSaveDisable();
int GetEnvFontCacheSmart();     // FONTCACHESMART, 0
int GetEnvIgnoreScreenMode();   // IGNORESCREENMODE, 0
int GetEnvDetectWideMonitor();  // DETECTWIDEMONITOR, 1
int GetEnvCapsMode();           // CAPSMODE, 0
// DEFAULTISWIDE; default 1 when CLIENT_WIDTH*100/CLIENT_HEIGHT is 135 or
// less (or the height is not positive), else 0.
int GetDefaultIsWide();

// Keys that start-up and the main window handler share (default 0).
int GetEnvOpalMenu();           // OPALMENU
int GetEnvBrigMenu();           // BRIGMENU
int GetEnvNinefordMenu();       // NINEFORDMENU
int GetEnvNoConfig();           // NOCONFIG
int GetEnvUseExtraSetup();      // USEEXTRASETUP
int GetEnvNoSaveAs();           // NOSAVEAS
int GetEnvRetLastSelEnable();   // RETLASTSEL_ENABLE
int GetEnvFontSel();            // FONTSEL
int GetEnvVoiceSel();           // VOICESEL
int GetEnvJoyUse();             // JOYUSE
int GetEnvCaptureDisable();     // CAPTUREDISABLE
int GetEnvFnDisable();          // FNDISABLE
int GetEnvWideModeMenu();       // WIDEMODEMENU
int GetEnvEraseOnSpace();       // ERASEONSPACE

// Defaults of the registry values QuickloadFailsafe and QuicksaveFailsafe.
int GetEnvQuickloadFailsafe();  // QUICKLOAD_FAILSAFE, 2
int GetEnvQuicksaveFailsafe();  // QUICKSAVE_FAILSAFE, 0

// TITLEBAR (engine text): window caption, single-instance name and
// launcher title prefix.
const char* GetEnvTitleBar();
// ALTGENDER: null when the value is exactly "-" (the default).
const char* GetEnvAltGender();

// INSTFOL and INSTTO (default "LumetoGames", at most 259 bytes): the two
// folders of the user data under the documents folder, each one name or
// nested names ("Company\Game"). A value that could lead elsewhere (not
// IsNestedNamePath: absolute, "." or ".." at a level; or a drive colon) is
// refused and the default used.
const char* GetEnvInstFol();
const char* GetEnvInstTo();

// Monitor aspect class of the primary screen (cached): 0 up to 4:3-like
// (width*100/height <= 135), 1 below 175, else 2. Measures the screen into
// the words GetScreenWidth/GetScreenHeight return (0 before).
int GetMonitorAspectClass();
int GetScreenWidth();
int GetScreenHeight();
// Wide full-screen mode: 0 on a class-0 monitor, else the registry value
// FullScWide5 with default 0 when DEFAULTISWIDE is non-zero, else the class.
int GetFullScreenWide();
// Window reduction variant 0..2 (CLIENT_WIDTH, RegSyukusyou and the
// measured screen width).
int GetWindowReduction();
// Preset full-screen size: 0 (none) or clamped to 640..2560 / 480..2560.
int GetRegWidth();
int GetRegHeight();

// The joystick use value: stored, written as JoyUse and shown as the check
// mark of the joystick menu command.
void SetJoyUse(int value);
int GetJoyUse();

// The movie player (0 off, 1 MCI-style window, 2 direct). On the first call
// a movie that did not end normally steps the stored choice down; every
// call reads MoviePlayMethod with default 2 when the environment key
// MOVIEMETHOD (default 1) is non-zero, else 1.
int GetMoviePlayMethod();

// Full-screen refresh rate and colour depth (registry FullScFreq and
// FullScBits, read at start-up; 0 = any).
void SetFullScreenFreq(int value);
int GetFullScreenFreq();
void SetFullScreenBits(int value);
int GetFullScreenBits();

// Mahjong difficulty (clamped to 0..4) and game speed (0..3), held since
// start-up.
void SetNanido(int value);
int GetNanido();
void SetGameSpeed(int value);
int GetGameSpeed();

// Development debug options, held since start-up.
struct TDebugOptions {
    int reportNoVoice;      // registry ReprotNoVoice, default 0
    int reportNoPic;        // ReprotNoPic, 0
    int logNoVoice;         // LogNoVoice, 1
    int logNoPic;           // LogNoPic, 1
    int autoOpenErrorLine;  // AutoOpenErrorLine, 1
    int fastVoicePlay;      // FastVoicePlay, 0
};
// Reads the words from the program key with their defaults (start-up).
void LoadDebugOptions();
// Replaces the words (the development about box).
void SetDebugOptions(const TDebugOptions& options);
TDebugOptions GetDebugOptions();
int GetReportNoVoice();
int GetReportNoPic();
int GetLogNoVoice();
int GetLogNoPic();
int GetAutoOpenErrorLine();
// 0 in release mode, else the FastVoicePlay word.
int GetFastVoicePlay();

// Every cached word back to its sentinel and every held value to its start
// value, so the next getter call reads again (tests; a new environment).
void ResetConfigGetters();
