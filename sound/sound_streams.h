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

// Held by the stream thread while it works on one stream; taken after the
// stream list's lock and before the sound device's.
std::recursive_mutex& StreamThreadLock();
