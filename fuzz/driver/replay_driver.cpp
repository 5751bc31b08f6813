// Stand-in for libFuzzer's main when the compiler has no libFuzzer: feeds the
// target every seed file given (files or folders) and then a fixed number of
// deterministic mutations of them, so a sanitizer build exercises the reader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void CollectSeeds(const std::filesystem::path& path, std::vector<std::vector<uint8_t>>& seeds) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
            if (entry.is_regular_file(error)) CollectSeeds(entry.path(), seeds);
        }
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& seed, std::mt19937& random) {
    std::vector<uint8_t> out = seed;
    int steps = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < steps; i++) {
        switch (random() % 5) {
        case 0:  // flip one bit
            if (!out.empty()) out[random() % out.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 1:  // overwrite a byte with an extreme value
            if (!out.empty()) {
                static const uint8_t extremes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
                out[random() % out.size()] = extremes[random() % 5];
            }
            break;
        case 2:  // cut the tail
            if (!out.empty()) out.resize(random() % out.size());
            break;
        case 3:  // insert random bytes
        {
            size_t at = out.empty() ? 0 : random() % (out.size() + 1);
            size_t count = 1 + random() % 16;
            for (size_t k = 0; k < count; k++) out.insert(out.begin() + static_cast<long>(at), static_cast<uint8_t>(random()));
            break;
        }
        default:  // overwrite a 32-bit word (lengths and offsets)
            if (out.size() >= 4) {
                size_t at = random() % (out.size() - 3);
                uint32_t value = static_cast<uint32_t>(random());
                std::memcpy(out.data() + at, &value, 4);
            }
            break;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 1000;
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; i++) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) {
            runs = std::strtol(argv[i] + 6, nullptr, 10);
        } else if (argv[i][0] != '-') {
            CollectSeeds(argv[i], seeds);
        }
    }
    for (const auto& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
    if (seeds.empty()) seeds.emplace_back();
    std::mt19937 random(12345);
    for (long i = 0; i < runs; i++) {
        std::vector<uint8_t> input = Mutate(seeds[static_cast<size_t>(i) % seeds.size()], random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("replayed %zu seeds and %ld mutations\n", seeds.size(), runs);
    return 0;
}
