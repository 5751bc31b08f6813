// The JPEG reader (see jpeg_reader.h). libjpeg reports errors through the
// error manager's exit, which here jumps back into RunJpegStep; a step holds
// only trivially destructible locals, so the jump never skips a C++
// destructor. The reader's source manager hands libjpeg the picture's bytes
// and nothing past them: a file that ends early is an error, where libjpeg's
// own file source would make up the missing part.
#include "graphics/jpeg_reader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "engine/data_files.h"
#include "graphics/pages.h"
#include "graphics/picture_files.h"

namespace {

// An entropy-coded block of 64 pixels takes at least a bit or so; 2048 is
// ample for every real picture.
constexpr int64_t kJpegMaxExpansion = 2048;
constexpr size_t kSourceBufferBytes = 16384;

struct TJpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

struct TJpegSource {
    jpeg_source_mgr manager;
    FILE* file;
    int64_t remaining;
    JOCTET buffer[kSourceBufferBytes];
};

// Everything the guarded steps touch; trivially destructible.
struct TJpegJob {
    jpeg_decompress_struct decompressor;
    TJpegError error;
    TJpegSource source;
    bool created;
    TPage* page;  // where the rows go
};

void ExitJpeg(j_common_ptr info) { longjmp(reinterpret_cast<TJpegError*>(info->err)->jump, 1); }

// A warning means damaged data, which libjpeg would cover with made-up
// pixels: the decode is abandoned. Stray bytes before a marker hide nothing
// and are let pass.
void EmitJpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code != JWRN_EXTRANEOUS_DATA) ExitJpeg(info);
}

void OutputJpegMessage(j_common_ptr) {}

void InitJpegSource(j_decompress_ptr) {}

boolean FillJpegSource(j_decompress_ptr info) {
    TJpegSource* source = reinterpret_cast<TJpegSource*>(info->src);
    const size_t want = source->remaining < static_cast<int64_t>(kSourceBufferBytes)
                            ? static_cast<size_t>(source->remaining)
                            : kSourceBufferBytes;
    const size_t got = want != 0 ? std::fread(source->buffer, 1, want, source->file) : 0;
    if (got == 0) ERREXIT(info, JERR_INPUT_EOF);
    source->remaining -= static_cast<int64_t>(got);
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = got;
    return TRUE;
}

void SkipJpegSource(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* manager = info->src;
    while (static_cast<size_t>(count) > manager->bytes_in_buffer) {
        count -= static_cast<long>(manager->bytes_in_buffer);
        manager->bytes_in_buffer = 0;
        FillJpegSource(info);
    }
    manager->next_input_byte += count;
    manager->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermJpegSource(j_decompress_ptr) {}

bool RunJpegStep(void (*step)(TJpegJob*), TJpegJob* job) {
    if (setjmp(job->error.jump) != 0) return false;
    step(job);
    return true;
}

void CreateJpegStep(TJpegJob* job) {
    jpeg_create_decompress(&job->decompressor);
    job->created = true;
    job->decompressor.src = &job->source.manager;
}

void ReadJpegHeaderStep(TJpegJob* job) { jpeg_read_header(&job->decompressor, TRUE); }

void DecodeJpegRowsStep(TJpegJob* job) {
    jpeg_decompress_struct& d = job->decompressor;
    // Grey pictures are widened to colour by the library; rows come in the
    // page's b, g, r order.
#ifdef JCS_EXTENSIONS
    d.out_color_space = JCS_EXT_BGR;
#else
    d.out_color_space = JCS_RGB;
#endif
    d.scale_num = 1;
    d.scale_denom = 1;
    jpeg_start_decompress(&d);
    TPage* page = job->page;
    if (d.output_components != 3 || d.output_width != static_cast<JDIMENSION>(page->width) ||
        d.output_height != static_cast<JDIMENSION>(page->height))
        ERREXIT(&d, JERR_CONVERSION_NOTIMPL);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = page->bits + static_cast<ptrdiff_t>(d.output_scanline) * page->stride;
        if (jpeg_read_scanlines(&d, &row, 1) != 1) ERREXIT(&d, JERR_INPUT_EOF);
#ifndef JCS_EXTENSIONS
        for (JDIMENSION x = 0; x < d.output_width; ++x) {
            const JSAMPLE red = row[x * 3];
            row[x * 3] = row[x * 3 + 2];
            row[x * 3 + 2] = red;
        }
#endif
    }
    jpeg_finish_decompress(&d);
}

