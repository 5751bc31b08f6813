// The configuration getters: cached environment keys and the registry-backed
// words several parts read.
#include "shell/services/config_getters.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/bounded_text.h"
#include "engine/errors.h"
#include "engine/objects.h"
#include "engine/script_position.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "platform/text_codec.h"
#include "platform/window.h"
#include "shell/services/env_file.h"
#include "shell/services/input_joystick.h"
#include "shell/services/main_window.h"
#include "shell/services/main_menu.h"
#include "shell/services/registry.h"

namespace {

// One cached environment integer: its key, default, "unread" sentinel and
// cache word.
struct TEnvIntCache {
    // Holds the key text handed to GetEnvInt. In the working copy it stays null until EnvIntCache
    // has copied the table, so reads go through that function.
    const char* key;
    int defaultValue;
    // Must be a number the key is not expected to hold, because a cached value equal to it looks
    // unread. INDENTOFFSET uses -999 so that -1 stays usable as an offset.
    int sentinel;
    int value;
};

// The ids are plain indexes into kEnvIntTable, so their order must match the rows below one for
// one. kEnvIntCount stays last because it sizes both arrays.
enum TEnvIntId : int {
    kClientWidth, kClientHeight, kSpaceIndent, kIndentOffset, kNamePopup, kFernMenu,
    kKinsokuType, kEffectSpeed, kMojiSpeed, kAutoSpeed, kMusicVol, kVoiceVol, kSoundVol,
    kIsTalkMale, kIsTalkFemale, kIsPlayMusic, kIsPlaySound, kGenderFree, kVoiceSkipDef,
    kNoUpdateOnWait0, kIsVoiceContinue, kIsVoicePanning, kCtrlKeyDef, kLoadSaveDisable,
    kFontCacheSmart, kIgnoreScreenMode, kDetectWideMonitor, kCapsMode,
    kOpalMenu, kBrigMenu, kNinefordMenu, kNoConfig, kUseExtraSetup, kNoSaveAs,
    kRetLastSelEnable, kFontSel, kVoiceSel, kJoyUse, kCaptureDisable, kFnDisable,
    kWideModeMenu, kEraseOnSpace, kQuickloadFailsafe, kQuicksaveFailsafe,
    kEnvIntCount
};

// Columns are key, default, sentinel and starting value. The last two must be equal in a row, or
// the getter would return the starting value without reading the key. A new id needs its row at
// the same position; a row left out at the end would be filled with a null key and zeros.
const TEnvIntCache kEnvIntTable[kEnvIntCount] = {
    {"CLIENT_WIDTH", 640, 0, 0},
    {"CLIENT_HEIGHT", 480, 0, 0},
    {"SPACEINDENT", 1, -1, -1},
    {"INDENTOFFSET", 0, -999, -999},
    {"NAMEPOPUP", 1, -1, -1},
    {"FERNMENU", 0, -1, -1},
    {"KINSOKU_TYPE", 0, -1, -1},
    {"EFFECTSPEED", 1000, -1, -1},
    {"MOJISPEED", 1000, -1, -1},
    {"AUTOSPEED", 1000, -1, -1},
    {"MUSICVOL", 650, -1, -1},
    {"VOICEVOL", 1000, -1, -1},
    {"SOUNDVOL", 650, -1, -1},
    {"ISTALKMALE", 1, -1, -1},
    {"ISTALKFEMALE", 1, -1, -1},
    {"ISPLAYMUSIC", 1, -1, -1},
    {"ISPLAYSOUND", 1, -1, -1},
    {"GENDERFREE", 0, -1, -1},
    {"VOICESKIPDEF", 0, -1, -1},
    {"NOUPDATEONWAIT0", 0, -1, -1},
    {"ISVOICECONTINUE", 0, -1, -1},
    {"ISVOICEPANNING", 0, -1, -1},
    {"CTRLKEYDEF", 0, -1, -1},
    {"LOADSAVEDISABLE", 0, -1, -1},
    {"FONTCACHESMART", 0, -1, -1},
    {"IGNORESCREENMODE", 0, -1, -1},
    {"DETECTWIDEMONITOR", 1, -1, -1},
    {"CAPSMODE", 0, -1, -1},
    {"OPALMENU", 0, -1, -1},
    {"BRIGMENU", 0, -1, -1},
    {"NINEFORDMENU", 0, -1, -1},
    {"NOCONFIG", 0, -1, -1},
    {"USEEXTRASETUP", 0, -1, -1},
    {"NOSAVEAS", 0, -1, -1},
    {"RETLASTSEL_ENABLE", 0, -1, -1},
    {"FONTSEL", 0, -1, -1},
    {"VOICESEL", 0, -1, -1},
    {"JOYUSE", 0, -1, -1},
    {"CAPTUREDISABLE", 0, -1, -1},
    {"FNDISABLE", 0, -1, -1},
    {"WIDEMODEMENU", 0, -1, -1},
    {"ERASEONSPACE", 0, -1, -1},
    {"QUICKLOAD_FAILSAFE", 2, -1, -1},
    {"QUICKSAVE_FAILSAFE", 0, -1, -1},
};

// The working copy the getters change. The constant table stays untouched so that
// ResetConfigGetters can restore every word from it with one copy.
TEnvIntCache EnvIntCaches[kEnvIntCount];
bool EnvIntCachesReady = false;

// Copies the table on the first call, so no start-up step has to run before the first getter. The
// id is not checked and must be below kEnvIntCount.
TEnvIntCache& EnvIntCache(int id) {
    if (!EnvIntCachesReady) {
        std::memcpy(EnvIntCaches, kEnvIntTable, sizeof EnvIntCaches);
        EnvIntCachesReady = true;
    }
    return EnvIntCaches[id];
}

// Reads the key while the word still holds the sentinel; a value equal to
// the sentinel is therefore read again on every call.
int CachedEnvInt(int id, bool* firstRead = nullptr) {
    // A reference, not a copy, so the value read below is kept for the next call.
    TEnvIntCache& cache = EnvIntCache(id);
    if (firstRead != nullptr) *firstRead = false;
    // For example MUSICVOL starts at -1, equal to its sentinel, so the key is read; without a
    // setting the word becomes 650 and later calls skip the read.
    if (cache.value == cache.sentinel) {
        cache.value = GetEnvInt(cache.key, cache.defaultValue);
        if (firstRead != nullptr) *firstRead = true;
    }
    return cache.value;
}

constexpr int kStringCacheSize = 2048;
constexpr const char* kDefaultTitleUtf8 = "ＬＵＭＥＴＯ　スクリプトエンジン";

// An empty first character marks each of these text buffers as unread, so a setting that is itself
// empty is read again on the next call.
char TitleBar[kStringCacheSize];
constexpr int kFolderNameSize = 260;
constexpr const char* kDefaultInstallFolder = "LumetoGames";
char InstFol[kFolderNameSize];
char InstTo[kFolderNameSize];
char AltGender[kStringCacheSize];

// -1 means not yet read here and not yet measured in MonitorAspectClass.
int DefaultIsWide = -1;
int MonitorAspectClass = -1;
// Both stay 0 until GetMonitorAspectClass measures the screen, and are 0 again when measuring
// fails.
int ScreenWidth = 0;
int ScreenHeight = 0;
int JoyUse = 0;
// Lets the check for a crashed movie run once, on the first GetMoviePlayMethod call, so a movie
// started later in this run is not taken for a crashed one.
bool MoviePlayMethodChecked = false;
int MoviePlayMethod = 0;
int FullScreenFreq = 0;
int FullScreenBits = 0;
int Nanido = 1;
int GameSpeed = 1;
// The same defaults as in LoadDebugOptions and ResetConfigGetters, in the member order of the
// struct; the three places have to be changed together.
TDebugOptions DebugOptions = {0, 0, 1, 1, 1, 0};


// Command ids of the main menu entries that this code checks or greys.
constexpr int kMenuJoystick = 40039;
constexpr int kMenuSave = 40009;
constexpr int kMenuSaveAs = 40011;
constexpr int kMenuLoad = 40010;
constexpr int kMenuLoadByName = 40012;

int Clamp(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

// width * 100 / height without overflow; a height that is not positive
// counts as the narrowest ratio.
int64_t AspectRatioPercent(int width, int height) {
    // Without this test a height of 0 would divide by zero. The result 0 falls under the 135 limit
    // of both callers.
    if (height <= 0) return 0;
    // The cast comes before the multiplication, so the product is formed in 64 bits. The division
    // truncates: 640 by 480 gives 133, 1920 by 1080 gives 177.
    return static_cast<int64_t>(width) * 100 / height;
}

void MeasureScreen() {
    int width = 0, height = 0;
    // A failed query may have left partial numbers, so both are put back to 0, which then counts
    // as aspect class 0.
    if (!platform::GetScreenSize(platform::kNoWindow, &width, &height)) {
        width = 0;
        height = 0;
    }
    ScreenWidth = width;
    ScreenHeight = height;
}

}  // namespace

int GetEnvClientWidth() { return CachedEnvInt(kClientWidth); }
int GetEnvClientHeight() { return CachedEnvInt(kClientHeight); }
int GetEnvSpaceIndent() { return CachedEnvInt(kSpaceIndent); }
int GetEnvIndentOffset() { return CachedEnvInt(kIndentOffset); }
int GetEnvNamePopup() { return CachedEnvInt(kNamePopup); }
int GetEnvFernMenu() { return CachedEnvInt(kFernMenu); }
int GetEnvKinsokuType() { return CachedEnvInt(kKinsokuType); }
int GetEnvEffectSpeed() { return CachedEnvInt(kEffectSpeed); }
int GetEnvMojiSpeed() { return CachedEnvInt(kMojiSpeed); }
int GetEnvAutoSpeed() { return CachedEnvInt(kAutoSpeed); }
int GetEnvMusicVol() { return CachedEnvInt(kMusicVol); }
int GetEnvVoiceVol() { return CachedEnvInt(kVoiceVol); }
int GetEnvSoundVol() { return CachedEnvInt(kSoundVol); }
int GetEnvIsTalkMale() { return CachedEnvInt(kIsTalkMale); }
int GetEnvIsTalkFemale() { return CachedEnvInt(kIsTalkFemale); }
int GetEnvIsPlayMusic() { return CachedEnvInt(kIsPlayMusic); }
int GetEnvIsPlaySound() { return CachedEnvInt(kIsPlaySound); }
int GetEnvGenderFree() { return CachedEnvInt(kGenderFree); }
int GetEnvVoiceSkipDef() { return CachedEnvInt(kVoiceSkipDef); }
int GetEnvNoUpdateOnWait0() { return CachedEnvInt(kNoUpdateOnWait0); }
int GetEnvIsVoiceContinue() { return CachedEnvInt(kIsVoiceContinue); }
int GetEnvIsVoicePanning() { return CachedEnvInt(kIsVoicePanning); }
int GetEnvCtrlKeyDef() { return CachedEnvInt(kCtrlKeyDef); }
int GetEnvFontCacheSmart() { return CachedEnvInt(kFontCacheSmart); }
int GetEnvIgnoreScreenMode() { return CachedEnvInt(kIgnoreScreenMode); }
int GetEnvDetectWideMonitor() { return CachedEnvInt(kDetectWideMonitor); }
int GetEnvCapsMode() { return CachedEnvInt(kCapsMode); }
int GetEnvOpalMenu() { return CachedEnvInt(kOpalMenu); }
int GetEnvBrigMenu() { return CachedEnvInt(kBrigMenu); }
int GetEnvNinefordMenu() { return CachedEnvInt(kNinefordMenu); }
int GetEnvNoConfig() { return CachedEnvInt(kNoConfig); }
int GetEnvUseExtraSetup() { return CachedEnvInt(kUseExtraSetup); }
int GetEnvNoSaveAs() { return CachedEnvInt(kNoSaveAs); }
int GetEnvRetLastSelEnable() { return CachedEnvInt(kRetLastSelEnable); }
int GetEnvFontSel() { return CachedEnvInt(kFontSel); }
int GetEnvVoiceSel() { return CachedEnvInt(kVoiceSel); }
int GetEnvJoyUse() { return CachedEnvInt(kJoyUse); }
int GetEnvCaptureDisable() { return CachedEnvInt(kCaptureDisable); }
int GetEnvFnDisable() { return CachedEnvInt(kFnDisable); }
int GetEnvWideModeMenu() { return CachedEnvInt(kWideModeMenu); }
int GetEnvQuickloadFailsafe() { return CachedEnvInt(kQuickloadFailsafe); }
int GetEnvQuicksaveFailsafe() { return CachedEnvInt(kQuicksaveFailsafe); }
int GetEnvEraseOnSpace() { return CachedEnvInt(kEraseOnSpace); }

// Greying is tied to the call that really reads the key, so later calls cost no menu work. The
// main menu has to exist by that first call, since a null menu is skipped and the cached 1 does
// not grey it afterwards.
int GetEnvLoadSaveDisable() {
    bool firstRead = false;
    int value = CachedEnvInt(kLoadSaveDisable, &firstRead);
    if (firstRead && value == 1) {
        if (TMenuModel* menu = GetMainMenu()) {
            for (int id : {kMenuSave, kMenuSaveAs, kMenuLoad, kMenuLoadByName}) {
                GreyMenuCommand(menu, id, true);
            }
        }
    }
    return value;
}

// The ratio only supplies the default; a DEFAULTISWIDE setting replaces it. A 640 by 480 client
// gives 133 and so 1, while 1280 by 720 gives 177 and so 0.
int GetDefaultIsWide() {
    if (DefaultIsWide == -1) {
        int ratio = AspectRatioPercent(GetEnvClientWidth(), GetEnvClientHeight()) <= 135 ? 1 : 0;
        DefaultIsWide = GetEnvInt("DEFAULTISWIDE", ratio);
    }
    return DefaultIsWide;
}

// The built-in title is UTF-8 in the source and is converted first, because the buffer holds
// engine text. The pointer refers to the shared buffer, whose content is cleared by
// ResetConfigGetters.
const char* GetEnvTitleBar() {
    if (TitleBar[0] == '\0') {
        std::string title = platform::FromUtf8(kDefaultTitleUtf8);
        GetEnvString("TITLEBAR", TitleBar, kStringCacheSize, title.c_str());
    }
    return TitleBar;
}

// The "-" itself is kept in the buffer, so a missing setting also counts as read and is not looked
// up again. Only the returned pointer turns it into null.
const char* GetEnvAltGender() {
    if (AltGender[0] == '\0') GetEnvString("ALTGENDER", AltGender, kStringCacheSize, "-");
    return std::strcmp(AltGender, "-") == 0 ? nullptr : AltGender;
}

namespace {

// The buffer must be one of kFolderNameSize bytes. The name is checked only when it is loaded, and
// a refused one is overwritten in the buffer, so later calls return the replacement without a new
// check.
const char* LoadFolderName(char* buffer, const char* key) {
    if (buffer[0] == '\0') {
        GetEnvString(key, buffer, kFolderNameSize, kDefaultInstallFolder);
        // Nested folders are fine; a drive letter or a climb is not.
        if (!IsNestedNamePath(buffer) || std::strchr(buffer, ':') != nullptr) {
            CopyBounded(buffer, kFolderNameSize, kDefaultInstallFolder);
        }
    }
    return buffer;
}

}  // namespace

const char* GetEnvInstFol() { return LoadFolderName(InstFol, "INSTFOL"); }
const char* GetEnvInstTo() { return LoadFolderName(InstTo, "INSTTO"); }

// 1280 by 1024 gives 125 and class 0, 1920 by 1200 gives 160 and class 1, 1920 by 1080 gives 177
// and class 2. A screen that could not be measured has ratio 0 and lands in class 0, which is
// cached like any other.
int GetMonitorAspectClass() {
    if (MonitorAspectClass == -1) {
        MeasureScreen();
        int64_t ratio = AspectRatioPercent(ScreenWidth, ScreenHeight);
        MonitorAspectClass = ratio <= 135 ? 0 : (ratio < 175 ? 1 : 2);
    }
    return MonitorAspectClass;
}

int GetScreenWidth() { return ScreenWidth; }
int GetScreenHeight() { return ScreenHeight; }

// Class 0 returns before the registry is read, so a stored wide mode has no effect on such a
// monitor. On a class 2 monitor with nothing stored the result is 2, or 0 when GetDefaultIsWide is
// non-zero.
int GetFullScreenWide() {
    int aspectClass = GetMonitorAspectClass();
    if (aspectClass == 0) return 0;
    return ReadProgramRegInt("FullScWide5", GetDefaultIsWide() != 0 ? 0 : aspectClass);
}

// ScreenWidth is used as it stands, so GetMonitorAspectClass has to run first; an unmeasured width
// of 0 counts as a very small screen.
int GetWindowReduction() {
    if (GetEnvClientWidth() < 1280) return 0;
    int reduction = ReadProgramRegInt("RegSyukusyou", 0);
    // The screen can only raise the stored variant, never lower it. With 0 stored, a width of 1152
    // gives 1; a width of 800 passes through 1 and ends at 2, which is why the two tests run in
    // this order.
    if (reduction <= 1 && ScreenWidth < 1280) reduction = 1;
    if (reduction <= 2 && ScreenWidth < 1024) reduction = 2;
    return reduction;
}

// 0 is tested before clamping, because Clamp would turn "no preset" into 640. A stored 100 becomes
// 640 and 5000 becomes 2560.
int GetRegWidth() {
    int width = ReadProgramRegInt("RegWidth3", 0);
    return width == 0 ? 0 : Clamp(width, 640, 2560);
}

int GetRegHeight() {
    int height = ReadProgramRegInt("RegHeight3", 0);
    return height == 0 ? 0 : Clamp(height, 480, 2560);
}

// The value is stored, written and shown before the joystick is chosen, so one outside 0 to 2 is
// still remembered and sets the check mark while the earlier joystick selection stays.
void SetJoyUse(int value) {
    JoyUse = value;
    WriteProgramRegInt("JoyUse", value);
    if (TMenuModel* menu = GetMainMenu()) CheckMenuCommand(menu, kMenuJoystick, value != 0);
    // 0 none, 1 the first joystick, 2 both; another value selects nothing new.
    if (value == 0) SelectJoystick(-1);
    else if (value == 1) SelectJoystick(0);
    else if (value == 2) SelectJoystick(2);
}

// Returns the word held in memory, which is 0 until SetJoyUse has been called; the registry is not
// read here.
int GetJoyUse() { return JoyUse; }

int GetMoviePlayMethod() {
    // Read on each call because it picks both the step-down table and the default used at the end.
    const bool directFirst = GetEnvInt("MOVIEMETHOD", 1) != 0;
    if (!MoviePlayMethodChecked) {
        // Set before the registry is looked at, so the check is not repeated whether or not a
        // crash was recorded.
        MoviePlayMethodChecked = true;
        if (ReadProgramRegInt("AbnormalMovieTerminateFlg", 0) != 0) {
            // The player that crashed is given up for the next one: rows are
            // the stored choice (3 = never chosen).
            static const int kStepDownDirectFirst[] = {0, 2, 0, 1};
            // With nothing stored the default player 1 crashed, so 3 leads to 2; repeated crashes
            // then go from 2 to 1 and from 1 to 0. In the other table the path is 3, 1, 2, 0. Both
            // stay at 0, the movies being off.
            static const int kStepDownMciFirst[] = {0, 0, 1, 2};
            int method = ReadProgramRegInt("MoviePlayMethod", 3);
            // Guards the table index; a stored number outside 0 to 3 is written back unchanged.
            if (method >= 0 && method <= 3) {
                method = directFirst ? kStepDownDirectFirst[method] : kStepDownMciFirst[method];
            }
            WriteProgramRegInt("MoviePlayMethod", method);
            // Cleared once the step is taken, otherwise the next start would step down again for
            // the same crash.
            WriteProgramRegInt("AbnormalMovieTerminateFlg", 0);
        }
    }
    // Read after the step-down, so a choice written just above already holds for this call.
    MoviePlayMethod = ReadProgramRegInt("MoviePlayMethod", directFirst ? 2 : 1);
    // The movie built-ins hand the choice to the player (sound/movie.h).
    return MoviePlayMethod;
}

void SetFullScreenFreq(int value) { FullScreenFreq = value; }
int GetFullScreenFreq() { return FullScreenFreq; }
void SetFullScreenBits(int value) { FullScreenBits = value; }
int GetFullScreenBits() { return FullScreenBits; }

// Out-of-range input is pulled to the nearest end instead of being refused: 7 is held as 4, -1 as
// 0. SetGameSpeed does the same with 3 as its upper end.
void SetNanido(int value) { Nanido = Clamp(value, 0, 4); }
int GetNanido() { return Nanido; }
void SetGameSpeed(int value) { GameSpeed = Clamp(value, 0, 3); }
int GetGameSpeed() { return GameSpeed; }

// Replaces all six words, including any set through SetDebugOptions. The strings are the stored
// value names, so they must stay letter for letter what the writer of these values uses.
void LoadDebugOptions() {
    DebugOptions.reportNoVoice = ReadProgramRegInt("ReprotNoVoice", 0);
    DebugOptions.reportNoPic = ReadProgramRegInt("ReprotNoPic", 0);
    DebugOptions.logNoVoice = ReadProgramRegInt("LogNoVoice", 1);
    DebugOptions.logNoPic = ReadProgramRegInt("LogNoPic", 1);
    DebugOptions.autoOpenErrorLine = ReadProgramRegInt("AutoOpenErrorLine", 1);
    DebugOptions.fastVoicePlay = ReadProgramRegInt("FastVoicePlay", 0);
}

void SetDebugOptions(const TDebugOptions& options) { DebugOptions = options; }
TDebugOptions GetDebugOptions() { return DebugOptions; }
int GetReportNoVoice() { return DebugOptions.reportNoVoice; }
int GetReportNoPic() { return DebugOptions.reportNoPic; }
int GetLogNoVoice() { return DebugOptions.logNoVoice; }
int GetLogNoPic() { return DebugOptions.logNoPic; }
int GetAutoOpenErrorLine() { return DebugOptions.autoOpenErrorLine; }
// The release test sits in the getter, so the word itself keeps its value and counts again outside
// release mode.
int GetFastVoicePlay() { return GetReleaseMode() == 1 ? 0 : DebugOptions.fastVoicePlay; }

// A cached word added to this code needs its line here too, or it would survive the reset with a
// value from the old environment.
void ResetConfigGetters() {
    std::memcpy(EnvIntCaches, kEnvIntTable, sizeof EnvIntCaches);
    EnvIntCachesReady = true;
    TitleBar[0] = '\0';
    InstFol[0] = '\0';
    InstTo[0] = '\0';
    AltGender[0] = '\0';
    DefaultIsWide = -1;
    // Reset together with the two widths below, so the next class query measures the screen again
    // and fills them.
    MonitorAspectClass = -1;
    ScreenWidth = 0;
    ScreenHeight = 0;
    JoyUse = 0;
    MoviePlayMethodChecked = false;
    MoviePlayMethod = 0;
    FullScreenFreq = 0;
    FullScreenBits = 0;
    Nanido = 1;
    GameSpeed = 1;
    DebugOptions = {0, 0, 1, 1, 1, 0};
    ResetRegKeyNames();
}
