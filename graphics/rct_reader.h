// The engine's own compressed picture formats, RCT (24-bit, optionally a
// difference picture naming its base, optionally scrambled) and RC8 (8-bit
// palettised): header queries, decoders, the difference base name of the
// last RCT read, and the key that unscrambles scrambled files.
//
// Both formats start with an 8-byte magic (98 5A 92 9A and four ASCII
// letters), then width, height and packed size (int32, int32, uint32, little
// endian). RC8 follows with a 768-byte palette (b, g, r); RCT difference
// kinds with a uint16 length and the base picture's file name. The packed
// data is a small LZ stream whose copies point at a fixed set of neighbours
// (to the left and in the rows above) instead of carrying a distance.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct TPage;

inline constexpr size_t kRcMagicSize = 8;
inline constexpr size_t kRcHeaderSize = 20;  // magic, width, height, packed size
inline constexpr size_t kRc8PaletteOffset = 20;
inline constexpr size_t kRc8HeaderSize = 788;  // the header and the palette
inline constexpr size_t kRcBaseNameMax = 259;
inline constexpr size_t kPictureKeyTableSize = 1024;
// What a scrambled block ends with once unscrambled with the right key.
inline constexpr uint8_t kRctScrambleTrailer[2] = {0xA5, 0x5A};

// The five kinds a magic names.
enum TRcKind : int {
    kRcNotPicture = 0,
    kRc8Picture,      // "六丁8_00"
    kRctPlain,        // "六丁TC00"
    kRctDiff,         // "六丁TC01": with a base name
    kRctScrambled,    // "六丁TS00"
    kRctScrambledDiff // "六丁TS01": with a base name
};
// The kind of the magic at the start of the bytes (kRcNotPicture when fewer
// than 8 bytes or none of the five).
TRcKind RcKindOf(const uint8_t* data, size_t size);
// The 8 magic bytes of a kind (for writers); null for kRcNotPicture.
const uint8_t* RcMagicOf(TRcKind kind);

// Header memo: the 20 header bytes of the last file asked about or decoded,
// and its name. Reads the file's header unless the memo holds this very name
// (exact comparison); a header whose magic is none of the five leaves the
// memo empty (zero, no name).
void ReadRcHeader(const char* name);
// Width or height from the file's header; 0 when the header is none of the
// five magics (or cannot be read).
int GetRcWidth(const char* name);
int GetRcHeight(const char* name);
// Stores a header (kRcHeaderSize bytes) a decoder has just read, with its
// file's name.
void CacheRcHeader(const char* name, const uint8_t* header);
// Forgets the header memo (tests; the picture cache's reset).
void ForgetRcHeaderMemo();

// A new 8-bit page (keep 0) with the file's palette, or null. Clears the
// difference base name.
TPage* LoadRc8(const char* name);
// A new 24-bit page (keep 0), or null. Sets the difference base name ("" for
// a picture without a base).
TPage* LoadRct(const char* name);

// The decoders over a whole file's bytes (nothing outside them is read, no
// state but the key table is used or changed).
enum TRcDecode : int {
    kRcDecoded = 0,
    kRcCutShort,  // the bytes end inside the header, the base name or the packed data
    kRcRefused,   // not this decoder's magic, a size no page takes, a damaged stream
};
// *page: the picture (with `keep`) when kRcDecoded, else null.
TRcDecode DecodeRc8(const uint8_t* data, size_t size, int keep, TPage** page);
// As DecodeRc8; *baseName (when given) receives the base picture's name, ""
// for the kinds without one. A scrambled block that the key does not
// unscramble gives a black page of the header's size.
TRcDecode DecodeRct(const uint8_t* data, size_t size, int keep, TPage** page, std::string* baseName);

// The base picture's file name (with its extension) named by the last RCT
// read; "" when there is none.
void SetDiffBaseName(const char* name);
const char* GetDiffBaseName();

// The key table a key text gives (kPictureKeyTableSize bytes); the one
// derivation that writers and this reader share.
void MakePictureKeyTable(const char* text, uint8_t* table);
// Derives the unscrambling key from a script's text; an empty text changes
// nothing. Until a key is set the table is all zero.
void SetPictureKey(const char* text);
// Clears the key table (tests).
void ForgetPictureKey();
// XORs byte k of the block with byte k mod 1024 of the key table.
void UnscramblePicture(uint8_t* block, size_t size);
