// The movie decoder (see movie_decoder.h): FFmpeg over the engine's own
// reads of a data file.
#include "sound/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/archives.h"
#include "engine/data_files.h"

namespace {

// The containers games ship movies in. Nothing else is probed: playlists
// and the like would make FFmpeg open further names of their own.
constexpr const char* kMovieFormats = "mpeg,mpegvideo,mpegts,mov,avi,asf,matroska,ogg,m4v,h264,hevc,flv";
constexpr int kIoBufferBytes = 32768;

}  // namespace

// The whole state of one open movie. Work is done on demand: a request for a picture or for sound
// asks the codec, which takes packets from its stream's queue, which is filled from the file. Both
// streams share one demuxer, so reading ahead for one fills the queue of the other. No lock guards
// these fields, so calls on one decoder must come one at a time.
struct TMovieDecoder {
    FILE* file = nullptr;
    int64_t base = 0;    // offset of the entry in its container
    int64_t extent = 0;  // bytes of the entry
    // Where the next read starts, counted from the start of the entry and kept apart from the
    // file's own position.
    int64_t position = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    // The container's start time in microseconds, taken off all times so that movie time begins at
    // 0.
    int64_t startUs = 0;
    int videoIndex = -1;
    int audioIndex = -1;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    int inChannels = 0;  // what the resampler was set up for
    int inRate = 0;
    int inFormat = -1;
    AVPacket* packet = nullptr;
    // The queues own their packets: FeedCodec frees one after sending it, ClearPackets frees the
    // rest.
    std::deque<AVPacket*> videoPackets;
    std::deque<AVPacket*> audioPackets;
    bool demuxDone = false;
    AVFrame* pending = nullptr;  // decoded, not yet due
    bool hasPending = false;
    int64_t pendingMs = 0;
    AVFrame* shown = nullptr;
    std::vector<uint8_t> converted;  // the scaler's output rows
    bool anyShown = false;  // the first picture shows at once
    int64_t frameMs = 40;  // one picture's duration
    bool videoFlushed = false;
    bool videoDone = false;
    // Also the time given to a picture that carries none of its own.
    int64_t videoEndMs = 0;
    AVFrame* audioFrame = nullptr;
    std::vector<uint8_t> audioBytes;
    size_t audioOffset = 0;
    bool audioFlushed = false;
    // True until OpenSound has a codec and a frame, so a silent movie never asks a missing codec
    // for sound.
    bool audioDone = true;
};

namespace {

// FFmpeg's read callback. Reads are cut at the end of the entry so the demuxer never sees what
// follows it in the container: with base 1000, extent 500 and position 480, a request for 32768
// bytes seeks to 1480 and reads 20. The end has to be reported as AVERROR_EOF, not as 0 bytes.
int ReadEntry(void* opaque, uint8_t* buffer, int size) {
    auto* d = static_cast<TMovieDecoder*>(opaque);
    const int64_t left = d->extent - d->position;
    if (left <= 0 || size <= 0) return AVERROR_EOF;
    const int64_t want = std::min<int64_t>(left, size);
    // fseek takes a long, so an offset beyond its range fails here instead of being cut to a wrong
    // place. Seeking before each read means the file's position need not be kept between calls.
    if (d->base + d->position > LONG_MAX || std::fseek(d->file, static_cast<long>(d->base + d->position), SEEK_SET) != 0)
        return AVERROR(EIO);
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(want), d->file);
    if (got == 0) return AVERROR_EOF;
    d->position += static_cast<int64_t>(got);
    return static_cast<int>(got);
}

// FFmpeg's seek callback. It only moves `position`; the file itself is moved by the next read. The
// force bit is masked off first because it can come together with any of the other values.
int64_t SeekEntry(void* opaque, int64_t offset, int whence) {
    auto* d = static_cast<TMovieDecoder*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return d->extent;
    int64_t target = -1;
    if (whence == SEEK_SET) target = offset;
    else if (whence == SEEK_CUR) target = d->position + offset;
    else if (whence == SEEK_END) target = d->extent + offset;
    // The end itself is a valid target; the next read there reports the end of the file.
    if (target < 0 || target > d->extent) return -1;
    d->position = target;
    return target;
}

