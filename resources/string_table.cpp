// The program's string table.
#include "resources/string_table.h"

#include <cstring>

namespace {

struct TStringResource {
    int id;
    const char* text;
};

// String 1 names the environment file; a leading blank means the built-in
// name "lumeto.env". A build for a game with its own file name puts that
// name here.
const TStringResource kStringTable[] = {
    {1, " "},
};

}  // namespace

int LoadResourceString(int id, char* buffer, int length) {
    if (buffer == nullptr || length <= 0) return 0;
    for (const TStringResource& entry : kStringTable) {
        if (entry.id != id) continue;
        size_t size = std::strlen(entry.text);
        if (size > static_cast<size_t>(length - 1)) size = static_cast<size_t>(length - 1);
        std::memcpy(buffer, entry.text, size);
        buffer[size] = '\0';
        return static_cast<int>(size);
    }
    return 0;
}
