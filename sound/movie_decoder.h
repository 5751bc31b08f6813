// The movie decoder: one movie file read through the data-file layer and
// decoded with FFmpeg into 24-bit (b, g, r) pictures and 44.1 kHz 16-bit
// stereo samples.
#pragma once
#include <cstddef>
#include <cstdint>

struct TMovieDecoder;

// The sample format movie sound is delivered in.
inline constexpr int kMovieAudioRate = 44100;
inline constexpr int kMovieAudioChannels = 2;
inline constexpr int kMovieAudioFrameBytes = 4;

// Opens the data file `name` (loose, data folder or archive entry). FFmpeg
// reads only through the engine's own file reads: no name reaches it as a
// URL, it opens no further file or protocol, and only the listed container
// formats are probed. Null when the file is missing, damaged or has no
// video; `withAudio` false leaves the sound undecoded.
TMovieDecoder* OpenMovieDecoder(const char* name, bool withAudio);
void CloseMovieDecoder(TMovieDecoder* decoder);

int GetMovieWidth(const TMovieDecoder* decoder);
int GetMovieHeight(const TMovieDecoder* decoder);
// The container's duration in ms, or -1 when it does not say.
int64_t GetMovieDurationMs(const TMovieDecoder* decoder);
bool MovieHasAudio(const TMovieDecoder* decoder);

// Decodes pictures up to the last one due at `ms` (movie time; the first
// picture, and the first after a seek, is due at once) and, when a new one
// was decoded, converts it to `width` x `height` into `pixels`
// (24-bit, rows top-down `stride` bytes apart; nothing past each row's
// last pixel is written) and returns true.
bool DecodeMovieVideo(TMovieDecoder* decoder, int64_t ms, uint8_t* pixels, int width, int height, int stride);
// Decoded sound, up to `bytes` (a multiple of kMovieAudioFrameBytes); the
// byte count given, 0 at the end.
size_t ReadMovieAudio(TMovieDecoder* decoder, uint8_t* out, size_t bytes);
// True once every picture has been decoded (the last one shown).
bool IsMovieVideoDone(const TMovieDecoder* decoder);
// The end of the last decoded picture in ms (its time plus its duration).
int64_t GetMovieVideoEndMs(const TMovieDecoder* decoder);
// Seeks both streams to the key frame at or before `ms`; pictures before
// `ms` are then decoded but not delivered. False when the seek failed.
bool SeekMovie(TMovieDecoder* decoder, int64_t ms);
