// The software mixer: buffers, their cursors and locks, gains and pan,
// resampling to the output rate, and mixing into the output's blocks.
#include "platform/sound_mixer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

// Sounds are kept as raw PCM in TMixerBuffer objects, each with its own cursor, gains and rate,
// and are summed on request into 16-bit blocks for one output. An output is registered by
// OpenMixer, given a format by SetMixerFormat and set going by StartMixer; from then on RenderMix
// pulls each playing buffer through MixBuffer and a MixRun variant into a float accumulator, which
// is clamped at the end. SkipMix moves the cursors by the same arithmetic without producing
// samples. MixLock covers the shared buffer state, and calls that depend on a cursor let the
// output catch up before they take it.
static_assert(std::endian::native == std::endian::little, "buffers hold little-endian samples read in place");

namespace platform {

// Owned by the Buffers list and handed out as a raw pointer, which stays valid until
// DestroyMixerBuffer or CloseMixer. There is at least one whole frame in data, so the last frame
// index can be computed without wrapping.
struct TMixerBuffer {
    TPcmFormat format;
    uint32_t blockAlign = 0;
    uint32_t frames = 0;
    std::vector<uint8_t> data;
    // In frames, 32.32 fixed point; below frames << 32 while playing.
    uint64_t position = 0;
    bool playing = false;
    bool looping = false;
    int32_t volume = kMixerVolumeFull;
    int32_t pan = 0;
    uint32_t frequency = kMixerFrequencyOriginal;
    // Derived from volume and pan by UpdateGains, so mixing needs no power function per block;
    // whoever changes volume or pan must refresh them.
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    // While locked, the caller edits lockArea and mixing goes on reading data; UnlockMixerBuffer
    // copies the edits across.
    bool locked = false;
    uint32_t lockOffset = 0;
    uint32_t lockBytes1 = 0;
    uint32_t lockBytes2 = 0;
    std::vector<uint8_t> lockArea;
};

namespace {

constexpr uint64_t kOneFrame = uint64_t{1} << 32;
constexpr uint64_t kFractionMask = kOneFrame - 1;
// Turns the low 32 bits of a position into a fraction of a frame: 0x80000000 becomes 0.5.
constexpr float kFractionScale = 1.0f / 4294967296.0f;
constexpr uint32_t kOutputRateMin = 8000;

// Guards the buffers, their list and the format; RenderMix holds it for a
// whole block, so a change lands between two blocks.
std::mutex MixLock;
// Atomic because CatchUp and IsMixerOpen read it without MixLock. The mixer keeps only the
// pointer, so the output must outlive the time between OpenMixer and CloseMixer.
std::atomic<const TAudioOutput*> Output{nullptr};
// SetMixerFormat and StartMixer change these two flags outside MixLock; the mixing functions do
// not read them.
bool OutputOpen = false;
bool Started = false;
TPcmFormat Format{};  // rate 0: none yet
std::vector<TMixerBuffer*> Buffers;
// Kept between blocks to reuse its memory. Sums are held as floats, so loud buffers may pass the
// 16-bit range here and still come back into it when others cancel them.
std::vector<float> Accumulator;

// The headless sink mixes up to its clock's present before anything looks
// at a cursor; called without MixLock, since catching up mixes.
void CatchUp() {
    const TAudioOutput* output = Output.load();
    if (output && output->catchUp) output->catchUp();
}

// Attenuation is in hundredths of a decibel: 0 gives 1.0, -600 gives about 0.501 and -2000 gives
// 0.1. The silent limit and anything below it give an exact 0, which MixBuffer tests for.
float GainOf(int32_t attenuation) {
    if (attenuation <= kMixerVolumeSilent) return 0.0f;
    return static_cast<float>(std::pow(10.0, attenuation / 2000.0));
}

void UpdateGains(TMixerBuffer& buffer) {
    MixerChannelGains(buffer.volume, buffer.pan, &buffer.gainLeft, &buffer.gainRight);
}

// Source frames to move per output frame, in 32.32 fixed point: a 22050 Hz buffer on a 44100 Hz
// output steps by 0x80000000, half a frame. Format.rate must not be 0, which RenderMix and SkipMix
// check before they get here.
uint64_t StepOf(const TMixerBuffer& buffer) {
    const uint64_t hz = buffer.frequency != kMixerFrequencyOriginal ? buffer.frequency : buffer.format.rate;
    return (hz << 32) / Format.rate;
}

template <int Bits>
inline float SampleAt(const uint8_t* data, size_t index) {
    if constexpr (Bits == 8) {
        // 8-bit samples are unsigned around 128; the result is put on the 16-bit scale, so 0
        // becomes -32768, 128 becomes 0 and 255 becomes 32512.
        return static_cast<float>((static_cast<int>(data[index]) - 128) * 256);
    } else {
        int16_t sample;
        // Copied rather than read through a cast pointer, which would break the aliasing rules on
        // a byte array.
        std::memcpy(&sample, data + 2 * index, 2);
        return static_cast<float>(sample);
    }
}

template <int OutChannels>
inline void AddFrame(float* out, float left, float right) {
    if constexpr (OutChannels == 2) {
        out[0] += left;
        out[1] += right;
    } else {
        // One speaker hears what the two would have.
        out[0] += (left + right) * 0.5f;
    }
}

// Mixes `run` output frames of `buffer` from `position`, which stays inside
// the buffer for the whole run (the caller splits runs at the end).
template <int Bits, int InChannels, int OutChannels>
void MixRun(const TMixerBuffer& buffer, uint64_t position, uint64_t step, uint32_t run, float* out) {
    const uint8_t* data = buffer.data.data();
    const float gainLeft = buffer.gainLeft;
    const float gainRight = buffer.gainRight;
    // One test serves the whole run, since a step of exactly one frame leaves the fraction at
    // zero.
    if (step == kOneFrame && (position & kFractionMask) == 0) {
        // Same rate, on a frame: the samples as they are.
        size_t frame = static_cast<size_t>(position >> 32);
        for (uint32_t k = 0; k < run; ++k, ++frame) {
            const float left = SampleAt<Bits>(data, frame * InChannels);
            const float right = InChannels == 2 ? SampleAt<Bits>(data, frame * InChannels + 1) : left;
            AddFrame<OutChannels>(out + static_cast<size_t>(k) * OutChannels, left * gainLeft,
                                  right * gainRight);
        }
        return;
    }
    // Linear interpolation between a frame and the next; the frame after the
    // last is the first again when looping, else the last held.
    const size_t last = buffer.frames - 1;
    for (uint32_t k = 0; k < run; ++k, position += step) {
        const size_t frame = static_cast<size_t>(position >> 32);
        // With 10 frames, frame 9 blends towards frame 0 when looping; otherwise it blends with
        // itself and so keeps its value.
        const size_t next = frame < last ? frame + 1 : (buffer.looping ? 0 : frame);
        const float fraction = static_cast<float>(position & kFractionMask) * kFractionScale;
        const float left0 = SampleAt<Bits>(data, frame * InChannels);
        const float left1 = SampleAt<Bits>(data, next * InChannels);
        const float left = left0 + (left1 - left0) * fraction;
        float right = left;
        if constexpr (InChannels == 2) {
            const float right0 = SampleAt<Bits>(data, frame * InChannels + 1);
            const float right1 = SampleAt<Bits>(data, next * InChannels + 1);
            right = right0 + (right1 - right0) * fraction;
        }
        AddFrame<OutChannels>(out + static_cast<size_t>(k) * OutChannels, left * gainLeft, right * gainRight);
    }
}

using TRunMixer = void (*)(const TMixerBuffer&, uint64_t, uint64_t, uint32_t, float*);

// Picks the variant once per buffer and block, so the sample loops carry no format tests. Anything
// not 16-bit is taken as 8-bit and anything not stereo as mono, which holds because IsBufferFormat
// and SetMixerFormat admit nothing else.
TRunMixer RunMixerFor(const TMixerBuffer& buffer) {
    const bool wide = buffer.format.bits == 16;
    const bool stereoIn = buffer.format.channels == 2;
    if (Format.channels == 2) {
        if (wide) return stereoIn ? MixRun<16, 2, 2> : MixRun<16, 1, 2>;
        return stereoIn ? MixRun<8, 2, 2> : MixRun<8, 1, 2>;
    }
    if (wide) return stereoIn ? MixRun<16, 2, 1> : MixRun<16, 1, 1>;
    return stereoIn ? MixRun<8, 2, 1> : MixRun<8, 1, 1>;
}

// At or past the end: a looping buffer goes round, another stops at 0.
void PassEnd(TMixerBuffer& buffer, uint64_t end) {
    if (buffer.looping) {
        // The remainder keeps the overshoot, so the loop does not drift: passing the end of 10
        // frames at 10.5 goes on from 0.5.
        buffer.position %= end;
    } else {
        buffer.playing = false;
        buffer.position = 0;
    }
}

// The cursor moved on as mixing would move it.
void AdvanceBuffer(TMixerBuffer& buffer, uint64_t frames) {
    const uint64_t end = static_cast<uint64_t>(buffer.frames) << 32;
    // The skipped time is a 64-bit frame count, so its product with the step can exceed 64 bits.
    const unsigned __int128 moved = static_cast<unsigned __int128>(buffer.position) +
                                    static_cast<unsigned __int128>(StepOf(buffer)) * frames;
    if (moved < end) {
        buffer.position = static_cast<uint64_t>(moved);
        return;
    }
    if (buffer.looping) {
        buffer.position = static_cast<uint64_t>(moved % end);
    } else {
        buffer.playing = false;
        buffer.position = 0;
    }
}

void MixBuffer(TMixerBuffer& buffer, float* out, uint32_t frames) {
    // A silent buffer still moves on and may end, so its cursor and status are the same as if it
    // were heard.
    if (buffer.gainLeft == 0.0f && buffer.gainRight == 0.0f) {
        AdvanceBuffer(buffer, frames);
        return;
    }
    const uint64_t step = StepOf(buffer);
    const uint64_t end = static_cast<uint64_t>(buffer.frames) << 32;
    const TRunMixer mixRun = RunMixerFor(buffer);
    uint32_t done = 0;
    while (done < frames && buffer.playing) {
        // Output frames that start before the end, rounded up: at 9.0 of 10 frames with a step of
        // 0.75 it is 2, for 9.0 and 9.75, after which the position is 10.5. As a playing position
        // is below the end, each pass makes progress. A short looping buffer may go round several
        // times in one block.
        const uint64_t untilEnd = (end - buffer.position + step - 1) / step;
        const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(frames - done, untilEnd));
        mixRun(buffer, buffer.position, step, run, out + static_cast<size_t>(done) * Format.channels);
        buffer.position += step * run;
        done += run;
        if (buffer.position >= end) PassEnd(buffer, end);
    }
}

// Clamps before rounding, since a sum of several buffers can lie outside what int16_t holds and
// would wrap into loud noise.
int16_t ToSample(float value) {
    if (value >= 32767.0f) return 32767;
    if (value <= -32768.0f) return -32768;
    return static_cast<int16_t>(std::lrintf(value));
}

bool IsBufferFormat(const TPcmFormat& format) {
    return (format.bits == 8 || format.bits == 16) && (format.channels == 1 || format.channels == 2) &&
           format.rate >= kMixerFrequencyMin && format.rate <= kMixerFrequencyMax;
}

}  // namespace

