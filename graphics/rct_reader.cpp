// RCT and RC8 pictures (see rct_reader.h). The decoders and header queries
// are not built yet: no RCT or RC8 file gives a picture or a size, and the
// first use says so once. The difference base name is plain state that the
// picture cache reads after every RCT read.
#include "graphics/rct_reader.h"

#include <cstdio>

#include "engine/debug_log.h"
#include "platform/code_page_text.h"

namespace {

bool NoticeGiven = false;
// At most 259 bytes, as a path buffer holds.
char DiffBaseName[260] = "";

void SayNotBuilt() {
    if (NoticeGiven) return;
    NoticeGiven = true;
    const char* notice = "lumeto: the RCT and RC8 readers are not built yet; such files give no picture";
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

}  // namespace

int GetRcWidth(const char*) {
    SayNotBuilt();
    return 0;
}

int GetRcHeight(const char*) {
    SayNotBuilt();
    return 0;
}

TPage* LoadRc8(const char*) {
    SayNotBuilt();
    DiffBaseName[0] = '\0';
    return nullptr;
}

TPage* LoadRct(const char*) {
    SayNotBuilt();
    DiffBaseName[0] = '\0';
    return nullptr;
}

void SetDiffBaseName(const char* name) { platform::CopyTextBounded(DiffBaseName, sizeof DiffBaseName, name); }

const char* GetDiffBaseName() { return DiffBaseName; }

void SetPictureKey(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    SayNotBuilt();
}
