// Sound fixtures and oracles for the reader tests.
#include "sound_fixtures.h"

#include <vorbis/vorbisfile.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/code_page_text.h"
#include "sound/ms_adpcm.h"
#include "sound/sound_files.h"
#include "sound/sound_streams.h"
#include "sound/wave_format.h"

namespace {

// Builds sound files in memory or on disk and decodes them by a second route, so that the readers'
// results have something to be compared with. WAV files are put together as strings of
// little-endian fields, the chunks first and the RIFF header in front of them last. The two
// libavcodec helpers carry one success flag through their steps, so that a failure skips the rest
// and still reaches the common clean-up. The helpers that read or decode a stream's data need a
// record that a reader has already opened, since they take offset, size and formats from it.
void PutLe16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutLe32(std::string& out, uint32_t value) {
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

// libvorbisfile reading from memory.
struct TMemoryFile {
    const std::string* bytes;
    // Stays between 0 and the size, because a read stops at the end and a seek outside is refused.
    // The unsigned subtraction in MemoryRead relies on it.
    size_t position;
};

size_t MemoryRead(void* out, size_t size, size_t count, void* source) {
    auto* file = static_cast<TMemoryFile*>(source);
    const size_t wanted = size * count;
    const size_t left = file->bytes->size() - file->position;
    const size_t got = std::min(wanted, left);
    std::memcpy(out, file->bytes->data() + file->position, got);
    file->position += got;
    // The count is in whole items, as fread returns it, though the position has moved by bytes. A
    // size of 0 must not reach the division.
    return size ? got / size : 0;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* file = static_cast<TMemoryFile*>(source);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(file->position)
                                        : static_cast<int64_t>(file->bytes->size());
    const int64_t target = base + offset;
    // The end itself is a valid target, so a seek to the end followed by a tell yields the size.
    if (target < 0 || target > static_cast<int64_t>(file->bytes->size())) return -1;
    file->position = static_cast<size_t>(target);
    return 0;
}

long MemoryTell(void* source) {
    return static_cast<long>(static_cast<TMemoryFile*>(source)->position);
}

// Hands one frame to the encoder and writes whatever packets are ready, which may be none. A null
// frame puts the encoder into draining, so the last call must pass one to get the packets still
// held back.
bool SendAndWrite(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    for (;;) {
        const int result = avcodec_receive_packet(codec, packet);
        // EAGAIN means that the encoder wants another frame, EOF that draining is complete; both
        // are normal ends.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) break;
        if (result < 0) {
            ok = false;
            break;
        }
        packet->stream_index = stream->index;
        // The packet's times count in the codec's time base, and the muxer may have changed the
        // stream's when it wrote the header.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        if (av_write_frame(format, packet) < 0) ok = false;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return ok;
}

void AppendFrame(const AVFrame* frame, int channels, std::vector<int16_t>* samples) {
    // Interleaved frames hold every channel in the first plane. Any other format is taken as
    // planar 16-bit.
    if (frame->format == AV_SAMPLE_FMT_S16) {
        const auto* data = reinterpret_cast<const int16_t*>(frame->data[0]);
        samples->insert(samples->end(), data, data + static_cast<size_t>(frame->nb_samples) * channels);
        return;
    }
    // Planar: one plane per channel.
    for (int i = 0; i < frame->nb_samples; ++i)
        for (int c = 0; c < channels; ++c)
            samples->push_back(reinterpret_cast<const int16_t*>(frame->data[c])[i]);
}

}  // namespace

std::string MakeRiff(const std::vector<TRiffChunk>& chunks) {
    std::string body = "WAVE";
    for (const TRiffChunk& chunk : chunks) {
        body += chunk.id.substr(0, 4);
        // A declared size of 0 is a claim too; only a negative one falls back to the body's. The
        // body is appended whole either way, so a header can claim more or less than follows it.
        PutLe32(body,
                static_cast<uint32_t>(chunk.declaredSize >= 0 ? chunk.declaredSize : chunk.body.size()));
        body += chunk.body;
    }
    std::string riff = "RIFF";
    // Counts the bytes really present, "WAVE" included, whatever the chunks claim: an empty list
    // gives 4.
    PutLe32(riff, static_cast<uint32_t>(body.size()));
    return riff + body;
}

std::string MakeFmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avgBytes,
                        uint16_t blockAlign, uint16_t bits, bool withExtraSize, const std::string& extra) {
    std::string body;
    PutLe16(body, tag);
    PutLe16(body, channels);
    PutLe32(body, rate);
    PutLe32(body, avgBytes);
    PutLe16(body, blockAlign);
    PutLe16(body, bits);
    // Extra bytes passed without the flag are dropped. With the flag, an empty extra still writes
    // its size field, making the body 18 bytes instead of 16.
    if (withExtraSize) {
        PutLe16(body, static_cast<uint32_t>(extra.size()));
        body += extra;
    }
    return body;
}

std::string MakePcmWav(uint16_t channels, uint16_t bits, uint32_t rate, const std::string& data) {
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    return MakeRiff(
        {{"fmt ", MakeFmtBody(1, channels, rate, rate * blockAlign, blockAlign, bits)}, {"data", data}});
}

std::string MsAdpcmExtra(uint16_t samplesPerBlock, int pairs) {
    static const int16_t kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                {240, 0}, {460, -208}, {392, -232}};
    std::string extra;
    PutLe16(extra, samplesPerBlock);
    PutLe16(extra, static_cast<uint32_t>(pairs));
    for (int i = 0; i < pairs; ++i) {
        // Negative coefficients go out in two's complement: -256 becomes 0xFF00, written as 00 FF.
        // Past seven pairs the table starts again.
        PutLe16(extra, static_cast<uint16_t>(kCoefficients[i % 7][0]));
        PutLe16(extra, static_cast<uint16_t>(kCoefficients[i % 7][1]));
    }
    return extra;
}

