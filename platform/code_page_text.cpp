// The byte-string rules of the active code page (see code_page_text.h).
#include "platform/code_page_text.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/text_codec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

char FoldLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char FoldUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

template <char (*Fold)(char)>
void FoldInPlace(char* text, size_t length) {
    for (size_t i = 0; i < length;) {
        const size_t width = CharWidthAt(std::string_view(text, length), i);
        if (width == 1) text[i] = Fold(text[i]);
        i += width;
    }
}

}  // namespace

size_t CharWidthAt(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    if (at + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[at])) &&
        IsTrailByte(static_cast<unsigned char>(text[at + 1])))
        return 2;
    return 1;
}

size_t CharWidthAt(const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    if (IsLeadByte(static_cast<unsigned char>(text[0])) && text[1] != '\0' &&
        IsTrailByte(static_cast<unsigned char>(text[1])))
        return 2;
    return 1;
}

bool IsInsideDoubleByte(std::string_view text, size_t at) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t width = CharWidthAt(text, i);
        if (at < i + width) return at != i;
        i += width;
    }
    return false;
}

size_t FileNameStart(std::string_view path, bool colonSeparates) {
    size_t start = 0;
    for (size_t i = 0; i < path.size();) {
        const size_t width = CharWidthAt(path, i);
        const char c = path[i];
        if (width == 1 && (c == '\\' || c == '/' || (colonSeparates && c == ':'))) start = i + 1;
        i += width;
    }
    return start;
}

bool HasFolderSeparator(std::string_view path) {
    for (size_t i = 0; i < path.size();) {
        const size_t width = CharWidthAt(path, i);
        if (width == 1 && (path[i] == '\\' || path[i] == '/')) return true;
        i += width;
    }
    return false;
}

std::string ToLowerText(std::string_view text) {
    std::string out(text);
    FoldInPlace<FoldLower>(out.data(), out.size());
    return out;
}

std::string ToUpperText(std::string_view text) {
    std::string out(text);
    FoldInPlace<FoldUpper>(out.data(), out.size());
    return out;
}

void LowerTextInPlace(char* text) {
    if (text != nullptr) FoldInPlace<FoldLower>(text, std::strlen(text));
}

int CompareTextNoCase(std::string_view a, std::string_view b) {
    const std::string lowerA = ToLowerText(a);
    const std::string lowerB = ToLowerText(b);
    const int order = std::memcmp(lowerA.data(), lowerB.data(), std::min(lowerA.size(), lowerB.size()));
    if (order != 0) return order;
    return lowerA.size() < lowerB.size() ? -1 : lowerA.size() > lowerB.size() ? 1 : 0;
}

size_t CutLength(std::string_view text, size_t limit) {
    size_t keep = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t width = CharWidthAt(text, i);
        if (i + width > limit) break;
        i += width;
        keep = i;
    }
    return keep;
}

std::string CutText(std::string_view text, size_t limit) { return std::string(text.substr(0, CutLength(text, limit))); }

size_t CopyTextBounded(char* buffer, size_t size, const char* text) {
    if (buffer == nullptr || size == 0) return 0;
    if (text == nullptr) text = "";
    const size_t length = CutLength(std::string_view(text, strnlen(text, size)), size - 1);
    std::memmove(buffer, text, length);
    buffer[length] = '\0';
    return length;
}

