// The user-data folder's paths at start-up: the documents-folder location
// with safe folder names, and creating a folder path.
#include <string>

#include "platform/file_system.h"
#include "platform/text_codec.h"
#include "shell/services/config_getters.h"
#include "shell/startup.h"

std::string MakeMyDocumentsDataDir(const std::string& documentsFolder) {
    // The getters refuse every INSTFOL/INSTTO value that is not one plain
    // folder name, so the join cannot leave the documents folder.
    return documentsFolder + "/" + platform::ToUtf8(GetEnvInstFol()) + "/" + platform::ToUtf8(GetEnvInstTo());
}

int CreateFolderPath(const char* hostPath) {
    if (hostPath == nullptr || hostPath[0] == '\0') return 1;
    return platform::MakeDirectories(hostPath) ? 0 : 1;
}

