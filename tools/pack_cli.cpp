// lumeto-pack: packs files into a ".arc" archive or copies them into a data
// folder; damage switches produce broken archives for tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/path_resolver.h"
#include "platform/text_codec.h"
#include "tools/archive_packer.h"

namespace {

// Reads the command line, loads every input into memory, then writes them all as one archive or
// into one folder. Nothing is written until the arguments have been checked and all inputs loaded,
// and an archive without damage switches must also pass ArchiveFault. The exit code is 2 for a
// usage error, 1 for an input or output failure and 0 on success.
void PrintUsage() {
    std::fprintf(stderr,
                 "usage: lumeto-pack [--format v1|v2|v3] --out FILE.arc [damage...] INPUT...\n"
                 "       lumeto-pack --folder DIR INPUT...\n"
                 "INPUT is a file or a folder (its files, not its subfolders).\n"
                 "damage: --wrong-magic --short-index --count-too-large --offset-past-end\n"
                 "        --decreasing-offsets --unsorted --sentinel-shift=N --length-change=N\n");
}

// Appends to `files`: a folder goes through ReadPackFolder, a file becomes one entry named by the
// part after its last '/'. For example, "data/a.txt" is stored as "a.txt", so the path given on
// the command line does not reach the entry name.
bool AddInput(const std::string& input, std::vector<TPackFile>* files) {
    if (platform::IsDirectory(input)) return ReadPackFolder(input, files);
    size_t slash = input.rfind('/');
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    FILE* file = std::fopen(input.c_str(), "rb");
    if (!file) return false;
    std::string data;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.append(buffer, got);
    std::fclose(file);
    // The name is converted from UTF-8 to the form TPackFile holds; the data is kept byte for
    // byte, as the file was opened in binary mode.
    files->push_back(TPackFile{platform::FromUtf8(name), data});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    TPackFormat format = TPackFormat::kV3;
    TPackDamage damage;
    std::string out, folder;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Returns what follows the prefix; call it only after the argument is known to start with
        // that prefix.
        auto value = [&](const char* prefix) { return arg.substr(std::strlen(prefix)); };
        // An option that needs a value matches only when another argument follows. As the last
        // argument it falls through to the '-' branch and ends in the usage text.
        if (arg == "--format" && i + 1 < argc) {
            std::string f = argv[++i];
            if (f == "v1")
                format = TPackFormat::kV1;
            else if (f == "v2")
                format = TPackFormat::kV2;
            else if (f == "v3")
                format = TPackFormat::kV3;
            else
                return PrintUsage(), 2;
        } else if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--folder" && i + 1 < argc) {
            folder = argv[++i];
        } else if (arg == "--wrong-magic") {
            damage.wrongMagic = true;
        } else if (arg == "--short-index") {
            damage.shortIndex = true;
        } else if (arg == "--count-too-large") {
            damage.countTooLarge = true;
        } else if (arg == "--offset-past-end") {
            damage.offsetPastEnd = true;
        } else if (arg == "--decreasing-offsets") {
            damage.decreasingOffsets = true;
        } else if (arg == "--unsorted") {
            damage.unsortedKeys = true;
        } else if (arg.rfind("--sentinel-shift=", 0) == 0) {
            // The rfind test with position 0 is a "starts with" check, so the number is part of
            // the same argument, as in --sentinel-shift=-4.
            damage.sentinelShift = std::strtoll(value("--sentinel-shift=").c_str(), nullptr, 10);
        } else if (arg.rfind("--length-change=", 0) == 0) {
            damage.lengthChange = std::strtoll(value("--length-change=").c_str(), nullptr, 10);
        } else if (!arg.empty() && arg[0] == '-') {
            // Reached by unknown switches and by options whose value is absent. An input name that
            // begins with '-' also ends here, unless it is written with a path such as ./-name.
            PrintUsage();
            return 2;
        } else {
            inputs.push_back(arg);
        }
    }
    // Exactly one of --out and --folder must be given: the two empty() results are equal when both
    // or neither are set.
    if (out.empty() == folder.empty() || inputs.empty()) {
        PrintUsage();
        return 2;
    }
    std::vector<TPackFile> files;
    for (const std::string& input : inputs) {
        // The first unreadable input stops the run, before any output is opened.
        if (!AddInput(input, &files)) {
            std::fprintf(stderr, "lumeto-pack: cannot read %s\n", input.c_str());
            return 1;
        }
    }
    // An archive with no entries is refused by the engine: unless a damaged
    // archive is asked for, writing one would only hide the mistake.
    if (files.empty() && folder.empty() && !AsksForDamage(damage)) {
        std::fprintf(stderr, "lumeto-pack: no files to pack: an archive without entries is not readable\n");
        return 1;
    }
    // Damaged archives skip this check because they are meant to break the rules it tests. Folder
    // output skips it because no archive is built.
    if (folder.empty() && !AsksForDamage(damage)) {
        const std::string fault = ArchiveFault(format, files);
        if (!fault.empty()) {
            std::fprintf(stderr, "lumeto-pack: %s\n", fault.c_str());
            return 1;
        }
    }
    // The format and the damage switches have no effect on folder output.
    bool ok = folder.empty() ? WriteArchive(out, format, files, damage) : WriteDataFolder(folder, files);
    if (!ok) {
        std::fprintf(stderr, "lumeto-pack: cannot write %s\n", folder.empty() ? out.c_str() : folder.c_str());
        return 1;
    }
    // Counts entries rather than command-line inputs, since one folder can add several.
    std::printf("%zu file(s) written to %s\n", files.size(), folder.empty() ? out.c_str() : folder.c_str());
    return 0;
}