std::vector<int16_t> MakeTestSignal(int channels, int rate, int frames, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-1500.0, 1500.0);
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * channels);
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The phase is summed step by step since the frequency changes: it rises from 220 Hz at
        // the start to 1100 Hz after one second.
        phase += 2.0 * M_PI * (220.0 + 880.0 * t) / rate;
        for (int c = 0; c < channels; ++c) {
            // The peak is 14000 + 1500 = 15500, so the clamp leaves the signal alone. The offset
            // of 0.7 radians makes the channels differ, so that swapped channels show.
            const double value = 14000.0 * std::sin(phase + c * 0.7) + noise(random);
            samples.push_back(static_cast<int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0))));
        }
    }
    return samples;
}

bool DecodeWithVorbisfile(const std::string& bytes, std::vector<float>* samples, int* channels, long* rate) {
    TMemoryFile source{&bytes, 0};
    OggVorbis_File file;
    const ov_callbacks callbacks{MemoryRead, MemorySeek, nullptr, MemoryTell};
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) return false;
    vorbis_info* info = ov_info(&file, -1);
    *channels = info->channels;
    *rate = info->rate;
    samples->clear();
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        const long frames = ov_read_float(&file, &pcm, 4096, &section);
        if (frames == 0) break;
        // A negative count is a gap or damaged data, which fails the whole decoding; samples
        // already appended stay in the vector.
        if (frames < 0) {
            ov_clear(&file);
            return false;
        }
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < *channels; ++c) samples->push_back(pcm[c][i]);
    }
    ov_clear(&file);
    return true;
}

std::vector<int16_t> ConvertLikeEngine(const std::vector<float>& samples) {
    std::vector<int16_t> out;
    out.reserve(samples.size());
    for (float sample : samples) {
        // 0.5 gives 16383.5 and so 16383, and -1.0 gives -32767. The limits are tested before the
        // cast because converting a float outside the 16-bit range is undefined.
        const float scaled = sample * 32767.0f;
        out.push_back(scaled >= 32767.0f    ? 32767
                      : scaled <= -32768.0f ? -32768
                                            : static_cast<int16_t>(scaled));
    }
    return out;
}

