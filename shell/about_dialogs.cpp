// The about and user-support boxes (see about_dialogs.h).
#include "shell/about_dialogs.h"

#include <cstdio>

#include "engine/dev_tools.h"
#include "engine/errors.h"
#include "engine/objects.h"
#include "engine/script_position.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "graphics/dirty_tiles.h"
#include "graphics/pages.h"
#include "graphics/picture_cache.h"
#include "graphics/sprites.h"
#include "platform/code_page_text.h"
#include "platform/input_state.h"
#include "platform/text_codec.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/open_target.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/platform_services.h"
#include "shell/services/registry.h"

namespace {

constexpr const char* kDefaultAppNameUtf8 = "ＬＵＭＥＴＯ　スクリプトエンジン";
constexpr const char* kDefaultVersionUtf8 = "Build Sun Feb 19 07:54:46 2012";
constexpr const char* kDefaultCopyrightUtf8 = "Copyright (C) the Lumeto run-time authors";
constexpr int kAboutLineSize = 128;     // APPNAME, VERSION, COPYRIGHT: 127 bytes each
constexpr int kLinkBufferSize = 2048;   // URL, SUPPORTURL, SUPPORTSTR
constexpr size_t kWatchListMax = 259;

// The window the open box is centred over.
TWindowHandle BoxOwner = platform::kNoWindow;

platform::TControlTemplate Control(int id, platform::TControlKind kind, std::string text, platform::TRect rect,
                                   uint32_t flags = 0) {
    platform::TControlTemplate control;
    control.id = id;
    control.kind = kind;
    control.text = std::move(text);
    control.rect = rect;
    control.flags = flags;
    return control;
}

platform::TControlTemplate Label(std::string text, platform::TRect rect) {
    return Control(platform::kStaticId, platform::TControlKind::kStatic, std::move(text), rect);
}

platform::TControlTemplate CheckBox(int id, std::string text, platform::TRect rect) {
    return Control(id, platform::TControlKind::kCheckBox, std::move(text), rect);
}

TWindowHandle ActiveOwner() {
    const TWindowHandle active = platform::GetForegroundWindow();
    return active != platform::kNoWindow ? active : GetMainWindow();
}

std::string EnvText(const char* key, int size, const char* defaultUtf8) {
    std::string buffer(static_cast<size_t>(size), '\0');
    GetEnvString(key, buffer.data(), size, platform::FromUtf8(defaultUtf8).c_str());
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

// Development mode: the current object's base name and line go into the
// title and become the position F11 opens.
void ShowCurrentPositionInTitle() {
    if (CurrentFrame == nullptr || IsFastForward() != 0) return;
    std::string base = "?";
    if (const TScriptObject* object = FindFrameObject(*CurrentFrame)) {
        base = object->name;
        base = base.substr(platform::FileNameStart(base));
        const size_t dot = base.rfind('.');
        if (dot != std::string::npos) base.resize(dot);
    }
    SetShownSourcePosition(base.c_str(), CurrentFrame->currentLine);
    char title[300];
    std::snprintf(title, sizeof title, "%s(%d)", GetShownSourceObject(), GetShownSourceLine());
    SetDebugTitle(title);
}

// With Ctrl held: the engine's counters in place of the game's texts.
std::string CountersText() {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s\nLumeto run-time for Linux\n%s\nSPR(%d) PAGE(%d) EXTPAGE(%d) CACHE(%dM/%d%%)\nThread(%d)",
                  kDefaultAppNameUtf8, kDefaultCopyrightUtf8, CountSprites(), CountPages() - CountPictureCache(),
                  CountDirtyMaps(), static_cast<int>(GetImageCacheBudget() / (1024 * 1024)), GetPictureCacheHitRatio(),
                  GetThreadCount());
    return text;
}

void FillAboutText(TWindowHandle dialog) {
    if (platform::IsKeyHeld(platform::VK_CONTROL)) {
        platform::SetDlgItemTextUtf8(dialog, kAboutTextId, CountersText());
        return;
    }
    const std::string text = "\n" + EnvText("APPNAME", kAboutLineSize, kDefaultAppNameUtf8) + "\n" +
                             EnvText("VERSION", kAboutLineSize, kDefaultVersionUtf8) + "\n\n" +
                             EnvText("COPYRIGHT", kAboutLineSize, kDefaultCopyrightUtf8);
    platform::SetDlgItemText(dialog, kAboutTextId, text);
}

// The link shows the address of the environment key; an empty key leaves
// the link empty, and a click on it opens nothing.
void FillLink(TWindowHandle dialog, const char* key) {
    platform::SetDlgItemText(dialog, kAboutLinkId, EnvText(key, kLinkBufferSize, ""));
}

void OpenLink(TWindowHandle dialog) {
    const std::string text = platform::CutText(platform::GetDlgItemText(dialog, kAboutLinkId), kOpenTextMax);
    if (!text.empty()) OpenAddressOrGameFile(text);
}

int Checked(TWindowHandle dialog, int id) {
    return platform::IsDlgButtonChecked(dialog, id) == platform::BST_CHECKED ? 1 : 0;
}

void FillDebugOptions(TWindowHandle dialog) {
    const TDebugOptions options = GetDebugOptions();
    platform::CheckDlgButton(dialog, kAboutReportNoVoiceId, options.reportNoVoice != 0);
    platform::CheckDlgButton(dialog, kAboutReportNoPicId, options.reportNoPic != 0);
    platform::CheckDlgButton(dialog, kAboutAutoOpenErrorLineId, options.autoOpenErrorLine != 0);
    platform::CheckDlgButton(dialog, kAboutFastVoicePlayId, GetFastVoicePlay() != 0);
    platform::CheckDlgButton(dialog, kAboutLogNoVoiceId, options.logNoVoice != 0);
    platform::CheckDlgButton(dialog, kAboutLogNoPicId, options.logNoPic != 0);
    platform::SetDlgItemText(dialog, kAboutWatchListId, GetWatchList());
    platform::SetDlgItemText(dialog, kAboutEditorId, GetEditorCommand());
}

// OK in the development box: the options into their words and the
// registry, the watch list and the editor command.
void StoreDebugOptions(TWindowHandle dialog) {
    TDebugOptions options = GetDebugOptions();
    options.reportNoVoice = Checked(dialog, kAboutReportNoVoiceId);
    options.reportNoPic = Checked(dialog, kAboutReportNoPicId);
    options.autoOpenErrorLine = Checked(dialog, kAboutAutoOpenErrorLineId);
    options.fastVoicePlay = Checked(dialog, kAboutFastVoicePlayId);
    options.logNoVoice = Checked(dialog, kAboutLogNoVoiceId);
    options.logNoPic = Checked(dialog, kAboutLogNoPicId);
    SetDebugOptions(options);
    WriteProgramRegInt("ReprotNoVoice", options.reportNoVoice);
    WriteProgramRegInt("ReprotNoPic", options.reportNoPic);
    WriteProgramRegInt("AutoOpenErrorLine", options.autoOpenErrorLine);
    if (GetReleaseMode() != 1) WriteProgramRegInt("FastVoicePlay", options.fastVoicePlay);
    WriteProgramRegInt("LogNoVoice", options.logNoVoice);
    WriteProgramRegInt("LogNoPic", options.logNoPic);
    SetWatchList(platform::CutText(platform::GetDlgItemText(dialog, kAboutWatchListId), kWatchListMax).c_str());
    WriteProgramRegString("WatchList", GetWatchList());
    // A command too long for its buffer is refused whole (a cut one would
    // start another program): the command stays as it was.
    SetEditorCommand(platform::GetDlgItemText(dialog, kAboutEditorId).c_str());
    WriteProgramRegString("Editor", GetEditorCommand());
}

// What both boxes share: Cancel and a right click close with 2, a click on
// the link opens it.
bool HandleBoxCommand(TWindowHandle dialog, uint32_t message, TWParam wParam) {
    if (message == platform::WM_RBUTTONDOWN) {
        platform::PostMessage(dialog, platform::WM_COMMAND, platform::IDCANCEL, 0);
        return true;
    }
    if (message != platform::WM_COMMAND) return false;
    const int id = static_cast<int>(platform::LowWord(wParam));
    if (id == platform::IDCANCEL) {
        platform::EndDialog(dialog, platform::IDCANCEL);
        return true;
    }
    if (id == kAboutLinkId) {
        OpenLink(dialog);
        return true;
    }
    return false;
}

}  // namespace

