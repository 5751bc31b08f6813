// The sound file encoders (see sound_encoders.h).
#include "tools/sound_encoders.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

// Shifting, not copying memory, keeps the output little-endian on any host. Bits above the
// requested width are dropped: 0x1234 in 2 bytes is appended as 34 12.
void PutLe(std::string* out, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out->push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

// A plain pageout yields a page only once libogg has gathered enough data, while a flush forces
// out whatever is waiting. The page points into the stream's own memory, so it is copied before
// the next call.
void AppendPages(ogg_stream_state* stream, std::string* out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        out->append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        out->append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    }
}

}  // namespace

std::string EncodePcmWav(const std::vector<int16_t>& samples, int channels, int rate) {
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    const uint32_t count = static_cast<uint32_t>(channels);
    std::string wav = "RIFF";
    // The RIFF size leaves out its own 8-byte chunk header: 4 for "WAVE", 24 for the fmt chunk and
    // 8 for the data header make 36.
    PutLe(&wav, 36 + data, 4);
    wav += "WAVEfmt ";
    PutLe(&wav, 16, 4);
    PutLe(&wav, 1, 2);  // PCM
    PutLe(&wav, count, 2);
    PutLe(&wav, static_cast<uint32_t>(rate), 4);
    // Bytes per second: 44100 Hz in stereo gives 176400, with a frame size of 4 in the next field.
    PutLe(&wav, static_cast<uint32_t>(rate) * 2 * count, 4);
    PutLe(&wav, 2 * count, 2);
    PutLe(&wav, 16, 2);
    wav += "data";
    PutLe(&wav, data, 4);
    for (int16_t sample : samples) PutLe(&wav, static_cast<uint16_t>(sample), 2);
    return wav;
}

std::string EncodeVorbisFrames(int channels, int rate, float quality, int serial, size_t frames,
                               const std::function<void(size_t index, float* out)>& frame) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (channels < 1 || vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    std::string out;
    // Vorbis audio must begin on a fresh page, hence the forced flush.
    AppendPages(&stream, &out, true);  // the headers on pages of their own
    // Moves every block that is ready through analysis and bitrate management into Ogg packets.
    // Each block's packets are taken out before the next block is added.
    const auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                AppendPages(&stream, &out, false);
            }
        }
    };
    std::vector<float> one(static_cast<size_t>(channels));
    for (size_t at = 0; at < frames;) {
        const int chunk = static_cast<int>(std::min<size_t>(1024, frames - at));
        // Requested anew for each chunk, since libvorbis may move its storage. It holds one array
        // per channel, so the interleaved frame is split here.
        float** buffer = vorbis_analysis_buffer(&dsp, chunk);
        for (int i = 0; i < chunk; ++i) {
            frame(at + static_cast<size_t>(i), one.data());
            for (int c = 0; c < channels; ++c) buffer[c][i] = one[static_cast<size_t>(c)];
        }
        vorbis_analysis_wrote(&dsp, chunk);
        drain();
        at += static_cast<size_t>(chunk);
    }
    // A count of zero marks the end of input, so the last drain releases the remaining blocks and
    // the end-of-stream packet.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    AppendPages(&stream, &out, true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::string EncodeVorbis(const std::vector<int16_t>& samples, int channels, int rate, float quality, int serial) {
    if (channels < 1) return {};
    const size_t width = static_cast<size_t>(channels);
    // The division drops an incomplete last frame: 7 stereo samples give 3 frames.
    return EncodeVorbisFrames(channels, rate, quality, serial, samples.size() / width, [&](size_t index, float* out) {
        for (size_t c = 0; c < width; ++c) out[c] = samples[index * width + c] / 32768.0f;
    });
}
