// The WAV stream reader: formats and refill units, the chunk walk, files in
// archives and data folders, damaged files, and the sizes and formats it
// mends.
#include "sound/wav_reader.h"

#include <gtest/gtest.h>

#include "engine/data_files.h"
#include "engine/errors.h"
#include "engine/user_data_path.h"
#include "sound/sound_streams.h"
#include "sound/wave_format.h"
#include "sound_fixtures.h"
#include "sound_game.h"

namespace {

// The same count and seed give the same bytes. The i * 131 part alone repeats after 256 bytes;
// adding i >> 3 shifts each such repeat by 32, so data read from an offset that is wrong by 256
// still compares as different. The seed adds a constant to the whole pattern.
std::string Bytes(size_t count, uint32_t seed) {
    std::string data(count, '\0');
    for (size_t i = 0; i < count; ++i) data[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 3)) & 0xFF);
    return data;
}

// Holds one stream at a time, so a test can open case after case in a loop. Each Open frees the
// stream before it, and TearDown frees the last one before the base fixture is taken down.
class WavReaderTest : public SoundGameTest {
protected:
    void TearDown() override {
        FreeTestStream(stream_);
        SoundGameTest::TearDown();
    }
    // Opens `name` as a fresh stream's file.
    int Open(const std::string& name) {
        // Pointers and references taken from the earlier stream, such as its formats, must not be
        // used past this point; the tests fetch them again after every Open.
        FreeTestStream(stream_);
        stream_ = NewTestStream(name.c_str());
        // The tests rely on three results: 0 for an opened stream, 1 for a missing or damaged
        // file, and -1 for a name that is not a WAV.
        return OpenStreamWave(stream_, stream_->file, stream_->fileContainerPath);
    }
    TSoundStream* stream_ = nullptr;
};

// dataBytes is what goes into the file and expectedDataSize what the reader keeps of it. They
// differ only where the data ends in a partial block.
struct TPcmCase {
    const char* shows;
    uint16_t channels;
    uint16_t bits;
    uint32_t rate;
    size_t dataBytes;
    int32_t expectedDataSize;
};

// The refill unit is the same for all PCM formats here. 35280 divides evenly by their block sizes
// of 1, 2 and 4 bytes, so a refill never splits a frame. In the 1003-byte case a block is 4 bytes:
// 250 whole blocks make 1000, and the last 3 bytes are dropped. The 999-byte case has 1-byte
// blocks and loses nothing.
TEST_F(WavReaderTest, PcmFilesPlayAsTheyAreInUnitsOf35280Bytes) {
    const TPcmCase cases[] = {
        {"16-bit stereo", 2, 16, 44100, 1000, 1000},
        {"16-bit mono", 1, 16, 22050, 1000, 1000},
        {"8-bit mono", 1, 8, 22050, 999, 999},
        {"8-bit stereo", 2, 8, 11025, 1000, 1000},
        {"data cut down to whole blocks", 2, 16, 44100, 1003, 1000},
    };
    for (const TPcmCase& c : cases) {
        SCOPED_TRACE(c.shows);
        const std::string data = Bytes(c.dataBytes, c.rate);
        WriteLoose("pcm.wav", MakePcmWav(c.channels, c.bits, c.rate, data));
        ASSERT_EQ(Open("pcm.wav"), 0);
        const TWaveFormat& file = *stream_->fileFormat;
        EXPECT_EQ(file.formatTag, kWaveFormatPcm);
        EXPECT_EQ(file.channels, c.channels);
        EXPECT_EQ(file.samplesPerSec, c.rate);
        EXPECT_EQ(file.bitsPerSample, c.bits);
        // The device buffer takes the file's own format.
        const TWaveFormat& playback = *stream_->playbackFormat;
        EXPECT_EQ(playback.formatTag, kWaveFormatPcm);
        EXPECT_EQ(playback.channels, c.channels);
        EXPECT_EQ(playback.bitsPerSample, c.bits);
        EXPECT_EQ(playback.avgBytesPerSec, c.rate * c.channels * c.bits / 8);
        EXPECT_EQ(stream_->unitIn, 35280);
        EXPECT_EQ(stream_->unitOut, 35280);
        EXPECT_EQ(stream_->dataSize, c.expectedDataSize);
        // Checked before the data is read back: opening alone must not count any of it as
        // consumed.
        EXPECT_EQ(stream_->readCount, 0);
        EXPECT_EQ(ReadStreamData(*stream_), data.substr(0, static_cast<size_t>(c.expectedDataSize)));
        // Zero end and stop times mark a stream that still has data to play; a format that cannot
        // be played gets -1 in both.
        EXPECT_EQ(stream_->endTime, 0);
        EXPECT_EQ(stream_->stopTime, 0);
    }
}

