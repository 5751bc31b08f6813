// The tabbed settings dialog (see all_setup_dialog.h). Each page is a child
// dialog in the tab's display area; OK and Cancel go to every page, which
// applies its part on OK and goes away on both; the defaults button goes to
// the page shown.
#include "shell/all_setup_dialog.h"

#include <string>

#include "engine/dispatcher.h"
#include "engine/values.h"
#include "graphics/full_screen.h"
#include "platform/code_page_text.h"
#include "platform/dialog.h"
#include "platform/font_faces.h"
#include "resources/all_setup_dialog.h"
#include "shell/screen_modes.h"
#include "shell/services/config_getters.h"
#include "shell/services/dialog_controls.h"
#include "shell/services/dialog_templates.h"
#include "shell/services/font_choice.h"
#include "shell/services/main_window.h"
#include "shell/services/platform_services.h"
#include "shell/services/registry.h"
#include "shell/services/setting_words.h"
#include "shell/startup.h"
#include "sound/sound_slots.h"

namespace {

using platform::TLParam;
using platform::TLResult;
using platform::TWParam;

// OpenPages compares the configured client width with this: 1280 or more asks GetScreenPage for
// its half-HD form, 1279 or less for the other.
constexpr int kHalfHdWidth = 1280;
// Tab order: 0 speed, 1 volume, 2 screen, 3 font.
constexpr int kSpeedTab = 0;
constexpr int kVolumeTab = 1;
constexpr int kScreenTab = 2;
constexpr int kFontTab = 3;
// OK and Cancel reach the pages in this order.
constexpr int kPageOrder[kAllSetupTabCount] = {kVolumeTab, kScreenTab, kSpeedTab, kFontTab};

// Set in WM_INITDIALOG before the pages are created and cleared when DialogBox returns. The pages
// post their right-click Cancel to it, so it must name the dialog, not a page.
TWindowHandle AllSetupDialog = platform::kNoWindow;
// Indexed by tab number, the same number that CONFIG_LASTPAGE stores; renumbering the tabs would
// make a stored value reopen a different page. A slot holds kNoWindow before OpenPages and again
// after ClosePages, so users of a slot test it first.
TWindowHandle Pages[kAllSetupTabCount] = {};
// Rebuilt by MakeFontPagePreview from FontPageFace; callers elsewhere read it through
// GetFontPagePreview.
TPreviewFont FontPagePreview;
// The face the font page is showing, which may differ from the selected font until OK. It follows
// the list at each choice, and a Cancel leaves the selected font alone.
std::string FontPageFace;  // engine text

// What every page does alike: a right click is the dialog's Cancel. True
// when handled here.
bool HandlePageMessage(TWindowHandle page, uint32_t message, TWParam wParam) {
    if (message == platform::WM_RBUTTONDOWN) {
        // Posted rather than sent: the Cancel ends in this page's own DestroyWindow, which should
        // run only after the page's procedure has returned from the click.
        platform::PostMessage(AllSetupDialog, platform::WM_COMMAND, platform::IDCANCEL, 0);
        return true;
    }
    return false;
}

// The commands every page takes: OK applies the page's part through
// `accept` and Cancel does not, and after both the page goes away; the
// defaults button (1000) calls `showDefaults`. 0 for any other message.
TLResult HandlePageCommand(TWindowHandle page, uint32_t message, TWParam wParam, void (*accept)(TWindowHandle page),
                           void (*showDefaults)(TWindowHandle page)) {
    switch (GetDlgCommandId(message, wParam)) {
        case platform::IDOK:
            // The page's controls hold the player's choices, so they must be read before the
            // window is destroyed.
            accept(page);
            platform::DestroyWindow(page);
            return 1;
        case platform::IDCANCEL:
            platform::DestroyWindow(page);
            return 1;
        case 1000:
            showDefaults(page);
            return 1;
        default:
            return 0;
    }
}

// ---- speed page ----------------------------------------------------------------

// The sliders show a speed relative to the game's default (1000 = the
// default); a default of 0 shows 0 and keeps the setting.
int SpeedToSlider(int setting, int byDefault) {
    // With a default of 500, a setting of 1500 shows as 3000, three times the default. The product
    // is taken in 64 bits because a setting above about 2.1 million times 1000 would overflow an
    // int; the division drops any fraction.
    return byDefault != 0 ? static_cast<int>(static_cast<int64_t>(setting) * 1000 / byDefault) : 0;
}
void SliderToSpeed(int position, int byDefault, int32_t* setting) {
    // The reverse of SpeedToSlider: position 2000 with a default of 300 stores 600. With a default
    // of 0 there is no scale to convert by, so the setting is not touched.
    if (byDefault != 0) *setting = static_cast<int32_t>(static_cast<int64_t>(position) * byDefault / 1000);
}

// The quickload value alone decides for both boxes: at 2 the page opens without either of them,
// and OK writes neither registry value.
bool HasQuickAskBoxes() { return GetEnvQuickloadFailsafe() != 2; }

// Checks the boxes from the game's own defaults, where any value but 0 means checked. The page's
// opening goes by ReadQuickloadFailsafe and ReadQuicksaveFailsafe instead.
void ShowQuickAskDefaults(TWindowHandle page) {
    SetDlgChecked(page, kSpeedPageQuickloadAskId, GetEnvQuickloadFailsafe() != 0);
    SetDlgChecked(page, kSpeedPageQuicksaveAskId, GetEnvQuicksaveFailsafe() != 0);
}

// The three speeds go only into the setting words here; OpenAllSetupDialog calls WriteSpeedWords
// once the dialog has closed with OK. The skip and ask boxes have no setting word on this page and
// go straight to the registry.
void AcceptSpeedPage(TWindowHandle page) {
    TSettingWords& w = GetSettingWords();
    SliderToSpeed(platform::GetSliderPos(page, kSpeedPageEffectId), GetEnvEffectSpeed(), &w.effectSpeed);
    SliderToSpeed(platform::GetSliderPos(page, kSpeedPageMojiId), GetEnvMojiSpeed(), &w.mojiSpeed);
    SliderToSpeed(platform::GetSliderPos(page, kSpeedPageAutoId), GetEnvAutoSpeed(), &w.autoSpeed);
    StoreCtrlReadOnlyBox(page, kSpeedPageCtrlReadOnlyId);
    WriteProgramRegInt("KEEPFASTSKIP", IsDlgChecked(page, kSpeedPageKeepSkipId) ? 1 : 0);
    // When the boxes were removed at opening there is no choice to read, so the stored values stay
    // as they are.
    if (HasQuickAskBoxes()) {
        WriteProgramRegInt("QuickloadFailsafe", IsDlgChecked(page, kSpeedPageQuickloadAskId) ? 1 : 0);
        WriteProgramRegInt("QuicksaveFailsafe", IsDlgChecked(page, kSpeedPageQuicksaveAskId) ? 1 : 0);
    }
}

// Changes only the controls, so a Cancel afterwards drops it all. 1000 is the default on the
// sliders' relative scale whatever the game's own speeds are. The keep-skip box goes back to its
// stored value rather than to a fixed one.
void ShowSpeedPageDefaults(TWindowHandle page) {
    platform::SetSliderPos(page, kSpeedPageEffectId, 1000);
    platform::SetSliderPos(page, kSpeedPageMojiId, 1000);
    platform::SetSliderPos(page, kSpeedPageAutoId, 1000);
    SetDlgChecked(page, kSpeedPageCtrlReadOnlyId, GetEnvCtrlKeyDef() == 1);
    SetDlgChecked(page, kSpeedPageKeepSkipId, ReadProgramRegInt("KEEPFASTSKIP", 0) != 0);
    ShowQuickAskDefaults(page);
}

TLResult SpeedPageProc(TWindowHandle page, uint32_t message, TWParam wParam, TLParam) {
    if (HandlePageMessage(page, message, wParam)) return 1;
    TSettingWords& w = GetSettingWords();
    if (message == platform::WM_INITDIALOG) {
        InitDlgSlider(page, kSpeedPageEffectId, 5000, SpeedToSlider(w.effectSpeed, GetEnvEffectSpeed()));
        InitDlgSlider(page, kSpeedPageMojiId, 5000, SpeedToSlider(w.mojiSpeed, GetEnvMojiSpeed()));
        InitDlgSlider(page, kSpeedPageAutoId, 5000, SpeedToSlider(w.autoSpeed, GetEnvAutoSpeed()));
        ShowCtrlReadOnlyBox(page, kSpeedPageCtrlReadOnlyId);
        SetDlgChecked(page, kSpeedPageKeepSkipId, ReadProgramRegInt("KEEPFASTSKIP", 0) != 0);
        if (HasQuickAskBoxes()) {
            SetDlgChecked(page, kSpeedPageQuickloadAskId, ReadQuickloadFailsafe() != 0);
            SetDlgChecked(page, kSpeedPageQuicksaveAskId, ReadQuicksaveFailsafe() != 0);
        } else {
            // Both boxes are taken off the page, not just disabled; AcceptSpeedPage makes the same
            // HasQuickAskBoxes test before it reads them.
            platform::DestroyDlgItem(page, kSpeedPageQuickloadAskId);
            platform::DestroyDlgItem(page, kSpeedPageQuicksaveAskId);
        }
        return 1;
    }
    return HandlePageCommand(page, message, wParam, AcceptSpeedPage, ShowSpeedPageDefaults);
}

// ---- volume page ---------------------------------------------------------------

constexpr TSettingSwitch kVolumePageSwitches[] = {
    {kVolumePageMaleOffId, &TSettingWords::talkMale, true},
    {kVolumePageFemaleOffId, &TSettingWords::talkFemale, true},
    {kVolumePageMusicOffId, &TSettingWords::playMusic, true},
    {kVolumePageSoundOffId, &TSettingWords::playSound, true},
    {kVolumePageVoiceStopId, &TSettingWords::voiceContinue, true},
    {kVolumePagePanningId, &TSettingWords::voicePanning, false},
    {kVolumePageMusicdownOnId, &TSettingWords::voiceMusicdown, false},
};

// The one table serves both directions: this shows the words in the boxes, and AcceptVolumePage
// reads the boxes back through the same rows.
void ShowVolumeSwitches(TWindowHandle page) { ShowSettingSwitches(page, kVolumePageSwitches); }

// Puts the slider positions into the words unscaled, as they run on the same 0 to 1000 scale the
// page opened them with. The registry writes and ApplySoundEnable follow in OpenAllSetupDialog,
// after every page has taken its OK.
void AcceptVolumePage(TWindowHandle page) {
    TSettingWords& w = GetSettingWords();
    w.musicVolume = platform::GetSliderPos(page, kVolumePageMusicId);
    w.voiceVolume = platform::GetSliderPos(page, kVolumePageVoiceId);
    w.soundVolume = platform::GetSliderPos(page, kVolumePageSoundId);
    w.voiceMusicdownVol = platform::GetSliderPos(page, kVolumePageMusicdownId);
    ReadSettingSwitches(page, kVolumePageSwitches);
}

void ShowVolumePageDefaults(TWindowHandle page) {
    TSettingWords& w = GetSettingWords();
    // The switches take their defaults at once (a Cancel then keeps
    // them for this run, unwritten); the volumes only on OK.
    TakeDefaultSoundSwitches();
    w.voicePanning = GetEnvIsVoicePanning();
    w.voiceContinue = 1;
    w.voiceMusicdown = 0;
    // Unlike the three volumes below, this level goes into its word at once, and its slider is
    // then set from the word.
    w.voiceMusicdownVol = 500;
    platform::SetSliderPos(page, kVolumePageMusicId, GetEnvMusicVol());
    platform::SetSliderPos(page, kVolumePageVoiceId, GetEnvVoiceVol());
    platform::SetSliderPos(page, kVolumePageSoundId, GetEnvSoundVol());
    platform::SetSliderPos(page, kVolumePageMusicdownId, w.voiceMusicdownVol);
    // Shows what the words hold, so it has to come after the switch defaults above have been
    // stored.
    ShowVolumeSwitches(page);
    // Reads the slider just set, so the default music level is heard straight away, before any OK.
    ApplyMusicVolume(platform::GetSliderPos(page, kVolumePageMusicId));
}

TLResult VolumePageProc(TWindowHandle page, uint32_t message, TWParam wParam, TLParam) {
    if (HandlePageMessage(page, message, wParam)) return 1;
    TSettingWords& w = GetSettingWords();
    if (message == platform::WM_INITDIALOG) {
        InitDlgSlider(page, kVolumePageMusicId, 1000, w.musicVolume);
        InitDlgSlider(page, kVolumePageVoiceId, 1000, w.voiceVolume);
        InitDlgSlider(page, kVolumePageSoundId, 1000, w.soundVolume);
        InitDlgSlider(page, kVolumePageMusicdownId, 1000, w.voiceMusicdownVol);
        ShowVolumeSwitches(page);
        LabelVoiceSwitches(page, kVolumePageMaleOffId, kVolumePageFemaleOffId);
        return 1;
    }
    if (message == platform::WM_HSCROLL) {
        // The notice does not name its slider: the music level is applied
        // whichever moved.
        ApplyMusicVolume(platform::GetSliderPos(page, kVolumePageMusicId));
        return 1;
    }
    return HandlePageCommand(page, message, wParam, AcceptVolumePage, ShowVolumePageDefaults);
}

// ---- screen page ---------------------------------------------------------------

TScreenModeList ScreenPageModes;
// The position in this list is the window size number: 0 is 1280, 1 is 1024 and 2 is 800.
// GetWindowReduction is compared with it and StoreWindowSize receives it, so the order must not
// change.
constexpr int kScreenPageSizeIds[] = {kScreenPageSize1280Id, kScreenPageSize1024Id, kScreenPageSize800Id};

// Asks the page itself whether it has the radios, since the template depends on the client width;
// opening and OK then agree without a flag of their own.
bool HasSizeRadios(TWindowHandle page) { return platform::HasDlgItem(page, kScreenPageSize1280Id); }

// Shows the mode the window is in now, not a stored wish; the defaults button uses it too, so it
// undoes an unconfirmed choice.
void ShowScreenModeRadios(TWindowHandle page) {
    platform::CheckRadioButton(page, kScreenPageWindowId, kScreenPageFullId,
                               IsFullScreen() != 0 ? kScreenPageFullId : kScreenPageWindowId);
}

// The list's entry of the stored wide mode, else the first.
int StoredWideEntry() {
    // If the third entry is the first whose type equals GetFullScreenWide, the result is 2. No
    // match, or an empty list, gives 0.
    for (size_t k = 0; k < ScreenPageModes.entries.size(); ++k)
        if (ScreenPageModes.entries[k].type == GetFullScreenWide()) return static_cast<int>(k);
    return 0;
}

void AcceptScreenPage(TWindowHandle page) {
    const int index = platform::ComboGetSelection(page, kScreenPageModeListId);
    // With nothing selected the index is negative; the fit and the mode are then left as stored,
    // while the rest of the page is still applied.
    if (index >= 0 && static_cast<size_t>(index) < ScreenPageModes.entries.size()) {
        const TScreenModeEntry entry = ScreenPageModes.entries[static_cast<size_t>(index)];
        // HasFitOption is tested first because the fit box is destroyed at opening when there is
        // no such option; the fit is then stored as off.
        StoreScreenFit(entry, HasFitOption() && IsDlgChecked(page, kScreenPageFitId));
        StoreScreenMode(entry);
    }
    RequestScreenMode(IsDlgChecked(page, kScreenPageFullId) ? 1 : 0);
    if (HasSizeRadios(page)) {
        // Stays -1 if no radio is checked, and is handed on like that.
        int size = -1;
        for (int k = 0; k < 3; ++k)
            if (IsDlgChecked(page, kScreenPageSizeIds[k])) size = k;
        StoreWindowSize(size);
    }
    SetTopmost(IsDlgChecked(page, kScreenPageTopmostId) ? 1 : 0);
    SetTopmost(-1);
    WriteProgramRegInt("SaveScreenpos", IsDlgChecked(page, kScreenPageSavePosId) ? 1 : 0);
}

// The mode list and the window/full radios return to the values in force, while topmost off and
// saved position on are fixed defaults. The fit box and the size radios keep what the player set.
void ShowScreenPageDefaults(TWindowHandle page) {
    platform::ComboSetSelection(page, kScreenPageModeListId, StoredWideEntry());
    ShowScreenModeRadios(page);
    SetDlgChecked(page, kScreenPageTopmostId, false);
    SetDlgChecked(page, kScreenPageSavePosId, true);
}

TLResult ScreenPageProc(TWindowHandle page, uint32_t message, TWParam wParam, TLParam) {
    if (HandlePageMessage(page, message, wParam)) return 1;
    if (message == platform::WM_INITDIALOG) {
        // Built anew at each opening. Row k of the combo box is entries[k], and AcceptScreenPage
        // relies on that to turn the selection back into an entry, so the rows must be added in
        // list order and stay unsorted.
        ScreenPageModes = BuildScreenModeList(false);
        for (const TScreenModeEntry& entry : ScreenPageModes.entries)
            platform::ComboAddStringUtf8(page, kScreenPageModeListId, entry.label);
        platform::ComboSetSelection(page, kScreenPageModeListId, ScreenPageModes.selected);
        ShowScreenModeRadios(page);
        SetDlgChecked(page, kScreenPageTopmostId, IsTopmost() != 0);
        SetDlgChecked(page, kScreenPageSavePosId, ReadSaveScreenpos() != 0);
        if (HasFitOption())
            SetDlgChecked(page, kScreenPageFitId, GetFullScreenFit() != 0);
        else
            platform::DestroyDlgItem(page, kScreenPageFitId);
        if (HasSizeRadios(page)) {
            const int reduction = GetWindowReduction();
            // A reduction of 1 checks the 1024 radio and clears the other two; a value outside 0
            // to 2 leaves all three clear.
            for (int k = 0; k < 3; ++k) SetDlgChecked(page, kScreenPageSizeIds[k], k == reduction);
            // A size wider than the screen cannot be picked: on a screen 1100 wide, 1280 is
            // disabled and 1024 stays enabled. The 800 radio is not limited.
            platform::EnableDlgItem(page, kScreenPageSize1280Id, GetScreenWidth() >= 1280);
            platform::EnableDlgItem(page, kScreenPageSize1024Id, GetScreenWidth() >= 1024);
        }
        return 1;
    }
    return HandlePageCommand(page, message, wParam, AcceptScreenPage, ShowScreenPageDefaults);
}

// ---- font page -----------------------------------------------------------------

void MakeFontPagePreview() {
    // The pitch and width follow the selected font's proportional flag, not the face just picked
    // in the list: 10 wide and variable if it is set, else 12 and fixed. FontPageFace must already
    // hold the wanted face, as it is copied in here.
    const bool proportional = GetSelectedFontFace().proportional != 0;
    FontPagePreview = TPreviewFont{};
    FontPagePreview.width = proportional ? 10 : 12;
    FontPagePreview.pitch = proportional ? platform::kPitchVariable : platform::kPitchFixed;
    FontPagePreview.charSet = 128;
    FontPagePreview.face = FontPageFace;
}

// The two lines take different encodings: the face name is engine text, the sample is UTF-8, hence
// the two setters.
void PaintFontPage(TWindowHandle page) {
    platform::SetDlgItemText(page, kFontPageNameLineId, FontPageFace);
    platform::SetDlgItemTextUtf8(page, kFontPageSampleLineId, GetFontSampleText(FontPageFace));
}

// Takes the face from the list's selection and passes the current proportional flag back
// unchanged. With nothing selected the face stays as it was, but the four style boxes are still
// written.
void AcceptFontPage(TWindowHandle page) {
    const int index = platform::ComboGetSelection(page, kFontPageComboId);
    if (index >= 0)
        SetSelectedFontFace(platform::ComboGetText(page, kFontPageComboId, index).c_str(),
                            GetSelectedFontFace().proportional);
    WriteProgramRegInt("FontAnti", IsDlgChecked(page, kFontPageAntiId) ? 1 : 0);
    WriteProgramRegInt("FontShadow", IsDlgChecked(page, kFontPageShadowId) ? 1 : 0);
    WriteProgramRegInt("Fuchidori", IsDlgChecked(page, kFontPageEdgeId) ? 1 : 0);
    WriteProgramRegInt("FontBold", IsDlgChecked(page, kFontPageBoldId) ? 1 : 0);
}

// Resets only the style boxes; the chosen face stays, and nothing is stored before OK.
void ShowFontPageDefaults(TWindowHandle page) {
    SetDlgChecked(page, kFontPageAntiId, true);
    SetDlgChecked(page, kFontPageShadowId, true);
    SetDlgChecked(page, kFontPageEdgeId, true);
    SetDlgChecked(page, kFontPageBoldId, false);
}

TLResult FontPageProc(TWindowHandle page, uint32_t message, TWParam wParam, TLParam) {
    if (HandlePageMessage(page, message, wParam)) return 1;
    if (message == platform::WM_INITDIALOG) {
        // Starts again from the selected font, so a face browsed in an earlier, cancelled dialog
        // does not show up here.
        FontPageFace = GetSelectedFontFace().face;
        FillFontFaceList(page, kFontPageComboId, FontPageFace);
        SetDlgChecked(page, kFontPageAntiId, ReadFontAnti() != 0);
        SetDlgChecked(page, kFontPageShadowId, ReadFontShadow() != 0);
        SetDlgChecked(page, kFontPageEdgeId, ReadFuchidori() != 0);
        SetDlgChecked(page, kFontPageBoldId, ReadFontBold() != 0);
        PaintFontPage(page);
        return 1;
    }
    const int id = GetDlgCommandId(message, wParam);
    // A combo box puts its notice code in the high word of wParam, so both parts are checked;
    // other notices from the list fall through to HandlePageCommand, which ignores them unless the
    // id is one of its own.
    if (id == kFontPageComboId && platform::HighWord(wParam) == platform::CBN_SELCHANGE) {
        const int index = platform::ComboGetSelection(page, kFontPageComboId);
        // Must come before the two calls below, which both work from FontPageFace. Without a
        // selection the last face stays.
        if (index >= 0) FontPageFace = platform::ComboGetText(page, kFontPageComboId, index);
        MakeFontPagePreview();
        PaintFontPage(page);
        return 1;
    }
    return HandlePageCommand(page, message, wParam, AcceptFontPage, ShowFontPageDefaults);
}

// ---- the dialog ----------------------------------------------------------------

void ShowSelectedPage(TWindowHandle dialog) {
    // All the pages exist for as long as the dialog is open, so switching tabs only shows one and
    // hides the others, and unconfirmed choices on a hidden page survive. If no tab is selected,
    // every page is hidden.
    const int selected = platform::TabGetSelection(dialog, kAllSetupTabId);
    for (int k = 0; k < kAllSetupTabCount; ++k)
        if (Pages[k] != platform::kNoWindow) platform::ShowWindow(Pages[k], k == selected);
}

// Fits every page to the tab's display area. The area comes as edges and MoveWindow wants a size:
// a left of 10 and a right of 410 give a width of 400. Empty slots are skipped, so a WM_SIZE that
// arrives before OpenPages does no harm.
void LayOutPages(TWindowHandle dialog) {
    platform::TRect client{};
    if (!platform::GetClientRect(dialog, &client)) return;
    const TDialogItem area = GetAllSetupPageArea(client.right - client.left, client.bottom - client.top);
    for (TWindowHandle page : Pages)
        if (page != platform::kNoWindow)
            platform::MoveWindow(page, area.left, area.top, area.right - area.left, area.bottom - area.top);
}

// Creates all four pages up front, shown or not, because OK is sent to each one and each applies
// its own controls.
void OpenPages(TWindowHandle dialog) {
    const bool halfHd = GetEnvClientWidth() >= kHalfHdWidth;
    Pages[kVolumeTab] = platform::CreateChildDialog(dialog, MakeDialogTemplate(GetVolumePage()), VolumePageProc);
    Pages[kScreenTab] = platform::CreateChildDialog(dialog, MakeDialogTemplate(GetScreenPage(halfHd)), ScreenPageProc);
    Pages[kSpeedTab] = platform::CreateChildDialog(dialog, MakeDialogTemplate(GetSpeedPage()), SpeedPageProc);
    Pages[kFontTab] = platform::CreateChildDialog(dialog, MakeDialogTemplate(GetFontPage()), FontPageProc);
}

// SendMessage returns only when the page has handled the command, so on OK every page has applied
// its part and destroyed itself before EndDialog. The slot is emptied afterwards because its
// handle is then dead.
void ClosePages(TWindowHandle dialog, int command) {
    for (int tab : kPageOrder) {
        if (Pages[tab] != platform::kNoWindow && platform::IsWindow(Pages[tab]))
            platform::SendMessage(Pages[tab], platform::WM_COMMAND, static_cast<TWParam>(command), 0);
        Pages[tab] = platform::kNoWindow;
    }
    // Written on Cancel as well as on OK, and before EndDialog, while the tab control can still be
    // asked.
    WriteProgramRegInt("CONFIG_LASTPAGE", platform::TabGetSelection(dialog, kAllSetupTabId));
    platform::EndDialog(dialog, command);
}

TLResult AllSetupDialogProc(TWindowHandle dialog, uint32_t message, TWParam wParam, TLParam lParam) {
    switch (message) {
        case platform::WM_INITDIALOG: {
            // Comes before OpenPages so that a page never has a window while this handle is still
            // empty.
            AllSetupDialog = dialog;
            CenterWindow(dialog, GetMainWindow());
            for (int k = 0; k < kAllSetupTabCount; ++k) platform::TabInsertItem(dialog, kAllSetupTabId, GetAllSetupTabText(k));
            OpenPages(dialog);
            const int last = ReadProgramRegInt("CONFIG_LASTPAGE", 0);
            // A stored page outside 0 to 3 falls back to the first tab; 7, for instance, opens the
            // speed page.
            platform::TabSetSelection(dialog, kAllSetupTabId, last >= 0 && last < kAllSetupTabCount ? last : 0);
            LayOutPages(dialog);
            // Selecting a tab from code raises no TCN_SELCHANGE, so the first page has to be shown
            // here explicitly.
            ShowSelectedPage(dialog);
            return 1;
        }
        case platform::WM_SIZE:
            LayOutPages(dialog);
            return 1;
        case platform::WM_NOTIFY: {
            // For WM_NOTIFY, lParam points to the notice's header. Only a selection change of this
            // dialog's tab control is taken; the rest return 0 as unhandled.
            const auto* header = reinterpret_cast<const platform::TNotifyHeader*>(lParam);
            if (header == nullptr || header->controlId != kAllSetupTabId || header->code != platform::TCN_SELCHANGE)
                return 0;
            ShowSelectedPage(dialog);
            return 1;
        }
        case platform::WM_RBUTTONDOWN:
            platform::PostMessage(dialog, platform::WM_COMMAND, platform::IDCANCEL, 0);
            return 1;
        case platform::WM_COMMAND: {
            const int id = static_cast<int>(platform::LowWord(wParam));
            if (id == platform::IDOK || id == platform::IDCANCEL) {
                ClosePages(dialog, id);
                return 1;
            }
            // The defaults button leaves the dialog open, and the hidden pages keep their current
            // choices.
            if (id == 1000) {
                const int selected = platform::TabGetSelection(dialog, kAllSetupTabId);
                if (selected >= 0 && selected < kAllSetupTabCount && Pages[selected] != platform::kNoWindow)
                    platform::SendMessage(Pages[selected], platform::WM_COMMAND, 1000, 0);
                return 1;
            }
            return 0;
        }
        default:
            return 0;
    }
}

// Sets the face before building the preview, which copies it, so GetFontPagePreview has the
// selected font even if the player never touches the list. The script gets 0 whether the dialog
// ended with OK or Cancel.
int AllSetupBuiltin(int) {
    FontPageFace = GetSelectedFontFace().face;
    MakeFontPagePreview();
    OpenAllSetupDialog();
    PushInt(0);
    return 0;
}

const TBuiltinEntry kAllSetupBuiltins[] = {
    PlainBuiltin("all_setup_dialog", AllSetupBuiltin),
};

}  // namespace

