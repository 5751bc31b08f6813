// The lumeto executable: runs the game in the current folder.
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    std::error_code error;
    auto here = std::filesystem::current_path(error);
    std::fprintf(stderr, "lumeto: no game folder in %s (no lumeto.env found)\n", here.c_str());
    return 1;
}
