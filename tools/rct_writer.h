// RCT and RC8 writer: packs pictures into the engine's own LZ streams (a
// greedy encoder over the fixed back-reference tables, or codes appended one
// by one for streams built by hand) and wraps packed data in either file
// format, with fields that can be set to damage the result on purpose.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What a packer used, so that a test can tell which codes its picture drove.
struct TRcPackStats {
    int shortLiterals = 0;
    int longLiterals = 0;  // the 0x7F form with a uint16 count
    int shortCopies = 0;
    int longCopies = 0;    // the count field full, a uint16 count behind
    int indexUses[32] = {};
};

// The back-reference tables: offsets from the output position, in bytes for
// RC8 (16 entries) and in pixels for RCT (32 entries), for a picture `width`
// pixels wide.
int64_t Rc8Offset(int index, int width);
int64_t RctOffset(int index, int width);

// Codes appended to a packed stream. Counts: RC8 literals 1..65663 bytes,
// copies 3..65545 bytes; RCT literals 1..65663 pixels, copies 1..65539
// pixels. The short form is used whenever the count fits it.
void AppendRc8Literal(std::vector<uint8_t>* out, const uint8_t* bytes, int count, TRcPackStats* stats = nullptr);
void AppendRc8Copy(std::vector<uint8_t>* out, int index, int count, TRcPackStats* stats = nullptr);
void AppendRctLiteral(std::vector<uint8_t>* out, const uint8_t* bgr, int pixels, TRcPackStats* stats = nullptr);
void AppendRctCopy(std::vector<uint8_t>* out, int index, int pixels, TRcPackStats* stats = nullptr);

// Packs a whole picture given as unpadded rows: RC8 one index per pixel,
// RCT b, g, r per pixel. The first pixel is stored as it is, then the
// longest copy any table entry offers at each position, else literals.
std::vector<uint8_t> PackRc8(const uint8_t* indices, int width, int height, TRcPackStats* stats = nullptr);
std::vector<uint8_t> PackRct(const uint8_t* bgr, int width, int height, TRcPackStats* stats = nullptr);

// The two bytes a scrambled block ends with before it is scrambled.
inline constexpr uint8_t kRctWriterTrailer[2] = {0xA5, 0x5A};

struct TRcFileSpec {
    int width = 0;
    int height = 0;
    // RCT only.
    bool withBase = false;      // the 01 kinds, which carry a base name (also an empty one)
    std::string baseName = {};  // the base picture's file name with its extension
    bool scrambled = false;     // the TS kinds: the trailer is appended, then the block XORed
    const uint8_t* keyTable = nullptr;  // 1024 bytes to XOR with; null: an all-zero table
    // Damage.
    int64_t packedSizeField = -1;   // the header's packed size; -1: the true size
    int64_t baseLengthField = -1;   // the header's base-name length; -1: the true length
    const char* magic = nullptr;    // 8 bytes written in place of the kind's magic
};

// A whole RC8 file: header, the palette (768 bytes b, g, r; null: all
// zero) and the packed data.
std::string MakeRc8File(const TRcFileSpec& spec, const uint8_t* palette, const std::vector<uint8_t>& packed);
// A whole RCT file of the kind its fields ask for, around the packed data.
std::string MakeRctFile(const TRcFileSpec& spec, const std::vector<uint8_t>& packed);
