// Test helper for the picture readers and the picture cache: picture files
// written at test time (PNG and JPEG with the libraries' own writers, BMP
// byte by byte with every header field settable), the libraries' own
// simplest decodes as references, and a scratch data folder registered as
// the game's data folder, with archives beside it.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "engine/archives.h"
#include "engine/data_files.h"
#include "graphics/pages.h"
#include "graphics/picture_cache.h"
#include "page_fixture.h"
#include "platform/path_resolver.h"
#include "tests/support/box_hook.h"
#include "tests/support/scratch.h"
#include "tools/archive_packer.h"

// ---- PNG -------------------------------------------------------------------

struct TPngSpec {
    // 13 x 11 fills no whole number of the 8 x 8 tiles that Adam7 works in, so with interlaced set
    // the tiles at the right and bottom edges are cut.
    int width = 13;
    int height = 11;
    int colourType = PNG_COLOR_TYPE_RGB;
    // Must be a depth that PNG allows for the colour type, such as 8 or 16 for RGB. libpng refuses
    // other pairs, and MakePng then records a failure and returns an empty string.
    int bitDepth = 8;
    bool interlaced = false;
    // For grey and RGB files the transparent colour is taken from the picture at 8 bits only. At
    // other depths it stays 0 and no pixel is set to it.
    bool trns = false;
    uint32_t seed = 1;
    int fill = -1;  // 0..255: every sample byte this value (a file of a few kilobytes)
};

