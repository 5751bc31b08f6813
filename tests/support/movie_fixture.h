// Movie fixtures made at test time with libavcodec's encoders: an MPEG-1
// program stream of solid-coloured pictures and an MP2 tone.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdint>
#include <string>
#include <vector>

// Encodes a short movie entirely in memory. MakeMovieFixture opens a video encoder and, if a tone
// is wanted, an audio encoder, then walks the colours once, sending one picture for each. After
// every frame sent, Drain moves the finished packets to the muxer, whose output WriteOut appends
// to the returned string. Tone blocks are encoded up to the end of each picture, which keeps sound
// and video in step. Both streams must exist before the header is written, and both encoders are
// flushed before the trailer.
struct TMovieFixture {
    // Even sizes suit the half-size chroma planes: 64 by 48 gives planes of 32 by 24.
    int width = 64;
    int height = 48;
    int fps = 25;
    // One colour (r | g << 8 | b << 16) per picture.
    std::vector<uint32_t> colours;
    bool withTone = true;
    double toneHz = 440.0;
    int toneAmplitude = 12000;
};

// Picture i of the fixture shows colours[i] from i * 1000 / fps ms.
inline std::vector<uint32_t> ColourRun(std::initializer_list<uint32_t> colours, int each) {
    std::vector<uint32_t> out;
    // Two colours with each = 3 give six pictures, 240 ms at 25 fps; each = 0 gives none.
    for (uint32_t c : colours)
        for (int i = 0; i < each; ++i) out.push_back(c);
    return out;
}

namespace movie_fixture_detail {

inline int WriteOut(void* opaque, uint8_t* data, int size) {
    static_cast<std::string*>(opaque)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    return size;
}

// The loop ends when the encoder wants another frame or is flushed to its end, so one function
// serves both cases. The write call takes over the packet's reference and leaves it blank, ready
// for the next turn.
inline void Drain(AVCodecContext* codec, AVStream* stream, AVFormatContext* out, AVPacket* packet) {
    while (avcodec_receive_packet(codec, packet) == 0) {
        // Writing the header may change the stream's time base, so encoder ticks must be
        // converted.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        av_interleaved_write_frame(out, packet);
    }
}

inline uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

}  // namespace movie_fixture_detail