struct TAdpcmCase {
    uint16_t channels;
    uint16_t blockAlign;
    int32_t unitIn;
};

// unitIn is a quarter of the PCM unit, 35280 / 4 = 8820, rounded down to whole blocks: 8 * 1024 =
// 8192, 17 * 512 = 8704, 4 * 2048 = 8192, 34 * 256 = 8704.
TEST_F(WavReaderTest, MsAdpcmFilesPlayAs16BitPcmWithUnitsOfWholeBlocks) {
    const TAdpcmCase cases[] = {{1, 1024, 8192}, {2, 512, 8704}, {2, 2048, 8192}, {1, 256, 8704}};
    for (const TAdpcmCase& c : cases) {
        SCOPED_TRACE(c.blockAlign);
        // A block starts with 7 bytes per channel that already carry two samples; every later byte
        // holds two 4-bit samples, shared among the channels. Mono at 1024 gives 1017 * 2 + 2 =
        // 2036, stereo at 512 gives 498 * 2 / 2 + 2 = 500.
        const uint16_t samplesPerBlock =
            static_cast<uint16_t>((c.blockAlign - 7 * c.channels) * 2 / c.channels + 2);
        const std::string fmt =
            MakeFmtBody(2, c.channels, 22050, 11155, c.blockAlign, 4, true, MsAdpcmExtra(samplesPerBlock));
        // The 5 extra bytes are a partial block that must be dropped, so a block align of 1024
        // leaves 3072 of 3077 bytes.
        WriteLoose("voice.wav", MakeRiff({{"fmt ", fmt}, {"data", Bytes(3 * c.blockAlign + 5, 3)}}));
        ASSERT_EQ(Open("voice.wav"), 0);
        EXPECT_EQ(stream_->fileFormat->formatTag, kWaveFormatMsAdpcm);
        const TWaveFormat& playback = *stream_->playbackFormat;
        EXPECT_EQ(playback.formatTag, kWaveFormatPcm);
        EXPECT_EQ(playback.channels, c.channels);
        EXPECT_EQ(playback.samplesPerSec, 22050u);
        EXPECT_EQ(playback.bitsPerSample, 16);
        EXPECT_EQ(playback.blockAlign, 2 * c.channels);
        // Worked out from the decoded format, 44100 for mono and 88200 for stereo, and not copied
        // from the 11155 in the file.
        EXPECT_EQ(playback.avgBytesPerSec, 2u * c.channels * 22050);
        EXPECT_EQ(playback.extraSize, 0);
        EXPECT_EQ(stream_->unitIn, c.unitIn);
        // Four bits become sixteen, so four times the input is enough room. The block headers make
        // the real output a little smaller: 8 mono blocks of 1024 decode to 8 * 2036 * 2 = 32576
        // bytes, within 32768.
        EXPECT_EQ(stream_->unitOut, 4 * c.unitIn);
        // Counted in the file's compressed bytes, not in decoded ones.
        EXPECT_EQ(stream_->dataSize, 3 * c.blockAlign);
    }
}

struct TWalkCase {
    const char* shows;
    std::string file;
    uint16_t expectedChannels;
    std::string expectedData;
};

// The mono and stereo formats differ in channel count, so that count shows which fmt chunk was
// used. The 400 data bytes are whole blocks in both, so nothing is trimmed and the comparison is
// exact.
TEST_F(WavReaderTest, ChunkWalkFindsFmtAndDataPastOtherChunks) {
    const std::string data = Bytes(400, 9);
    const std::string mono = MakeFmtBody(1, 1, 22050, 44100, 2, 16);
    const std::string stereo = MakeFmtBody(1, 2, 22050, 88200, 4, 16);
    const TWalkCase cases[] = {
        {"a LIST chunk before fmt and data",
         MakeRiff({{"LIST", Bytes(26, 1)}, {"fmt ", stereo}, {"data", data}}), 2, data},
        {"an odd-sized chunk is skipped by its size, with no pad byte",
         MakeRiff({{"junk", "abc"}, {"fmt ", mono}, {"data", data}}), 1, data},
        {"an 18-byte fmt with its extra size",
         MakeRiff({{"fmt ", MakeFmtBody(1, 2, 22050, 88200, 4, 16, true)}, {"data", data}}), 2, data},
        {"a later fmt replaces an earlier one", MakeRiff({{"fmt ", mono}, {"fmt ", stereo}, {"data", data}}),
         2, data},
        {"chunks after data are not read", MakeRiff({{"fmt ", mono}, {"data", data}, {"LIST", "xx"}}), 1,
         data},
    };
    for (const TWalkCase& c : cases) {
        SCOPED_TRACE(c.shows);
        WriteLoose("walk.wav", c.file);
        ASSERT_EQ(Open("walk.wav"), 0);
        EXPECT_EQ(stream_->fileFormat->channels, c.expectedChannels);
        EXPECT_EQ(ReadStreamData(*stream_), c.expectedData);
    }
}