namespace {

// --- Byte classes and letter pairs of a code page ---------------------------

// A byte class as a few ranges of byte values, for testing 16 bytes at once.
struct TByteRanges {
    int count = -1;  // -1: more ranges than kept, test byte by byte
    uint8_t low[4] = {};
    uint8_t span[4] = {};  // high - low
#if defined(__SSE2__)
    __m128i lowBytes[4] = {};  // low and span in every byte
    __m128i spanBytes[4] = {};
#endif
};

// The byte classes are filled at once; the letter pairs, which take a pass
// of the converter over every double-byte character, on the first use of
// letter case.
struct TCodePageTables {
    int codePage = 0;
    uint8_t lead[256] = {};   // 1: the byte can start a double-byte character
    uint8_t trail[256] = {};  // 1: the byte can follow a lead byte
    TByteRanges leadRanges;
    TByteRanges trailRanges;
    std::once_flag lettersFound;
    uint8_t leadHasLetters[256] = {};  // 1: some character of this lead has another case
    std::vector<uint16_t> upper;       // by lead * 256 + trail; 0 = no other case
    std::vector<uint16_t> lower;
};

TByteRanges FindByteRanges(const uint8_t (&member)[256]) {
    TByteRanges ranges;
    int count = 0;
    for (int b = 0; b < 256;) {
        if (!member[b]) {
            ++b;
            continue;
        }
        int high = b;
        while (high + 1 < 256 && member[high + 1]) ++high;
        if (count == 4) return TByteRanges{};
        ranges.low[count] = static_cast<uint8_t>(b);
        ranges.span[count] = static_cast<uint8_t>(high - b);
        ++count;
        b = high + 1;
    }
    ranges.count = count;
#if defined(__SSE2__)
    for (int r = 0; r < count; ++r) {
        ranges.lowBytes[r] = _mm_set1_epi8(static_cast<char>(ranges.low[r]));
        ranges.spanBytes[r] = _mm_set1_epi8(static_cast<char>(ranges.span[r]));
    }
#endif
    return ranges;
}

std::mutex TablesLock;
// Every code page met in this run; entries live until the program ends, so
// the pointer kept in LastTables stays valid.
std::vector<std::unique_ptr<TCodePageTables>> TablesList;
std::atomic<TCodePageTables*> LastTables{nullptr};

TCodePageTables& GetTables() {
    const int codePage = GetActiveCodePage();
    TCodePageTables* last = LastTables.load(std::memory_order_acquire);
    if (last != nullptr && last->codePage == codePage) return *last;
    std::lock_guard<std::mutex> hold(TablesLock);
    TCodePageTables* found = nullptr;
    for (const auto& tables : TablesList)
        if (tables->codePage == codePage) found = tables.get();
    if (found == nullptr) {
        TablesList.push_back(std::make_unique<TCodePageTables>());
        found = TablesList.back().get();
        found->codePage = codePage;
        for (int b = 0; b < 256; ++b) {
            found->lead[b] = IsLeadByte(static_cast<unsigned char>(b)) ? 1 : 0;
            found->trail[b] = IsTrailByte(static_cast<unsigned char>(b)) ? 1 : 0;
        }
        found->leadRanges = FindByteRanges(found->lead);
        found->trailRanges = FindByteRanges(found->trail);
    }
    LastTables.store(found, std::memory_order_release);
    return *found;
}

// Bytes of the character at `at` (< size), by the rule of CharWidthAt.
inline size_t WidthIn(const TCodePageTables& t, const unsigned char* p, size_t at, size_t size) {
    return t.lead[p[at]] && at + 1 < size && t.trail[p[at + 1]] ? 2 : 1;
}

inline const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Simple case pairs of the letter blocks that double-byte code pages hold:
// full-width Latin, Greek and Cyrillic.
char32_t UnicodeUpper(char32_t c) {
    if ((c >= 0xFF41 && c <= 0xFF5A) || (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2) || (c >= 0x0430 && c <= 0x044F))
        return c - 0x20;
    if (c == 0x03C2) return 0x03A3;  // final sigma
    if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
    return c;
}

char32_t UnicodeLower(char32_t c) {
    if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) || (c >= 0x0410 && c <= 0x042F))
        return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
    return c;
}

// The one code point of a UTF-8 text of two or three bytes, else 0.
char32_t DecodeOneCodePoint(std::string_view utf8) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
    if (utf8.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (utf8.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80)
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return 0;
}

