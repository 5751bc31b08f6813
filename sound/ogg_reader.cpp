// The Ogg Vorbis stream reader: locating the current file, reading pieces,
// the headers, the decode loop with its ends, loops, loop file and queued
// pair, and the 16-bit conversion.
#include "sound/ogg_reader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "engine/memory.h"
#include "platform/code_page_text.h"
#include "sound/sound_files.h"

static_assert(std::endian::native == std::endian::little, "PCM is written in host order");

namespace {

constexpr int32_t kPieceSize = 4096;
// Frames taken from one synthesis call: 4096 samples over the channels.
constexpr int kSamplesPerTake = 4096;
// A queued pair whose loop count is 0 plays once, as a queued WAV pair does.
constexpr int32_t kLoopOnce = kLoopCountFinite | 1;

const char* CurrentName(const TOggDecoder* d) {
    return d->loopFileInUse ? d->loopFile : d->file;
}
const char* CurrentContainer(const TOggDecoder* d) {
    return d->loopFileInUse ? d->loopFileContainerPath : d->fileContainerPath;
}

// The current file's container, offset and size.
bool LocateCurrent(TOggDecoder* d) {
    char* path = d->loopFileInUse ? d->loopFileContainerPath : d->fileContainerPath;
    int32_t offset = 0;
    int32_t size = 0;
    d->fileHandle = OpenSoundFile(CurrentName(d), path, kStreamNameSize, &offset, &size);
    if (!d->fileHandle) return false;
    std::fclose(d->fileHandle);
    d->fileHandle = nullptr;
    d->dataOffset = offset;
    d->dataSize = size;
    return true;
}

// The next piece of the current file into the sync state: the bytes got
// (0 when the file is used up), or -1 when the container cannot be read or
// gives fewer bytes than the file still holds.
int32_t ReadPiece(TOggDecoder* d) {
    const int32_t want = std::min(kPieceSize, d->dataSize - d->bytesRead);
    if (want <= 0) return 0;
    char* buffer = ogg_sync_buffer(&d->sync, want);
    if (!buffer) return -1;
    const int64_t got =
        ReadSoundContainer(CurrentContainer(d), static_cast<int64_t>(d->dataOffset) + d->bytesRead, buffer,
                           static_cast<size_t>(want));
    if (got < 0) return -1;
    d->bytesRead += static_cast<int32_t>(got);
    ogg_sync_wrote(&d->sync, static_cast<long>(got));
    return got < want ? -1 : static_cast<int32_t>(got);
}

void ClearStates(TOggDecoder* d) {
    if (!d->headersReady) return;
    ogg_stream_clear(&d->stream);
    vorbis_block_clear(&d->block);
    vorbis_dsp_clear(&d->dsp);
    vorbis_comment_clear(&d->comment);
    vorbis_info_clear(&d->info);
    ogg_sync_clear(&d->sync);
    d->headersReady = 0;
}

// x 32767, truncated toward zero, clamped to 16 bits. Written as two
// selects (a NaN from a damaged packet becomes 32767), which compile to
// the processor's min and max.
inline int16_t ToSample16(float value) {
    float scaled = value * 32767.0f;
    scaled = scaled < 32767.0f ? scaled : 32767.0f;
    scaled = scaled > -32768.0f ? scaled : -32768.0f;
    return static_cast<int16_t>(scaled);
}

size_t PendingSize(const TOggDecoder* d) {
    return d->pendingEnd - d->pendingStart;
}

void ClearPending(TOggDecoder* d) {
    d->pendingStart = d->pendingEnd = 0;
}

// Room for `bytes` more pending bytes, moving what is pending to the front
// or growing the store when needed; the caller writes there and counts them.
uint8_t* ReservePending(TOggDecoder* d, size_t bytes) {
    std::vector<uint8_t>& store = d->pending;
    if (d->pendingEnd + bytes > store.size() && d->pendingStart > 0) {
        std::memmove(store.data(), store.data() + d->pendingStart, PendingSize(d));
        d->pendingEnd -= d->pendingStart;
        d->pendingStart = 0;
    }
    if (d->pendingEnd + bytes > store.size())
        store.resize(std::max({d->pendingEnd + bytes, 2 * store.size(), size_t{32768}}));
    return store.data() + d->pendingEnd;
}

// Hands `bytes` pending bytes out into `out`.
void TakePending(TOggDecoder* d, uint8_t* out, size_t bytes) {
    if (bytes == 0) return;
    std::memcpy(out, d->pending.data() + d->pendingStart, bytes);
    d->pendingStart += bytes;
    if (d->pendingStart == d->pendingEnd) ClearPending(d);
}

// Appends `frames` frames of every channel to the pending bytes,
// interleaved little-endian.
void AppendFrames(TOggDecoder* d, float** pcm, int channels, int frames) {
    const size_t bytes = static_cast<size_t>(frames) * channels * 2;
    uint8_t* at = ReservePending(d, bytes);
    d->pendingEnd += bytes;
    if (channels == 2) {
        const float* left = pcm[0];
        const float* right = pcm[1];
        for (int i = 0; i < frames; ++i, at += 4) {
            const int16_t pair[2] = {ToSample16(left[i]), ToSample16(right[i])};
            std::memcpy(at, pair, 4);
        }
        return;
    }
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c, at += 2) {
            const int16_t sample = ToSample16(pcm[c][i]);
            std::memcpy(at, &sample, 2);
        }
    }
}