platform::TDialogTemplate AboutDialogTemplate(bool development) {
    using platform::TControlKind;
    platform::TDialogTemplate t;
    if (!development) {
        t.name = "ABOUTDIALOG";
        t.caption = "버전 정보";
        t.width = 360;
        t.height = 196;
        t.controls = {
            Control(kAboutTextId, TControlKind::kStatic, "", {10, 10, 350, 120}, platform::kControlCentred),
            Control(kAboutLinkId, TControlKind::kLink, "", {10, 126, 350, 146}),
            Control(platform::IDOK, TControlKind::kButton, "OK", {265, 160, 350, 186}, platform::kControlDefault),
        };
        return t;
    }
    t.name = "ABOUTDIALOG_DEBUG";
    t.caption = "バージョン情報";
    t.width = 460;
    t.height = 444;
    t.controls = {
        Control(kAboutTextId, TControlKind::kStatic, "", {10, 10, 450, 110}, platform::kControlCentred),
        Control(kAboutLinkId, TControlKind::kLink, "", {10, 114, 450, 134}),
        CheckBox(kAboutReportNoVoiceId, "音声抜けをDialogBoxにて表示", {10, 144, 300, 164}),
        CheckBox(kAboutLogNoVoiceId, "ログに記録", {310, 144, 450, 164}),
        CheckBox(kAboutReportNoPicId, "画像抜けをDialogBoxにて表示", {10, 168, 300, 188}),
        CheckBox(kAboutLogNoPicId, "ログに記録", {310, 168, 450, 188}),
        CheckBox(kAboutFastVoicePlayId, "音声再生の倍速化(16bit/Monoのみ)", {10, 192, 450, 212}),
        CheckBox(kAboutAutoOpenErrorLineId, "エラー行を自動で開く", {10, 216, 450, 236}),
        Label("エディタ設定", {10, 248, 110, 268}),
        Control(kAboutEditorId, TControlKind::kEdit, "", {110, 248, 450, 268}),
        Label("ソースフォルダ、エディタの設定をすると、[F11]にて\n実行中のソース位置をエディタで開くことが出来ます。\n"
              "エディタ設定の%fn%はファイル名に%line%はライン数に\n変換されます。",
              {10, 274, 450, 340}),
        Label("変数ウオッチ : ステータスバーに変数を表示できます(@と#のみ)\nスペースで区切って入れて下さい 例)@flag_a "
              "#flag_a @pic_back$@PIC",
              {10, 346, 450, 380}),
        Control(kAboutWatchListId, TControlKind::kEdit, "", {10, 382, 450, 402}),
        Control(platform::IDOK, TControlKind::kButton, "OK", {270, 410, 355, 436}, platform::kControlDefault),
        Control(platform::IDCANCEL, TControlKind::kButton, "キャンセル", {365, 410, 450, 436}),
    };
    return t;
}

