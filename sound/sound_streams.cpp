// Sound streams: the stream list and its locks, and the stream interface,
// which only sets request fields for the stream thread to carry out.
#include "sound/sound_streams.h"

#include <cstdlib>
#include <cstring>

#include "engine/memory.h"
#include "platform/code_page_text.h"
#include "platform/time.h"
#include "sound/ogg_reader.h"
#include "sound/sound_device.h"
#include "sound/stream_thread.h"
#include "sound/wave_format.h"

namespace {

// Callers hold an id, not a record: CreateStream links a zero-filled record at the head of the
// list, and later calls find it by id under the list lock, change its fields and return. The
// stream thread picks the changes up in its rounds, opening the file on its first visit and
// freeing the record once active is 0. The pending speed-up and pan must be set before the
// creation they are meant for.
TSoundStream* StreamList = nullptr;
int32_t StreamIdCounter = 0;
// What the next CreateStream takes; written by the main thread only.
int32_t PendingSpeedUp = 0;
int32_t PendingPan = 0;

using TListHold = std::lock_guard<std::recursive_mutex>;

int32_t ClampVolume(int32_t volume) {
    if (volume < 0) return 0;
    return volume > 1000 ? 1000 : volume;
}

// A tick that never reads as "none" (0).
int32_t NonZeroTick(uint32_t tick) {
    return tick == 0 ? 1 : static_cast<int32_t>(tick);
}

void CopyLowerName(char* field, const char* name) {
    platform::CopyTextBounded(field, kStreamNameSize, name ? name : "");
    platform::LowerTextInPlace(field);
}

// The caller holds the list lock. The fade is stored as a base and a signed delta: from 800 to 200
// over 1000 ms gives base 800 and delta -600, so ApplyFade sets 500 after 500 ms.
void StartFade(TSoundStream* stream, int32_t volume, int32_t ms, int32_t stopAfter) {
    stream->fadeStart = NonZeroTick(platform::GetTickMs());
    stream->fadeDuration = ms < 1 ? 1 : ms;
    stream->fadeBase = stream->volume;
    stream->fadeDelta = ClampVolume(volume) - stream->volume;
    stream->stopAfterFade = stopAfter;
}

}  // namespace

// Built on first use. StartStreamThread calls this and StreamThreadLock before it registers the
// exit handler, so both locks are destroyed after ShutdownStreams has run.
std::recursive_mutex& StreamListLock() {
    static std::recursive_mutex Lock;
    return Lock;
}

std::recursive_mutex& StreamThreadLock() {
    static std::recursive_mutex Lock;
    return Lock;
}

// The lock taken here ends with the call, so a caller that uses the record must hold it already;
// the mutex is recursive, which makes the second hold harmless.
TSoundStream* FindStream(int32_t id) {
    if (id == 0) return nullptr;
    TListHold hold(StreamListLock());
    for (TSoundStream* stream = StreamList; stream; stream = stream->next)
        if (stream->id == id) return stream;
    return nullptr;
}

TSoundStream* StreamListHead() {
    return StreamList;
}

int CountStreams() {
    TListHold hold(StreamListLock());
    int count = 0;
    for (TSoundStream* stream = StreamList; stream; stream = stream->next) ++count;
    return count;
}

int32_t PlayStream(const char* file, int32_t volume, int32_t loops) {
    return CreateStream(file, "", volume, loops);
}

int32_t PlayStreamWithLoop(const char* file, const char* loopFile, int32_t volume, int32_t loops) {
    return CreateStream(file, loopFile, volume, loops);
}

int32_t CreateStream(const char* file, const char* loopFile, int32_t volume, int32_t loops) {
    // Without a device the pending speed-up and pan are not taken and stay for the next creation.
    if (InitSoundDevice() != 0) return 0;
    TListHold hold(StreamListLock());
    auto* stream =
        static_cast<TSoundStream*>(std::memset(MemAlloc(sizeof(TSoundStream)), 0, sizeof(TSoundStream)));
    stream->loops = loops;
    stream->volume = ClampVolume(volume);
    stream->active = 1;
    stream->speedUp = PendingSpeedUp;
    if (PendingPan != 0) {
        stream->panChanged = 1;
        stream->pan = PendingPan;
    }
    // The zero fill leaves prev null, which is how FreeStream recognises the head. A round already
    // under way moves on through next links, so it does not meet a stream added in front of it.
    stream->next = StreamList;
    if (StreamList) StreamList->prev = stream;
    StreamList = stream;
    CopyLowerName(stream->file, file);
    CopyLowerName(stream->loopFile, loopFile);
    // Ids stay positive when the counter comes round: 0 means none.
    if (++StreamIdCounter <= 0) StreamIdCounter = 1;
    stream->id = StreamIdCounter;
    PendingSpeedUp = 0;
    PendingPan = 0;
    return stream->id;
}

void QueueStream(int32_t id, const char* file, const char* loopFile, int32_t loops) {
    if (InitSoundDevice() != 0) return;
    TListHold hold(StreamListLock());
    TSoundStream* stream = FindStream(id);
    if (!stream) return;
    // A loop count of 1 lacks the kLoopCountFinite bit and so is endless: CountDownLoops leaves it
    // alone and no stop time is set before the switch. EndOfWavData then puts queuedLoops in its
    // place. If the stream has a loop file not yet in use, that file plays first and the queued
    // pair follows it.
    if (stream->active) {
        stream->endReached = 0;
        stream->loops = 1;
        stream->queuedLoops = loops;
        stream->endTime = 0;
    }
    CopyLowerName(stream->queuedFile, file);
    CopyLowerName(stream->queuedLoopFile, loopFile);
    // An Ogg decoder is handed the pair directly, while a WAV stream reads the queued fields at
    // the end of its data.
    if (stream->oggDecoder)
        QueueOggFiles(stream->oggDecoder, stream->queuedFile, stream->queuedLoopFile, loops);
}

