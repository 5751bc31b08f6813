// Controls of the headless audio sink for tests and batch runs. The sink
// plays on the engine's clock (platform/time.h): whenever a buffer's cursor
// is read or changed it mixes what the clock says has played since, keeping
// the frames while capturing and only moving the cursors otherwise.
// LUMETO_AUDIO_SINK=<file.wav> captures from the start and writes the file
// when the output closes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_output.h"

namespace platform {

// Whether the sink is open, and in which format.
bool HeadlessAudioIsOpen(TPcmFormat* format = nullptr);
// Mixes up to the clock's present.
void HeadlessAudioCatchUp();
// Capturing keeps the mixed frames (at most kHeadlessCaptureLimitMs of
// them; later frames are mixed and dropped).
inline constexpr uint32_t kHeadlessCaptureLimitMs = 5 * 60 * 1000;
void HeadlessAudioSetCapture(bool on);
// The frames captured so far (interleaved 16-bit samples), after catching
// up; the capture starts again empty.
std::vector<int16_t> HeadlessAudioTakeCapture();
// Writes interleaved 16-bit samples as a PCM WAV file; false on failure.
bool WriteWavFile(const std::string& diskPath, const TPcmFormat& format, const std::vector<int16_t>& samples);

}  // namespace platform
