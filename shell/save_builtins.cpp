// The built-ins on save slots (see save_builtins.h).
#include "shell/save_builtins.h"

#include <string>

#include "engine/dispatcher.h"
#include "engine/inline_builtins.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "graphics/display.h"
#include "graphics/pages.h"
#include "shell/menu_state.h"
#include "shell/save_files.h"
#include "shell/save_point.h"

namespace {

// Runs with the arguments still on the stack, so the captured stack holds
// them and the resumed call finds them again after a load.
void SavePointBuiltin(int argumentCount, int discard) {
    // This is the stack depth below the arguments, taken before PushInt moves the stack pointer.
    // CleanUpBuiltinStack receives it once the result is on top.
    const int base = CurrentFrame->stackPointer - argumentCount;
    // The comment is set before the capture, so it is already in place when CaptureSavePoint runs.
    // Without an argument the comment is left as it was.
    if (argumentCount >= 1) SetSavePointComment(TextArgument(argumentCount, 0).c_str());
    CaptureSavePoint();
    PushInt(0);
    CleanUpBuiltinStack(base, discard);
}

int DoSaveBuiltin(int argumentCount) {
    const int slot = IntArgument(argumentCount, 0);
    // With the save menu disabled nothing is written and the load-requested flag keeps its value,
    // yet the script still gets 0.
    if (IsSaveMenuEnabled()) {
        // The first last-play save after a load would only repeat the save
        // just loaded.
        const bool lastPlay = slot < 0 || slot == 10001;
        // A numbered slot is written even right after a load. For slot 10001 or a negative one the
        // first call after a load only clears the flag, and the second call writes.
        if (!lastPlay || !IsLoadRequested()) WriteSaveFile(SlotFilePath(slot).c_str());
        SetLoadRequested(false);
    }
    PushInt(0);
    return 0;
}

int DoLoadBuiltin(int argumentCount) {
    PushInt(RequestLoad(SlotFilePath(IntArgument(argumentCount, 0)).c_str()) ? 0 : -1);
    return 0;
}

int DeleteSaveBuiltin(int argumentCount) {
    DeleteSave(IntArgument(argumentCount, 0));
    // The answer is -1 whatever DeleteSave did, so a script cannot tell from it whether a file was
    // there.
    PushInt(-1);
    return 0;
}

int CopySaveBuiltin(int argumentCount) {
    CopySave(IntArgument(argumentCount, 0), IntArgument(argumentCount, 1));
    PushInt(-1);
    return 0;
}

int GetSaveInfoBuiltin(int argumentCount) {
    PushString(GetSlotComment(IntArgument(argumentCount, 0)));
    return 0;
}

int SetSaveInfoBuiltin(int argumentCount) {
    SetSlotComment(IntArgument(argumentCount, 0), TextArgument(argumentCount, 1).c_str());
    PushInt(0);
    return 0;
}

int GetSaveTimeBuiltin(int argumentCount) {
    PushString(GetSlotDate(IntArgument(argumentCount, 0)));
    return 0;
}

int CaptureThumbnailBuiltin(int argumentCount) {
    const int width = IntArgument(argumentCount, 0);
    const int height = IntArgument(argumentCount, 1);
    // With two arguments the display page is the source; a third argument names another page by
    // its number.
    const TPage* page =
        argumentCount >= 3 ? FindPage(static_cast<uint32_t>(IntArgument(argumentCount, 2))) : GetDisplayPage();
    CaptureThumbnail(width, height, page);
    PushInt(0);
    return 0;
}

int CopyThumbnailBuiltin(int argumentCount) {
    TPage* page = FindPage(static_cast<uint32_t>(IntArgument(argumentCount, 1)));
    // Here the script gets CopySlotThumbnail's own result, whereas capture_thumbnail answers 0 in
    // every case.
    PushInt(CopySlotThumbnail(IntArgument(argumentCount, 0), page, IntArgument(argumentCount, 2),
                              IntArgument(argumentCount, 3)));
    return 0;
}

// The switches scripts turn saving on and off with; each answers the
// switch's previous state where it turns it off.
int SaveDisableBuiltin(int) {
    // The state is read before it is switched off, so a second save_disable in a row answers 0.
    PushInt(IsSavePointEnabled() ? 1 : 0);
    SetSavePointEnabled(false);
    return 0;
}

int SaveEnableBuiltin(int) {
    SetSavePointEnabled(true);
    PushInt(0);
    return 0;
}

int SaveMenuDisableBuiltin(int) {
    // The old state is pushed first, then changed, and UpdateMenuState comes last so that it runs
    // with the new setting in force.
    PushInt(IsSaveMenuEnabled() ? 1 : 0);
    SetSaveMenuEnabled(false);
    UpdateMenuState();
    return 0;
}

int SaveMenuEnableBuiltin(int) {
    SetSaveMenuEnabled(true);
    UpdateMenuState();
    PushInt(0);
    return 0;
}

int IsSaveMenuDisableBuiltin(int) {
    // The sense is inverted: 1 means the save menu is disabled.
    PushInt(IsSaveMenuEnabled() ? 0 : 1);
    return 0;
}

// save_point is the one FrameBuiltin: its handler takes the discard flag and cleans the stack
// itself. The plain handlers push one result and return 0. The names ending in "$" push a string,
// the others a number.
constexpr TBuiltinEntry kSaveBuiltins[] = {
    PlainBuiltin("save_disable", SaveDisableBuiltin),
    PlainBuiltin("save_enable", SaveEnableBuiltin),
    PlainBuiltin("save_menu_disable", SaveMenuDisableBuiltin),
    PlainBuiltin("save_menu_enable", SaveMenuEnableBuiltin),
    PlainBuiltin("is_save_menu_disable", IsSaveMenuDisableBuiltin),
    FrameBuiltin("save_point", SavePointBuiltin),
    PlainBuiltin("do_save", DoSaveBuiltin),
    PlainBuiltin("do_load", DoLoadBuiltin),
    PlainBuiltin("delete_save", DeleteSaveBuiltin),
    PlainBuiltin("copy_save", CopySaveBuiltin),
    PlainBuiltin("get_save_info$", GetSaveInfoBuiltin),
    PlainBuiltin("set_save_info", SetSaveInfoBuiltin),
    PlainBuiltin("get_save_time$", GetSaveTimeBuiltin),
    PlainBuiltin("capture_thumbnail", CaptureThumbnailBuiltin),
    PlainBuiltin("copy_thumbnail", CopyThumbnailBuiltin),
};

}  // namespace

void RegisterSaveBuiltins() { RegisterBuiltins(kSaveBuiltins); }