// Sets the job up over the file and reads the header: false when that fails
// or the picture is not one this reader decodes.
bool StartJpegJob(FILE* file, int64_t extent, TJpegJob* job) {
    std::memset(job, 0, sizeof *job);
    if (file == nullptr) return false;
    job->decompressor.err = jpeg_std_error(&job->error.manager);
    job->error.manager.error_exit = ExitJpeg;
    job->error.manager.emit_message = EmitJpegMessage;
    job->error.manager.output_message = OutputJpegMessage;
    job->source.file = file;
    job->source.remaining = extent;
    job->source.manager.init_source = InitJpegSource;
    job->source.manager.fill_input_buffer = FillJpegSource;
    job->source.manager.skip_input_data = SkipJpegSource;
    job->source.manager.resync_to_restart = jpeg_resync_to_restart;
    job->source.manager.term_source = TermJpegSource;
    if (!RunJpegStep(CreateJpegStep, job) || !RunJpegStep(ReadJpegHeaderStep, job)) return false;
    const jpeg_decompress_struct& d = job->decompressor;
    // CMYK and YCCK have no conversion to b, g, r in the library: refused.
    const bool knownSpace = (d.jpeg_color_space == JCS_GRAYSCALE && d.num_components == 1) ||
                            ((d.jpeg_color_space == JCS_YCbCr || d.jpeg_color_space == JCS_RGB) && d.num_components == 3);
    return knownSpace &&
           IsPlausiblePictureSize(d.image_width, d.image_height, d.num_components, extent, kJpegMaxExpansion);
}

void EndJpegJob(TJpegJob* job) {
    if (job->created) jpeg_destroy_decompress(&job->decompressor);
    job->created = false;
}

// The header reader's memo; "NonCached" names no file.
struct TJpgMemo {
    std::string name = "NonCached";
    int width = 0;
    int height = 0;
};
TJpgMemo Memo;

TPage* DecodeJpg(FILE* file, int64_t extent, int keep, int* width, int* height) {
    *width = 0;
    *height = 0;
    // The job is large (the source buffer): it lives on the heap.
    TJpegJob* job = new TJpegJob;
    TPage* page = nullptr;
    if (StartJpegJob(file, extent, job)) {
        *width = static_cast<int>(job->decompressor.image_width);
        *height = static_cast<int>(job->decompressor.image_height);
        page = NewPageUncleared(*width, *height, keep);
        job->page = page;
        if (page != nullptr && !RunJpegStep(DecodeJpegRowsStep, job)) {
            // Nothing half-decoded is kept.
            FreePage(page, 1);
            page = nullptr;
        }
    }
    EndJpegJob(job);
    delete job;
    return page;
}

void ReadJpgHeader(const char* fileName) {
    if (IsSameFileName(Memo.name, fileName)) return;
    Memo.name = fileName != nullptr ? fileName : "";
    int64_t extent = 0;
    FILE* file = Ffopen(fileName, "rb", &extent);
    if (!ReadJpgHeaderFrom(file, extent, &Memo.width, &Memo.height)) {
        Memo.width = 0;
        Memo.height = 0;
    }
    std::fclose(file);
}

}  // namespace

bool ReadJpgHeaderFrom(FILE* file, int64_t extent, int* width, int* height) {
    *width = 0;
    *height = 0;
    TJpegJob* job = new TJpegJob;
    const bool ok = StartJpegJob(file, extent, job);
    if (ok) {
        *width = static_cast<int>(job->decompressor.image_width);
        *height = static_cast<int>(job->decompressor.image_height);
    }
    EndJpegJob(job);
    delete job;
    return ok;
}

TPage* DecodeJpgFrom(FILE* file, int64_t extent, int keep) {
    int width = 0;
    int height = 0;
    return DecodeJpg(file, extent, keep, &width, &height);
}

int JpgExists(const char* name) { return DataFileExists(name) ? 1 : 0; }

int GetJpgWidth(const char* name) {
    ReadJpgHeader(name);
    return Memo.width;
}

int GetJpgHeight(const char* name) {
    ReadJpgHeader(name);
    return Memo.height;
}

TPage* LoadJpg(const char* name) {
    int64_t extent = 0;
    FILE* file = Ffopen(name, "rb", &extent);
    int width = 0;
    int height = 0;
    TPage* page = DecodeJpg(file, extent, 0, &width, &height);
    std::fclose(file);
    // The header was read on the way: a later size query needs no read.
    Memo.name = name != nullptr ? name : "";
    Memo.width = width;
    Memo.height = height;
    return page;
}

void ForgetJpgMemo() { Memo = TJpgMemo{}; }
