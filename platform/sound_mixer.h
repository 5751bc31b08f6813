// The software mixer behind the sound device: secondary buffers that hold
// PCM in a wave format and play once or looping from their play cursor, with
// a volume in hundredths of a decibel, a pan and a playback frequency, mixed
// into 16-bit blocks of the output's format. The same mixer serves every
// backend; only the output (audio_output.h) differs.
//
// All calls may come from any thread; the mixer keeps its own lock, which
// callers may hold theirs around (it is always the innermost one).
#pragma once
#include <cstdint>

#include "platform/audio_output.h"

namespace platform {

struct TMixerBuffer;

// The ranges a buffer takes, as DirectSound's buffers do; values outside
// them are refused.
inline constexpr int32_t kMixerVolumeSilent = -10000;  // hundredths of a dB
inline constexpr int32_t kMixerVolumeFull = 0;
inline constexpr int32_t kMixerPanLeft = -10000;  // right channel silent
inline constexpr int32_t kMixerPanRight = 10000;  // left channel silent
inline constexpr uint32_t kMixerFrequencyMin = 100;
inline constexpr uint32_t kMixerFrequencyMax = 200000;
// Frequency 0: the buffer's own sample rate.
inline constexpr uint32_t kMixerFrequencyOriginal = 0;

// The mixer with no format yet, over `output`. False when already open.
bool OpenMixer(const TAudioOutput& output);
// Closes the output and destroys every buffer still there.
void CloseMixer();
bool IsMixerOpen();

// The output format (the primary buffer's): 16 bits, one or two channels.
// Reopens the output in that format; false (and no format) when the output
// refuses it.
bool SetMixerFormat(const TPcmFormat& format);
bool GetMixerFormat(TPcmFormat* format);
// The output starts pulling the mix.
bool StartMixer();

// A stopped buffer of `bytes` zero samples (silence) at position 0, volume 0,
// pan 0, its own frequency. Null without an open mixer, for a format other
// than 8 or 16 bits with one or two channels and a rate within the frequency
// range, or for a size that is not a whole number of frames (at least one).
TMixerBuffer* CreateMixerBuffer(const TPcmFormat& format, uint32_t bytes);
// Null is ignored.
void DestroyMixerBuffer(TMixerBuffer* buffer);
// The buffers there are (or only those playing).
int CountMixerBuffers(bool playingOnly = false);

// Locks `bytes` from `offset`: one part, or two when the range passes the
// end of the buffer (the second part starts at offset 0). The parts hold
// the buffer's current bytes; what is written there reaches the buffer at
// unlock, all at once, so a mix never sees half a write. One lock at a time
// per buffer; false for an offset past the end, 0 bytes or more bytes than
// the buffer holds.
bool LockMixerBuffer(TMixerBuffer* buffer, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                     void** part2, uint32_t* bytes2);
// Takes the parts the lock gave and how many bytes of each were written
// (at most their lengths); false when they are not what the lock gave.
bool UnlockMixerBuffer(TMixerBuffer* buffer, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);

// Plays from the current position; a buffer that is not looping stops at
// its end and goes back to position 0.
bool PlayMixerBuffer(TMixerBuffer* buffer, bool looping);
bool StopMixerBuffer(TMixerBuffer* buffer);
// A byte offset inside the buffer, rounded down to a frame.
bool SetMixerBufferPosition(TMixerBuffer* buffer, uint32_t offset);
// The mixer reads a buffer only when it mixes, so the first byte it has not
// read yet is both the play cursor and the write cursor (everything from
// there on may still be rewritten and will be heard).
bool GetMixerBufferPosition(TMixerBuffer* buffer, uint32_t* playCursor, uint32_t* writeCursor);
bool GetMixerBufferStatus(TMixerBuffer* buffer, bool* playing, bool* looping);

// Gain 10^(volume / 2000); -10000 is silent.
bool SetMixerBufferVolume(TMixerBuffer* buffer, int32_t volume);
// A pan below 0 attenuates the right channel by -pan hundredths of a
// decibel, above 0 the left channel by pan; +-10000 silences that channel.
bool SetMixerBufferPan(TMixerBuffer* buffer, int32_t pan);
// Playback rate in Hz (resampled to the output's), or 0 for the buffer's own.
bool SetMixerBufferFrequency(TMixerBuffer* buffer, uint32_t hz);
bool GetMixerBufferVolume(TMixerBuffer* buffer, int32_t* volume);
bool GetMixerBufferPan(TMixerBuffer* buffer, int32_t* pan);
// The frequency set (0 = its own rate).
bool GetMixerBufferFrequency(TMixerBuffer* buffer, uint32_t* hz);

// The gains a (volume, pan) pair gives the left and right channels.
void MixerChannelGains(int32_t volume, int32_t pan, float* left, float* right);

// For outputs: mixes the next `frames` frames of every playing buffer into
// `out` (interleaved 16-bit, the mixer's format; silence before a format is
// set) and moves their cursors on.
void RenderMix(int16_t* out, uint32_t frames);
// Moves every playing buffer's cursor on by `frames` output frames exactly
// as RenderMix would, without mixing (an output nobody listens to).
void SkipMix(uint64_t frames);

}  // namespace platform
