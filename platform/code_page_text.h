// The byte-string rules of the active code page that every caller shares:
// the width of the character at a position, where a file name starts, ASCII
// case folding and cutting a text at a character boundary.
//
// One rule for characters: a lead byte forms a double-byte character only
// with a real trail byte behind it; any other byte after it (a '/', a '.',
// the end of the text) starts a character of its own. So "\x95\x5C" is one
// character and its 0x5C is no separator, while "\x81/" is two characters
// and its '/' separates.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Bytes of the character that starts at `at`: 2 for a lead byte followed by
// a trail byte, else 1; 0 at or past the end.
size_t CharWidthAt(std::string_view text, size_t at);
// The same over a zero-terminated text: 0 at the terminator.
size_t CharWidthAt(const char* text);

// True when the byte at `at` is the second byte of a double-byte character
// (found by stepping from the start).
bool IsInsideDoubleByte(std::string_view text, size_t at);

// Offset just behind the last folder separator ('\' or '/', and ':' when
// `colonSeparates`) that is a character of its own; 0 when there is none.
size_t FileNameStart(std::string_view path, bool colonSeparates = false);
// True when the text holds a '\' or '/' that is a character of its own.
bool HasFolderSeparator(std::string_view path);

// ASCII letters folded, double-byte characters (whose trail bytes may look
// like letters) kept as they are.
std::string ToLowerText(std::string_view text);
std::string ToUpperText(std::string_view text);
// In place over a zero-terminated text.
void LowerTextInPlace(char* text);
// Compares with ASCII letters folded to lower case, stepping characters as
// above: < 0, 0 or > 0 as the folded byte strings compare (unsigned bytes).
int CompareTextNoCase(std::string_view a, std::string_view b);

// The length of the longest start of `text` of at most `limit` bytes that
// does not split a double-byte character.
size_t CutLength(std::string_view text, size_t limit);
// The text cut to that length.
std::string CutText(std::string_view text, size_t limit);
// Copies at most size - 1 bytes of `text` (null = empty), cut at a character
// boundary, and a terminating zero into `buffer` (nothing when size is 0).
// Returns the number of bytes copied.
size_t CopyTextBounded(char* buffer, size_t size, const char* text);

// Characters of the text, stepped as above (a lone lead byte counts as one).
size_t CountCharacters(std::string_view text);
// Byte offset behind the first `count` characters, or the text's length when
// it has fewer.
size_t CharacterOffset(std::string_view text, size_t count);

// Compares character by character, a double-byte character taken as the one
// value lead * 256 + trail, so it sorts after every single-byte character:
// -1, 0 or 1.
int CompareCharacters(std::string_view a, std::string_view b);
// The same with letters folded: single-byte letters to lower case, the
// double-byte letters of the code page (below) to upper case.
int CompareCharactersNoCase(std::string_view a, std::string_view b);

// Letter case of the whole code page: ASCII letters and the double-byte
// letters the active code page holds in both cases (full-width Latin, Greek
// and Cyrillic) are folded; every other byte, trail bytes included, is kept.
void UpperLettersInPlace(char* text, size_t length);
void LowerLettersInPlace(char* text, size_t length);
// The first place where `text`, upper-cased as UpperLettersInPlace does,
// holds `upperSub` (upper-cased already), starting and ending on character
// boundaries of `text`: its byte offset, and its character index in
// `characterIndex` when given; npos when there is none. The empty text is
// found at 0.
size_t FindUpperCasedText(std::string_view text, std::string_view upperSub, size_t* characterIndex);

}  // namespace platform
