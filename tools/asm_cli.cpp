// lumeto-asm: assembles a bytecode text file into a raw code block and
// prints its function labels; with -d, prints the listing of a code block.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/assembler.h"
#include "tools/disassembler.h"

namespace {

bool ReadFile(const char* path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    *bytes = text.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "-d") == 0) {
        std::string code;
        if (!ReadFile(argv[2], &code)) {
            std::fprintf(stderr, "lumeto-asm: cannot read %s\n", argv[2]);
            return 1;
        }
        std::fputs(Disassemble(reinterpret_cast<const uint8_t*>(code.data()), code.size()).c_str(), stdout);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumeto-asm input.txt output.bin\n       lumeto-asm -d code.bin\n");
        return 2;
    }
    std::string text;
    if (!ReadFile(argv[1], &text)) {
        std::fprintf(stderr, "lumeto-asm: cannot read %s\n", argv[1]);
        return 1;
    }
    TAssembly assembly;
    if (!Assemble(text, &assembly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], assembly.error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(assembly.code.data()), static_cast<std::streamsize>(assembly.code.size()));
    out.close();  // the last bytes reach the file only here
    if (!out) {
        std::fprintf(stderr, "lumeto-asm: cannot write %s\n", argv[2]);
        return 1;
    }
    for (const TAsmFunction& f : assembly.functions) std::printf("%08X %6u %s\n", f.hash, f.offset, f.name.c_str());
    std::printf("%zu bytes\n", assembly.code.size());
    return 0;
}
