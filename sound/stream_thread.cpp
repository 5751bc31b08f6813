// The stream thread: its rounds step by step, the work on one stream, the
// refill with its end-of-data switches, the ring writes with the voice
// speed-up, and the reports it hands to the main thread.
#include "sound/stream_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "engine/message_boxes.h"
#include "platform/text_codec.h"
#include "platform/time.h"
#include "sound/ms_adpcm.h"
#include "sound/ogg_reader.h"
#include "sound/sound_device.h"
#include "sound/sound_files.h"
#include "sound/sound_streams.h"
#include "sound/wav_reader.h"
#include "sound/wave_format.h"

namespace {

using TLockHold = std::unique_lock<std::recursive_mutex>;

// Unlocking a ring is tried this often, 1 ms apart.
constexpr int kUnlockAttempts = 10;
// One round gives a stream at most this many units: a whole ring's worth.
constexpr int kMaxRefillUnitsPerRound = 20;
// Reports waiting for the main thread; more are dropped (with a line on
// stderr) until it has shown them.
constexpr size_t kMaxQueuedReports = 32;
constexpr const char* kMissingFileText = "ファイル[%s]が発見できませんでした。";

enum TRoundPhase { kPhaseRoundStart, kPhaseStreamWork };

// The thread's place in its round. Only the thread touches these (on the
// virtual clock, the main thread that runs its steps).
TRoundPhase Phase = kPhaseRoundStart;
TSoundStream* Current = nullptr;    // worked on after the gap
TSoundStream* Successor = nullptr;  // remembered before the gap
bool HadRound = false;
uint32_t LastRoundStart = 0;

std::atomic<bool> Started{false};
std::atomic<bool> Driven{false};
uint32_t NextStepTick = 0;  // driven steps only
std::thread Thread;
std::mutex WakeLock;
std::condition_variable WakeSignal;
bool StopRequested = false;

std::mutex ReportLock;
std::deque<std::string> Reports;
bool ShowingReports = false;

// Scratch blocks of the refill, reused from one refill to the next.
std::vector<uint8_t> ReadScratch;
std::vector<uint8_t> DecodeScratch;
std::vector<uint8_t> SilenceScratch;
std::vector<int16_t> CompressScratch;

int32_t TicksAhead(uint32_t tick, uint32_t now) {
    return static_cast<int32_t>(tick - now);
}

// A computed tick never reads as "none" (0) or "compute" (-1).
int32_t StoredTick(uint32_t tick) {
    if (tick == 0) return 1;
    if (tick == 0xFFFFFFFFu) return -2;
    return static_cast<int32_t>(tick);
}

void QueueReport(const char* name) {
    char text[kStreamNameSize + 128];
    std::snprintf(text, sizeof text, platform::FromUtf8(kMissingFileText).c_str(), name);
    std::lock_guard<std::mutex> hold(ReportLock);
    if (Reports.size() >= kMaxQueuedReports) {
        std::fprintf(stderr, "lumeto: a sound file report was dropped: too many are waiting\n");
        return;
    }
    Reports.emplace_back(text);
}

const uint8_t* Silence(const TSoundStream* stream, size_t bytes) {
    const bool eightBit = stream->playbackFormat && stream->playbackFormat->bitsPerSample == 8;
    SilenceScratch.assign(bytes, eightBit ? 0x80 : 0x00);
    return SilenceScratch.data();
}

uint32_t QueuedBytes(const TSoundStream* stream) {
    const uint32_t ring = static_cast<uint32_t>(kStreamRingBytes);
    return (stream->writePosition + ring - stream->playCursor % ring) % ring;
}

// End and stop times of -1 become the moment the ring's last real data
// will have played.
void ResolvePendingTimes(TSoundStream* stream) {
    if (stream->endTime != -1 && stream->stopTime != -1) return;
    const int64_t ms =
        stream->playbackFormat ? WaveBytesToMs(QueuedBytes(stream), *stream->playbackFormat) : 0;
    const uint32_t at = platform::GetTickMs() + static_cast<uint32_t>(ms);
    if (stream->endTime == -1) stream->endTime = StoredTick(at);
    if (stream->stopTime == -1) stream->stopTime = StoredTick(at);
}

// The data cannot go on (a queued or loop file that no longer opens): the
// stream ends after what the ring holds.
void EndUnreadableData(TSoundStream* stream, const char* name) {
    QueueReport(name);
    stream->dataSize = 0;
    stream->readCount = 0;
    if (stream->endTime == 0) stream->endTime = -1;
    if (stream->stopTime == 0) stream->stopTime = -1;
}

void EndOfWavData(TSoundStream* stream) {
    stream->loops = CountDownLoops(stream->loops);
    stream->readCount = 0;
    if (stream->queuedFile[0] && (!stream->loopFile[0] || stream->loopFileInUse)) {
        std::memcpy(stream->file, stream->queuedFile, kStreamNameSize);
        std::memcpy(stream->loopFile, stream->queuedLoopFile, kStreamNameSize);
        stream->queuedFile[0] = '\0';
        stream->queuedLoopFile[0] = '\0';
        stream->loopFileInUse = 0;
        stream->loops = stream->queuedLoops;
        if (stream->endTime == 0) stream->endTime = -1;
        // Both files are located anew, with their own data offsets.
        stream->fileContainerPath[0] = '\0';
        stream->loopFileContainerPath[0] = '\0';
        if (OpenStreamWave(stream, stream->file, stream->fileContainerPath) != 0)
            EndUnreadableData(stream, stream->file);
    } else if (stream->loopFile[0] && !stream->loopFileInUse && stream->loops != 0) {
        stream->loopFileInUse = 1;
        if (OpenStreamWave(stream, stream->loopFile, stream->loopFileContainerPath) != 0)
            EndUnreadableData(stream, stream->loopFile);
    } else {
        if (!stream->endReached && stream->endTime == 0) stream->endTime = -1;
        // No pass left: the stop comes whether or not a script has seen the
        // end yet, or a count longer than the ring reads ahead would never
        // run out.
        if (stream->loops == 0 && stream->stopTime == 0) stream->stopTime = -1;
    }
}

// The next piece of a WAV stream's data, decoded; sets *block and returns
// its length.
int32_t ReadWavPiece(TSoundStream* stream, int units, const uint8_t** block) {
    const int64_t outBytes = static_cast<int64_t>(stream->unitOut) * units;
    const int64_t want =
        std::max<int64_t>(0, std::min<int64_t>(static_cast<int64_t>(stream->unitIn) * units,
                                               static_cast<int64_t>(stream->dataSize) - stream->readCount));
    const char* container = stream->loopFileInUse ? stream->loopFileContainerPath : stream->fileContainerPath;
    ReadScratch.resize(static_cast<size_t>(want));
    int64_t got = 0;
    if (want > 0)
        got = ReadSoundContainer(container, static_cast<int64_t>(stream->dataOffset) + stream->readCount,
                                 ReadScratch.data(), static_cast<size_t>(want));
    int32_t length = 0;
    if (got <= 0) {
        // Silence for the missing unit; nothing of the data counts as read.
        got = 0;
        *block = Silence(stream, static_cast<size_t>(outBytes));
        length = static_cast<int32_t>(outBytes);
    } else if (stream->fileFormat->formatTag == kWaveFormatMsAdpcm) {
        DecodeScratch.resize(static_cast<size_t>(got) * 4);
        const int32_t decoded =
            DecodeMsAdpcm(*stream->fileFormat, ReadScratch.data(), *stream->playbackFormat,
                          DecodeScratch.data(), static_cast<int32_t>(got));
        if (decoded <= 0) {
            *block = Silence(stream, static_cast<size_t>(outBytes));
            length = static_cast<int32_t>(outBytes);
        } else {
            *block = DecodeScratch.data();
            length = decoded;
        }
    } else {
        *block = ReadScratch.data();
        length = static_cast<int32_t>(got);
    }
    stream->readCount += static_cast<int32_t>(got);
    if (stream->readCount >= stream->dataSize) EndOfWavData(stream);
    return length;
}

bool IsReadableWav(const TSoundStream* stream) {
    return !stream->oggDecoder && stream->fileFormat && stream->playbackFormat &&
           (stream->fileFormat->formatTag == kWaveFormatPcm ||
            stream->fileFormat->formatTag == kWaveFormatMsAdpcm);
}

// Opens a new stream and starts its buffer; false when the stream was freed.
bool OpenNewStream(TSoundStream* stream) {
    if (!stream->active) {
        FreeStream(stream);
        return false;
    }
    if (OpenStreamWave(stream, stream->file, stream->fileContainerPath) != 0 && OpenStreamOgg(stream) != 0) {
        // Reported by the main thread, which shows the box.
        QueueReport(stream->file);
        FreeStream(stream);
        return false;
    }
    if (!stream->playbackFormat) {
        FreeStream(stream);
        return false;
    }
    const uint8_t* silence = Silence(stream, static_cast<size_t>(kStreamRingBytes));
    stream->buffer =
        NewSoundBuffer(silence, static_cast<uint32_t>(kStreamRingBytes), *stream->playbackFormat);
    if (!stream->buffer) {
        FreeStream(stream);
        return false;
    }
    stream->playCursor = 0;
    stream->writePosition = 0;
    RefillStream(stream, 2);
    SetSoundBufferVolume(stream->buffer, VolumeToAttenuation(stream->volume, 1000));
    if (stream->panChanged) {
        SetSoundBufferPan(stream->buffer, stream->pan);
        stream->panChanged = 0;
    }
    if (stream->frequencyChanged) {
        SetSoundBufferFrequency(stream->buffer, stream->frequency);
        stream->frequencyChanged = 0;
    }
    RestartSoundBuffer(stream->buffer, 1);
    return true;
}

// Tops the ring up while no more than kStreamRefillFree bytes are left to
// play: one unit per round would fall behind when many streams make a
// round last longer than a unit plays, so a stream gets as many as it needs.
void RefillAsNeeded(TSoundStream* stream) {
    uint32_t play = 0;
    if (!GetSoundBufferPosition(stream->buffer, &play, nullptr)) return;
    stream->playCursor = play;
    const uint32_t ring = static_cast<uint32_t>(kStreamRingBytes);
    for (int units = 0; units < kMaxRefillUnitsPerRound && stream->active; ++units) {
        const uint32_t free = (play % ring + ring - stream->writePosition) % ring;
        if (free < static_cast<uint32_t>(kStreamRefillFree)) break;
        const uint32_t before = stream->writePosition;
        RefillStream(stream, 1);
        if (stream->writePosition == before) break;
    }
}

void ApplyFade(TSoundStream* stream) {
    const int64_t duration = std::max(stream->fadeDuration, 1);
    const int32_t apart = TicksAhead(platform::GetTickMs(), static_cast<uint32_t>(stream->fadeStart));
    const int64_t elapsed = std::min<int64_t>(std::llabs(static_cast<int64_t>(apart)), duration);
    // 64-bit, so no delta and duration overflow the product.
    const int64_t volume = stream->fadeBase + static_cast<int64_t>(stream->fadeDelta) * elapsed / duration;
    stream->volume = static_cast<int32_t>(std::clamp<int64_t>(volume, 0, 1000));
    SetSoundBufferVolume(stream->buffer, VolumeToAttenuation(stream->volume, 1000));
    if (elapsed == duration) {
        stream->fadeStart = 0;
        if (stream->stopAfterFade) stream->active = 0;
    }
}

bool IsTimePassed(int32_t time) {
    const int32_t ahead = TicksAhead(static_cast<uint32_t>(time), platform::GetTickMs());
    return ahead < 0 || ahead >= kStreamTimeWindowMs;
}

uint32_t BeginRound() {
    if (!IsSoundDeviceReady()) return kStreamRoundMs;
    TLockHold list(StreamListLock());
    TLockHold work(StreamThreadLock());
    TSoundStream* head = StreamListHead();
    if (!head) return kStreamRoundMs;
    const uint32_t now = platform::GetTickMs();
    if (HadRound && std::abs(TicksAhead(now, LastRoundStart)) < static_cast<int32_t>(kStreamRoundMinMs))
        return kStreamRoundMs;
    HadRound = true;
    LastRoundStart = now;
    Current = head;
    Successor = head->next;
    Phase = kPhaseStreamWork;
    return kStreamGapMs;
}

uint32_t WorkOnCurrent() {
    if (!IsSoundDeviceReady()) {
        // The round is abandoned; the next one starts from the head.
        Phase = kPhaseRoundStart;
        Current = Successor = nullptr;
        return kStreamRoundMs;
    }
    TLockHold list(StreamListLock());
    TLockHold work(StreamThreadLock());
    ServeStream(Current);
    // Only this thread frees records: the successor is still there.
    Current = Successor;
    if (!Current) {
        Phase = kPhaseRoundStart;
        return kStreamRoundMs;
    }
    Successor = Current->next;
    return kStreamGapMs;
}

void ThreadMain() {
    // A raised scheduling priority needs privileges a game does not have on
    // Linux; the 10 ms steps of the output keep well ahead of the rounds.
    std::unique_lock<std::mutex> hold(WakeLock);
    uint32_t sleep = kStreamRoundMs;
    for (;;) {
        if (WakeSignal.wait_for(hold, std::chrono::milliseconds(sleep), [] { return StopRequested; })) break;
        hold.unlock();
        sleep = RunStreamThreadStep();
        hold.lock();
    }
}

void PauseBriefly() {
    // Driven steps never sleep: the virtual clock is the test's.
    if (!Driven) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

void StartStreamThread() {
    if (Started.exchange(true)) return;
    StreamListLock();
    StreamThreadLock();
    std::atexit(ShutdownStreams);
    Phase = kPhaseRoundStart;
    HadRound = false;
    if (platform::IsVirtualClock()) {
        Driven = true;
        NextStepTick = platform::GetTickMs() + kStreamRoundMs;
        return;
    }
    Driven = false;
    StopRequested = false;
    Thread = std::thread(ThreadMain);
}

void EndStreamThread() {
    if (Thread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(WakeLock);
            StopRequested = true;
        }
        WakeSignal.notify_all();
        Thread.join();
    }
    Phase = kPhaseRoundStart;
    Current = Successor = nullptr;
}

bool IsStreamThreadStarted() {
    return Started;
}

uint32_t RunStreamThreadStep() {
    return Phase == kPhaseRoundStart ? BeginRound() : WorkOnCurrent();
}

bool IsStreamThreadDriven() {
    return Driven;
}

namespace {

// A next step further ahead than a round's sleep: the clock was set back.
void FollowClockSetBack() {
    const uint32_t now = platform::GetTickMs();
    if (TicksAhead(NextStepTick, now) > static_cast<int32_t>(kStreamRoundMs)) NextStepTick = now;
}

}  // namespace

void DriveStreamThread() {
    if (!Driven) return;
    FollowClockSetBack();
    const uint32_t now = platform::GetTickMs();
    while (TicksAhead(NextStepTick, now) <= 0) NextStepTick = now + RunStreamThreadStep();
}

void RunStreamThreadUntil(uint32_t tick) {
    if (!platform::IsVirtualClock()) return;
    if (Driven) {
        FollowClockSetBack();
        while (TicksAhead(NextStepTick, tick) <= 0) {
            if (TicksAhead(NextStepTick, platform::GetTickMs()) > 0) platform::SetVirtualClock(NextStepTick);
            NextStepTick = platform::GetTickMs() + RunStreamThreadStep();
        }
    }
    if (TicksAhead(tick, platform::GetTickMs()) > 0) platform::SetVirtualClock(tick);
}

uint32_t GetStreamThreadWakeTick() {
    if (Driven) FollowClockSetBack();
    return NextStepTick;
}

void ServeStreamsOnMainThread() {
    DriveStreamThread();
    ShowStreamReports();
}

void ShowStreamReports() {
    std::deque<std::string> taken;
    {
        std::lock_guard<std::mutex> hold(ReportLock);
        // A box pumps messages, which would come back here.
        if (ShowingReports) return;
        ShowingReports = true;
        taken.swap(Reports);
    }
    for (const std::string& text : taken) ShowErrorBox("%s", text.c_str());
    std::lock_guard<std::mutex> hold(ReportLock);
    ShowingReports = false;
}

std::vector<std::string> TakeStreamReports() {
    std::lock_guard<std::mutex> hold(ReportLock);
    std::vector<std::string> taken(Reports.begin(), Reports.end());
    Reports.clear();
    return taken;
}

void ServeStream(TSoundStream* stream) {
    if (!stream) return;
    if (!stream->buffer && !OpenNewStream(stream)) return;
    if (stream->pauseState == 1) {
        StopSoundBuffer(stream->buffer);
        stream->pauseState = -1;
    }
    if (stream->resumeRequested) {
        PlaySoundBuffer(stream->buffer, 1);
        stream->pauseState = 0;
        stream->resumeRequested = 0;
    }
    if (stream->volumeChanged) {
        SetSoundBufferVolume(stream->buffer, VolumeToAttenuation(stream->volume, 1000));
        stream->volumeChanged = 0;
    }
    if (stream->panChanged) {
        SetSoundBufferPan(stream->buffer, stream->pan);
        stream->panChanged = 0;
    }
    if (stream->frequencyChanged) {
        SetSoundBufferFrequency(stream->buffer, stream->frequency);
        stream->frequencyChanged = 0;
    }
    RefillAsNeeded(stream);
    if (stream->fadeStart != 0) ApplyFade(stream);
    if (!stream->endReached && stream->endTime != 0 && IsTimePassed(stream->endTime)) stream->endReached = 1;
    if (stream->stopTime != 0 && IsTimePassed(stream->stopTime)) stream->active = 0;
    if (!stream->active) FreeStream(stream);
}

void RefillStream(TSoundStream* stream, int units) {
    const int64_t outBytes = static_cast<int64_t>(stream->unitOut) * units;
    const uint8_t* block = nullptr;
    int32_t length = 0;
    uint8_t* oggBlock = nullptr;
    if (stream->stopTime != 0) {
        // Past the data's end, or a format with nothing to play.
        block = Silence(stream, static_cast<size_t>(outBytes));
        length = static_cast<int32_t>(outBytes);
    } else if (IsReadableWav(stream)) {
        length = ReadWavPiece(stream, units, &block);
    } else if (stream->oggDecoder) {
        length = ReadOggPcm(stream->oggDecoder, static_cast<int32_t>(outBytes), &oggBlock);
        block = oggBlock;
        if (IsOggAtEnd(stream->oggDecoder) > 0) {
            if (stream->endTime == 0) stream->endTime = -1;
            // The decoder hands out no more than a read asks: what it decoded
            // past that plays with the next refill, before the stop.
            if (GetOggLoopCount(stream->oggDecoder) == 0 && GetOggPendingBytes(stream->oggDecoder) == 0 &&
                stream->stopTime == 0)
                stream->stopTime = -1;
        }
    } else {
        block = Silence(stream, static_cast<size_t>(outBytes));
        length = static_cast<int32_t>(outBytes);
    }
    if (block && length > 0) WriteStreamRing(stream, block, length);
    std::free(oggBlock);
    ResolvePendingTimes(stream);
}

size_t CompressVoiceSamples(const int16_t* samples, size_t count, int16_t* out) {
    constexpr size_t kWindow = 512;
    // The cut in a window: behind the steepest falling zero crossing among
    // samples 256 to 510, or at 256 when there is none.
    const auto findCut = [](const int16_t* window) {
        size_t cut = 256;
        int best = 0;
        for (size_t i = 256; i <= 510; ++i) {
            if (window[i] >= 0 && window[i + 1] < 0 && window[i] - window[i + 1] > best) {
                best = window[i] - window[i + 1];
                cut = i + 1;
            }
        }
        return cut;
    };
    size_t position = 0;
    size_t written = 0;
    while (count - position >= kWindow) {
        position += findCut(samples + position);  // dropped
        if (count - position < kWindow) break;
        const size_t kept = findCut(samples + position);
        std::memcpy(out + written, samples + position, kept * sizeof(int16_t));
        written += kept;
        position += kept;
    }
    return written;
}

void WriteStreamRing(TSoundStream* stream, const uint8_t* block, int32_t length) {
    const TWaveFormat* format = stream->playbackFormat;
    if (stream->speedUp && format && format->channels == 1 && format->bitsPerSample == 16 && length > 0) {
        if (length < 1024) {
            if (length > 16) length = 0;
        } else {
            const size_t count = static_cast<size_t>(length) / 2;
            std::vector<int16_t> samples(count);
            std::memcpy(samples.data(), block, count * 2);
            CompressScratch.resize(count);
            const size_t kept = CompressVoiceSamples(samples.data(), count, CompressScratch.data());
            block = reinterpret_cast<const uint8_t*>(CompressScratch.data());
            length = static_cast<int32_t>(kept * 2);
        }
    }
    if (length <= 0) return;
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    if (!LockSoundBuffer(stream->buffer, stream->writePosition, static_cast<uint32_t>(length), &part1,
                         &bytes1, &part2, &bytes2)) {
        stream->active = 0;
        return;
    }
    std::memcpy(part1, block, bytes1);
    stream->writePosition += bytes1;
    if (stream->writePosition >= static_cast<uint32_t>(kStreamRingBytes)) stream->writePosition = 0;
    if (part2 && bytes2 > 0) {
        std::memcpy(part2, block + bytes1, bytes2);
        stream->writePosition = bytes2;
    }
    for (int attempt = 0; attempt < kUnlockAttempts; ++attempt) {
        if (UnlockSoundBuffer(stream->buffer, part1, bytes1, part2, bytes2)) return;
        PauseBriefly();
    }
}
