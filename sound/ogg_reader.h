// The Ogg Vorbis stream reader: a decoder object per stream that frames the
// file with libogg, decodes it with libvorbis's low-level interface into
// 16-bit PCM and handles its own loops, loop file and queued pair. The file
// is read in 4096-byte pieces, each by opening its container, seeking,
// reading and closing it again.
#pragma once
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "sound/sound_streams.h"
#include "sound/wave_format.h"

struct TOggDecoder {
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_info info;
    vorbis_comment comment;
    ogg_sync_state sync;
    ogg_page page;
    ogg_stream_state stream;
    ogg_packet packet;
    char file[kStreamNameSize];
    char loopFile[kStreamNameSize];
    char fileContainerPath[kStreamNameSize];
    char loopFileContainerPath[kStreamNameSize];
    char queuedFile[kStreamNameSize];
    char queuedLoopFile[kStreamNameSize];
    FILE* fileHandle;  // open only inside the locate step
    int32_t loopFileInUse;
    int32_t dataOffset;    // of the current file in its container
    int32_t bytesRead;     // of the current file, handed to libogg
    int32_t dataSize;      // of the current file
    int32_t headersReady;  // the libogg and libvorbis states are set up
    int32_t end;           // the end of the data was reached
    int32_t loops;
    int32_t queuedLoops;
    // Decoded bytes past what the last read asked for (pendingStart up to
    // pendingEnd of `pending`): the next read hands them out first, so no
    // read returns more than it was asked for.
    std::vector<uint8_t> pending;
    size_t pendingStart;
    size_t pendingEnd;
};

// Opens the stream's file (which must hold ".ogg") as Ogg Vorbis: -1 for
// another name, 1 when no decoder can be made, 0 on success (the decoder,
// the 16-bit playback format, a copy of it as the file format and refill
// units of 35280 bytes are set).
int OpenStreamOgg(TSoundStream* stream);

// A decoder over `file`, ready to decode, or null when the file is missing
// or its Vorbis headers cannot be read.
TOggDecoder* OpenOggDecoder(const char* file, const char* loopFile, int32_t loops);
// Reads the current file's three Vorbis headers from its start and sets up
// synthesis: 0, or 1 on failure (with nothing left set up).
int ReadOggHeaders(TOggDecoder* decoder);
// The pair that follows when the current data ends; the current data loops
// until then.
void QueueOggFiles(TOggDecoder* decoder, const char* file, const char* loopFile, int32_t loops);
// The 16-bit PCM format of the decoded data: 0, or -1 without a decoder.
int GetOggWaveFormat(const TOggDecoder* decoder, TWaveFormat* format);
// Up to `wanted` bytes of PCM in a new block at *out (release it with
// free()); never more than asked. At the end of the data with no loop left,
// and when the file is damaged or cannot be read, the block is silence of
// the asked length. Returns the bytes in the block.
int32_t ReadOggPcm(TOggDecoder* decoder, int32_t wanted, uint8_t** out);
// The end flag (-1 without a decoder).
int IsOggAtEnd(const TOggDecoder* decoder);
// The loop count left (-1 without a decoder).
int32_t GetOggLoopCount(const TOggDecoder* decoder);
// Decoded bytes the next reads hand out before decoding more (0 without a
// decoder): at the end of the data they are still to be played.
int32_t GetOggPendingBytes(const TOggDecoder* decoder);
// Clears the states, closes and frees; null is ignored.
void FreeOggDecoder(TOggDecoder* decoder);
