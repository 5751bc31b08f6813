// The sound device over the platform's software mixer: set-up with the
// primary format, the keep-alive buffer, the buffer list, the buffer calls
// with the volume nudge, and the volume-to-attenuation conversion.
#include "sound/sound_device.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/memory.h"
#include "platform/audio_output.h"
#include "platform/sound_mixer.h"
#include "platform/text_codec.h"
#include "engine/message_boxes.h"
#include "sound/sound_streams.h"

namespace {

// Primary formats tried in this order; the keep-alive buffer takes the first.
constexpr platform::TPcmFormat kPrimaryFormats[] = {
    {44100, 2, 16},
    {22050, 2, 16},
    {22050, 1, 16},
};

bool DeviceCreated = false;  // the mixer is open over an output
int Ready = 0;
int Failed = 0;
bool FirstCallDone = false;
TSoundBufferNode* KeepAliveNode = nullptr;
TSoundBufferNode* BufferList = nullptr;

// Opens the mixer and gives it the first primary format it takes.
bool CreateDevice() {
    // The mixer stands for the DirectSound object and its output for the
    // primary buffer, which exists once the mixer is open.
    if (!platform::OpenMixer(platform::GetAudioOutput())) return false;
    DeviceCreated = true;
    // The cooperative level ties a DirectSound device to a window on
    // Windows; the mixer's output plays whichever window has focus.
    for (const platform::TPcmFormat& format : kPrimaryFormats)
        if (platform::SetMixerFormat(format)) return true;
    platform::CloseMixer();
    DeviceCreated = false;
    return false;
}

TWaveFormat KeepAliveFormat() {
    return MakePcm16Format(kPrimaryFormats[0].channels, kPrimaryFormats[0].rate);
}

void UnlinkNode(TSoundBufferNode* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        BufferList = node->next;
    if (node->next) node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

}  // namespace

namespace {
void (*ReleaseHook)() = nullptr;
}  // namespace

std::recursive_mutex& SoundDeviceLock() {
    static std::recursive_mutex Lock;
    return Lock;
}

int InitSoundDevice() {
    {
        std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
        if (Ready) return 0;
        if (Failed) return -1;
        if (!FirstCallDone) {
            FirstCallDone = true;
            std::atexit(ReleaseSoundDevice);
            StreamThreadLock();
        }
        if (CreateDevice()) {
            Ready = 1;
            platform::StartMixer();  // the primary buffer plays for the whole ready period
            // One second of silence that always plays keeps the output busy
            // between sounds.
            std::vector<uint8_t> silence(kKeepAliveBytes, 0);
            KeepAliveNode = NewSoundBuffer(silence.data(), kKeepAliveBytes, KeepAliveFormat());
            RestartSoundBuffer(KeepAliveNode, 1);
            return 0;
        }
        Failed = 1;
    }
    // Shown without the device lock, so the stream thread is never held up
    // behind a box.
    ShowWarningBox("%s", platform::FromUtf8("DirectSoundのイニシャライズに失敗しました").c_str());
    return 1;
}

int IsSoundDeviceReady() {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    return Ready;
}

void SetSoundDeviceReleaseHook(void (*hook)()) { ReleaseHook = hook; }

void ReleaseSoundDevice() {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    if (!Ready) return;
    if (ReleaseHook) ReleaseHook();
    Ready = 0;
    while (BufferList) {
        TSoundBufferNode* node = BufferList;
        UnlinkNode(node);
        platform::DestroyMixerBuffer(node->buffer);
        std::free(node);
        if (BufferList) std::this_thread::yield();
    }
    KeepAliveNode = nullptr;
    platform::CloseMixer();
    DeviceCreated = false;
}

TSoundBufferNode* NewSoundBuffer(const void* block, uint32_t bytes, const TWaveFormat& format) {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    if (format.formatTag != kWaveFormatPcm || !block) return nullptr;
    const platform::TPcmFormat pcm{format.samplesPerSec, format.channels, format.bitsPerSample};
    // A block align that does not match the samples is refused, as
    // DirectSound refuses it.
    if (format.blockAlign != platform::PcmBlockAlign(pcm)) return nullptr;
    platform::TMixerBuffer* buffer = platform::CreateMixerBuffer(pcm, bytes);
    if (!buffer) return nullptr;
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    if (!platform::LockMixerBuffer(buffer, 0, bytes, &part1, &bytes1, &part2, &bytes2)) {
        platform::DestroyMixerBuffer(buffer);
        return nullptr;
    }
    std::memcpy(part1, block, bytes1);
    if (bytes2 > 0) std::memcpy(part2, static_cast<const uint8_t*>(block) + bytes1, bytes2);
    if (!platform::UnlockMixerBuffer(buffer, part1, bytes1, part2, bytes2)) {
        platform::DestroyMixerBuffer(buffer);
        return nullptr;
    }
    auto* node = static_cast<TSoundBufferNode*>(
        std::memset(MemAlloc(sizeof(TSoundBufferNode)), 0, sizeof(TSoundBufferNode)));
    node->buffer = buffer;
    node->next = BufferList;
    if (BufferList) BufferList->prev = node;
    BufferList = node;
    return node;
}

void RestartSoundBuffer(TSoundBufferNode* node, int looping) {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    if (!DeviceCreated || !node) return;
    platform::SetMixerBufferPosition(node->buffer, 0);
    platform::PlayMixerBuffer(node->buffer, looping != 0);
}

void StopSoundBuffer(TSoundBufferNode* node) {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    if (!DeviceCreated || !node) return;
    platform::StopMixerBuffer(node->buffer);
}

void PlaySoundBuffer(TSoundBufferNode* node, int looping) {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    if (!DeviceCreated || !node) return;
    platform::PlayMixerBuffer(node->buffer, looping != 0);
}

void FreeSoundBuffer(TSoundBufferNode* node) {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    if (!DeviceCreated || !node) return;
    UnlinkNode(node);
    if (node == KeepAliveNode) KeepAliveNode = nullptr;
    platform::DestroyMixerBuffer(node->buffer);
    std::free(node);
}

void SetSoundBufferVolume(TSoundBufferNode* node, int32_t volume) {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    if (!node) return;
    int32_t value = volume;
    if (value == node->lastVolume) {
        value = node->lastVolume - 1 < platform::kMixerVolumeSilent ? platform::kMixerVolumeSilent
                                                                    : node->lastVolume - 1;
        if (value == node->lastVolume) value = node->lastVolume + 1;
    }
    platform::SetMixerBufferVolume(node->buffer, value);
    node->lastVolume = value;
}

void SetSoundBufferPan(TSoundBufferNode* node, int32_t pan) {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    if (!node) return;
    platform::SetMixerBufferPan(node->buffer, pan);
}

void SetSoundBufferFrequency(TSoundBufferNode* node, int32_t hz) {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    if (!node || hz < 0) return;
    platform::SetMixerBufferFrequency(node->buffer, static_cast<uint32_t>(hz));
}

bool GetSoundBufferPosition(TSoundBufferNode* node, uint32_t* playCursor, uint32_t* writeCursor) {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    return node && platform::GetMixerBufferPosition(node->buffer, playCursor, writeCursor);
}

bool LockSoundBuffer(TSoundBufferNode* node, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                     void** part2, uint32_t* bytes2) {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    return node && platform::LockMixerBuffer(node->buffer, offset, bytes, part1, bytes1, part2, bytes2);
}

bool UnlockSoundBuffer(TSoundBufferNode* node, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
    std::lock_guard<std::recursive_mutex> hold(SoundDeviceLock());
    return node && platform::UnlockMixerBuffer(node->buffer, part1, bytes1, part2, bytes2);
}

int32_t VolumeToAttenuation(int32_t volume, int32_t full) {
    if (full <= 0) return 0;
    if (volume <= 0) return platform::kMixerVolumeSilent;
    // 20 x log10 of the ratio in decibels, in hundredths.
    const double hundredths = 2000.0 * std::log10(static_cast<double>(volume) / static_cast<double>(full));
    const int32_t value = static_cast<int32_t>(hundredths);
    if (value <= platform::kMixerVolumeSilent) return platform::kMixerVolumeSilent;
    if (value >= 0) return 0;
    return value;
}
