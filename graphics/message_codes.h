// Message-window control-code strings: a letter, numeric fields of exactly
// ten characters each ("0x" and eight lowercase hexadecimal digits of the
// 32-bit value) at offsets 1, 11, 21, 31, 41 and 51, and a text that runs
// from behind the last field to the end. The backlog keeps the same strings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Longest control code (the inline operand buffer less its terminator).
inline constexpr size_t kMessageCodeMax = 2047;
inline constexpr size_t kCodeFieldWidth = 10;

// Offset of field k (0 = the first).
constexpr size_t CodeFieldOffset(int k) { return 1 + kCodeFieldWidth * static_cast<size_t>(k); }

// The code for a letter, its fields and a text. A code longer than
// kMessageCodeMax gets its text cut at a character boundary (logged).
std::string FormatMessageCode(char letter, std::initializer_list<int32_t> fields, std::string_view text = {});

// The value of the field at `offset`, read digit by digit from its
// characters 3 to 10; a code that ends early gives the digits read so far,
// a byte that is no hexadecimal digit counts as 0.
int32_t ReadCodeField(std::string_view code, size_t offset);

// `text` cut to at most `limit` bytes at a character boundary; a cut says
// so in the debug log, naming `what`.
std::string BoundMessageText(std::string_view text, size_t limit, const char* what);