// The movie's bytes, or "" when encoding failed.
inline std::string MakeMovieFixture(const TMovieFixture& f) {
    using namespace movie_fixture_detail;
    std::string bytes;
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mpeg", nullptr) < 0) return "";
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(4096));
    // There is no seek callback, so the muxer can only append, which is all WriteOut does.
    out->pb = avio_alloc_context(ioBuffer, 4096, 1, &bytes, nullptr, WriteOut, nullptr);
    out->flags |= AVFMT_FLAG_CUSTOM_IO;

    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    AVCodecContext* video = avcodec_alloc_context3(videoCodec);
    video->width = f.width;
    video->height = f.height;
    video->time_base = AVRational{1, f.fps};
    video->framerate = AVRational{f.fps, 1};
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->gop_size = 5;
    video->max_b_frames = 0;
    // Asks for a fixed quantiser of 2 instead of a bit rate target, so the solid colours come
    // through nearly unchanged.
    video->flags |= AV_CODEC_FLAG_QSCALE;
    video->global_quality = FF_QP2LAMBDA * 2;
    video->bit_rate = 4000000;
    video->rc_max_rate = 0;
    avcodec_open2(video, videoCodec, nullptr);
    AVStream* videoStream = avformat_new_stream(out, nullptr);
    avcodec_parameters_from_context(videoStream->codecpar, video);
    videoStream->time_base = video->time_base;

    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    if (f.withTone) {
        const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        audio = avcodec_alloc_context3(audioCodec);
        audio->sample_rate = 44100;
        audio->sample_fmt = AV_SAMPLE_FMT_S16;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&audio->ch_layout, &stereo);
        audio->bit_rate = 192000;
        audio->time_base = AVRational{1, 44100};
        avcodec_open2(audio, audioCodec, nullptr);
        audioStream = avformat_new_stream(out, nullptr);
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        audioStream->time_base = audio->time_base;
    }
    if (avformat_write_header(out, nullptr) < 0) return "";

    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = f.width;
    picture->height = f.height;
    av_frame_get_buffer(picture, 0);
    const int64_t totalSamples = static_cast<int64_t>(f.colours.size()) * 44100 / f.fps;
    int64_t samplesDone = 0;
    for (size_t i = 0; i < f.colours.size(); ++i) {
        const double r = (f.colours[i] & 0xFF) / 255.0;
        const double g = ((f.colours[i] >> 8) & 0xFF) / 255.0;
        const double b = ((f.colours[i] >> 16) & 0xFF) / 255.0;
        // BT.601 in limited range: black gives 16, 128, 128 and pure red gives 81, 90, 240.
        const uint8_t y = Clamp(16 + 65.481 * r + 128.553 * g + 24.966 * b);
        const uint8_t u = Clamp(128 - 37.797 * r - 74.203 * g + 112.0 * b);
        const uint8_t v = Clamp(128 + 112.0 * r - 93.786 * g - 18.214 * b);
        // The encoder may still hold the previous picture's buffers; painting into them without
        // this would change a picture not yet encoded.
        av_frame_make_writable(picture);
        for (int row = 0; row < f.height; ++row)
            std::fill_n(picture->data[0] + row * picture->linesize[0], f.width, y);
        for (int row = 0; row < f.height / 2; ++row) {
            std::fill_n(picture->data[1] + row * picture->linesize[1], f.width / 2, u);
            std::fill_n(picture->data[2] + row * picture->linesize[2], f.width / 2, v);
        }
        picture->pts = static_cast<int64_t>(i);
        avcodec_send_frame(video, picture);
        Drain(video, videoStream, out, packet);
        // The tone up to the end of this picture.
        const int64_t until = static_cast<int64_t>(i + 1) * 44100 / f.fps;
        // Blocks have a fixed size, 1152 samples for MP2, so they overshoot the picture's end. At
        // 25 fps the ends are 1764, 3528 and 5292 samples, which take two, two and one blocks.
        while (audio && samplesDone < until && samplesDone < totalSamples) {
            AVFrame* block = av_frame_alloc();
            block->format = AV_SAMPLE_FMT_S16;
            block->nb_samples = audio->frame_size;
            av_channel_layout_copy(&block->ch_layout, &audio->ch_layout);
            block->sample_rate = 44100;
            av_frame_get_buffer(block, 0);
            auto* samples = reinterpret_cast<int16_t*>(block->data[0]);
            for (int s = 0; s < block->nb_samples; ++s) {
                // Time counts from the movie's start, so the sine runs on without a jump between
                // blocks.
                const double t = static_cast<double>(samplesDone + s) / 44100.0;
                const auto value = static_cast<int16_t>(f.toneAmplitude * std::sin(2 * M_PI * f.toneHz * t));
                samples[2 * s] = value;
                samples[2 * s + 1] = value;
            }
            block->pts = samplesDone;
            samplesDone += block->nb_samples;
            avcodec_send_frame(audio, block);
            av_frame_free(&block);
            Drain(audio, audioStream, out, packet);
        }
    }
    // A null frame starts the flush; without it, packets the encoder still holds back would be
    // lost.
    avcodec_send_frame(video, nullptr);
    Drain(video, videoStream, out, packet);
    if (audio) {
        avcodec_send_frame(audio, nullptr);
        Drain(audio, audioStream, out, packet);
    }
    av_write_trailer(out);
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    // Freed through pb, as libavformat may have replaced the first buffer; avio_context_free
    // leaves the buffer alone.
    av_freep(&out->pb->buffer);
    avio_context_free(&out->pb);
    avformat_free_context(out);
    return bytes;
}