void AppendUtf8(std::string* out, char32_t c) {
    if (c < 0x800) {
        *out += static_cast<char>(0xC0 | c >> 6);
    } else {
        *out += static_cast<char>(0xE0 | c >> 12);
        *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    }
    *out += static_cast<char>(0x80 | (c & 0x3F));
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// One character converted alone. A blank goes behind it so that the
// converter never stops at the very end of its input (glibc's CP949 takes
// 0xA2E8 and only then reports the error, with nothing left to step over);
// a result that lost the blank is no character.
std::string ConvertOneCharacter(std::string_view text, int fromCodePage, int toCodePage) {
    std::string padded(text);
    padded += ' ';
    std::string out = ConvertCodePage(padded, fromCodePage, toCodePage);
    if (out.empty() || out.back() != ' ') return std::string();
    out.pop_back();
    return out;
}

// Fills one direction of the letter pairs: every double-byte character
// whose Unicode letter has another case that converts back to one
// double-byte character.
void FindLetterPairs(TCodePageTables* t, const std::vector<uint16_t>& codes, const std::vector<std::string>& letters,
                     char32_t (*fold)(char32_t), std::vector<uint16_t>* pairs) {
    std::vector<uint16_t> from;
    std::vector<std::string> others;
    std::string batch;
    for (size_t k = 0; k < codes.size(); ++k) {
        const char32_t c = DecodeOneCodePoint(letters[k]);
        const char32_t other = c ? fold(c) : c;
        if (other == c) continue;
        std::string utf8;
        AppendUtf8(&utf8, other);
        batch += utf8;
        batch += '\n';
        others.push_back(std::move(utf8));
        from.push_back(codes[k]);
    }
    if (from.empty()) return;
    // Each line ends with a newline, so the converter never stops at its
    // input's end; a batch whose lines did not stay apart is redone one by one.
    const std::string back = ConvertCodePage(batch, 65001, t->codePage);
    std::vector<std::string> pieces;
    for (std::string_view piece : SplitLines(back)) pieces.emplace_back(piece);
    if (pieces.size() != from.size() + 1 || !pieces.back().empty()) {
        pieces.clear();
        for (const std::string& other : others) pieces.push_back(ConvertOneCharacter(other, 65001, t->codePage));
    }
    for (size_t k = 0; k < from.size(); ++k) {
        if (pieces[k].size() != 2 || WidthIn(*t, Bytes(pieces[k]), 0, 2) != 2) continue;
        (*pairs)[from[k]] = static_cast<uint16_t>(static_cast<unsigned char>(pieces[k][0]) << 8 |
                                                  static_cast<unsigned char>(pieces[k][1]));
        t->leadHasLetters[from[k] >> 8] = 1;
    }
}

// The Unicode text of each double-byte character, each line ended by a
// newline. A row of one lead byte is converted in one call; a row whose
// lines the converter does not keep apart (some converters swallow the byte
// behind a character they cannot map) is converted a character at a time.
std::vector<std::string> DecodeDoubleBytes(int codePage, const std::vector<uint16_t>& codes) {
    std::vector<std::string> letters;
    letters.reserve(codes.size());
    for (size_t first = 0; first < codes.size();) {
        size_t last = first;
        while (last < codes.size() && codes[last] >> 8 == codes[first] >> 8) ++last;
        std::string row;
        for (size_t k = first; k < last; ++k) {
            row += static_cast<char>(codes[k] >> 8);
            row += static_cast<char>(codes[k] & 0xFF);
            row += '\n';
        }
        const std::string utf8 = ConvertCodePage(row, codePage, 65001);
        const std::vector<std::string_view> pieces = SplitLines(utf8);
        if (pieces.size() == last - first + 1 && pieces.back().empty()) {
            for (size_t k = 0; k + 1 < pieces.size(); ++k) letters.emplace_back(pieces[k]);
        } else {
            for (size_t k = first; k < last; ++k) {
                const char one[2] = {static_cast<char>(codes[k] >> 8), static_cast<char>(codes[k] & 0xFF)};
                letters.push_back(ConvertOneCharacter(std::string_view(one, 2), codePage, 65001));
            }
        }
        first = last;
    }
    return letters;
}

void FindLetters(TCodePageTables* t) {
    t->upper.assign(0x10000, 0);
    t->lower.assign(0x10000, 0);
    std::vector<uint16_t> codes;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        if (!t->lead[lead]) continue;
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (t->trail[trail]) codes.push_back(static_cast<uint16_t>(lead << 8 | trail));
    }
    const std::vector<std::string> letters = DecodeDoubleBytes(t->codePage, codes);
    FindLetterPairs(t, codes, letters, UnicodeUpper, &t->upper);
    FindLetterPairs(t, codes, letters, UnicodeLower, &t->lower);
}

