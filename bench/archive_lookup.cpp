// Lookups per second of a name among 10,000 archive entries and 10,000
// data-folder entries, beside a plain stat() and the name hash alone.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "engine/data_files.h"
#include "engine/hash.h"
#include "platform/file_times.h"
#include "platform/path_resolver.h"
#include "tools/archive_packer.h"

namespace {

constexpr int kEntries = 10000;

std::string NameOf(const char* prefix, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%05d.png", prefix, i);
    return name;
}

// Built once: a newest-format archive and a data folder (ten subfolders),
// registered in that order below a scratch data folder.
struct TBenchGame {
    std::string folder;
    std::vector<std::string> archiveNames, folderNames;
};

const TBenchGame& Game() {
    static const TBenchGame game = [] {
        TBenchGame g;
        g.folder = MakeScratchFolder(std::filesystem::temp_directory_path().string(), "lumeto-bench-archive");
        std::vector<TPackFile> archived, loose;
        for (int i = 0; i < kEntries; ++i) {
            g.archiveNames.push_back(NameOf("a", i));
            g.folderNames.push_back(NameOf("f", i));
            archived.push_back({g.archiveNames.back(), "x"});
            loose.push_back({"sub" + std::to_string(i % 10) + "\\" + g.folderNames.back(), "y"});
        }
        WriteArchive(g.folder + "/data.arc", TPackFormat::kV3, archived);
        WriteDataFolder(g.folder + "/dev", loose);
        // An installed game's folders are old; just-written ones would make
        // the resolver re-read their listings for a moment.
        const uint64_t old = platform::UnixTimeToFileTime(1000000000, 0);
        platform::SetFileWriteTime(g.folder, old);
        platform::SetFileWriteTime(g.folder + "/dev", old);
        for (int i = 0; i < 10; ++i)
            platform::SetFileWriteTime(g.folder + "/dev/sub" + std::to_string(i), old);
        SetDataDir(g.folder.c_str());
        RegisterArchive("data", 0);
        RegisterArchive("dev", 0);
        return g;
    }();
    return game;
}

void LookUp(benchmark::State& state, const std::vector<std::string>& names) {
    size_t i = 0, found = 0;
    for (auto _ : state) {
        found += DataFileExists(names[i].c_str());
        i = (i * 7919 + 1) % names.size();  // spread over the whole index
    }
    if (found != static_cast<size_t>(state.iterations())) state.SkipWithError("a name was not found");
    state.SetItemsProcessed(state.iterations());
}

void BM_LookupArchiveEntry(benchmark::State& state) {
    LookUp(state, Game().archiveNames);
}
void BM_LookupDataFolderEntry(benchmark::State& state) {
    LookUp(state, Game().folderNames);
}

void BM_LookupMissingName(benchmark::State& state) {
    Game();
    for (auto _ : state) benchmark::DoNotOptimize(DataFileExists("nowhere.png"));
    state.SetItemsProcessed(state.iterations());
}

// Baselines: one stat() of an existing file (a loose try costs at least
// this) and the 64-bit hash of a name.
void BM_BaselineStat(benchmark::State& state) {
    std::string path = Game().folder + "/data.arc";
    struct stat st;
    for (auto _ : state) benchmark::DoNotOptimize(::stat(path.c_str(), &st));
    state.SetItemsProcessed(state.iterations());
}

void BM_BaselineCrc64(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Crc64String("a01234.png"));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LookupArchiveEntry);
BENCHMARK(BM_LookupDataFolderEntry);
BENCHMARK(BM_LookupMissingName);
BENCHMARK(BM_BaselineStat);
BENCHMARK(BM_BaselineCrc64);

}  // namespace
