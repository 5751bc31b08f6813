// Fuzz target: a save file of arbitrary bytes (given without its 40,000
// backlog bytes, which are put back as zeros at their place). It is either
// refused whole or loaded into the machine; the slot queries read it
// without reading past it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/objects.h"
#include "engine/threads.h"
#include "engine/user_data_path.h"
#include "engine/variables.h"
#include "graphics/backlog.h"
#include "graphics/pages.h"
#include "platform/headless/headless_control.h"
#include "shell/program_hooks.h"
#include "shell/save_files.h"
#include "shell/save_point.h"
#include "tests/support/scratch.h"
#include "tools/assembler.h"
#include "tools/object_writer.h"

namespace {

constexpr size_t kBacklogAt = 1952;

// The object the seeds' frames name: "GOLD.LMO" with code past offset 8.
void LoadGoldObject() {
    TAssembly assembly;
    if (!Assemble(".func helper\n PushIntConst 0\n ReturnFromFunction\n.entry\n CallBuiltinDrop save_point 0\n"
                  "again:\n PushIntConst -1\n CallBuiltinDrop wait 1\n Jump again\n",
                  &assembly))
        std::abort();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!WriteObjectBytes(assembly, TObjectWriteOptions{}, &bytes, &error)) std::abort();
    if (LoadScriptObjectFromBytes("gold", bytes.data(), bytes.size()) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string kFolder = [] {
        const std::string folder = MakeScratchFolder("fuzz-save");
        SetUserDataDir(folder.c_str());
        InstallProgramHooks();
        LoadGoldObject();
        ReserveVariableTable(GetGlobalVars(), 1024);
        return folder;
    }();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= kBacklogAt) bytes.insert(kBacklogAt, kBacklogBufferSize, '\0');
    WriteWholeFile(kFolder + "/savedata/lumeto_0001.sav", bytes);
    platform::HeadlessClearShownBoxes();

    TScriptThread* thread = NewThread(0);
    SwitchThread(thread);
    bool missing = false;
    if (PrepareLoad("savedata\\lumeto_0001.sav", &missing)) {
        if (ApplyLoad() != 1) std::abort();
    }
    (void)GetSlotComment(1);
    (void)GetSlotDate(1);
    TPage* page = NewPage(64, 48, 0);
    (void)CopySlotThumbnail(1, page, 3, 2);
    FreePage(page, 1);

    ReleaseSavePointGlobals();
    ReleaseSavePointThreadGlobals();
    ReleaseSavePointLocals();
    FreeSaveThumbnail();
    ResetSaveFiles();
    FreeAllThreads();
    ClearVariableTable(GetGlobalVars());
    return 0;
}