void FadeStream(int32_t id, int32_t volume, int32_t ms) {
    TListHold hold(StreamListLock());
    if (TSoundStream* stream = FindStream(id)) StartFade(stream, volume, ms, 0);
}

void FadeOutStream(int32_t id, int32_t volume, int32_t ms) {
    TListHold hold(StreamListLock());
    TSoundStream* stream = FindStream(id);
    if (!stream) return;
    StartFade(stream, volume, ms, 1);
    // With active 0 and no buffer, OpenNewStream frees the record without opening its file.
    if (!stream->buffer || ms <= 0) stream->active = 0;
}

void SetStreamVolume(int32_t id, int32_t volume) {
    TListHold hold(StreamListLock());
    TSoundStream* stream = FindStream(id);
    if (!stream) return;
    stream->volume = ClampVolume(volume);
    stream->volumeChanged = 1;
    // A running fade would overwrite the new volume in the same round. Cancelling it also drops
    // the stop a FadeOutStream asked for, since stopAfterFade is looked at only while a fade runs.
    stream->fadeStart = 0;
}

void StopStream(int32_t id) {
    TListHold hold(StreamListLock());
    // The buffer plays on until the thread next serves the stream and frees it.
    if (TSoundStream* stream = FindStream(id)) stream->active = 0;
}

int GetStreamStatus(int32_t id) {
    TListHold hold(StreamListLock());
    const TSoundStream* stream = FindStream(id);
    if (!stream || !stream->active) return 0;
    return stream->endReached ? -1 : 1;
}

void ClearStreamEnd(int32_t id) {
    TListHold hold(StreamListLock());
    if (TSoundStream* stream = FindStream(id)) stream->endReached = 0;
}

void PauseStream(int32_t id) {
    TListHold hold(StreamListLock());
    TSoundStream* stream = FindStream(id);
    if (!stream || stream->pauseState != 0) return;
    stream->pauseState = 1;
    stream->resumeRequested = 0;
}

void ResumeStream(int32_t id) {
    TListHold hold(StreamListLock());
    TSoundStream* stream = FindStream(id);
    // If the thread has not yet acted on the pause, it stops and restarts the buffer in one visit,
    // and pauseState ends at 0.
    if (stream && stream->pauseState != 0) stream->resumeRequested = 1;
}

void SetStreamPan(int32_t id, int32_t pan) {
    TListHold hold(StreamListLock());
    TSoundStream* stream = FindStream(id);
    if (!stream) return;
    stream->panChanged = 1;
    stream->pan = pan;
}

void SetStreamFrequency(int32_t id, int32_t hz) {
    TListHold hold(StreamListLock());
    TSoundStream* stream = FindStream(id);
    if (!stream) return;
    stream->frequencyChanged = 1;
    stream->frequency = hz;
}

void SetNextStreamSpeedUp() {
    PendingSpeedUp = 1;
}

void SetNextStreamPan(int32_t pan) {
    PendingPan = pan;
}

void StopAllStreams() {
    StartStreamThread();
    {
        // The hold ends before the wait below, because the thread needs this lock to free
        // anything. For the same reason the caller must not hold it.
        TListHold hold(StreamListLock());
        for (TSoundStream* stream = StreamList; stream; stream = stream->next) stream->active = 0;
    }
    // Only the thread frees records: wait for it to have freed them all.
    while (CountStreams() > 0) {
        // On the virtual clock there is no separate thread: its steps run here, and each pass
        // moves the clock on by 50 ms.
        if (IsStreamThreadDriven())
            RunStreamThreadUntil(platform::GetTickMs() + kStreamStopPollMs);
        else
            platform::SleepMs(kStreamStopPollMs);
    }
    PendingSpeedUp = 0;
    PendingPan = 0;
}

void ShutdownStreams() {
    // The thread skips its rounds without a device, and so would never free
    // what is left.
    if (CountStreams() > 0) InitSoundDevice();
    if (IsSoundDeviceReady()) StopAllStreams();
    // Joined before the list lock is taken: the thread may need that lock to finish its current
    // step.
    EndStreamThread();
    // Left only when no device could be made: their buffers went with the
    // device, and no thread runs any more.
    TListHold hold(StreamListLock());
    while (StreamList) FreeStream(StreamList);
}

void FreeStream(TSoundStream* stream) {
    if (!stream) return;
    TListHold hold(StreamListLock());
    if (stream->prev)
        stream->prev->next = stream->next;
    else
        StreamList = stream->next;
    if (stream->next) stream->next->prev = stream->prev;
    // A stream that was never opened has no buffer. One that has is stopped before its buffer is
    // freed.
    if (stream->buffer) {
        StopSoundBuffer(stream->buffer);
        FreeSoundBuffer(stream->buffer);
    }
    if (stream->fileHandle) std::fclose(stream->fileHandle);
    FreeOggDecoder(stream->oggDecoder);
    FreeWaveFormat(stream->fileFormat);
    FreeWaveFormat(stream->playbackFormat);
    std::free(stream);
}