// The demuxer may ask for further files (references, playlists): refused.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// Freeing clears only the loop's copy of the pointer, so the queue must be emptied right after or
// it would keep dangling entries.
void ClearPackets(std::deque<AVPacket*>& packets) {
    for (AVPacket* p : packets) av_packet_free(&p);
    packets.clear();
}

// Gives an opened codec context that the caller must free, or null when the codec is unknown or
// does not open.
AVCodecContext* OpenStreamCodec(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// One more packet from the file onto its stream's queue; false at the end.
bool DemuxOne(TMovieDecoder* d) {
    if (d->demuxDone) return false;
    if (av_read_frame(d->format, d->packet) < 0) {
        // An error counts as the end, so a damaged file still plays what was read before it. The
        // mark holds until SeekMovie clears it.
        d->demuxDone = true;
        return false;
    }
    std::deque<AVPacket*>* queue = nullptr;
    // Sound packets are kept only while a sound codec is open; otherwise nothing would ever empty
    // their queue.
    if (d->packet->stream_index == d->videoIndex) queue = &d->videoPackets;
    else if (d->audio && d->packet->stream_index == d->audioIndex) queue = &d->audioPackets;
    if (queue) {
        AVPacket* copy = av_packet_alloc();
        if (copy) {
            // Moves the data over and leaves the shared packet blank, so the unref below does
            // nothing then. It matters for packets of other streams and when no copy could be
            // allocated.
            av_packet_move_ref(copy, d->packet);
            queue->push_back(copy);
        }
    }
    av_packet_unref(d->packet);
    return true;
}

// Feeds the codec its next packet (or the end); false when nothing is left.
bool FeedCodec(TMovieDecoder* d, AVCodecContext* codec, std::deque<AVPacket*>& queue, bool& flushed) {
    while (queue.empty() && !d->demuxDone) DemuxOne(d);
    if (!queue.empty()) {
        AVPacket* next = queue.front();
        queue.pop_front();
        avcodec_send_packet(codec, next);  // a damaged packet is dropped
        av_packet_free(&next);
        return true;
    }
    if (flushed) return false;
    // The null packet tells the codec to give out the pictures or sound it still holds. It is sent
    // once; the next call finds the mark and reports that nothing is left.
    flushed = true;
    avcodec_send_packet(codec, nullptr);
    return true;
}

// A frame's movie time in ms, or -1 without a timestamp. A pts of 90000 in units of 1/90000 s is
// 1000 ms; with a start time of 500000 us the result is 500.
int64_t FrameMs(const TMovieDecoder* d, const AVFrame* frame, int streamIndex) {
    const AVRational base = d->format->streams[streamIndex]->time_base;
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = frame->pts;
    if (pts == AV_NOPTS_VALUE) return -1;
    return av_rescale_q(pts, base, AVRational{1, 1000}) - d->startUs / 1000;
}

// The next picture into `pending`; false once the stream has ended.
bool NextPicture(TMovieDecoder* d) {
    while (!d->videoDone) {
        // The codec is asked first and fed only when it wants more input, so a packet is not sent
        // while finished pictures wait inside it.
        const int result = avcodec_receive_frame(d->video, d->pending);
        if (result == 0) {
            int64_t ms = FrameMs(d, d->pending, d->videoIndex);
            // A picture without a time follows directly on the last one: after one at 80 ms
            // lasting 40 ms it gets 120. Times before the movie's start are treated the same way.
            if (ms < 0) ms = d->videoEndMs;
            d->pendingMs = ms;
            d->hasPending = true;
            // The maximum keeps the end from moving back when a picture's time is earlier than
            // that of one before it.
            d->videoEndMs = std::max(d->videoEndMs, ms + d->frameMs);
            return true;
        }
        if (result != AVERROR(EAGAIN) || !FeedCodec(d, d->video, d->videoPackets, d->videoFlushed)) d->videoDone = true;
    }
    return false;
}

bool SetUpResampler(TMovieDecoder* d, const AVFrame* frame);

// The next block of converted sound into audioBytes; false at the end.
bool NextSound(TMovieDecoder* d) {
    while (!d->audioDone) {
        const int result = avcodec_receive_frame(d->audio, d->audioFrame);
        if (result == 0) {
            // A stream may change its layout, rate or format between frames.
            const AVFrame* in = d->audioFrame;
            if ((in->ch_layout.nb_channels != d->inChannels || in->sample_rate != d->inRate ||
                 in->format != d->inFormat) &&
                !SetUpResampler(d, in)) {
                av_frame_unref(d->audioFrame);
                continue;
            }
            // An upper bound that includes samples the resampler still holds. The buffer is made
            // this large first and cut to the real count after the conversion.
            const int outFrames = swr_get_out_samples(d->resampler, d->audioFrame->nb_samples);
            if (outFrames <= 0) {
                av_frame_unref(d->audioFrame);
                continue;
            }
            d->audioBytes.resize(static_cast<size_t>(outFrames) * kMovieAudioFrameBytes);
            uint8_t* out = d->audioBytes.data();
            const int made = swr_convert(d->resampler, &out, outFrames,
                                         const_cast<const uint8_t**>(d->audioFrame->extended_data),
                                         d->audioFrame->nb_samples);
            av_frame_unref(d->audioFrame);
            // The resampler may keep a short input to itself; the loop then goes on to the next
            // frame.
            if (made <= 0) continue;
            d->audioBytes.resize(static_cast<size_t>(made) * kMovieAudioFrameBytes);
            d->audioOffset = 0;
            return true;
        }
        if (result != AVERROR(EAGAIN) || !FeedCodec(d, d->audio, d->audioPackets, d->audioFlushed)) {
            // Set before the drain, so the remaining samples are given out once and the next call
            // ends at the loop condition.
            d->audioDone = true;
            if (!d->resampler) return false;
            // What the resampler still holds.
            d->audioBytes.resize(4096);
            uint8_t* out = d->audioBytes.data();
            // Null input asks for the held samples, at most 4096 / 4 = 1024 frames.
            const int made = swr_convert(d->resampler, &out, 4096 / kMovieAudioFrameBytes, nullptr, 0);
            d->audioBytes.resize(made > 0 ? static_cast<size_t>(made) * kMovieAudioFrameBytes : 0);
            d->audioOffset = 0;
            return made > 0;
        }
    }
    return false;
}

// A resampler from the layout, rate and format of `frame` (or of the codec
// when null) to the movie sound format; false when there is none.
bool SetUpResampler(TMovieDecoder* d, const AVFrame* frame) {
    const AVChannelLayout& layout = frame ? frame->ch_layout : d->audio->ch_layout;
    const int rate = frame ? frame->sample_rate : d->audio->sample_rate;
    const int format = frame ? frame->format : d->audio->sample_fmt;
    swr_free(&d->resampler);
    if (layout.nb_channels <= 0 || rate <= 0 || format < 0) return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout input;
    // A stream may state only its channel count; the default layout for that count is then
    // assumed, such as stereo for 2.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&input, layout.nb_channels);
    else if (av_channel_layout_copy(&input, &layout) < 0) return false;
    const int made = swr_alloc_set_opts2(&d->resampler, &stereo, AV_SAMPLE_FMT_S16, kMovieAudioRate, &input,
                                         static_cast<AVSampleFormat>(format), rate, 0, nullptr);
    // A copied layout can own memory, so it is released on success and failure alike, once the
    // resampler has its options.
    av_channel_layout_uninit(&input);
    if (made < 0 || swr_init(d->resampler) < 0) {
        swr_free(&d->resampler);
        return false;
    }
    // NextSound compares each frame with these values to see when a new resampler is needed.
    d->inChannels = layout.nb_channels;
    d->inRate = rate;
    d->inFormat = format;
    return true;
}

// Prefers the sound stream that belongs to the chosen picture stream. On failure `audio` stays
// null and the movie counts as silent.
bool OpenSound(TMovieDecoder* d) {
    d->audioIndex = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, d->videoIndex, nullptr, 0);
    if (d->audioIndex < 0) return false;
    d->audio = OpenStreamCodec(d->format->streams[d->audioIndex]);
    if (!d->audio) return false;
    if (!SetUpResampler(d, nullptr)) {
        avcodec_free_context(&d->audio);
        return false;
    }
    d->audioFrame = av_frame_alloc();
    d->audioDone = d->audioFrame == nullptr;
    return true;
}

}  // namespace

