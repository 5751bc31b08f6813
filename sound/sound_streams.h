// Sound streams: each playing sound file (with an optional loop-part file
// and a queued pair) is decoded piece by piece into a looping ring buffer of
// the sound device by the stream thread. The stream list, the thread and the
// script-facing interface are built on this record; the readers
// (wav_reader.h, ogg_reader.h) fill its format and data fields.
#pragma once
#include <cstdint>
#include <cstdio>
#include <mutex>

struct TSoundBufferNode;
struct TOggDecoder;
struct TWaveFormat;

// Names are cut to 259 bytes when stored.
inline constexpr int kStreamNameSize = 260;
// The ring: 4 seconds of 44.1 kHz 16-bit stereo, in the playback format.
inline constexpr int32_t kStreamRingBytes = 705600;
// Refill units before rounding down to the block align: PCM reads and
// writes 35280 bytes, other WAV data reads 8820 and writes 4 times that.
inline constexpr int32_t kStreamPcmUnit = 35280;
inline constexpr int32_t kStreamCodedUnit = 8820;
inline constexpr int32_t kStreamOggUnit = 35280;

// One heap record per stream, zero-filled at creation, owned by the stream
// list and freed only by the stream thread.
struct TSoundStream {
    char file[kStreamNameSize];                   // as given, lower-cased
    char loopFile[kStreamNameSize];               // empty = none
    char fileContainerPath[kStreamNameSize];      // archive or loose file holding it; empty until opened
    char loopFileContainerPath[kStreamNameSize];  // the same for the loop file
    char queuedFile[kStreamNameSize];             // follows when the current data ends
    char queuedLoopFile[kStreamNameSize];
    TWaveFormat* fileFormat;      // the file's own ("fmt " chunk; for Ogg the playback format)
    TWaveFormat* playbackFormat;  // PCM format of the device buffer
    int32_t id;
    TSoundBufferNode* buffer;  // null until the thread opens the stream
    uint32_t writePosition;    // ring offset of the next data
    uint32_t playCursor;       // last play position read from the buffer
    FILE* fileHandle;          // normally none between refills
    int32_t dataOffset;        // absolute offset of the sound data in its container
    int32_t readCount;         // bytes of sound data consumed
    int32_t dataSize;          // bytes of sound data
    int32_t unitIn;            // bytes read per refill unit
    int32_t unitOut;           // bytes written to the ring per refill unit
    int32_t endReached;        // the end time has passed: status -1
    int32_t loopFileInUse;
    int32_t active;  // 0: stop requested
    int32_t loops;   // 0 once, 0x40000000 + n n times, else endless
    int32_t queuedLoops;
    int32_t volume;        // 0..1000
    int32_t fadeStart;     // tick; 0 = no fade
    int32_t fadeDuration;  // ms, at least 1
    int32_t fadeBase;
    int32_t fadeDelta;
    int32_t volumeChanged;
    int32_t stopAfterFade;
    int32_t stopTime;    // tick; 0 none, -1 compute after this refill
    int32_t endTime;     // tick; 0 none, -1 compute after this refill
    int32_t pauseState;  // 0 playing, 1 pause requested, -1 paused
    int32_t resumeRequested;
    int32_t panChanged;
    int32_t pan;  // hundredths of a decibel, -10000 left .. 10000 right
    int32_t frequencyChanged;
    int32_t frequency;        // Hz
    TOggDecoder* oggDecoder;  // null for WAV streams
    int32_t speedUp;          // voice speed-up
    TSoundStream* prev;
    TSoundStream* next;
};

// Loop counts: 0 plays the data once; kLoopCountFinite + n plays it n
// times; any other value loops for ever.
inline constexpr int32_t kLoopCountFinite = 0x40000000;
inline constexpr int32_t kLoopCountMask = 0x3FFFFFFF;

// The loop count after one end of the data: a finite count goes down by one
// and becomes 0 when no pass is left; 0 and endless counts stay.
inline int32_t CountDownLoops(int32_t loops) {
    if ((loops & kLoopCountFinite) == 0) return loops;
    const int32_t left = (loops & kLoopCountMask) - 1;
    return left <= 0 ? 0 : (kLoopCountFinite | left);
}

// The ring is topped up while no more than this many bytes are still queued
// (1.2 seconds at 44.1 kHz 16-bit stereo).
inline constexpr int32_t kStreamRefillFree = 493920;
// End and stop times this far ahead or more count as passed.
inline constexpr int32_t kStreamTimeWindowMs = 80000;
// The stream thread: a round every 100 ms (rounds at least 80 ms apart), and
// 10 ms between two streams of a round with both stream locks released.
inline constexpr uint32_t kStreamRoundMs = 100;
inline constexpr uint32_t kStreamRoundMinMs = 80;
inline constexpr uint32_t kStreamGapMs = 10;
// StopAllStreams looks again after this long.
inline constexpr uint32_t kStreamStopPollMs = 50;

// Recursive; taken by every interface call and by FreeStream, first of the
// three sound locks: it guards the list and every stream record.
std::recursive_mutex& StreamListLock();
// Held by the stream thread while it works on one stream; taken after the
// stream list's lock and before the sound device's.
std::recursive_mutex& StreamThreadLock();

// The stream interface. Ids 0 and ids no stream has make every call but the
// creators a no-op; nothing reaches the device before the stream thread's
// next round. Volumes are clamped to 0..1000.
//
// A new stream (0 when the sound device is unavailable): active, no buffer
// yet, status 1. It takes the pending speed-up flag and pan.
int32_t PlayStream(const char* file, int32_t volume, int32_t loops);
int32_t PlayStreamWithLoop(const char* file, const char* loopFile, int32_t volume, int32_t loops);
int32_t CreateStream(const char* file, const char* loopFile, int32_t volume, int32_t loops);
// The pair that follows when the current data ends; an active stream's
// current data loops until then and its end flag and end time are cleared.
void QueueStream(int32_t id, const char* file, const char* loopFile, int32_t loops);
// From the current volume to `volume` over `ms` (at least 1) on the real
// millisecond clock.
void FadeStream(int32_t id, int32_t volume, int32_t ms);
// The same, stopping the stream at the end of the fade; a stream not yet
// opened, or ms <= 0, stops at once.
void FadeOutStream(int32_t id, int32_t volume, int32_t ms);
// Sets the volume and cancels a fade.
void SetStreamVolume(int32_t id, int32_t volume);
void StopStream(int32_t id);
// 0: no such stream or stopped; -1: active and past its end time; 1: playing.
int GetStreamStatus(int32_t id);
void ClearStreamEnd(int32_t id);
void PauseStream(int32_t id);
void ResumeStream(int32_t id);
void SetStreamPan(int32_t id, int32_t pan);
void SetStreamFrequency(int32_t id, int32_t hz);
// Taken, then cleared, by the next CreateStream.
void SetNextStreamSpeedUp();
void SetNextStreamPan(int32_t pan);
// Starts the stream thread on the first call; stops every stream and
// returns once the thread has freed them all; clears the pending speed-up
// flag and pan.
void StopAllStreams();
// The exit handler: the same, with the device made ready when streams are
// left for it to free, and then the stream thread ends.
void ShutdownStreams();

// The stream with the id, or null; read it under StreamListLock.
TSoundStream* FindStream(int32_t id);
// The newest stream (the list's head), or null; under StreamListLock.
TSoundStream* StreamListHead();
// Streams on the list (tests, the benchmark).
int CountStreams();

// Unlinks and frees the record with its buffer, decoder and formats.
void FreeStream(TSoundStream* stream);
