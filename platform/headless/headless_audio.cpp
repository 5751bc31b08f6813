// The headless audio output: a memory sink that plays on the engine's clock.
// Nothing pulls the mix on a thread of its own; instead every look at a
// buffer's cursor first mixes the frames the clock says have played since
// the last look, so cursors follow the virtual clock exactly.
#include "platform/headless/headless_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/sound_mixer.h"
#include "platform/time.h"

namespace platform {
namespace {

// Stands in for a sound device by mixing as far as the tick clock has moved since the last look.
// Open takes the format and decides whether to capture, Start fixes the tick from which playing
// counts, and CatchUpLocked turns elapsed milliseconds into frames that are skipped or rendered
// into Captured. Close catches up once more and writes the capture if a path was set. The sink's
// state is shared under SinkLock; WriteWavFile works from its arguments alone.
constexpr uint32_t kChunkFrames = 4096;

// Serialises catching up (any thread may look at a cursor); taken before
// the mixer's own lock.
std::recursive_mutex SinkLock;
bool SinkOpen = false;
bool SinkStarted = false;
TPcmFormat SinkFormat{};
uint32_t LastTick = 0;
uint64_t TickRemainder = 0;  // frame fraction left over, in frames x 1000
bool Capturing = false;
std::vector<int16_t> Captured;
std::string SinkFilePath;  // LUMETO_AUDIO_SINK

size_t CaptureLimitSamples() {
    // Widened to 64 bits first, since 44100 x 300000 does not fit in 32. At that rate the limit is
    // 13230000 frames, twice as many samples in stereo.
    return static_cast<size_t>(static_cast<uint64_t>(SinkFormat.rate) * kHeadlessCaptureLimitMs / 1000) *
           SinkFormat.channels;
}

// The caller must hold SinkLock. Before Start, or after Close, it does nothing.
void CatchUpLocked() {
    if (!SinkOpen || !SinkStarted) return;
    const uint32_t now = GetTickMs();
    // Unsigned subtraction survives the tick counter wrapping: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const uint32_t elapsed = now - LastTick;
    // Moved even when the clock went back, so the next look counts from the new time.
    LastTick = now;
    // A clock set back (a test's SetVirtualClock) plays nothing.
    if (elapsed >= 0x80000000u) return;
    // At 44100 Hz, 7 ms scale to 308700: 308 frames now and 700 carried over. The next 7 ms then
    // give 309, so frequent looks do not lose frames to rounding.
    const uint64_t scaled = static_cast<uint64_t>(elapsed) * SinkFormat.rate + TickRemainder;
    uint64_t frames = scaled / 1000;
    TickRemainder = scaled % 1000;
    if (!Capturing) {
        SkipMix(frames);
        return;
    }
    std::vector<int16_t> block;
    while (frames > 0) {
        // Mixing in blocks bounds the buffer however far the clock has jumped.
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(frames, kChunkFrames));
        block.resize(static_cast<size_t>(chunk) * SinkFormat.channels);
        RenderMix(block.data(), chunk);
        // Room falls to 0 once the limit is reached, but RenderMix has still run, so the cursors
        // go on moving.
        const size_t room = CaptureLimitSamples() - std::min(CaptureLimitSamples(), Captured.size());
        Captured.insert(Captured.end(), block.begin(),
                        block.begin() + static_cast<long>(std::min(room, block.size())));
        frames -= chunk;
    }
}

bool Open(const TPcmFormat& format) {
    std::lock_guard<std::recursive_mutex> hold(SinkLock);
    // Captured and the WAV writer hold 16-bit samples, hence no other depth. A refusal leaves the
    // sink as it was.
    if (format.bits != 16 || (format.channels != 1 && format.channels != 2) || format.rate == 0) return false;
    SinkOpen = true;
    SinkStarted = false;
    SinkFormat = format;
    TickRemainder = 0;
    Captured.clear();
    const char* path = std::getenv("LUMETO_AUDIO_SINK");
    SinkFilePath = path ? path : "";
    // An empty variable counts as unset.
    Capturing = !SinkFilePath.empty();
    return true;
}

void Start() {
    std::lock_guard<std::recursive_mutex> hold(SinkLock);
    // A second Start must not move LastTick, or the time since the last look would be lost.
    if (!SinkOpen || SinkStarted) return;
    SinkStarted = true;
    LastTick = GetTickMs();
    TickRemainder = 0;
}

void Close() {
    std::lock_guard<std::recursive_mutex> hold(SinkLock);
    if (!SinkOpen) return;
    // Must come before SinkOpen is cleared, since CatchUpLocked does nothing on a closed sink.
    CatchUpLocked();
    if (!SinkFilePath.empty() && !WriteWavFile(SinkFilePath, SinkFormat, Captured))
        std::fprintf(stderr, "lumeto: the audio sink %s could not be written\n", SinkFilePath.c_str());
    SinkOpen = false;
    SinkStarted = false;
    Capturing = false;
    Captured.clear();
    Captured.shrink_to_fit();
}

void CatchUp() {
    std::lock_guard<std::recursive_mutex> hold(SinkLock);
    CatchUpLocked();
}

void PutLe16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutLe32(std::string& out, uint32_t value) {
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

}  // namespace

extern const TAudioOutput kHeadlessAudioOutput = {
    .name = "headless",
    .open = Open,
    .start = Start,
    .close = Close,
    .catchUp = CatchUp,
};

bool HeadlessAudioIsOpen(TPcmFormat* format) {
    std::lock_guard<std::recursive_mutex> hold(SinkLock);
    // The format is left untouched when the sink is closed.
    if (format && SinkOpen) *format = SinkFormat;
    return SinkOpen;
}

void HeadlessAudioCatchUp() {
    CatchUp();
}

void HeadlessAudioSetCapture(bool on) {
    std::lock_guard<std::recursive_mutex> hold(SinkLock);
    // Frames already due are handled under the old setting, so the capture begins or ends at this
    // moment of the clock.
    CatchUpLocked();
    Capturing = on;
}

std::vector<int16_t> HeadlessAudioTakeCapture() {
    std::lock_guard<std::recursive_mutex> hold(SinkLock);
    CatchUpLocked();
    std::vector<int16_t> taken;
    taken.swap(Captured);
    return taken;
}

bool WriteWavFile(const std::string& diskPath, const TPcmFormat& format,
                  const std::vector<int16_t>& samples) {
    const uint64_t dataBytes = static_cast<uint64_t>(samples.size()) * 2;
    // The RIFF size field has 32 bits and must hold the data plus 36 header bytes.
    if (dataBytes > 0xFFFFFFFFu - 36 || format.channels == 0) return false;
    const uint32_t blockAlign = format.channels * 2u;
    std::string header = "RIFF";
    // The 36 bytes are 4 for WAVE, 24 for the fmt chunk and 8 for the data chunk's head.
    PutLe32(header, static_cast<uint32_t>(36 + dataBytes));
    header += "WAVEfmt ";
    PutLe32(header, 16);
    // Format tag 1 is plain PCM. For 44100 Hz stereo the fields after the rate are 176400 bytes a
    // second, 4 bytes a frame and 16 bits.
    PutLe16(header, 1);
    PutLe16(header, format.channels);
    PutLe32(header, format.rate);
    PutLe32(header, format.rate * blockAlign);
    PutLe16(header, blockAlign);
    PutLe16(header, 16);
    header += "data";
    PutLe32(header, static_cast<uint32_t>(dataBytes));
    // Written beside the target and renamed, so a reader never sees half a file.
    const std::string temporary = diskPath + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    if (written && !samples.empty())
        written = std::fwrite(samples.data(), 2, samples.size(), file) == samples.size();
    // The flush and the close stand first in their conditions, so both run even after a failed
    // write; a full disk may show up only there.
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), diskPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