TMovieDecoder* OpenMovieDecoder(const char* name, bool withAudio) {
    // A damaged movie is reported by its result; FFmpeg's own notes about
    // the streams it meets would only clutter the console.
    av_log_set_level(AV_LOG_ERROR);
    auto* d = new TMovieDecoder();
    {
        // The lock covers the open and the position query together; probing and decoding run
        // without it.
        std::lock_guard<std::recursive_mutex> hold(ArchiveLock());
        int64_t extent = 0;
        d->file = OpenDataFile(name, "rb", &extent);
        if (d->file) {
            // Nothing has been read yet, so the current position is where the entry starts, inside
            // an archive or at the front of a loose file.
            const long at = std::ftell(d->file);
            d->base = at < 0 ? 0 : at;
            d->extent = extent;
        }
    }
    // Fields start out null and CloseMovieDecoder copes with that, so every failure from here on
    // can use it for what exists so far.
    if (!d->file || d->extent <= 0) {
        CloseMovieDecoder(d);
        return nullptr;
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    d->io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, d, ReadEntry, nullptr, SeekEntry) : nullptr;
    if (!d->io) {
        // Without a context nothing else owns the buffer, so it is freed by hand.
        av_free(buffer);
        CloseMovieDecoder(d);
        return nullptr;
    }
    d->format = avformat_alloc_context();
    if (!d->format) {
        CloseMovieDecoder(d);
        return nullptr;
    }
    d->format->pb = d->io;
    // Marks the reader as ours: closing the format leaves it alone, and CloseMovieDecoder frees
    // it.
    d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    d->format->io_open = RefuseNestedOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kMovieFormats, 0);
    // No protocol at all: the bytes come only through the reads above.
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    const int opened = avformat_open_input(&d->format, "", nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        d->format = nullptr;  // freed by the failed open
        CloseMovieDecoder(d);
        return nullptr;
    }
    if (avformat_find_stream_info(d->format, nullptr) < 0) {
        CloseMovieDecoder(d);
        return nullptr;
    }
    d->startUs = d->format->start_time == AV_NOPTS_VALUE ? 0 : d->format->start_time;
    d->videoIndex = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d->videoIndex < 0) {
        CloseMovieDecoder(d);
        return nullptr;
    }
    AVStream* videoStream = d->format->streams[d->videoIndex];
    d->video = OpenStreamCodec(videoStream);
    d->packet = av_packet_alloc();
    d->pending = av_frame_alloc();
    d->shown = av_frame_alloc();
    if (!d->video || !d->packet || !d->pending || !d->shown || d->video->width <= 0 || d->video->height <= 0) {
        CloseMovieDecoder(d);
        return nullptr;
    }
    const AVRational rate = av_guess_frame_rate(d->format, videoStream, nullptr);
    // 25 pictures a second give 40 ms, 30000/1001 give 33. At least 1 ms keeps untimed pictures
    // moving forward; without a known rate the default of 40 stays.
    if (rate.num > 0 && rate.den > 0) d->frameMs = std::max<int64_t>(1, av_rescale(1000, rate.den, rate.num));
    // The result is not needed: a movie whose sound cannot be opened still plays, silently.
    if (withAudio) OpenSound(d);
    return d;
}