// Only registers the output; the device is opened by SetMixerFormat. Fails while another output is
// registered. Buffers can be created from here on, even before there is a format.
bool OpenMixer(const TAudioOutput& output) {
    std::lock_guard<std::mutex> hold(MixLock);
    if (Output.load()) return false;
    Output = &output;
    OutputOpen = false;
    Started = false;
    Format = TPcmFormat{};
    return true;
}

void CloseMixer() {
    const TAudioOutput* output = Output.load();
    if (!output) return;
    // The output may be inside RenderMix on its own thread: it is closed
    // before the mixer lock is taken.
    if (OutputOpen && output->close) output->close();
    std::lock_guard<std::mutex> hold(MixLock);
    // Every buffer pointer still held by a caller is dead after this.
    for (TMixerBuffer* buffer : Buffers) delete buffer;
    Buffers.clear();
    Accumulator.clear();
    Accumulator.shrink_to_fit();
    OutputOpen = false;
    Started = false;
    Format = TPcmFormat{};
    // Cleared under the lock, where CreateMixerBuffer checks it, so no buffer can join the list
    // after it was emptied.
    Output = nullptr;
}

bool IsMixerOpen() {
    return Output.load() != nullptr;
}

// Reopens the output in the new format. Playing buffers keep their cursors, which count their own
// frames; only their step changes. On failure the mixer is left with no format, not with the
// former one.
bool SetMixerFormat(const TPcmFormat& format) {
    const TAudioOutput* output = Output.load();
    if (!output) return false;
    if (format.bits != 16 || (format.channels != 1 && format.channels != 2) || format.rate < kOutputRateMin ||
        format.rate > kMixerFrequencyMax)
        return false;
    if (OutputOpen && output->close) output->close();
    OutputOpen = false;
    {
        std::lock_guard<std::mutex> hold(MixLock);
        // Set before the output opens, so that a RenderMix call made during opening finds the new
        // format. The lock is released first, because such a call needs it.
        Format = format;
    }
    if (!output->open || !output->open(format)) {
        std::lock_guard<std::mutex> hold(MixLock);
        Format = TPcmFormat{};
        return false;
    }
    OutputOpen = true;
    // Started survives a format change and a failed open, so the next output that opens resumes
    // without another StartMixer.
    if (Started && output->start) output->start();
    return true;
}