// The end of the current data: the queued pair takes over, the loop count
// goes down, the loop file comes in, and the current file starts again.
// False when decoding stops here (no loop left, or the next file cannot be
// read, which ends the data).
bool HandleDataEnd(TOggDecoder* d) {
    if (d->queuedFile[0] && (!d->loopFile[0] || d->loopFileInUse)) {
        std::memcpy(d->file, d->queuedFile, kStreamNameSize);
        std::memcpy(d->loopFile, d->queuedLoopFile, kStreamNameSize);
        d->queuedFile[0] = '\0';
        d->queuedLoopFile[0] = '\0';
        d->fileContainerPath[0] = '\0';
        d->loopFileContainerPath[0] = '\0';
        d->loopFileInUse = 0;
        d->loops = d->queuedLoops != 0 ? d->queuedLoops : kLoopOnce;
        d->end = 1;
        ClearStates(d);
        if (!LocateCurrent(d)) {
            d->loops = 0;
            return false;
        }
    } else {
        d->end = 1;
        d->loops = CountDownLoops(d->loops);
        if (d->loops == 0) return false;
        ClearStates(d);
        if (d->loopFile[0] && !d->loopFileInUse) {
            d->loopFileInUse = 1;
            d->end = 0;
            if (!LocateCurrent(d)) {
                d->loops = 0;
                d->end = 1;
                return false;
            }
        }
    }
    if (ReadOggHeaders(d) != 0) {
        d->loops = 0;
        d->end = 1;
        return false;
    }
    return true;
}

enum class TDecodeResult { kDone, kDamaged };

// Decodes into the pending bytes until they hold `wanted` bytes (checked
// after each piece read and each end handled), or the data ends.
TDecodeResult DecodeOggPcm(TOggDecoder* d, size_t wanted) {
    bool countDue = true;
    while (!countDue || PendingSize(d) < wanted) {
        countDue = false;
        if (!d->headersReady) return TDecodeResult::kDone;
        const int pageResult = ogg_sync_pageout(&d->sync, &d->page);
        if (pageResult == 0) {
            const int32_t got = ReadPiece(d);
            if (got < 0) return TDecodeResult::kDamaged;
            if (got == 0 && !HandleDataEnd(d)) return TDecodeResult::kDone;
            countDue = true;
            continue;
        }
        if (pageResult < 0 || ogg_stream_pagein(&d->stream, &d->page) < 0) return TDecodeResult::kDamaged;
        const int channels = d->info.channels;
        const int takeLimit = std::max(1, kSamplesPerTake / channels);
        for (;;) {
            const int packetResult = ogg_stream_packetout(&d->stream, &d->packet);
            if (packetResult == 0) break;
            if (packetResult < 0) return TDecodeResult::kDamaged;
            if (vorbis_synthesis(&d->block, &d->packet) == 0) vorbis_synthesis_blockin(&d->dsp, &d->block);
            float** pcm = nullptr;
            int frames = 0;
            while ((frames = vorbis_synthesis_pcmout(&d->dsp, &pcm)) > 0) {
                const int take = std::min(frames, takeLimit);
                AppendFrames(d, pcm, channels, take);
                vorbis_synthesis_read(&d->dsp, take);
            }
        }
        if (ogg_page_eos(&d->page)) {
            if (!HandleDataEnd(d)) return TDecodeResult::kDone;
            countDue = true;
        }
    }
    return TDecodeResult::kDone;
}

void CopyName(char* field, const char* name) {
    platform::CopyTextBounded(field, kStreamNameSize, name ? name : "");
}

}  // namespace