void CloseMovieDecoder(TMovieDecoder* d) {
    if (!d) return;
    ClearPackets(d->videoPackets);
    ClearPackets(d->audioPackets);
    av_packet_free(&d->packet);
    av_frame_free(&d->pending);
    av_frame_free(&d->shown);
    av_frame_free(&d->audioFrame);
    sws_freeContext(d->scaler);
    swr_free(&d->resampler);
    avcodec_free_context(&d->video);
    avcodec_free_context(&d->audio);
    // The demuxer goes before its reader, which it may still use while closing, and the file goes
    // after both.
    if (d->format) avformat_close_input(&d->format);
    if (d->io) {
        // Freed through the context, because FFmpeg may have replaced the buffer it was given at
        // the start.
        av_freep(&d->io->buffer);
        avio_context_free(&d->io);
    }
    if (d->file) std::fclose(d->file);
    delete d;
}

int GetMovieWidth(const TMovieDecoder* d) { return d->video->width; }
int GetMovieHeight(const TMovieDecoder* d) { return d->video->height; }

int64_t GetMovieDurationMs(const TMovieDecoder* d) {
    // The container's duration is in microseconds.
    return d->format->duration == AV_NOPTS_VALUE ? -1 : d->format->duration / 1000;
}

bool MovieHasAudio(const TMovieDecoder* d) { return d->audio != nullptr; }