TCodePageTables& GetLetterTables() {
    TCodePageTables& t = GetTables();
    std::call_once(t.lettersFound, FindLetters, &t);
    return t;
}

inline unsigned char UpperByte(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
inline unsigned char LowerByte(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

void FoldLetters(char* text, size_t length, bool upper) {
    const TCodePageTables& t = GetLetterTables();
    const uint16_t* pairs = upper ? t.upper.data() : t.lower.data();
    auto* p = reinterpret_cast<unsigned char*>(text);
    for (size_t i = 0; i < length;) {
        if (WidthIn(t, p, i, length) == 1) {
            p[i] = upper ? UpperByte(p[i]) : LowerByte(p[i]);
            ++i;
            continue;
        }
        if (t.leadHasLetters[p[i]]) {
            if (const uint16_t other = pairs[p[i] << 8 | p[i + 1]]) {
                p[i] = static_cast<unsigned char>(other >> 8);
                p[i + 1] = static_cast<unsigned char>(other & 0xFF);
            }
        }
        i += 2;
    }
}

// The upper-cased value (byte, or lead * 256 + trail) of the character at
// `at` of width w, by the rule of UpperLettersInPlace.
inline uint32_t UpperValueAt(const TCodePageTables& t, const unsigned char* p, size_t at, size_t w) {
    if (w == 1) return UpperByte(p[at]);
    const uint32_t value = p[at] << 8 | p[at + 1];
    if (t.leadHasLetters[p[at]] && t.upper[value]) return t.upper[value];
    return value;
}

int CompareFolded(std::string_view a, std::string_view b, bool foldCase) {
    const TCodePageTables& t = foldCase ? GetLetterTables() : GetTables();
    const unsigned char* pa = Bytes(a);
    const unsigned char* pb = Bytes(b);
    size_t i = 0, j = 0;
    for (;;) {
        const size_t wa = i < a.size() ? WidthIn(t, pa, i, a.size()) : 0;
        const size_t wb = j < b.size() ? WidthIn(t, pb, j, b.size()) : 0;
        uint32_t ca = wa == 2 ? pa[i] << 8 | pa[i + 1] : wa ? pa[i] : 0;
        uint32_t cb = wb == 2 ? pb[j] << 8 | pb[j + 1] : wb ? pb[j] : 0;
        if (foldCase) {
            // Single-byte letters to lower case, as the C runtime's stricmp;
            // double-byte letters to upper case.
            if (wa == 1) ca = LowerByte(pa[i]);
            else if (wa == 2) ca = UpperValueAt(t, pa, i, 2);
            if (wb == 1) cb = LowerByte(pb[j]);
            else if (wb == 2) cb = UpperValueAt(t, pb, j, 2);
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        if (wa == 0) return 0;
        i += wa;
        j += wb;
    }
}

// --- Stepping 64 bytes at a time -------------------------------------------
// The bytes of a block are classed at once (lead, trail: one bit a byte),
// and the characters follow from the classes with a few word operations: a
// byte that could begin a pair (a lead byte before a trail byte) begins one
// exactly when it stands an even number of bytes into its run of such
// bytes, because every such run begins on a character boundary.

constexpr uint64_t kEvenBits = 0x5555555555555555ull;

// Bits of the 64 bytes at p that belong to the class.
uint64_t ClassBits(const uint8_t (&member)[256], const TByteRanges& ranges, const unsigned char* p) {
#if defined(__SSE2__)
    if (ranges.count >= 0) {
        uint64_t bits = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16));
            __m128i in = _mm_setzero_si128();
            for (int r = 0; r < ranges.count; ++r) {
                // Unsigned range test: byte - low <= span.
                const __m128i offset = _mm_sub_epi8(bytes, ranges.lowBytes[r]);
                const __m128i within = _mm_min_epu8(offset, ranges.spanBytes[r]);
                in = _mm_or_si128(in, _mm_cmpeq_epi8(within, offset));
            }
            bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(in))) << (part * 16);
        }
        return bits;
    }
#endif
    uint64_t bits = 0;
    for (size_t j = 0; j < 64; ++j) bits |= static_cast<uint64_t>(member[p[j]]) << j;
    return bits;
}