bool GetMixerFormat(TPcmFormat* format) {
    std::lock_guard<std::mutex> hold(MixLock);
    if (Format.rate == 0) return false;
    *format = Format;
    return true;
}

// Needs a format set successfully first. Repeated calls succeed without starting the output again.
bool StartMixer() {
    const TAudioOutput* output = Output.load();
    if (!output || !OutputOpen) return false;
    if (!Started && output->start) output->start();
    Started = true;
    return true;
}

TMixerBuffer* CreateMixerBuffer(const TPcmFormat& format, uint32_t bytes) {
    if (!IsBufferFormat(format)) return nullptr;
    const uint32_t blockAlign = PcmBlockAlign(format);
    // Only whole frames, and at least one: the cursor arithmetic divides by the buffer's length.
    if (bytes < blockAlign || bytes % blockAlign != 0) return nullptr;
    std::lock_guard<std::mutex> hold(MixLock);
    if (!Output.load()) return nullptr;
    auto* buffer = new TMixerBuffer;
    buffer->format = format;
    buffer->blockAlign = blockAlign;
    buffer->frames = bytes / blockAlign;
    // Silence is the midpoint 0x80 for unsigned 8-bit samples and 0 for signed 16-bit ones.
    buffer->data.assign(bytes, format.bits == 8 ? 0x80 : 0x00);
    Buffers.push_back(buffer);
    return buffer;
}