// Catches up in one call: with pictures at 0, 40, 80 and 120 ms, a call for 100 decodes all four,
// converts only the one at 80 and keeps the one at 120 pending. Passed pictures are decoded
// because later ones may depend on them.
bool DecodeMovieVideo(TMovieDecoder* d, int64_t ms, uint8_t* pixels, int width, int height, int stride) {
    bool due = false;
    for (;;) {
        if (!d->hasPending && !NextPicture(d)) break;
        if (d->pendingMs > ms && d->anyShown) break;
        d->anyShown = true;
        // The move needs an empty target, and the old picture would leak without this.
        av_frame_unref(d->shown);
        av_frame_move_ref(d->shown, d->pending);
        d->hasPending = false;
        due = true;
    }
    // The due picture has been taken by now, so a call without a usable target still advances the
    // movie and that picture is not offered again.
    if (!due || width <= 0 || height <= 0 || !pixels) return false;
    // Reuses the scaler while sizes and format stay the same and builds a new one when they
    // change.
    d->scaler = sws_getCachedContext(d->scaler, d->shown->width, d->shown->height,
                                     static_cast<AVPixelFormat>(d->shown->format), width, height, AV_PIX_FMT_BGR24,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d->scaler) return false;
    // The scaler may write past a row's last pixel: it converts into rows
    // of its own with room to spare, and only the pixels are copied out.
    const int rowBytes = width * 3;
    // Rounds up to a multiple of 64 and adds 64 more: a width of 100 is 300 bytes, rounded to 320,
    // so rows lie 384 apart. One extra row is allocated as well.
    const int scratchStride = (rowBytes + 63) / 64 * 64 + 64;
    d->converted.resize(static_cast<size_t>(scratchStride) * (height + 1));
    uint8_t* planes[4] = {d->converted.data(), nullptr, nullptr, nullptr};
    int strides[4] = {scratchStride, 0, 0, 0};
    if (sws_scale(d->scaler, d->shown->data, d->shown->linesize, 0, d->shown->height, planes, strides) <= 0)
        return false;
    for (int row = 0; row < height; ++row)
        std::memcpy(pixels + static_cast<ptrdiff_t>(row) * stride,
                    d->converted.data() + static_cast<size_t>(row) * scratchStride, static_cast<size_t>(rowBytes));
    return true;
}

// Fills the request across block borders: if 4096 bytes are wanted and the block holds 3764, the
// other 332 come from the next one, whose rest waits for the next call. Fewer bytes than asked for
// mean the sound has ended.
size_t ReadMovieAudio(TMovieDecoder* d, uint8_t* out, size_t bytes) {
    if (!d->audio) return 0;
    size_t made = 0;
    while (made < bytes) {
        if (d->audioOffset >= d->audioBytes.size() && !NextSound(d)) break;
        const size_t take = std::min(bytes - made, d->audioBytes.size() - d->audioOffset);
        std::memcpy(out + made, d->audioBytes.data() + d->audioOffset, take);
        d->audioOffset += take;
        made += take;
    }
    return made;
}

// The codec can be finished while its last picture still waits for its time, so both conditions
// are needed.
bool IsMovieVideoDone(const TMovieDecoder* d) { return d->videoDone && !d->hasPending; }

int64_t GetMovieVideoEndMs(const TMovieDecoder* d) { return d->videoEndMs; }

bool SeekMovie(TMovieDecoder* d, int64_t ms) {
    // Stream -1 below means microseconds on the container's clock, so the start time is added
    // back: 1500 ms with a start of 500000 us gives 2000000.
    const int64_t target = std::max<int64_t>(0, ms) * 1000 + d->startUs;
    // A failed seek returns before any queue or mark has been touched.
    if (av_seek_frame(d->format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    ClearPackets(d->videoPackets);
    ClearPackets(d->audioPackets);
    d->demuxDone = false;
    // Drops pictures from the old place and lets a codec that was already drained accept packets
    // again.
    avcodec_flush_buffers(d->video);
    d->hasPending = false;
    d->anyShown = false;
    d->videoFlushed = false;
    d->videoDone = false;
    d->videoEndMs = 0;
    // Sound starts again where the demuxer landed, which may be before `ms`; it is not trimmed to
    // that time.
    if (d->audio) {
        avcodec_flush_buffers(d->audio);
        d->audioFlushed = false;
        d->audioDone = d->audioFrame == nullptr;
        d->audioBytes.clear();
        d->audioOffset = 0;
    }
    return true;
}
