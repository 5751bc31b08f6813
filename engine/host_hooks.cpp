// The host hooks and their answers while no host has filled them.
#include "engine/host_hooks.h"

#include "engine/bounded_text.h"
#include "platform/exit.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace {

// Keeps one record of function pointers through which the engine reaches its host, filled from the
// start with answers that need no host. GetHostHooks hands the record out by reference, so a host
// replaces slots in place and the engine's next call goes to the new function. ResetHostHooks
// copies the constant defaults back over the whole record. No default slot is null, so callers
// call through without a check.
int ShowPlatformBox(TBoxKind kind, const char* text, bool isUtf8) {
    const TBoxStyle& style = BoxStyle(kind);
    const auto buttons = static_cast<platform::TBoxButtons>(style.buttons);
    const auto icon = static_cast<platform::TBoxIcon>(style.icon);
    const int result = isUtf8 ? platform::ShowMessageBoxUtf8(text, "", buttons, icon, style.topmost)
                              : platform::ShowMessageBox(text, "", buttons, icon, style.topmost);
    if (result == kBoxCancel && kind == kBoxKindErrorRetry) platform::ExitProgram(-1);
    return result;
}

void NoNotice() {}
int NoHandlerChain(TMessageHandler) { return 1; }
void NoCaption(const char*) {}
int DefaultEnvInt(const char*, int defaultValue) { return defaultValue; }
int DefaultSetting(const char*, const char* defaultValue, char* buffer, int length) {
    // The length is tested before the cast, since a negative int would turn into a huge size_t.
    // The -1 below still goes back after the default was copied.
    if (length > 0) CopyBounded(buffer, static_cast<size_t>(length), defaultValue);
    return -1;
}
int NoSettingWrite(const char*, int) { return -1; }
uint32_t NoTrigger(int) { return 0; }
int NoInput(int) { return 0; }
// The slot asks whether the mouse is disabled, so 0 means it can be used.
int MouseEnabled() { return 0; }
void NoCapsLock(int) {}
// The option's default as the settings store gives it.
int AutoOpenByDefault() { return 1; }

constexpr THostHooks kNoHost = {
    .showBox = ShowPlatformBox,
    .callErrorHook = NoNotice,
    .pumpMessages = platform::PumpPendingMessages,
    .addMessageHandler = NoHandlerChain,
    .removeMessageHandler = NoHandlerChain,
    .setWindowCaption = NoCaption,
    .getEnvInt = DefaultEnvInt,
    .readProgramSetting = DefaultSetting,
    .writeProgramSettingInt = NoSettingWrite,
    .takeInputTrigger = NoTrigger,
    .isInputDown = NoInput,
    .isMouseDisabled = MouseEnabled,
    .setCapsLock = NoCapsLock,
    .postMiddleClick = NoNotice,
    .autoOpenErrorLine = AutoOpenByDefault,
    .refreshMenuState = NoNotice,
    .keepSoundOnce = NoNotice,
};

THostHooks HostHooks = kNoHost;

}  // namespace

THostHooks& GetHostHooks() { return HostHooks; }

void ResetHostHooks() { HostHooks = kNoHost; }