void DestroyMixerBuffer(TMixerBuffer* buffer) {
    if (!buffer) return;
    CatchUp();
    std::lock_guard<std::mutex> hold(MixLock);
    // The pointer is looked up before it is used, so one no longer in the list is ignored. The
    // other buffer calls do not look it up and need a live buffer.
    auto found = std::find(Buffers.begin(), Buffers.end(), buffer);
    if (found == Buffers.end()) return;
    Buffers.erase(found);
    delete buffer;
}

int CountMixerBuffers(bool playingOnly) {
    // A buffer that has run out by now must not be counted as playing.
    CatchUp();
    std::lock_guard<std::mutex> hold(MixLock);
    if (!playingOnly) return static_cast<int>(Buffers.size());
    return static_cast<int>(
        std::count_if(Buffers.begin(), Buffers.end(), [](const TMixerBuffer* b) { return b->playing; }));
}

// Gives the caller a copy of the range to edit, in two parts when it wraps. One lock at a time per
// buffer; a second is refused until the first is undone.
bool LockMixerBuffer(TMixerBuffer* buffer, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                     void** part2, uint32_t* bytes2) {
    if (!buffer || !part1 || !bytes1) return false;
    CatchUp();
    std::lock_guard<std::mutex> hold(MixLock);
    const uint32_t size = static_cast<uint32_t>(buffer->data.size());
    if (buffer->locked || offset >= size || bytes == 0 || bytes > size) return false;
    // With 100 bytes of data, offset 80 and 50 bytes asked for, the first part is 20 bytes and the
    // second is 30 from the start of the buffer.
    const uint32_t first = std::min(bytes, size - offset);
    const uint32_t second = bytes - first;
    // A range that wraps needs somewhere to put its second part.
    if (second > 0 && (!part2 || !bytes2)) return false;
    // Both parts lie back to back in one area. Its pointers are to be used only until the unlock,
    // as the next lock may move it.
    buffer->lockArea.resize(bytes);
    std::memcpy(buffer->lockArea.data(), buffer->data.data() + offset, first);
    if (second > 0) std::memcpy(buffer->lockArea.data() + first, buffer->data.data(), second);
    buffer->locked = true;
    buffer->lockOffset = offset;
    buffer->lockBytes1 = first;
    buffer->lockBytes2 = second;
    *part1 = buffer->lockArea.data();
    *bytes1 = first;
    if (part2) *part2 = second > 0 ? buffer->lockArea.data() + first : nullptr;
    if (bytes2) *bytes2 = second;
    return true;
}

