// The WAV stream reader: walks a RIFF WAVE file's chunks through the
// data-file layer and fills a stream's formats, data location and refill
// units; the stream thread reads the data itself later.
#pragma once

struct TSoundStream;

// Opens the WAV file `name` for `stream`. -1 when the name holds no ".wav";
// 1 when the file cannot be read as WAV (missing, not RIFF-readable, no
// "fmt " before "data", a "fmt " chunk shorter than its format needs or
// longer than the file, a chunk that passes the end of the file, a block
// align, channel count or rate of 0); 0 on success. `containerPath` is the
// stream's container field for this file (its own, or the loop file's),
// filled with the archive or loose file that holds it.
//
// A format other than PCM or MS-ADPCM, or one whose block align leaves no
// whole block in a refill unit, cannot be played: it opens with no data,
// and its end and stop times are set to follow the first refill, so the
// stream ends (with a debug-log line) instead of playing silence for ever.
int OpenStreamWave(TSoundStream* stream, const char* name, char* containerPath);