int ReadOggHeaders(TOggDecoder* d) {
    if (!d) return 1;
    ClearStates(d);
    d->bytesRead = 0;
    ogg_sync_init(&d->sync);
    bool streamReady = false;
    bool infoReady = false;
    auto fail = [&] {
        if (infoReady) {
            vorbis_comment_clear(&d->comment);
            vorbis_info_clear(&d->info);
        }
        if (streamReady) ogg_stream_clear(&d->stream);
        ogg_sync_clear(&d->sync);
        return 1;
    };
    if (ReadPiece(d) <= 0 || ogg_sync_pageout(&d->sync, &d->page) != 1) return fail();
    ogg_stream_init(&d->stream, ogg_page_serialno(&d->page));
    streamReady = true;
    vorbis_info_init(&d->info);
    vorbis_comment_init(&d->comment);
    infoReady = true;
    if (ogg_stream_pagein(&d->stream, &d->page) < 0 || ogg_stream_packetout(&d->stream, &d->packet) != 1 ||
        vorbis_synthesis_headerin(&d->info, &d->comment, &d->packet) < 0)
        return fail();
    int headers = 1;
    while (headers < 3) {
        const int pageResult = ogg_sync_pageout(&d->sync, &d->page);
        if (pageResult == 0) {
            if (ReadPiece(d) <= 0) return fail();
            continue;
        }
        if (pageResult < 0) continue;  // bytes skipped up to the next page
        // A page of another logical stream is not taken in.
        ogg_stream_pagein(&d->stream, &d->page);
        while (headers < 3) {
            const int packetResult = ogg_stream_packetout(&d->stream, &d->packet);
            if (packetResult == 0) break;
            if (packetResult < 0 || vorbis_synthesis_headerin(&d->info, &d->comment, &d->packet) < 0)
                return fail();
            ++headers;
        }
    }
    // The first audio piece; a short one ends the data later, where it is met.
    ReadPiece(d);
    if (vorbis_synthesis_init(&d->dsp, &d->info) != 0) return fail();
    vorbis_block_init(&d->dsp, &d->block);
    d->headersReady = 1;
    return 0;
}

TOggDecoder* OpenOggDecoder(const char* file, const char* loopFile, int32_t loops) {
    auto* d = new TOggDecoder();
    CopyName(d->file, file);
    CopyName(d->loopFile, loopFile);
    d->loops = loops;
    if (!LocateCurrent(d) || ReadOggHeaders(d) != 0) {
        delete d;
        return nullptr;
    }
    return d;
}

int OpenStreamOgg(TSoundStream* stream) {
    if (!stream || !std::strstr(stream->file, ".ogg")) return -1;
    TOggDecoder* decoder = OpenOggDecoder(stream->file, stream->loopFile, stream->loops);
    if (!decoder) return 1;
    TWaveFormat format;
    GetOggWaveFormat(decoder, &format);
    FreeOggDecoder(stream->oggDecoder);
    FreeWaveFormat(stream->playbackFormat);
    FreeWaveFormat(stream->fileFormat);
    stream->oggDecoder = decoder;
    stream->playbackFormat = NewWaveFormat(format);
    stream->fileFormat = NewWaveFormat(format);
    stream->unitIn = stream->unitOut = kStreamOggUnit;
    return 0;
}

void QueueOggFiles(TOggDecoder* d, const char* file, const char* loopFile, int32_t loops) {
    if (!d) return;
    CopyName(d->queuedFile, file);
    CopyName(d->queuedLoopFile, loopFile);
    d->queuedLoops = loops;
    d->loops = 1;
    d->end = 0;
}

int GetOggWaveFormat(const TOggDecoder* d, TWaveFormat* format) {
    if (!d || !format) return -1;
    *format = MakePcm16Format(static_cast<uint16_t>(d->info.channels), static_cast<uint32_t>(d->info.rate));
    return 0;
}

int32_t ReadOggPcm(TOggDecoder* d, int32_t wanted, uint8_t** out) {
    if (out) *out = nullptr;
    if (!d || !out || wanted <= 0) return 0;
    const size_t want = static_cast<size_t>(wanted);
    auto* block = static_cast<uint8_t*>(MemAlloc(want));
    if (PendingSize(d) < want && d->end && d->loops == 0) {
        // Played out: what is left, then silence of the asked length.
        std::memset(block, 0, want);
        TakePending(d, block, PendingSize(d));
        *out = block;
        return wanted;
    }
    if (PendingSize(d) < want && DecodeOggPcm(d, want) == TDecodeResult::kDamaged) {
        // A damaged or unreadable piece: this read is silence; the next one
        // goes on from where the file now stands.
        ClearPending(d);
        std::memset(block, 0, want);
        *out = block;
        return wanted;
    }
    const size_t give = std::min(PendingSize(d), want);
    TakePending(d, block, give);
    *out = block;
    return static_cast<int32_t>(give);
}

int IsOggAtEnd(const TOggDecoder* d) {
    return d ? d->end : -1;
}

int32_t GetOggLoopCount(const TOggDecoder* d) {
    return d ? d->loops : -1;
}

int32_t GetOggPendingBytes(const TOggDecoder* d) {
    return d ? static_cast<int32_t>(PendingSize(d)) : 0;
}

void FreeOggDecoder(TOggDecoder* d) {
    if (!d) return;
    ClearStates(d);
    if (d->fileHandle) std::fclose(d->fileHandle);
    delete d;
}
