// The archive names start-up registers, in their exact order, and the run
// mode the update and fast-data names decide.
#include <string>
#include <vector>

#include "engine/archives.h"
#include "engine/errors.h"
#include "shell/dev_cache.h"
#include "shell/startup.h"

namespace {

// A group counts down from 12 to 1 and ends with the bare name.
void AddCountdownGroup(std::vector<TArchiveRegistration>* list, const char* base, int audioOnly, bool cache) {
    for (int i = 12; i >= 1; --i) list->push_back({std::string(base) + std::to_string(i), audioOnly, cache});
    list->push_back({base, audioOnly, cache});
}

}  // namespace

std::vector<TArchiveRegistration> GetUpdateArchiveList() {
    std::vector<TArchiveRegistration> list;
    // There is no eleventh update name: "hollowmere" takes its place.
    list.push_back({"update12", 0, false});
    list.push_back({"hollowmere", 0, false});
    for (int i = 10; i >= 1; --i) list.push_back({"update" + std::to_string(i), 0, false});
    list.push_back({"update", 0, false});
    AddCountdownGroup(&list, "fastdata", 0, false);
    return list;
}

std::vector<TArchiveRegistration> GetRemainingArchiveList() {
    std::vector<TArchiveRegistration> list;
    AddCountdownGroup(&list, "scenario", 0, false);
    AddCountdownGroup(&list, "data", 0, true);
    AddCountdownGroup(&list, "slowdata", 0, true);
    AddCountdownGroup(&list, "stream", 1, true);
    AddCountdownGroup(&list, "voice", 1, true);
    return list;
}

void RegisterUpdateArchives() {
    UpdateReleaseMode(-2);
    for (const TArchiveRegistration& entry : GetUpdateArchiveList()) {
        UpdateReleaseMode(RegisterArchive(entry.name.c_str(), entry.audioOnly));
    }
    if (GetReleaseMode() == -2) UpdateReleaseMode(2);
}

void RegisterRemainingArchives() {
    for (const TArchiveRegistration& entry : GetRemainingArchiveList()) {
        if (entry.developmentCache) CacheArchiveOnDisk(entry.name.c_str());
        RegisterArchive(entry.name.c_str(), entry.audioOnly);
    }
}