platform::TDialogTemplate UserSupportDialogTemplate() {
    using platform::TControlKind;
    platform::TDialogTemplate t;
    t.name = "USERSUPPORT";
    t.caption = "ユーザーサポート";
    t.width = 400;
    t.height = 272;
    t.controls = {
        Control(kAboutTextId, TControlKind::kStatic, "より新しいサポート情報は\n下記のホームページにてご確認ください。",
                {10, 10, 390, 50}),
        Control(kAboutLinkId, TControlKind::kLink, "", {10, 56, 390, 76}),
        Control(kSupportTextId, TControlKind::kStatic, "", {10, 86, 390, 226}),
        Control(platform::IDOK, TControlKind::kButton, "OK", {305, 236, 390, 262}, platform::kControlDefault),
    };
    return t;
}

TLResult AboutDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    if (message == platform::WM_INITDIALOG) {
        CenterWindow(dialog, BoxOwner);
        FillAboutText(dialog);
        if (platform::HasDlgItem(dialog, kAboutReportNoVoiceId)) FillDebugOptions(dialog);
        FillLink(dialog, "URL");
        return 1;
    }
    if (message == platform::WM_COMMAND && platform::LowWord(wParam) == static_cast<uint32_t>(platform::IDOK)) {
        // The plain box has none of the option controls: its OK keeps the
        // options and texts as they are.
        if (platform::HasDlgItem(dialog, kAboutReportNoVoiceId)) StoreDebugOptions(dialog);
        platform::EndDialog(dialog, platform::IDOK);
        return 1;
    }
    return HandleBoxCommand(dialog, message, wParam) ? 1 : 0;
}

TLResult UserSupportDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam) {
    if (message == platform::WM_INITDIALOG) {
        CenterWindow(dialog, BoxOwner);
        FillLink(dialog, "SUPPORTURL");
        platform::SetDlgItemText(dialog, kSupportTextId, ExpandSupportText(EnvText("SUPPORTSTR", kLinkBufferSize, "")));
        return 1;
    }
    if (message == platform::WM_COMMAND && platform::LowWord(wParam) == static_cast<uint32_t>(platform::IDOK)) {
        platform::EndDialog(dialog, platform::IDOK);
        return 1;
    }
    return HandleBoxCommand(dialog, message, wParam) ? 1 : 0;
}

std::string ExpandSupportText(std::string_view engineText) {
    const std::string mark = platform::FromUtf8("▼");
    std::string expanded;
    for (size_t at = 0; at < engineText.size();) {
        const size_t width = platform::CharWidthAt(engineText, at);
        const std::string_view character = engineText.substr(at, width);
        if (character == mark) {
            expanded += '\n';
        } else {
            expanded.append(character);
        }
        at += width;
    }
    return expanded;
}

void ShowAboutBox() {
    const bool development = GetReleaseMode() != 1;
    if (development) ShowCurrentPositionInTitle();
    BoxOwner = ActiveOwner();
    platform::DialogBox(BoxOwner, AboutDialogTemplate(development), AboutDialogProc);
}

void ShowUserSupportBox() {
    BoxOwner = ActiveOwner();
    platform::DialogBox(BoxOwner, UserSupportDialogTemplate(), UserSupportDialogProc);
}
