// Decode speed of a 1280x720 photo-like PNG and JPEG, in MB/s of decoded
// b, g, r bytes: the engine's readers (the decode alone, and the loader that
// also hands out its copy) beside each library's own simplest decode of the
// same file in the same run (libpng's simplified API; libjpeg's standard
// file source with the default output, one scanline per call). The RCT and
// RC8 decoders (the engine's own formats, no library to compare with) run
// beside a memcpy of the bytes they decode, over the same picture packed by
// the tools' writer, and over a drawing-like picture of flat areas. A table
// at the end puts each figure beside its reference.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "engine/data_files.h"
#include "graphics/jpeg_reader.h"
#include "graphics/pages.h"
#include "graphics/png_reader.h"
#include "graphics/rct_reader.h"
#include "platform/path_resolver.h"
#include "tests/support/scratch.h"
#include "tools/rct_writer.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The picture takes 1280 * 720 * 3 = 2,764,800 bytes. It is a double so that the rates below
// divide without integer truncation.
constexpr double kDecodedBytes = 3.0 * kWidth * kHeight;

// Smooth gradients, a few soft shapes and sensor-like noise: compresses as
// a photograph does, not as flat colour or as noise.
std::vector<uint8_t> PhotoLikeRgb() {
    // The fixed seed gives the same pixels on each call, so the PNG and JPEG files from Pictures
    // and the RCT and RC8 files from RcFiles hold the same photo. The exact noise depends on the
    // standard library, which is free to choose how normal_distribution uses the generator.
    std::mt19937 random(2024);
    std::normal_distribution<double> noise(0.0, 3.0);
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double dx = x - 800.0, dy = y - 300.0;
            // A disc of radius 200 around (800, 300), added to red alone, gives a hard edge on top
            // of the gradients.
            const double disc = dx * dx + dy * dy < 200.0 * 200.0 ? 60.0 : 0.0;
            // Red climbs from 90 to about 210 across the width and green from 60 to about 210 down
            // the height. Blue falls across the width and gains 40 in every other cell of a 160x90
            // chequerboard: at x = 170, y = 10 the integer divisions give 1 + 0, which is odd, so
            // the 40 is added.
            const double base[3] = {90.0 + 120.0 * x / kWidth + disc, 60.0 + 150.0 * y / kHeight,
                                    140.0 - 80.0 * x / kWidth + 40.0 * ((x / 160 + y / 90) % 2)};
            for (int c = 0; c < 3; ++c) {
                const double v = base[c] + noise(random);
                // The clamp has to come before the cast, because converting a double outside
                // 0..255 to uint8_t is undefined.
                rgb[(static_cast<size_t>(y) * kWidth + x) * 3 + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
    return rgb;
}

// Writes 8-bit r, g, b rows, top row first and without padding, through libpng's ordinary write
// interface.
void WritePng(const std::string& path, const std::vector<uint8_t>& rgb) {
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this must stand before the write calls. A
    // failed write ends the program rather than leaving a broken file to be measured.
    if (setjmp(png_jmpbuf(png)) != 0) std::abort();
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * kWidth * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Compresses the same rows at quality 90. The standard error manager prints a message and exits
// the process on a fatal error, which is why no call here tests for one.
void WriteJpeg(const std::string& path, const std::vector<uint8_t>& rgb) {
    FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error manager is set before jpeg_create_compress because creating the object can already
    // report an error through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    // jpeg_set_defaults picks its settings from the input colour space, so this must be set first;
    // the quality comes after, since the defaults would overwrite it.
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The library's row type is not const, though compression only reads the row.
        // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the
        // next row.
        JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + static_cast<size_t>(info.next_scanline) * kWidth * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// The files, written once below a scratch data folder.
struct TBenchPictures {
    std::string folder;
    std::string png;
    std::string jpeg;
};

// The files are made on the first call and the same record is returned afterwards. The benchmarks
// call this before their timed loops, so the encoding is not counted.
const TBenchPictures& Pictures() {
    static const TBenchPictures pictures = [] {
        TBenchPictures p;
        p.folder = MakeScratchFolder(std::filesystem::temp_directory_path().string(), "lumeto-bench-pictures");
        p.png = p.folder + "/photo.png";
        p.jpeg = p.folder + "/photo.jpg";
        const std::vector<uint8_t> rgb = PhotoLikeRgb();
        WritePng(p.png, rgb);
        WriteJpeg(p.jpeg, rgb);
        // With the scratch folder as data folder, LoadPng and LoadJpg can be given the bare file
        // names.
        SetDataDir(platform::DiskPathToEngine(p.folder).c_str());
        std::printf("photo.png %lld bytes, photo.jpg %lld bytes\n",
                    static_cast<long long>(std::filesystem::file_size(p.png)),
                    static_cast<long long>(std::filesystem::file_size(p.jpeg)));
        return p;
    }();
    return pictures;
}

// Flat areas with hard edges and a few gradients, as drawn pictures (the
// formats' own ground) have.
std::vector<uint8_t> DrawingLikeBgr() {
    std::vector<uint8_t> bgr(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Cells are 97x61 pixels. The number goes up by 1 per cell across and by 3 per cell
            // down, modulo 7, so cells sharing an edge always differ. At x = 200, y = 130 it is (2
            // + 2 * 3) % 7 = 1, which gives the bytes 36, 180, 100.
            const int region = (x / 97 + y / 61 * 3) % 7;
            uint8_t* p = bgr.data() + (static_cast<size_t>(y) * kWidth + x) * 3;
            p[0] = static_cast<uint8_t>(region * 36);
            // The gradients fit a byte without a clamp at this picture size: y / 3 reaches 239
            // here, and x / 5 below reaches exactly 255 at x = 1279. A larger picture would wrap
            // around.
            p[1] = static_cast<uint8_t>(region == 3 ? y / 3 : 200 - region * 20);
            p[2] = static_cast<uint8_t>(region == 5 ? x / 5 : 90 + region * 10);
        }
    }
    return bgr;
}

struct TRcFiles {
    std::string photoRct, drawingRct, photoRc8, drawingRc8;
};

// Packs both pictures in both formats once and keeps the results until the program exits. The
// registered benchmarks hold pointers to these strings, so they must not move or be freed during
// the run.
const TRcFiles& RcFiles() {
    static const TRcFiles files = [] {
        TRcFiles f;
        const std::vector<uint8_t> photo = PhotoLikeRgb();
        const std::vector<uint8_t> drawing = DrawingLikeBgr();
        std::vector<uint8_t> photo8(static_cast<size_t>(kWidth) * kHeight), drawing8(photo8.size());
        for (size_t i = 0; i < photo8.size(); ++i) {
            // The 8-bit pictures are single channels of the 24-bit ones. The photo gives its
            // green, gradient and noise included; the drawing gives its first byte, region * 36,
            // which has just seven values and no gradient.
            photo8[i] = photo[i * 3 + 1];
            drawing8[i] = drawing[i * 3];
        }
        const TRcFileSpec spec{.width = kWidth, .height = kHeight};
        f.photoRct = MakeRctFile(spec, PackRct(photo.data(), kWidth, kHeight));
        f.drawingRct = MakeRctFile(spec, PackRct(drawing.data(), kWidth, kHeight));
        f.photoRc8 = MakeRc8File(spec, nullptr, PackRc8(photo8.data(), kWidth, kHeight));
        f.drawingRc8 = MakeRc8File(spec, nullptr, PackRc8(drawing8.data(), kWidth, kHeight));
        std::printf("RCT photo %zu, drawing %zu bytes; RC8 photo %zu, drawing %zu bytes\n", f.photoRct.size(),
                    f.drawingRct.size(), f.photoRc8.size(), f.drawingRc8.size());
        return f;
    }();
    return files;
}

// Bytes each benchmark decodes, when not the 24-bit picture's.
std::map<std::string, double>& DecodedBytesOf() {
    // Filled by main before the run and read by TableReporter, which takes kDecodedBytes for a
    // name that is not in it.
    static std::map<std::string, double> bytes;
    return bytes;
}

// Decodes from memory, so no file access is timed. The decoder hands back a page on each turn, and
// freeing it is part of the measured time, as in the PNG and JPEG benchmarks of the engine.
void RcDecode(benchmark::State& state, const std::string* file, bool eightBit) {
    const double decoded = eightBit ? kDecodedBytes / 3 : kDecodedBytes;
    for (auto _ : state) {
        TPage* page = nullptr;
        const auto* data = reinterpret_cast<const uint8_t*>(file->data());
        const TRcDecode status = eightBit ? DecodeRc8(data, file->size(), 0, &page)
                                          : DecodeRct(data, file->size(), 0, &page, nullptr);
        if (status != kRcDecoded) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(page->bits);
        FreePage(page, 1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * decoded));
}

void MemcpyPixels(benchmark::State& state, bool eightBit) {
    const size_t bytes = static_cast<size_t>(eightBit ? kDecodedBytes / 3 : kDecodedBytes);
    // Both buffers are written when they are constructed, so the first touch of their memory falls
    // outside the timed loop.
    std::vector<uint8_t> from(bytes, 7), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so that it cannot drop the repeated
        // identical copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void Finish(benchmark::State& state) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDecodedBytes)); }

void PngDecode(benchmark::State& state) {
    const std::string& path = Pictures().png;
    for (auto _ : state) {
        // Opening the file and asking its size are timed on purpose of comparison:
        // LibpngSimplified also opens the file by its path on each turn.
        FILE* file = std::fopen(path.c_str(), "rb");
        TPage* colour = nullptr;
        TPage* alpha = nullptr;
        if (DecodePngFrom(file, static_cast<int64_t>(std::filesystem::file_size(path)), 0, &colour, &alpha) != kPngOk)
            state.SkipWithError("decode failed");
        std::fclose(file);
        benchmark::DoNotOptimize(colour->bits);
        FreePage(colour, 1);
    }
    Finish(state);
}

void PngLoad(benchmark::State& state) {
    // Called for its effects: it writes the files and sets the data folder that LoadPng needs
    // below.
    Pictures();
    for (auto _ : state) {
        ForgetPngMemos();  // so that every load decodes
        TPage* page = LoadPng("photo.png");
        if (page == nullptr) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(page->bits);
        FreePage(page, 1);
    }
    ForgetPngMemos();
    Finish(state);
}

void LibpngSimplified(benchmark::State& state) {
    const std::string& path = Pictures().png;
    std::vector<uint8_t> buffer(static_cast<size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) state.SkipWithError("libpng refused");
        // Set between the two calls because the first fills in the file's own format and the
        // second converts to the one found here. The row stride of 0 passed below means rows
        // without padding, 1280 * 3 = 3840 bytes, which is what the buffer is sized for.
        image.format = PNG_FORMAT_BGR;
        png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr);
        png_image_free(&image);
        benchmark::DoNotOptimize(buffer.data());
    }
    Finish(state);
}

void JpegDecode(benchmark::State& state) {
    const std::string& path = Pictures().jpeg;
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        TPage* page = DecodeJpgFrom(file, static_cast<int64_t>(std::filesystem::file_size(path)), 0);
        std::fclose(file);
        if (page == nullptr) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(page->bits);
        FreePage(page, 1);
    }
    Finish(state);
}

void JpegLoad(benchmark::State& state) {
    Pictures();
    for (auto _ : state) {
        TPage* page = LoadJpg("photo.jpg");
        if (page == nullptr) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(page->bits);
        FreePage(page, 1);
    }
    Finish(state);
}

void LibjpegSimplest(benchmark::State& state) {
    const std::string& path = Pictures().jpeg;
    std::vector<uint8_t> buffer(static_cast<size_t>(kWidth) * kHeight * 3);
    // The file and the decompressor are opened anew on each turn, so set-up and header parsing
    // count here as they do for JpegDecode. Only the output buffer is reused.
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct info{};
        jpeg_error_mgr error{};
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = buffer.data() + static_cast<size_t>(info.output_scanline) * kWidth * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        benchmark::DoNotOptimize(buffer.data());
    }
    Finish(state);
}