// Grey and palettised files both take the default: one sample per pixel, be it a grey level or an
// index.
inline int PngChannels(int colourType) {
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

namespace picture_fixture_detail {
// libpng calls this many times for one file, each time with the next piece, so it must append. The
// io pointer is the string that MakePng hands to png_set_write_fn.
inline void AppendPngBytes(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// Does nothing, as a string has nothing to flush, but it must exist: given a null flush function
// libpng falls back on its stdio one, which would take the string for a FILE.
inline void FlushPng(png_structp) {}
}  // namespace picture_fixture_detail

// A PNG file written by libpng from random samples of the spec. With tRNS,
// grey and RGB files get a transparent colour that every third pixel has,
// palettised files (8 or 2^depth entries) 3 tRNS entries.
inline std::string MakePng(const TPngSpec& spec) {
    // One generator serves the rows first and the palette after them. The interlaced flag takes no
    // draws, so two specs that differ only in it hold the same picture.
    std::mt19937 random(spec.seed);
    const int channels = PngChannels(spec.colourType);
    // Rounded up to whole bytes: 13 grey pixels of 1 bit need (13 + 7) / 8 = 2 bytes, 13 RGB
    // pixels of 8 bits (312 + 7) / 8 = 39.
    const size_t rowBytes = (static_cast<size_t>(spec.width) * channels * spec.bitDepth + 7) / 8;
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(spec.height), std::vector<uint8_t>(rowBytes));
    // Below 8 bits the palette has an entry for each value the bits can hold, 4 for 2 bits, so raw
    // random bytes are valid indices. At 8 bits it has just 8 entries.
    const int paletteSize = spec.bitDepth == 8 ? 8 : 1 << spec.bitDepth;
    for (auto& row : rows) {
        for (auto& b : row) b = static_cast<uint8_t>(spec.fill >= 0 ? spec.fill : random());
        if (spec.colourType == PNG_COLOR_TYPE_PALETTE && spec.bitDepth == 8) {
            // Keeps the indices inside the 8 entries: a random 203 becomes 3, and a fill of 255
            // becomes 7.
            for (auto& b : row) b = static_cast<uint8_t>(b % paletteSize);
        }
    }
    png_color_16 transColour{};
    // Limited to 8 bits because the copy below moves whole bytes, one per channel. Palettised
    // files get their transparency from the alpha table further down instead.
    if (spec.trns && spec.bitDepth == 8 && (spec.colourType == PNG_COLOR_TYPE_GRAY || spec.colourType == PNG_COLOR_TYPE_RGB)) {
        const uint8_t* first = rows[0].data();
        for (auto& row : rows) {
            // In a row of 13 pixels, columns 0, 3, 6, 9 and 12 take the colour of the picture's
            // first pixel. Pixel (0, 0) is therefore always a transparent one, which the reader
            // tests count on. Other pixels may match it by chance.
            for (int x = 0; x < spec.width; x += 3) std::memcpy(row.data() + x * channels, first, static_cast<size_t>(channels));
        }
        if (channels == 1) transColour.gray = first[0];
        else {
            transColour.red = first[0];
            transColour.green = first[1];
            transColour.blue = first[2];
        }
    }
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error jumps back here instead of returning to the failed call. Both structs are
    // released, the test is marked as failed, and the caller gets an empty string.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    // Has to come before the first write, since without it libpng would send its output to a stdio
    // file.
    png_set_write_fn(png, &out, picture_fixture_detail::AppendPngBytes, picture_fixture_detail::FlushPng);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height), spec.bitDepth,
                 spec.colourType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette(static_cast<size_t>(paletteSize));
    // The three kinds of alpha in one table: a random value, fully transparent and opaque. The
    // random byte is drawn for each colour type, but after the rows, so it never changes the
    // pixels.
    png_byte transAlpha[3] = {static_cast<png_byte>(random()), 0, 255};
    if (spec.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (auto& entry : palette) {
            entry.red = static_cast<png_byte>(random());
            entry.green = static_cast<png_byte>(random());
            entry.blue = static_cast<png_byte>(random());
        }
        png_set_PLTE(png, info, palette.data(), paletteSize);
        // Only the first 3 entries get an alpha value. PNG counts palette entries beyond the tRNS
        // table as opaque.
        if (spec.trns) png_set_tRNS(png, info, transAlpha, 3, nullptr);
    } else if (spec.trns) {
        png_set_tRNS(png, info, nullptr, 0, &transColour);
    }
    // Writes the chunks that stand before the pixel data, so the header, palette and transparency
    // must all be set by now.
    png_write_info(png, info);
    // png_write_image wants pointers to all rows at once: for Adam7 it goes over the picture once
    // per pass and picks each pass's pixels itself.
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// libpng's simplified read of a whole file as b, g, r, a (a = 255 opaque).
inline bool DecodePngSimply(const std::string& bytes, std::vector<uint8_t>* bgra, int* width, int* height) {
    // The simplified API demands a zeroed struct with its version set. If the header can't be
    // read, the outputs are left as they were; a failure later on still sets the size and fills
    // the buffer in part or not at all.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    // Must be set after the begin call, which stores the file's own format here. The buffer size
    // below follows from it: 13 x 11 pixels of 4 bytes are 572.
    image.format = PNG_FORMAT_BGRA;
    bgra->assign(PNG_IMAGE_SIZE(image), 0);
    // The row stride of 0 means tightly packed rows, top-down. No background colour is needed
    // because the output keeps its alpha, and no colour map because it isn't palettised.
    const bool ok = png_image_finish_read(&image, nullptr, bgra->data(), 0, nullptr) != 0;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    png_image_free(&image);
    return ok;
}

// ---- JPEG ------------------------------------------------------------------

struct TJpegSpec {
    // 17 x 9 is one pixel more than two blocks across and one block down, so the 8 x 8 blocks at
    // the right and bottom edges are only partly covered by the picture.
    int width = 17;
    int height = 9;
    int components = 3;                  // 1 grey, 3 RGB, 4 CMYK
    J_COLOR_SPACE fileSpace = JCS_UNKNOWN;  // JCS_UNKNOWN: the library's default for the input
    bool progressive = false;
    int quality = 90;
    uint32_t seed = 3;
};

namespace picture_fixture_detail {
struct TJpegTestError {
    // Must stay the first member: libjpeg knows only the address of the manager, and ExitJpegTest
    // casts that address back to the whole struct to find the jump buffer.
    jpeg_error_mgr manager;
    jmp_buf jump;
};
// libjpeg requires that this handler doesn't return. The library's default one ends the process,
// and with it the whole test run.
inline void ExitJpegTest(j_common_ptr info) { longjmp(reinterpret_cast<TJpegTestError*>(info->err)->jump, 1); }
// Keeps the library's messages about damaged files off stderr. Only the decoder installs it.
inline void QuietJpegTest(j_common_ptr) {}
}  // namespace picture_fixture_detail

// Photo-like samples: smooth gradients with a little noise.
inline std::vector<uint8_t> PhotoLikeSamples(int width, int height, int components, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> samples(static_cast<size_t>(width) * height * components);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                // Each component has its own slope across and down. In a 17 x 9 picture, component
                // 0 at (8, 4) is (113 + 306) / 2 = 209. The sum can pass 255: component 2 at (16,
                // 8) is (680 + 204) / 2 = 442.
                const int smooth = (x * (c + 1) * 255 / (width + 1) + y * (3 - c % 3) * 255 / (height + 1)) / 2;
                // The noise runs from -12 to 11.
                const int value = smooth + static_cast<int>(random() % 24) - 12;
                // Clamped rather than cut to a byte: 442 would wrap to 186 and put a hard edge
                // into the gradient.
                samples[(static_cast<size_t>(y) * width + x) * components + c] =
                    static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
    return samples;
}

inline std::string MakeJpeg(const TJpegSpec& spec) {
    using namespace picture_fixture_detail;
    std::vector<uint8_t> samples = PhotoLikeSamples(spec.width, spec.height, spec.components, spec.seed);
    jpeg_compress_struct info{};
    TJpegTestError error{};
    // Fills in all handlers of the manager, so the test's own exit handler has to be put in
    // afterwards.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = ExitJpegTest;
    // Null makes jpeg_mem_dest allocate the buffer with malloc and enlarge it as needed. It
    // belongs to this function, which frees it on both ways out.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Set before the compressor is created, so an error in the creation itself lands here too. The
    // zeroed struct can be destroyed even then.
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        ADD_FAILURE() << "libjpeg could not write the fixture";
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(spec.width);
    info.image_height = static_cast<JDIMENSION>(spec.height);
    info.input_components = spec.components;
    // jpeg_set_defaults reads this and the component count to choose the file's colour space, so
    // both must be set before it.
    info.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    // Replaces the colour space that the defaults chose, so it has to follow them.
    if (spec.fileSpace != JCS_UNKNOWN) jpeg_set_colorspace(&info, spec.fileSpace);
    // TRUE holds the quantisation values to the 8 bits of baseline JPEG, even at very low
    // qualities.
    jpeg_set_quality(&info, spec.quality, TRUE);
    // The scan script depends on the number of components and the file's colour space, hence the
    // place after both are settled.
    if (spec.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines moves next_scanline on, which ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = samples.data() + static_cast<size_t>(info.next_scanline) * spec.width * spec.components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out what is still held back and sets the final buffer and size, so neither may be
    // read before this.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// libjpeg's simplest decode: the default output (r, g, b, or grey for grey
// files), one scanline per call, widened here to b, g, r.
inline bool DecodeJpegSimply(const std::string& bytes, std::vector<uint8_t>* bgr, int* width, int* height) {
    using namespace picture_fixture_detail;
    jpeg_decompress_struct info{};
    TJpegTestError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = ExitJpegTest;
    error.manager.output_message = QuietJpegTest;
    // On a libjpeg error the function returns false. Depending on how far it got, the size may
    // already be set and bgr may hold the rows decoded before the error.
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // The library reads straight from the caller's string, without a copy, so the string must stay
    // unchanged until the decode ends.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // Output size and component count are settled by jpeg_start_decompress, so they can't be read
    // earlier.
    const int components = info.output_components;
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    std::vector<uint8_t> row(static_cast<size_t>(*width) * components);
    bgr->clear();
    while (info.output_scanline < info.output_height) {
        JSAMPROW pointer = row.data();
        jpeg_read_scanlines(&info, &pointer, 1);
        for (int x = 0; x < *width; ++x) {
            const uint8_t* s = row.data() + static_cast<size_t>(x) * components;
            // A grey sample is repeated three times, so grey and colour files can be compared with
            // a page in the same way.
            if (components == 1) bgr->insert(bgr->end(), {s[0], s[0], s[0]});
            else bgr->insert(bgr->end(), {s[2], s[1], s[0]});
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// ---- BMP -------------------------------------------------------------------

struct TBmpSpec {
    // 5 pixels of 24 bits are 15 bytes, so by default each row needs a byte of padding.
    int width = 5;
    int height = 3;  // negative: rows stored top-down
    int bitCount = 24;
    // Values above 40 add fields after the basic header, in steps of 4 bytes. 40 bytes are written
    // even for a smaller value.
    uint32_t infoSize = 40;
    // Goes into the header as it is. The pixels are written uncompressed whatever it says.
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    // Lets the table disagree with coloursUsed, for instance a header that claims 256 colours over
    // a table of 16.
    int tableEntries = -1;  // colour table entries written; -1: as the header implies
    bool alphaZero = false;  // 32-bit: every alpha byte 0
    // Masks are written whenever infoSize is above 40, whatever the compression, and not at all at
    // 40.
    bool plainBitFields = true;  // with compression 3: masks for b, g, r, a
    uint32_t fileSize = 0;  // bfSize; 0: the true size
    uint32_t seed = 7;
};

// What a BMP file holds, top-down: b, g, r per pixel (24/32-bit), alpha
// as the page holds it (255 - A), or indices and palette (8-bit).
struct TBmpFile {
    std::string bytes;
    std::vector<uint8_t> bgr;
    // Stays 255 throughout for files that aren't 32-bit.
    std::vector<uint8_t> alpha;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> palette;  // 256 entries b, g, r, 0; missing entries 0
};

// Low byte first: 0x1234 is stored as 34 12.
inline void PutLe16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
inline void PutLe32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Overwrites four bytes already in the string, which must reach at least to at + 3. It fills in
// header fields whose values are known only later.
inline void SetLe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline TBmpFile MakeBmp(const TBmpSpec& spec) {
    std::mt19937 random(spec.seed);
    TBmpFile file;
    const int w = spec.width;
    const int h = spec.height < 0 ? -spec.height : spec.height;
    // An explicit count wins over coloursUsed, and that over the bit depth: an 8-bit file with
    // neither set gets 256 entries, a 24-bit one none.
    const int entries = spec.tableEntries >= 0 ? spec.tableEntries
                        : spec.coloursUsed != 0 ? static_cast<int>(spec.coloursUsed)
                        : spec.bitCount <= 8   ? 1 << spec.bitCount
                                               : 0;
    std::string& s = file.bytes;
    s += "BM";
    PutLe32(s, 0);  // bfSize, set below
    PutLe32(s, 0);
    PutLe32(s, 0);  // bfOffBits, set below (the reader does not use it)
    PutLe32(s, spec.infoSize);
    PutLe32(s, static_cast<uint32_t>(w));
    // A negative height is stored in two's complement, -3 as 0xFFFFFFFD, and tells readers that
    // the rows run top-down.
    PutLe32(s, static_cast<uint32_t>(spec.height));
    PutLe16(s, 1);
    PutLe16(s, static_cast<uint16_t>(spec.bitCount));
    PutLe32(s, spec.compression);
    PutLe32(s, 0);
    PutLe32(s, 2835);
    PutLe32(s, 2835);
    PutLe32(s, spec.coloursUsed);
    PutLe32(s, 0);
    // Fields of the longer headers: the b, g, r, a masks, then zeros.
    for (uint32_t at = 40; at < spec.infoSize; at += 4) {
        uint32_t value = 0;
        if (spec.plainBitFields) {
            // The fields come in the order red, green, blue, alpha. Red in bits 16 to 23 is the
            // third byte of a little-endian pixel, which matches the b, g, r, a order of the
            // pixels below.
            if (at == 40) value = 0x00FF0000;
            if (at == 44) value = 0x0000FF00;
            if (at == 48) value = 0x000000FF;
            if (at == 52) value = 0xFF000000;
        } else if (at == 40) {
            value = 0x000000FF;  // red where blue belongs
        }
        PutLe32(s, value);
    }
    file.palette.assign(1024, 0);
    for (int i = 0; i < entries; ++i) {
        const uint8_t b = static_cast<uint8_t>(random()), g = static_cast<uint8_t>(random()),
                      r = static_cast<uint8_t>(random());
        s.push_back(static_cast<char>(b));
        s.push_back(static_cast<char>(g));
        s.push_back(static_cast<char>(r));
        s.push_back('\0');
        // Entries beyond 256 go into the file and push the pixels back, but an 8-bit index can't
        // reach them, so the expected palette leaves them out.
        if (i < 256) {
            file.palette[i * 4 + 0] = b;
            file.palette[i * 4 + 1] = g;
            file.palette[i * 4 + 2] = r;
        }
    }
    // The pixels start right after the table: 14 + 40 + 1024 = 1078 for an 8-bit file with a full
    // table.
    SetLe32(s, 10, static_cast<uint32_t>(s.size()));
    const int bytesPerPixel = spec.bitCount / 8;
    // Rows are padded to a multiple of 4 bytes: 15 becomes (15 + 3) / 4 * 4 = 16. Rows of 32-bit
    // pixels are multiples of 4 already.
    const size_t rowBytes = spec.bitCount == 32 ? static_cast<size_t>(w) * 4 : (static_cast<size_t>(w) * bytesPerPixel + 3) / 4 * 4;
    // Rows as the page shows them, top-down.
    std::vector<std::string> rows(static_cast<size_t>(h));
    file.bgr.assign(static_cast<size_t>(w) * h * 3, 0);
    file.alpha.assign(static_cast<size_t>(w) * h, 255);
    file.indices.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        std::string& row = rows[static_cast<size_t>(y)];
        for (int x = 0; x < w; ++x) {
            const size_t at = static_cast<size_t>(y) * w + x;
            if (spec.bitCount == 8) {
                // Indices stay inside the table that was written. With no table at all, any byte
                // can occur.
                const uint8_t index = static_cast<uint8_t>(random() % (entries > 0 ? entries : 256));
                row.push_back(static_cast<char>(index));
                file.indices[at] = index;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                const uint8_t v = static_cast<uint8_t>(random());
                row.push_back(static_cast<char>(v));
                file.bgr[at * 3 + c] = v;
            }
            if (spec.bitCount == 32) {
                // A file with alphaZero takes one draw less per pixel, so from the second pixel on
                // its colours differ from those of the same seed without it.
                const uint8_t a = spec.alphaZero ? 0 : static_cast<uint8_t>(random());
                row.push_back(static_cast<char>(a));
                file.alpha[at] = static_cast<uint8_t>(255 - a);
            }
        }
        row.resize(rowBytes, '\0');
    }
    // A positive height means the bottom row comes first: for 3 rows the file holds rows 2, 1, 0,
    // while the expected values stay top-down.
    for (int k = 0; k < h; ++k) s += rows[static_cast<size_t>(spec.height < 0 ? k : h - 1 - k)];
    // Comes last, when the string has its full length: 54 header bytes and 3 rows of 16 make 102
    // for the default spec.
    SetLe32(s, 2, spec.fileSize != 0 ? spec.fileSize : static_cast<uint32_t>(s.size()));
    return file;
}

// ---- pages -----------------------------------------------------------------

// Every pixel of a 24-bit page against b, g, r bytes (width x height x 3).
inline ::testing::AssertionResult PageHasBgr(const TPage* page, const std::vector<uint8_t>& bgr) {
    if (page == nullptr) return ::testing::AssertionFailure() << "no page";
    if (page->is8Bit) return ::testing::AssertionFailure() << "an 8-bit page";
    // Checked before the loop, since the loop indexes bgr by the page's size and would otherwise
    // read past its end.
    if (bgr.size() != static_cast<size_t>(page->width) * page->height * 3)
        return ::testing::AssertionFailure() << "size " << page->width << "x" << page->height;
    for (int y = 0; y < page->height; ++y) {
        for (int x = 0; x < page->width; ++x) {
            const uint8_t* p = PagePixel(page, x, y);
            const uint8_t* e = bgr.data() + (static_cast<size_t>(y) * page->width + x) * 3;
            // Stops at the first pixel that differs. The message widens the bytes to int, as a
            // stream would print them as characters.
            if (std::memcmp(p, e, 3) != 0)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int{p[0]} << " "
                                                     << int{p[1]} << " " << int{p[2]} << ", not " << int{e[0]} << " "
                                                     << int{e[1]} << " " << int{e[2]};
        }
    }
    return ::testing::AssertionSuccess();
}

// Every byte of an 8-bit page against width x height bytes.
inline ::testing::AssertionResult PageHasBytes(const TPage* page, const std::vector<uint8_t>& bytes) {
    if (page == nullptr) return ::testing::AssertionFailure() << "no page";
    if (!page->is8Bit) return ::testing::AssertionFailure() << "a 24-bit page";
    // As in PageHasBgr, this keeps the indexing below within the expected bytes.
    if (bytes.size() != static_cast<size_t>(page->width) * page->height)
        return ::testing::AssertionFailure() << "size " << page->width << "x" << page->height;
    for (int y = 0; y < page->height; ++y) {
        for (int x = 0; x < page->width; ++x) {
            const uint8_t v = *PagePixel(page, x, y);
            const uint8_t e = bytes[static_cast<size_t>(y) * page->width + x];
            if (v != e)
                return ::testing::AssertionFailure() << "byte (" << x << ", " << y << ") is " << int{v} << ", not "
                                                     << int{e};
        }
    }
    return ::testing::AssertionSuccess();
}

// ---- the data folder -------------------------------------------------------

class PictureFixture : public PageFixture {
protected:
    // Archives and cache are emptied before the new folder is registered, so nothing from an
    // earlier test answers for a name in this one. A failed assertion here makes gtest skip the
    // test body, but TearDown still runs.
    void SetUp() override {
        PageFixture::SetUp();
        ResetArchives();
        ResetPictureCache();
        root_ = MakeScratchFolder(LUMETO_BINARY_DIR "/test-scratch", "pictures");
        ASSERT_FALSE(root_.empty());
        folder_ = root_ + "/game";
        ASSERT_TRUE(WriteDataFolder(folder_, {}));
        // The folder is a disk path up to here; SetDataDir is given the engine's form of it.
        SetDataDir(platform::DiskPathToEngine(folder_).c_str());
        SetImageCacheBudget(kMinImageCacheBudget);
    }
    void TearDown() override {
        // The cache and the readers keep pages: they go before the page count.
        ResetPictureCache();
        SetImageCacheBudget(0);
        // A hook set by a test must not fire in the next one.
        SetBeforeBoxHook(nullptr);
        ResetArchives();
        std::error_code error;
        // The error_code form doesn't throw, so a folder that can't be removed doesn't fail the
        // test.
        std::filesystem::remove_all(root_, error);
        PageFixture::TearDown();
    }

    // A loose file of the data folder.
    void Put(const std::string& name, const std::string& bytes) {
        // A failed ASSERT leaves only this helper; the test that called it goes on with the
        // failure recorded.
        ASSERT_TRUE(WriteWholeFile(folder_ + "/" + name, bytes)) << name;
    }
    // A file that doesn't exist is no error here; other failures throw.
    void Remove(const std::string& name) { std::filesystem::remove(folder_ + "/" + name); }
    // An archive beside the loose files, registered after those before it.
    void PutArchive(const std::string& name, const std::vector<TPackFile>& files) {
        // The file on disk ends in .arc, but the archive is registered by its bare name.
        ASSERT_TRUE(WriteArchive(folder_ + "/" + name + ".arc", TPackFormat::kV3, files)) << name;
        ASSERT_EQ(RegisterArchive(name.c_str(), 0), kArchiveV3) << name;
    }

    // Boxes whose title is "PNG エラー" among those shown since the last take.
    static int TakePngErrorBoxes() {
        std::vector<std::string> titles = platform::HeadlessShownBoxTitles();
        std::vector<std::string> texts = platform::HeadlessShownBoxes();
        // Clears all boxes, also those with other titles, so a later look at the boxes no longer
        // finds them.
        platform::HeadlessClearShownBoxes();
        int count = 0;
        for (size_t i = 0; i < titles.size(); ++i) {
            // Title and text must both match, so a box with this title but a different text isn't
            // counted.
            if (titles[i] == "PNG エラー" && i < texts.size() && texts[i] == "PNG エラー") ++count;
        }
        return count;
    }

    // The whole scratch folder, which TearDown removes. folder_ is the data folder inside it.
    std::string root_;
    std::string folder_;
};