// The same WAV is stored three ways and opened by its bare name, even where the folder keeps it
// under a subfolder. The path and dataOffset belong together: the offset counts from the start of
// the file that path names.
TEST_F(WavReaderTest, DataIsLocatedInsideArchivesAndDataFoldersAtItsAbsoluteOffset) {
    const std::string data = Bytes(5000, 4);
    const std::string wav = MakePcmWav(2, 16, 44100, data);
    WriteRegisteredArchive("voice",
                           {{"a.bin", Bytes(333, 1)}, {"in_archive.wav", wav}, {"z.bin", Bytes(77, 2)}});
    WriteRegisteredFolder("se", {{"sub\\in_folder.wav", wav}});
    WriteLoose("loose.wav", wav);
    for (const char* name : {"in_archive.wav", "in_folder.wav", "loose.wav"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Open(name), 0);
        char located[kDataFilePathSize];
        ASSERT_NE(LocateDataFile(name, located), nullptr);
        EXPECT_STREQ(stream_->fileContainerPath, located);
        EXPECT_EQ(stream_->dataSize, 5000);
        EXPECT_EQ(ReadStreamData(*stream_), data);
    }
    // Inside the archive the data starts past the entries packed before it.
    ASSERT_EQ(Open("in_archive.wav"), 0);
    EXPECT_GT(stream_->dataOffset, 44);
    ASSERT_EQ(Open("loose.wav"), 0);
    // 12 bytes of RIFF header, 8 + 16 for the fmt chunk and 8 for the data chunk's header make 44.
    EXPECT_EQ(stream_->dataOffset, 44);
}

struct TDamageCase {
    const char* shows;
    std::string file;
};

// The third value of a chunk overrides the size written in its header, so a chunk can claim more
// than it holds. The cut at 12 + 8 + 16 + 4 = 40 bytes keeps a whole fmt chunk but ends halfway
// through the data chunk's 8-byte header.
TEST_F(WavReaderTest, DamagedFilesAreRefused) {
    const std::string fmt = MakeFmtBody(1, 2, 44100, 176400, 4, 16);
    const std::string data = Bytes(64, 5);
    const std::string riff = MakeRiff({{"fmt ", fmt}, {"data", data}});
    const TDamageCase cases[] = {
        {"shorter than the RIFF header", riff.substr(0, 10)},
        {"no chunk at all", riff.substr(0, 12)},
        {"a chunk header cut short", riff.substr(0, 12 + 8 + 16 + 4)},
        {"data before fmt", MakeRiff({{"data", data}, {"fmt ", fmt}})},
        {"a fmt chunk shorter than 16 bytes", MakeRiff({{"fmt ", fmt.substr(0, 14)}, {"data", data}})},
        {"an MS-ADPCM fmt without all its coefficients",
         MakeRiff({{"fmt ", MakeFmtBody(2, 1, 22050, 11155, 512, 4, true, MsAdpcmExtra(1012).substr(0, 12))},
                   {"data", data}})},
        {"a fmt chunk longer than the file", MakeRiff({{"fmt ", fmt, 100000}})},
        {"a fmt chunk claiming 4 GiB is refused before anything is read",
         MakeRiff({{"fmt ", fmt, 0xFFFFFFF0}})},
        {"a chunk whose size passes the end of the file",
         MakeRiff({{"fmt ", fmt}, {"LIST", "abcd", 1 << 20}, {"data", data}})},
        {"block align 0", MakeRiff({{"fmt ", MakeFmtBody(1, 2, 44100, 176400, 0, 16)}, {"data", data}})},
        {"no channels", MakeRiff({{"fmt ", MakeFmtBody(1, 0, 44100, 176400, 4, 16)}, {"data", data}})},
        {"sample rate 0", MakeRiff({{"fmt ", MakeFmtBody(1, 2, 0, 176400, 4, 16)}, {"data", data}})},
    };
    for (const TDamageCase& c : cases) {
        SCOPED_TRACE(c.shows);
        WriteLoose("bad.wav", c.file);
        EXPECT_EQ(Open("bad.wav"), 1);
    }
}