// Stores what the caller wrote, which may be less than was locked: only the first bytes1 and
// bytes2 of the parts are copied. If the pointers or sizes do not match the lock, nothing is
// copied and the buffer stays locked.
bool UnlockMixerBuffer(TMixerBuffer* buffer, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
    if (!buffer) return false;
    std::lock_guard<std::mutex> hold(MixLock);
    if (!buffer->locked || part1 != buffer->lockArea.data() || bytes1 > buffer->lockBytes1 ||
        bytes2 > buffer->lockBytes2)
        return false;
    if (buffer->lockBytes2 > 0 && bytes2 > 0 && part2 != buffer->lockArea.data() + buffer->lockBytes1)
        return false;
    std::memcpy(buffer->data.data() + buffer->lockOffset, buffer->lockArea.data(), bytes1);
    // The second part is found after the whole locked first part, even when bytes1 is smaller.
    if (bytes2 > 0) std::memcpy(buffer->data.data(), buffer->lockArea.data() + buffer->lockBytes1, bytes2);
    buffer->locked = false;
    return true;
}

// Goes on from the current cursor, so a stopped buffer resumes where it was and one that ran out
// starts at 0. On a playing buffer only the looping flag changes.
bool PlayMixerBuffer(TMixerBuffer* buffer, bool looping) {
    if (!buffer) return false;
    // Time already due is mixed before the buffer starts; otherwise a later catch-up would play it
    // from before this call.
    CatchUp();
    std::lock_guard<std::mutex> hold(MixLock);
    buffer->playing = true;
    buffer->looping = looping;
    return true;
}

bool StopMixerBuffer(TMixerBuffer* buffer) {
    if (!buffer) return false;
    CatchUp();
    std::lock_guard<std::mutex> hold(MixLock);
    buffer->playing = false;
    return true;
}

bool SetMixerBufferPosition(TMixerBuffer* buffer, uint32_t offset) {
    if (!buffer) return false;
    CatchUp();
    std::lock_guard<std::mutex> hold(MixLock);
    if (offset >= buffer->data.size()) return false;
    // Rounds down to a whole frame and drops any fraction: with a blockAlign of 4, offset 10
    // becomes frame 2 and reads back as 8.
    buffer->position = static_cast<uint64_t>(offset / buffer->blockAlign) << 32;
    return true;
}

bool GetMixerBufferPosition(TMixerBuffer* buffer, uint32_t* playCursor, uint32_t* writeCursor) {
    if (!buffer) return false;
    CatchUp();
    std::lock_guard<std::mutex> hold(MixLock);
    // In bytes, and always below the buffer's size, so the product fits 32 bits.
    const uint32_t cursor = static_cast<uint32_t>(buffer->position >> 32) * buffer->blockAlign;
    if (playCursor) *playCursor = cursor;
    if (writeCursor) *writeCursor = cursor;
    return true;
}