int OpenAllSetupDialog() {
    CallDialogHook();
    // Modal: returns only after ClosePages has ended the dialog, with the command that closed it.
    // On OK the setting words are already up to date by then.
    const int result = static_cast<int>(
        platform::DialogBox(GetMainWindow(), MakeDialogTemplate(GetAllSetupDialog()), AllSetupDialogProc));
    AllSetupDialog = platform::kNoWindow;
    for (TWindowHandle& page : Pages) page = platform::kNoWindow;
    // Past this point the words are written out, so a Cancel or a dialog that failed to open
    // leaves the stored volumes, switches and speeds alone.
    if (result != platform::IDOK) return result;
    const TSettingWords& w = GetSettingWords();
    WriteVolumeWords();
    WriteSettingWord("VoiceContinue", w.voiceContinue);
    WriteSettingWord("VoicePanning", w.voicePanning);
    WriteSettingWord("VoiceMusicdown", w.voiceMusicdown);
    WriteSettingWord("VoiceMusicdownVol", w.voiceMusicdownVol);
    ApplySoundEnable();
    WriteSpeedWords();
    return result;
}

// Refers to the one shared object, which the next choice in the font list overwrites; copy it to
// keep a particular state.
const TPreviewFont& GetFontPagePreview() { return FontPagePreview; }

void RegisterAllSetupBuiltins() { RegisterBuiltins(kAllSetupBuiltins); }

// Writes the number of entries through count, which must not be null; the table itself is static
// and stays valid for the whole run.
const TBuiltinEntry* GetAllSetupBuiltins(size_t* count) {
    *count = sizeof kAllSetupBuiltins / sizeof kAllSetupBuiltins[0];
    return kAllSetupBuiltins;
}