// The name decides, not the content: music.ogg holds a valid WAV and still gives -1, which keeps
// "not a WAV" apart from the failure result 1.
TEST_F(WavReaderTest, OtherNamesAreNotWavAndMissingFilesFailWithoutABox) {
    WriteLoose("music.ogg", MakePcmWav(2, 16, 44100, Bytes(100, 1)));
    EXPECT_EQ(Open("music.ogg"), -1);
    EXPECT_EQ(Open("missing.wav"), 1);
    // The stream thread reports a missing file itself, without its locks.
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
}

// Only the data chunk is treated this leniently; another chunk that runs past the end gets the
// file refused. The limit must be the end of the entry, since a limit at the archive's end would
// let in the 20000 bytes of next.bin.
TEST_F(WavReaderTest, ADataSizePastTheEndOfTheFileIsClampedToIt) {
    const std::string data = Bytes(400, 6);
    const std::string wav =
        MakeRiff({{"fmt ", MakeFmtBody(1, 2, 44100, 176400, 4, 16)}, {"data", data, 1000000}});
    // The archive's next entry lies right behind the file: none of it may
    // be played as sound.
    WriteRegisteredArchive("voice", {{"long.wav", wav}, {"next.bin", Bytes(20000, 7)}}, TPackFormat::kV2);
    ASSERT_EQ(Open("long.wav"), 0);
    EXPECT_EQ(stream_->dataSize, 400);
    EXPECT_EQ(ReadStreamData(*stream_), data);
}

TEST_F(WavReaderTest, AnAverageOfZeroBytesPerSecondIsTakenFromTheBlockAlignAndRate) {
    WriteLoose("zero.wav", MakeRiff({{"fmt ", MakeFmtBody(1, 2, 22050, 0, 4, 16)}, {"data", Bytes(800, 8)}}));
    ASSERT_EQ(Open("zero.wav"), 0);
    // The file's format keeps the zero as read; only the playback format is mended, to 22050 * 4 =
    // 88200. Times should therefore be worked out from the playback format.
    EXPECT_EQ(stream_->fileFormat->avgBytesPerSec, 0u);
    EXPECT_EQ(stream_->playbackFormat->avgBytesPerSec, 88200u);
    EXPECT_EQ(WaveBytesToMs(88200, *stream_->playbackFormat), 1000);
    // Play times never divide by a zero average.
    EXPECT_EQ(WaveBytesToMs(88200, *stream_->fileFormat), 0);
}

// Unlike a damaged file, an unplayable one opens with result 0 and is simply an empty stream. The
// second case has a block of 9000 bytes, more than the 8820 of a compressed refill unit, so not
// even one block would fit.
TEST_F(WavReaderTest, AFormatThatCannotBePlayedEndsTheStreamWithADebugLogLine) {
    const std::string userData = root_ + "/user";
    ASSERT_TRUE(WriteDataFolder(userData, {}));
    ASSERT_TRUE(SetUserDataDir(userData.c_str()));
    SetReleaseMode(0);
    struct TUnplayable {
        const char* shows;
        std::string fmt;
        const char* logged;
    };
    const TUnplayable cases[] = {
        {"an MP3 format tag", MakeFmtBody(0x55, 2, 44100, 16000, 1, 0), "format tag 85"},
        {"an MS-ADPCM block larger than a refill unit",
         MakeFmtBody(2, 1, 22050, 11155, 9000, 4, true, MsAdpcmExtra(17988)), "block align 9000"},
    };
    for (const TUnplayable& c : cases) {
        SCOPED_TRACE(c.shows);
        WriteLoose("odd.wav", MakeRiff({{"fmt ", c.fmt}, {"data", Bytes(20000, 9)}}));
        ASSERT_EQ(Open("odd.wav"), 0);
        // No data, and the first refill sets the end and stop times.
        EXPECT_EQ(stream_->dataSize, 0);
        EXPECT_EQ(stream_->endTime, -1);
        EXPECT_EQ(stream_->stopTime, -1);
        // The playback format is still filled in as PCM, even for the MP3 tag.
        EXPECT_EQ(stream_->playbackFormat->formatTag, kWaveFormatPcm);
        const std::string log = ReadDiskFile(userData + "/debugout.log");
        EXPECT_NE(log.find("odd.wav"), std::string::npos);
        // Each case looks for its own text, so a line left in the log by the first case cannot
        // satisfy the second.
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    // Both settings were changed outside the fixture's stream, so they are put back here for the
    // tests that follow.
    SetUserDataDir("");
    SetReleaseMode(-1);
}

}  // namespace