// Collects a rate per benchmark while the normal console output goes on, then prints the pairs
// once all runs are over.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            // With repetitions, the median stands for the name.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            // The accumulated time is in seconds over all iterations, whatever unit the console
            // shows. Ten iterations in 0.05 s are 0.005 s each, so a 24-bit picture gives
            // 2,764,800 / 0.005 / 1e6 = 553 MB/s.
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            const auto bytes = DecodedBytesOf().find(run.run_name.function_name);
            rates_[run.run_name.function_name] =
                (bytes != DecodedBytesOf().end() ? bytes->second : kDecodedBytes) / seconds / 1e6;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // These names must match the registered ones exactly, since they are the keys of rates_.
        static const std::pair<const char*, const char*> kRows[] = {
            {"png_decode", "libpng_simplified"}, {"png_load", "libpng_simplified"},
            {"jpeg_decode", "libjpeg_simplest"}, {"jpeg_load", "libjpeg_simplest"},
            {"rct_decode_photo", "memcpy_24"},   {"rct_decode_drawing", "memcpy_24"},
            {"rc8_decode_photo", "memcpy_8"},    {"rc8_decode_drawing", "memcpy_8"}};
        std::printf("\nMB/s of decoded bytes, 1280x720 (ratio to the library's own simplest decode, or to memcpy)\n");
        std::printf("%-18s %9s   %-18s %9s %7s\n", "reader", "MB/s", "reference", "MB/s", "ratio");
        for (const auto& [ours, reference] : kRows) {
            // A filtered run may lack either side, and its row is left out. The test also keeps
            // operator[] below from inserting a zero rate.
            if (!rates_.count(ours) || !rates_.count(reference)) continue;
            // The ratio is of speeds, so above 1 the engine's reader is the faster one: 300 MB/s
            // beside 400 MB/s prints 0.750.
            std::printf("%-18s %9.1f   %-18s %9.1f %7.3f\n", ours, rates_[ours], reference, rates_[reference],
                        rates_[ours] / rates_[reference]);
        }
    }