// Set bits of a word (the processor's own instruction is not part of the
// x86-64 baseline, and the library call is slower than this).
inline size_t CountBits(uint64_t v) {
    v -= (v >> 1) & 0x5555555555555555ull;
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<size_t>((v * 0x0101010101010101ull) >> 56);
}

// The characters of a block of up to 64 bytes that begins on a character
// boundary: `pairs` has a bit for each byte that begins a double-byte
// character, `starts` for each byte that begins a character; `next` is the
// boundary behind the block (its length, plus one when its last byte begins
// a pair).
struct TBlockCharacters {
    uint64_t pairs;
    uint64_t starts;
    size_t length;
    size_t next;
};

TBlockCharacters ReadBlock(const TCodePageTables& t, const unsigned char* p, size_t size, size_t at) {
    const size_t n = std::min<size_t>(64, size - at);
    const uint64_t inBlock = n == 64 ? ~0ull : (1ull << n) - 1;
    // A short last block is classed from a copy padded with zero bytes,
    // which no code page takes for a lead or trail byte.
    unsigned char padded[64];
    const unsigned char* block = p + at;
    if (n < 64) {
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, block, n);
        block = padded;
    }
    const uint64_t lead = ClassBits(t.lead, t.leadRanges, block);
    const uint64_t trail = ClassBits(t.trail, t.trailRanges, block);
    const uint64_t trailBehind = n == 64 && at + 64 < size ? t.trail[p[at + 64]] : 0;
    // Bit j: byte j would begin a pair if it began a character.
    const uint64_t could = lead & (trail >> 1 | trailBehind << 63) & inBlock;
    const uint64_t runStarts = could & ~(could << 1);
    // Adding a run's first bit clears the run: what stays of `could` after
    // adding the first bits of the runs that start on even bytes are the
    // runs that start on odd bytes.
    const uint64_t oddRuns = could & (could + (runStarts & kEvenBits));
    const uint64_t evenRuns = could & ~oddRuns;
    const uint64_t pairs = (evenRuns & kEvenBits) | (oddRuns & ~kEvenBits);
    return TBlockCharacters{pairs, ~(pairs << 1) & inBlock, n, n + (pairs >> 63)};
}

// Fewer bytes than this are stepped one character at a time: classing a
// padded block costs more.
constexpr size_t kShortTail = 24;

// Offset of the set bit of rank k (0-based) in bits.
inline size_t NthBit(uint64_t bits, size_t k) {
    for (; k > 0; --k) bits &= bits - 1;
    return static_cast<size_t>(__builtin_ctzll(bits));
}

// Steps up to `count` characters from the boundary `from`: the boundary
// reached, with the number of characters stepped in `stepped`.
size_t StepCharacters(const TCodePageTables& t, const unsigned char* p, size_t size, size_t from, size_t count,
                      size_t* stepped) {
    size_t at = from, done = 0;
    while (at < size && done < count) {
        if (size - at < kShortTail) {
            for (; at < size && done < count; ++done) at += WidthIn(t, p, at, size);
            break;
        }
        const TBlockCharacters block = ReadBlock(t, p, size, at);
        const auto chars = CountBits(block.starts);
        if (count - done < chars) {
            at += NthBit(block.starts, count - done);
            done = count;
            break;
        }
        done += chars;
        at += block.next;
    }
    *stepped = done;
    return std::min(at, size);
}

// The characters that begin in [from, target) for a boundary `from`; the
// first boundary at or behind target in `landed`.
size_t CountCharactersUpTo(const TCodePageTables& t, const unsigned char* p, size_t size, size_t from, size_t target,
                           size_t* landed) {
    size_t at = from, count = 0;
    while (at < target) {
        if (target - at < kShortTail) {
            for (; at < target; ++count) at += WidthIn(t, p, at, size);
            break;
        }
        const TBlockCharacters block = ReadBlock(t, p, size, at);
        const size_t within = target - at;
        if (within < block.length) {
            count += CountBits(block.starts & ((1ull << within) - 1));
            // The target is a boundary unless a pair begins just before it.
            at = target + ((block.pairs >> (within - 1)) & 1);
            break;
        }
        count += CountBits(block.starts);
        at += block.next;
    }
    *landed = at;
    return count;
}

