// lumeto-demo-assets: writes the demo game's pictures and sounds (drawn and
// synthesised by tools/demo_art.cpp) into a folder, each in the format the
// demo shows off: PNG (one with an alpha channel), JPEG and BMP pictures,
// Ogg Vorbis and WAV sounds.
//   lumeto-demo-assets folder
#include <png.h>
#include <stdio.h>  // jpeglib.h needs FILE declared before it
#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/demo_art.h"
#include "tools/sound_encoders.h"

namespace {

// A file written in one piece; false when it cannot be.
bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    // Binary mode matters: text mode on Windows would expand newline bytes and corrupt the data.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so the file is closed even after a short write. Its result counts too,
    // since buffered bytes may only fail to reach the disk at this point.
    return std::fclose(file) == 0 && written;
}

// Writes the low byte first whatever the host's byte order: 0x1234 in 2 bytes becomes 34 12.
// `bytes` must not exceed 4, the width of the value.
void PutLe(std::string* out, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out->push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

bool WritePng(const std::string& path, const TDemoImage& image, bool withAlpha) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // Without handlers of its own, libpng reports an error by jumping to the setjmp point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Any later libpng error lands here again, and the function returns false with the file
    // closed; what was written so far stays on disk. The null test comes first so that setjmp is
    // never reached without a png struct.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row;
    for (int y = 0; y < image.height; ++y) {
        row.clear();
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
            // The picture always holds four bytes a pixel; without alpha the fourth is dropped to
            // match the RGB type declared in the header.
            row.insert(row.end(), p, p + (withAlpha ? 4 : 3));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may only be flushed here, so a failed close means a failed picture.
    return std::fclose(file) == 0;
}

bool WriteJpeg(const std::string& path, const TDemoImage& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    jpeg.err = jpeg_std_error(&errors);  // a failure ends the tool with the library's message
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file);
    jpeg.image_width = static_cast<JDIMENSION>(image.width);
    jpeg.image_height = static_cast<JDIMENSION>(image.height);
    // JPEG has no alpha here: three bytes a pixel go in, and the copy below leaves out the fourth.
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that must be set before. Quality comes after,
    // because this call would reset it.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 92, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(image.width) * 3);
    // jpeg_write_scanlines advances next_scanline itself, so the loop needs no counter and the
    // same value picks the source row.
    while (jpeg.next_scanline < jpeg.image_height) {
        for (int x = 0; x < image.width; ++x)
            std::memcpy(&row[static_cast<size_t>(x) * 3],
                        &image.rgba[(static_cast<size_t>(jpeg.next_scanline) * image.width + x) * 4], 3);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    return std::fclose(file) == 0;
}

// A 24-bit BMP: rows bottom to top, each b, g, r and padded to 4 bytes.
bool WriteBmp(const std::string& path, const TDemoImage& image) {
    // Rounds the row up to a multiple of 4: a width of 600 gives 1800 as it is, while 601 would
    // give 1803 and become 1804.
    const uint32_t stride = (static_cast<uint32_t>(image.width) * 3 + 3) / 4 * 4;
    const uint32_t pixels = stride * static_cast<uint32_t>(image.height);
    std::string bmp = "BM";
    // The whole file's size: 14 bytes of file header, 40 of info header, then the pixels. The 600
    // x 130 window frame comes to 54 + 234000 = 234054.
    PutLe(&bmp, 54 + pixels, 4);
    PutLe(&bmp, 0, 4);
    // Where the pixels start; it must match the bytes written before the loop.
    PutLe(&bmp, 54, 4);
    PutLe(&bmp, 40, 4);
    PutLe(&bmp, static_cast<uint32_t>(image.width), 4);
    // A positive height tells readers that the bottom row comes first, which is the order the loop
    // below writes.
    PutLe(&bmp, static_cast<uint32_t>(image.height), 4);
    PutLe(&bmp, 1, 2);
    PutLe(&bmp, 24, 2);
    // These 24 bytes take the header from 30 to the promised 54.
    for (int k = 0; k < 6; ++k) PutLe(&bmp, 0, 4);  // no compression, sizes and colours left to the reader
    for (int y = image.height - 1; y >= 0; --y) {
        const size_t rowStart = bmp.size();
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
            bmp.push_back(static_cast<char>(p[2]));
            bmp.push_back(static_cast<char>(p[1]));
            bmp.push_back(static_cast<char>(p[0]));
        }
        // Fills the row up to the stride; when the width needs no padding this appends nothing.
        bmp.append(stride - (bmp.size() - rowStart), '\0');
    }
    return WriteFileBytes(path, bmp);
}

bool WriteWav(const std::string& path, const TDemoSound& sound) {
    return WriteFileBytes(path, EncodePcmWav(sound.samples, sound.channels, sound.rate));
}

// An empty result from the encoder counts as failure, and then no file is opened, so one already
// there is left as it was. The callers give each Ogg file a different serial.
bool WriteOgg(const std::string& path, const TDemoSound& sound, int serial) {
    const std::string bytes = EncodeVorbis(sound.samples, sound.channels, sound.rate, 0.4f, serial);
    return !bytes.empty() && WriteFileBytes(path, bytes);
}

}  // namespace

// Exits with 0 when everything was written, 1 when some file was not and 2 on wrong usage. The
// folder must already exist, since opening a file does not create it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumeto-demo-assets folder\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Filling this array does the work: each entry draws and writes its file, in the order listed,
    // before the loop below runs. A false result does not stop the later entries, but a libjpeg
    // error ends the process on the spot.
    struct TOutput {
        const char* name;
        bool written;
    } outputs[] = {
        {"bg_park.png", WritePng(folder + "/bg_park.png", DrawDemoPark(), false)},
        {"bg_cafe.png", WritePng(folder + "/bg_cafe.png", DrawDemoCafe(), false)},
        {"mina.png", WritePng(folder + "/mina.png", DrawDemoCharacter(), true)},
        {"bg_evening.jpg", WriteJpeg(folder + "/bg_evening.jpg", DrawDemoEvening())},
        {"window.bmp", WriteBmp(folder + "/window.bmp", DrawDemoWindowFrame())},
        {"bgm_intro.ogg", WriteOgg(folder + "/bgm_intro.ogg", SynthDemoMusicIntro(), 1)},
        {"bgm_loop.ogg", WriteOgg(folder + "/bgm_loop.ogg", SynthDemoMusicLoop(), 2)},
        {"mina_01.ogg", WriteOgg(folder + "/mina_01.ogg", SynthDemoVoice(), 3)},
        {"chime.wav", WriteWav(folder + "/chime.wav", SynthDemoChime())},
    };
    int status = 0;
    // Names each file that failed instead of stopping at the first.
    for (const TOutput& output : outputs) {
        if (output.written) continue;
        std::fprintf(stderr, "lumeto-demo-assets: cannot write %s/%s\n", folder.c_str(), output.name);
        status = 1;
    }
    return status;
}
