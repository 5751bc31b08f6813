// The user-data folder's paths at start-up: the documents-folder location
// with safe folder names, and creating a folder path.
#include <string>

#include "platform/file_system.h"
#include "platform/text_codec.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/startup.h"

namespace {

// Each level of a nested name becomes one host folder.
void AppendFolders(std::string* path, const char* nestedName) {
    for (const std::string& level : SplitNamePath(nestedName)) *path += "/" + platform::ToUtf8(level);
}

}  // namespace

std::string MakeMyDocumentsDataDir(const std::string& documentsFolder) {
    // The getters refuse every INSTFOL/INSTTO value that could climb out,
    // so the join cannot leave the documents folder.
    std::string folder = documentsFolder;
    AppendFolders(&folder, GetEnvInstFol());
    AppendFolders(&folder, GetEnvInstTo());
    return folder;
}

int CreateFolderPath(const char* hostPath) {
    if (hostPath == nullptr || hostPath[0] == '\0') return 1;
    return platform::MakeDirectories(hostPath) ? 0 : 1;
}

