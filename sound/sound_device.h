// The sound device: one device with its primary format and the list of all
// secondary buffers, created once at start-up, checked again before every
// stream is made, released before a movie takes the device and at exit, and
// created again on the next use. A device that cannot be set up leaves
// sound off for the rest of the run. Every buffer call goes through here,
// under SoundDeviceLock, the innermost of the sound locks.
#pragma once
#include <cstdint>
#include <mutex>

#include "sound/wave_format.h"

namespace platform {
struct TMixerBuffer;
}

// One secondary buffer, on the device's buffer list (new nodes at the head).
struct TSoundBufferNode {
    platform::TMixerBuffer* buffer;
    int32_t lastVolume;  // hundredths of a decibel, 0 at creation
    TSoundBufferNode* prev;
    TSoundBufferNode* next;
};

// Bytes of the silent keep-alive buffer: one second of the first primary
// format (44.1 kHz 16-bit stereo).
inline constexpr uint32_t kKeepAliveBytes = 176400;

// Recursive; taken after StreamListLock and StreamThreadLock.
std::recursive_mutex& SoundDeviceLock();

// 0 when the device is ready (creating it when needed); 1 when creating it
// failed now (one warning box per run); -1 at once on every later call
// after a failure.
int InitSoundDevice();
// The ready flag, read under SoundDeviceLock.
int IsSoundDeviceReady();
// Releases every buffer and the device; also the exit handler. Called only
// when no stream holds a buffer any more.
void ReleaseSoundDevice();
// Called first by ReleaseSoundDevice, so that a holder of buffers outside
// the stream list (the movie player) lets them go before they are freed.
void SetSoundDeviceReleaseHook(void (*hook)());

// A new buffer holding `bytes` bytes of `block` in `format` (PCM), or null.
TSoundBufferNode* NewSoundBuffer(const void* block, uint32_t bytes, const TWaveFormat& format);
// Play position 0, then play (looping when the flag is non-zero).
void RestartSoundBuffer(TSoundBufferNode* node, int looping);
void StopSoundBuffer(TSoundBufferNode* node);
// Play from the current position.
void PlaySoundBuffer(TSoundBufferNode* node, int looping);
// Unlinks the node, releases its buffer and frees it.
void FreeSoundBuffer(TSoundBufferNode* node);
// Sets the volume in hundredths of a decibel. Setting the value the node
// already has moves it by one hundredth (down, or up from -10000).
void SetSoundBufferVolume(TSoundBufferNode* node, int32_t volume);
// -10000 (left) .. 10000 (right).
void SetSoundBufferPan(TSoundBufferNode* node, int32_t pan);
void SetSoundBufferFrequency(TSoundBufferNode* node, int32_t hz);

// The buffer calls the stream thread makes on a ring; false on failure.
bool GetSoundBufferPosition(TSoundBufferNode* node, uint32_t* playCursor, uint32_t* writeCursor);
bool LockSoundBuffer(TSoundBufferNode* node, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                     void** part2, uint32_t* bytes2);
bool UnlockSoundBuffer(TSoundBufferNode* node, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);

// Hundredths of a decibel, -10000 .. 0, for a volume of `full` scale:
// 2000 x log10(volume / full), truncated toward zero.
int32_t VolumeToAttenuation(int32_t volume, int32_t full);
