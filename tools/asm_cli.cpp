// lumeto-asm: assembles a bytecode text file into a raw code block and
// prints its function labels.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/assembler.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumeto-asm input.txt output.bin\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "lumeto-asm: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    TAssembly assembly;
    if (!Assemble(text.str(), &assembly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], assembly.error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(assembly.code.data()), static_cast<std::streamsize>(assembly.code.size()));
    if (!out) {
        std::fprintf(stderr, "lumeto-asm: cannot write %s\n", argv[2]);
        return 1;
    }
    for (const TAsmFunction& f : assembly.functions)
        std::printf("%08X %6u %s\n", f.hash, f.offset, f.name.c_str());
    std::printf("%zu bytes\n", assembly.code.size());
    return 0;
}