// Whether the text upper-cased holds `s` (m bytes) from the boundary `at`,
// compared character by character so the match ends on a boundary and each
// text character is folded whole.
bool MatchesUpperCasedAt(const TCodePageTables& t, const unsigned char* p, size_t size, size_t at,
                         const unsigned char* s, size_t m) {
    size_t k = at, j = 0;
    while (j < m && k < size) {
        const size_t w = WidthIn(t, p, k, size);
        if (j + w > m) return false;
        const uint32_t want = w == 2 ? s[j] << 8 | s[j + 1] : s[j];
        if (UpperValueAt(t, p, k, w) != want) return false;
        k += w;
        j += w;
    }
    return j == m;
}

// The first byte at or behind `from`, before `end`, that is `a` or `b`;
// `end` when there is none.
size_t FindEitherByte(const unsigned char* p, size_t from, size_t end, unsigned char a, unsigned char b) {
    if (from >= end) return end;
    const void* hitA = std::memchr(p + from, a, end - from);
    const size_t atA = hitA ? static_cast<size_t>(static_cast<const unsigned char*>(hitA) - p) : end;
    if (a == b || atA == from) return atA;
    const void* hitB = std::memchr(p + from, b, atA - from);
    return hitB ? static_cast<size_t>(static_cast<const unsigned char*>(hitB) - p) : atA;
}

}  // namespace

size_t CountCharacters(std::string_view text) {
    size_t count = 0;
    StepCharacters(GetTables(), Bytes(text), text.size(), 0, SIZE_MAX, &count);
    return count;
}

size_t CharacterOffset(std::string_view text, size_t count) {
    size_t stepped = 0;
    return StepCharacters(GetTables(), Bytes(text), text.size(), 0, count, &stepped);
}

int CompareCharacters(std::string_view a, std::string_view b) { return CompareFolded(a, b, false); }

int CompareCharactersNoCase(std::string_view a, std::string_view b) { return CompareFolded(a, b, true); }

void UpperLettersInPlace(char* text, size_t length) {
    if (text != nullptr) FoldLetters(text, length, true);
}

void LowerLettersInPlace(char* text, size_t length) {
    if (text != nullptr) FoldLetters(text, length, false);
}

size_t FindUpperCasedText(std::string_view text, std::string_view upperSub, size_t* characterIndex) {
    const TCodePageTables& t = GetLetterTables();
    const unsigned char* p = Bytes(text);
    const unsigned char* s = Bytes(upperSub);
    const size_t size = text.size(), m = upperSub.size();
    auto found = [&](size_t at, size_t index) {
        if (characterIndex != nullptr) *characterIndex = index;
        return at;
    };
    if (m == 0) return found(0, 0);
    if (m > size) return std::string_view::npos;
    if (WidthIn(t, s, 0, m) == 1) {
        // A single-byte first character: only its byte and, for a letter,
        // the lower-case byte can begin a match. Candidates come from memchr
        // and are checked to stand on a boundary by counting the characters
        // up to them a block at a time.
        const unsigned char upper = s[0];
        const unsigned char lower = LowerByte(upper);
        const size_t last = size - m + 1;  // candidates lie before this
        size_t boundary = 0, index = 0;
        for (;;) {
            const size_t candidate = FindEitherByte(p, boundary, last, upper, lower);
            if (candidate == last) return std::string_view::npos;
            size_t landed = 0;
            index += CountCharactersUpTo(t, p, size, boundary, candidate, &landed);
            boundary = landed;
            if (landed == candidate) {
                if (MatchesUpperCasedAt(t, p, size, candidate, s, m)) return found(candidate, index);
                boundary = candidate + WidthIn(t, p, candidate, size);  // a lead byte may pair
                ++index;
            }
        }
    }
    // A double-byte first character: every boundary is compared.
    const uint32_t first = s[0] << 8 | s[1];
    size_t index = 0;
    for (size_t i = 0; size - i >= m; ++index) {
        const size_t w = WidthIn(t, p, i, size);
        if (w == 2 && UpperValueAt(t, p, i, 2) == first && MatchesUpperCasedAt(t, p, size, i, s, m))
            return found(i, index);
        i += w;
    }
    return std::string_view::npos;
}

}  // namespace platform
