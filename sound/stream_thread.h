// The stream thread: a round about ten times a second that opens, feeds,
// fades, pauses, resumes and ends every stream, one stream at a time with
// both stream locks released in between. Files no reader can open are
// reported to the main thread, which shows the boxes: the thread never
// shows one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TSoundStream;

// Starts the thread once (the first StopAllStreams); on the virtual clock
// the main thread runs its steps instead.
void StartStreamThread();
// Ends and joins a started thread (the exit handler, after every stream is
// freed).
void EndStreamThread();
// Whether StartStreamThread has run.
bool IsStreamThreadStarted();

// The stream thread's work, one step at a time: a step is the start of a
// round, or the work on one stream after its 10 ms gap. Returns the
// milliseconds to sleep before the next step. The thread of a real run calls
// it in a loop; on the virtual clock no thread is started and the main
// thread runs the steps as the clock reaches them (DriveStreamThread), so
// tests see exact instants.
uint32_t RunStreamThreadStep();
// Whether the steps run on the main thread (the virtual clock was on when
// the thread was to start).
bool IsStreamThreadDriven();
// Runs the step that is due at the clock's present, if any.
void DriveStreamThread();
// Virtual clock only: moves the clock to each step due up to `tick` in turn
// and runs it there, then to `tick` itself.
void RunStreamThreadUntil(uint32_t tick);
// The clock tick of the next step.
uint32_t GetStreamThreadWakeTick();

// Everything the main thread does for the streams between passes: the steps
// due when it runs them, and the reports the thread queued.
void ServeStreamsOnMainThread();
// Shows the queued reports of files that no reader could open, one error
// box each, on the calling (main) thread, with no stream lock held.
void ShowStreamReports();
// The queued report texts, taken without a box (tests).
std::vector<std::string> TakeStreamReports();

// The thread's work on one stream in a round, both stream
// locks held: opens a new stream, applies its requests, refills, fades and
// ends it. The stream may be freed.
void ServeStream(TSoundStream* stream);
// Tops the ring up by `units` refill units: data of the current file, silence
// once the stop time is set, and the switches at the end of the data.
void RefillStream(TSoundStream* stream, int units);
// Writes a block at the write position (time-compressed first for a
// speed-up voice); a failed lock stops the stream.
void WriteStreamRing(TSoundStream* stream, const uint8_t* block, int32_t length);
// The time compression of a speed-up voice over 16-bit mono samples: about
// half of them kept, cut at falling zero crossings. Returns the samples
// written to `out` (which holds at least `count`).
size_t CompressVoiceSamples(const int16_t* samples, size_t count, int16_t* out);
