// The user-data folder's paths at start-up: the documents-folder location
// with safe folder names, and creating a folder path.
#include <filesystem>
#include <string>

#include "platform/text_codec.h"
#include "shell/startup.h"

namespace {

constexpr char kDefaultInstallFolder[] = "LumetoGames";

bool IsSafeFolderName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char byte : name) {
        if (byte < 32 || byte == '/' || byte == '\\' || byte == ':') return false;
    }
    return true;
}

}  // namespace

std::string MakeMyDocumentsDataDir(const std::string& documentsFolder, const char* instFol, const char* instTo) {
    std::string first = platform::ToUtf8(instFol != nullptr ? instFol : "");
    std::string second = platform::ToUtf8(instTo != nullptr ? instTo : "");
    if (!IsSafeFolderName(first)) first = kDefaultInstallFolder;
    if (!IsSafeFolderName(second)) second = kDefaultInstallFolder;
    return documentsFolder + "/" + first + "/" + second;
}

int CreateFolderPath(const char* hostPath) {
    if (hostPath == nullptr || hostPath[0] == '\0') return 1;
    std::error_code error;
    std::filesystem::create_directories(hostPath, error);
    return std::filesystem::is_directory(hostPath, error) ? 0 : 1;
}