bool GetMixerBufferStatus(TMixerBuffer* buffer, bool* playing, bool* looping) {
    if (!buffer) return false;
    CatchUp();
    std::lock_guard<std::mutex> hold(MixLock);
    if (playing) *playing = buffer->playing;
    // Keeps the value of the last PlayMixerBuffer, also after the buffer has stopped.
    if (looping) *looping = buffer->looping;
    return true;
}

// Values outside the range are refused, not clamped, and leave the buffer as it was.
bool SetMixerBufferVolume(TMixerBuffer* buffer, int32_t volume) {
    if (!buffer || volume < kMixerVolumeSilent || volume > kMixerVolumeFull) return false;
    // Output already due is mixed with the old gains first.
    CatchUp();
    std::lock_guard<std::mutex> hold(MixLock);
    buffer->volume = volume;
    UpdateGains(*buffer);
    return true;
}

bool SetMixerBufferPan(TMixerBuffer* buffer, int32_t pan) {
    if (!buffer || pan < kMixerPanLeft || pan > kMixerPanRight) return false;
    CatchUp();
    std::lock_guard<std::mutex> hold(MixLock);
    buffer->pan = pan;
    UpdateGains(*buffer);
    return true;
}

bool SetMixerBufferFrequency(TMixerBuffer* buffer, uint32_t hz) {
    if (!buffer) return false;
    if (hz != kMixerFrequencyOriginal && (hz < kMixerFrequencyMin || hz > kMixerFrequencyMax)) return false;
    CatchUp();
    std::lock_guard<std::mutex> hold(MixLock);
    // Nothing to refresh here: StepOf reads the frequency for each block.
    buffer->frequency = hz;
    return true;
}

// No catch-up in this getter or the next two, as mixing never changes what they return.
bool GetMixerBufferVolume(TMixerBuffer* buffer, int32_t* volume) {
    if (!buffer || !volume) return false;
    std::lock_guard<std::mutex> hold(MixLock);
    *volume = buffer->volume;
    return true;
}

bool GetMixerBufferPan(TMixerBuffer* buffer, int32_t* pan) {
    if (!buffer || !pan) return false;
    std::lock_guard<std::mutex> hold(MixLock);
    *pan = buffer->pan;
    return true;
}

bool GetMixerBufferFrequency(TMixerBuffer* buffer, uint32_t* hz) {
    if (!buffer || !hz) return false;
    std::lock_guard<std::mutex> hold(MixLock);
    *hz = buffer->frequency;
    return true;
}

// A positive pan cuts the left channel and a negative one the right. Volume -600 with pan 1000
// gives the left -1600, about 0.158, and the right -600, about 0.501. It touches no shared state
// and needs no lock.
void MixerChannelGains(int32_t volume, int32_t pan, float* left, float* right) {
    // Each channel's attenuation is the volume plus the pan's cut on it.
    *left = GainOf(volume - std::max(pan, 0));
    *right = GainOf(volume + std::min(pan, 0));
}

// Called by the output to fill one block of interleaved samples. Without a format it returns with
// the block untouched.
void RenderMix(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> hold(MixLock);
    const size_t channels = Format.channels;
    if (Format.rate == 0 || channels == 0 || !out) return;
    const size_t samples = static_cast<size_t>(frames) * channels;
    Accumulator.assign(samples, 0.0f);
    for (TMixerBuffer* buffer : Buffers)
        if (buffer->playing) MixBuffer(*buffer, Accumulator.data(), frames);
    for (size_t i = 0; i < samples; ++i) out[i] = ToSample(Accumulator[i]);
}

// Passes time unheard: cursors move, loops go round and finished buffers stop as they would in
// RenderMix, at a cost that does not grow with the number of frames.
void SkipMix(uint64_t frames) {
    std::lock_guard<std::mutex> hold(MixLock);
    if (Format.rate == 0) return;
    for (TMixerBuffer* buffer : Buffers)
        if (buffer->playing) AdvanceBuffer(*buffer, frames);
}

}  // namespace platform
