// lumeto-lmo: assembles a bytecode text into a ".lmo" object.
//   lumeto-lmo [-x] [-lines N] input.txt output.lmo
// -x writes the scrambled variant (only where a code transform is installed;
// none is built in, so it fails with a message); -lines sets the read-mark line count
// (default: the highest line a line opcode names).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/object_writer.h"

int main(int argc, char** argv) {
    TObjectWriteOptions options;
    const char* input = nullptr;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-x") == 0) {
            options.scrambled = true;
        } else if (std::strcmp(argv[i], "-lines") == 0 && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            const long long lines = std::strtoll(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || errno == ERANGE || lines < 0 || lines > 0xFFFFFFFFll) {
                std::fprintf(stderr, "lumeto-lmo: -lines takes a count from 0 to 4294967295, not %s\n", argv[i]);
                return 2;
            }
            options.lineCount = lines;
        } else if (input == nullptr) {
            input = argv[i];
        } else if (output == nullptr) {
            output = argv[i];
        } else {
            input = nullptr;
            break;
        }
    }
    if (input == nullptr || output == nullptr) {
        std::fprintf(stderr, "usage: lumeto-lmo [-x] [-lines N] input.txt output.lmo\n");
        return 2;
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "lumeto-lmo: cannot read %s\n", input);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!AssembleObject(text.str(), options, &bytes, &error)) {
        std::fprintf(stderr, "lumeto-lmo: %s: %s\n", input, error.c_str());
        return 1;
    }
    if (!SaveObjectFile(output, bytes)) {
        std::fprintf(stderr, "lumeto-lmo: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