bool WriteMsAdpcmWav(const std::string& diskPath, const std::vector<int16_t>& samples, int channels,
                     int rate) {
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_ADPCM_MS);
    if (!encoder) return false;
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    codec->sample_rate = rate;
    codec->sample_fmt = AV_SAMPLE_FMT_S16;
    codec->time_base = AVRational{1, rate};
    av_channel_layout_default(&codec->ch_layout, channels);
    AVFormatContext* format = nullptr;
    // Opening the encoder comes first, as it sets the frame size and the extra data that the frame
    // buffer and the stream parameters take from it.
    bool ok = avcodec_open2(codec, encoder, nullptr) == 0 &&
              avformat_alloc_output_context2(&format, nullptr, "wav", diskPath.c_str()) >= 0;
    AVStream* stream = ok ? avformat_new_stream(format, nullptr) : nullptr;
    ok = ok && stream && avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
    if (ok) stream->time_base = AVRational{1, rate};
    ok = ok && avio_open(&format->pb, diskPath.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(format, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    if (ok) {
        frame->nb_samples = codec->frame_size;
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = rate;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    // Whole encoder frames, the last one padded with silence.
    for (size_t at = 0; ok && at < frames; at += static_cast<size_t>(codec->frame_size)) {
        // The encoder may still hold a reference to the last buffer, so the samples must not be
        // overwritten in place.
        ok = av_frame_make_writable(frame) >= 0;
        auto* data = reinterpret_cast<int16_t*>(frame->data[0]);
        const size_t count = std::min<size_t>(static_cast<size_t>(codec->frame_size), frames - at);
        // Sizes are in bytes, 2 per sample. Clearing the whole frame first is what pads the last
        // one: with an encoder frame of 1000, 2500 frames give counts of 1000, 1000 and 500.
        std::memset(data, 0, static_cast<size_t>(codec->frame_size) * channels * 2);
        std::memcpy(data, samples.data() + at * channels, count * channels * 2);
        frame->pts = static_cast<int64_t>(at);
        ok = ok && SendAndWrite(codec, format, stream, frame);
    }
    // Draining must precede the trailer, after which no packet can follow; the wav muxer then puts
    // the final sizes into the header.
    ok = ok && SendAndWrite(codec, format, stream, nullptr);
    if (ok) ok = av_write_trailer(format) >= 0;
    av_frame_free(&frame);
    if (format) {
        if (format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }
    avcodec_free_context(&codec);
    return ok;
}

bool DecodeWithAvcodec(const std::string& diskPath, std::vector<int16_t>* samples, int* blockAlign) {
    // The wav demuxer hands several blocks per packet, which the decoder
    // notes at every packet.
    av_log_set_level(AV_LOG_FATAL);
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, diskPath.c_str(), nullptr, nullptr) < 0) return false;
    bool ok = avformat_find_stream_info(input, nullptr) >= 0 && input->nb_streams == 1 &&
              input->streams[0]->codecpar->codec_id == AV_CODEC_ID_ADPCM_MS;
    const AVCodec* decoder = ok ? avcodec_find_decoder(AV_CODEC_ID_ADPCM_MS) : nullptr;
    AVCodecContext* codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    ok = ok && codec && avcodec_parameters_to_context(codec, input->streams[0]->codecpar) >= 0 &&
         avcodec_open2(codec, decoder, nullptr) == 0;
    if (ok) *blockAlign = codec->block_align;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    samples->clear();
    // Empties the decoder after each packet, so that it can take the next. The null packet after
    // the loop brings out the frames it still held.
    auto receive = [&] {
        while (avcodec_receive_frame(codec, frame) == 0)
            AppendFrame(frame, codec->ch_layout.nb_channels, samples);
    };
    while (ok && av_read_frame(input, packet) >= 0) {
        ok = avcodec_send_packet(codec, packet) >= 0;
        av_packet_unref(packet);
        receive();
    }
    if (ok) {
        avcodec_send_packet(codec, nullptr);
        receive();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&input);
    return ok;
}

std::string ReadDiskFile(const std::string& diskPath) {
    std::ifstream in(diskPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TSoundStream* NewTestStream(const char* file, const char* loopFile, int32_t loops) {
    // Plain calloc memory that is not entered in the stream list, so the caller must release it
    // through FreeTestStream.
    auto* stream = static_cast<TSoundStream*>(std::calloc(1, sizeof(TSoundStream)));
    platform::CopyTextBounded(stream->file, kStreamNameSize, file);
    platform::CopyTextBounded(stream->loopFile, kStreamNameSize, loopFile);
    stream->loops = loops;
    stream->active = 1;
    return stream;
}

void FreeTestStream(TSoundStream* stream) {
    if (!stream) return;
    FreeWaveFormat(stream->fileFormat);
    FreeWaveFormat(stream->playbackFormat);
    std::free(stream);
}

std::string ReadStreamData(const TSoundStream& stream) {
    // A negative data size counts as no data. A short read trims the string to what came, and a
    // failed one empties it.
    std::string data(static_cast<size_t>(std::max(stream.dataSize, 0)), '\0');
    const int64_t got =
        ReadSoundContainer(stream.fileContainerPath, stream.dataOffset, data.data(), data.size());
    data.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return data;
}

std::vector<int16_t> DecodeStreamData(const TSoundStream& stream) {
    const std::string data = ReadStreamData(stream);
    std::vector<int16_t> samples;
    if (stream.fileFormat->formatTag == kWaveFormatPcm) {
        samples.resize(data.size() / 2);
        std::memcpy(samples.data(), data.data(), samples.size() * 2);
        return samples;
    }
    // A unit at a time, as the refill reads and decodes.
    for (size_t at = 0; at < data.size(); at += static_cast<size_t>(stream.unitIn)) {
        // The last unit may be short. The unit size must be above 0, or the loop would not
        // advance.
        const size_t length = std::min<size_t>(static_cast<size_t>(stream.unitIn), data.size() - at);
        // An ADPCM byte holds two 4-bit samples, each decoded to 2 bytes, so four times the input
        // is room enough.
        std::vector<uint8_t> out(4 * length);
        const int32_t bytes =
            DecodeMsAdpcm(*stream.fileFormat, reinterpret_cast<const uint8_t*>(data.data()) + at,
                          *stream.playbackFormat, out.data(), static_cast<int32_t>(length));
        const size_t before = samples.size();
        samples.resize(before + static_cast<size_t>(bytes) / 2);
        std::memcpy(samples.data() + before, out.data(), static_cast<size_t>(bytes));
    }
    return samples;
}