private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("png_decode", PngDecode)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("png_load", PngLoad)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("libpng_simplified", LibpngSimplified)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg_decode", JpegDecode)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg_load", JpegLoad)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("libjpeg_simplest", LibjpegSimplest)->Unit(benchmark::kMillisecond);
    // Built before the registrations that take pointers into it, and so before any timing.
    const TRcFiles& rc = RcFiles();
    benchmark::RegisterBenchmark("rct_decode_photo", RcDecode, &rc.photoRct, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("rct_decode_drawing", RcDecode, &rc.drawingRct, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memcpy_24", MemcpyPixels, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("rc8_decode_photo", RcDecode, &rc.photoRc8, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("rc8_decode_drawing", RcDecode, &rc.drawingRc8, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memcpy_8", MemcpyPixels, true)->Unit(benchmark::kMillisecond);
    // One byte per pixel: 921,600 bytes instead of 2,764,800. Without these entries the table
    // would show the three rates three times too high.
    for (const char* name : {"rc8_decode_photo", "rc8_decode_drawing", "memcpy_8"}) DecodedBytesOf()[name] = kDecodedBytes / 3;
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // With an error code, a folder that cannot be removed does not throw and end the program after
    // the results are printed.
    std::error_code error;
    std::filesystem::remove_all(Pictures().folder, error);
    return 0;
}
