// The Ogg Vorbis reader: decoding against libvorbisfile on files made with
// libvorbisenc, loops, the loop file and the queued pair, reads that never
// return more than asked, files in archives, and damaged files.
#include "sound/ogg_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "sound_fixtures.h"
#include "sound_game.h"

namespace {

// Copies the samples out as raw bytes in host order, two per sample, so they compare directly with
// the blocks ReadOggPcm fills.
std::string AsBytes(const std::vector<int16_t>& samples) {
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// An empty string counts as all zero too, which lets ExpectThenSilence accept output that ends
// exactly where the expected data does.
bool AllZero(const std::string& bytes) {
    return bytes.find_first_not_of('\0') == std::string::npos;
}

// Both sides of a comparison decode the same encoded bytes, so the loss from Vorbis encoding never
// matters: the engine's output must match the reference byte for byte.
class OggReaderTest : public SoundGameTest {
protected:
    // An Ogg file of a test signal, written loose; returns what libvorbisfile
    // decodes from it, converted as the engine converts.
    std::string WriteOgg(const std::string& name, int channels, int rate, int frames, uint32_t seed) {
        const std::string ogg = EncodeVorbis(MakeTestSignal(channels, rate, frames, seed), channels, rate);
        EXPECT_FALSE(ogg.empty());
        WriteLoose(name, ogg);
        return Oracle(ogg);
    }
    static std::string Oracle(const std::string& ogg) {
        std::vector<float> floats;
        int channels = 0;
        long rate = 0;
        EXPECT_TRUE(DecodeWithVorbisfile(ogg, &floats, &channels, &rate));
        return AsBytes(ConvertLikeEngine(floats));
    }

    // Reads until the decoder has played out (end, no loop left) or `limit`
    // bytes came, then one more read: every read gives at most what it
    // asked, and the last one what is left followed by silence.
    static std::string ReadUntilPlayedOut(TOggDecoder* decoder, size_t limit,
                                          const std::vector<int32_t>& sizes = {35280}) {
        // Needs a non-empty `sizes`, which is cycled through by the remainder below.
        std::string out;
        size_t turn = 0;
        // The end flag alone does not mean played out: with endless loops it stays up while sound
        // goes on, so the loop count must be 0 as well. For an endless decoder only `limit` ends
        // this loop.
        while (out.size() < limit && !(IsOggAtEnd(decoder) == 1 && GetOggLoopCount(decoder) == 0)) {
            const int32_t wanted = sizes[turn++ % sizes.size()];
            out += Read(decoder, wanted);
        }
        // Skipped when `limit` ended the loop, because the decoder may then still have sound to
        // give.
        if (out.size() < limit) {
            const std::string last = Read(decoder, 70560);
            EXPECT_EQ(last.size(), 70560u) << "a played-out decoder gives silence of the asked length";
            out += last;
        }
        return out;
    }
    static std::string Read(TOggDecoder* decoder, int32_t wanted) {
        // The caller owns the block that comes back and releases it with std::free.
        uint8_t* block = nullptr;
        const int32_t got = ReadOggPcm(decoder, wanted, &block);
        EXPECT_LE(got, wanted);
        EXPECT_GE(got, 0);
        // The checks above do not stop the test, so a negative count is clamped here; cast to
        // size_t it would become a huge length.
        std::string bytes(reinterpret_cast<const char*>(block), static_cast<size_t>(std::max(got, 0)));
        std::free(block);
        return bytes;
    }
    // `out` is `expected` followed by silence only.
    static void ExpectThenSilence(const std::string& out, const std::string& expected) {
        // Has to be fatal: substr below throws if `out` is shorter than `expected`.
        ASSERT_GE(out.size(), expected.size());
        // Comparing inside EXPECT_TRUE keeps a failure from printing both byte strings in full.
        EXPECT_TRUE(out.compare(0, expected.size(), expected) == 0) << "decoded data differs";
        EXPECT_TRUE(AllZero(out.substr(expected.size())));
    }
};

TEST_F(OggReaderTest, DecodesSampleForSampleAsLibvorbisfile) {
    struct TCase {
        int channels;
        int rate;
        std::vector<int32_t> readSizes;
    };
    const TCase cases[] = {
        {1, 22050, {35280}},
        {2, 44100, {35280}},
        {2, 44100, {1, 999, 12290, 35280, 3}},  // sizes that split frames and pages anywhere
    };
    for (const TCase& c : cases) {
        // Gives 122050 for the mono case and 244100 for both stereo cases, which differ only in
        // their read sizes.
        SCOPED_TRACE(c.channels * 100000 + c.rate);
        // 1.3 seconds of signal: 22050 * 13 / 10 is 28665 frames, or 57330 bytes in mono, so even
        // the smallest case takes more than one read of 35280.
        const std::string oracle = WriteOgg("music.ogg", c.channels, c.rate, c.rate * 13 / 10, 3);
        TOggDecoder* decoder = OpenOggDecoder("music.ogg", "", 0);
        ASSERT_NE(decoder, nullptr);
        TWaveFormat format;
        ASSERT_EQ(GetOggWaveFormat(decoder, &format), 0);
        EXPECT_EQ(format.formatTag, kWaveFormatPcm);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.samplesPerSec, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(format.bitsPerSample, 16);
        // Two bytes per sample and channel: stereo gives 4, and at 44100 Hz that makes 176400
        // bytes per second.
        EXPECT_EQ(format.blockAlign, 2 * c.channels);
        EXPECT_EQ(format.avgBytesPerSec, 2u * c.channels * c.rate);
        // Asked before the first read, since opening a file must not raise the end flag.
        EXPECT_EQ(IsOggAtEnd(decoder), 0);
        // The limit is far above the expected length, so a decoder that repeats the file or never
        // ends shows up as a failure and not as a hang.
        const std::string out = ReadUntilPlayedOut(decoder, 4 * oracle.size(), c.readSizes);
        ExpectThenSilence(out, oracle);
        EXPECT_EQ(IsOggAtEnd(decoder), 1);
        FreeOggDecoder(decoder);
    }
}

TEST_F(OggReaderTest, LoopCountsReplayTheFileFromItsStart) {
    // 15000 stereo frames are 60000 bytes, so the file's end falls inside the second read of 35280
    // and not on a read boundary.
    const std::string a = WriteOgg("a.ogg", 2, 22050, 15000, 5);
    {
        // The number added to kLoopCountFinite is the total of passes, not of repeats: 2 gives the
        // file twice, and the count is down to 0 afterwards.
        TOggDecoder* twice = OpenOggDecoder("a.ogg", "", kLoopCountFinite + 2);
        ExpectThenSilence(ReadUntilPlayedOut(twice, 5 * a.size()), a + a);
        EXPECT_EQ(GetOggLoopCount(twice), 0);
        FreeOggDecoder(twice);
    }
    {
        // Endless: the end flag is up from the first end on, the count stays.
        TOggDecoder* endless = OpenOggDecoder("a.ogg", "", 1);
        std::string out;
        while (out.size() < a.size() + 1000) out += Read(endless, 35280);
        // At least 1000 bytes of the second pass have been read by now, so the first end is
        // certainly behind.
        EXPECT_EQ(IsOggAtEnd(endless), 1);
        while (out.size() < 3 * a.size()) out += Read(endless, 35280);
        // The last read may run past three passes, so only that much is compared.
        EXPECT_EQ(out.substr(0, 3 * a.size()), a + a + a);
        EXPECT_EQ(GetOggLoopCount(endless), 1);
        FreeOggDecoder(endless);
    }
}

TEST_F(OggReaderTest, TheLoopFileFollowsTheFileWhileLoopsAreLeft) {
    // The two files differ in length and seed, so a wrong order or a wrong file cannot match by
    // chance.
    const std::string a = WriteOgg("intro.ogg", 2, 22050, 12000, 6);
    const std::string b = WriteOgg("loop.ogg", 2, 22050, 9000, 7);
    struct TCase {
        const char* shows;
        int32_t loops;
        std::string expected;
        // False for the endless case, which has no silence to check; only its first bytes are
        // compared.
        bool playsOut;
    };
    const TCase cases[] = {
        {"loops 0: the loop file is never played", 0, a, true},
        {"two passes: the file, then the loop file once", kLoopCountFinite + 2, a + b, true},
        {"endless: the file, then the loop file for ever", 1, a + b + b + b, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shows);
        TOggDecoder* decoder = OpenOggDecoder("intro.ogg", "loop.ogg", c.loops);
        ASSERT_NE(decoder, nullptr);
        // Asks for slightly more than expected, so an extra pass in a finite case shows as bytes
        // that are not silence.
        const std::string out = ReadUntilPlayedOut(decoder, c.expected.size() + 100);
        if (c.playsOut)
            ExpectThenSilence(out, c.expected);
        else
            EXPECT_EQ(out.substr(0, c.expected.size()), c.expected);
        FreeOggDecoder(decoder);
    }
}

TEST_F(OggReaderTest, AQueuedPairTakesOverWhenTheCurrentDataEnds) {
    const std::string a = WriteOgg("a.ogg", 1, 22050, 10000, 8);
    const std::string b = WriteOgg("b.ogg", 1, 22050, 7000, 9);
    // Longer than one read: a queued file cut off after the read that
    // switched to it would show.
    const std::string c = WriteOgg("c.ogg", 1, 22050, 40000, 10);
    const std::string d = WriteOgg("d.ogg", 1, 22050, 6000, 11);
    struct TCase {
        const char* shows;
        const char* loopFile;
        const char* queuedLoopFile;
        // Belongs to the queued pair alone; the current file is opened with loops 0 in every case.
        int32_t queuedLoops;
        std::string expected;
        bool playsOut;
    };
    const TCase cases[] = {
        {"a queued file with loops 0 plays once", "", "", 0, a + c, true},
        {"the current loop file plays before the queued pair", "b.ogg", "", 0, a + b + c, true},
        {"the queued pair plays its loop file with its own count", "", "d.ogg", 1, a + c + d + d, false},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.shows);
        // Without a queue, loops 0 never plays the loop file, as the test before this one shows.
        // With a pair waiting, b.ogg is expected once before the switch.
        TOggDecoder* decoder = OpenOggDecoder("a.ogg", t.loopFile, 0);
        ASSERT_NE(decoder, nullptr);
        // The loop count is already 0 here, so if the end flag rose while the pair still waits,
        // reading would stop after a.ogg and c.ogg would be lacking from the output.
        QueueOggFiles(decoder, "c.ogg", t.queuedLoopFile, t.queuedLoops);
        const std::string out = ReadUntilPlayedOut(decoder, t.expected.size() + 100);
        if (t.playsOut)
            ExpectThenSilence(out, t.expected);
        else
            EXPECT_EQ(out.substr(0, t.expected.size()), t.expected);
        FreeOggDecoder(decoder);
    }
}

TEST_F(OggReaderTest, OpensStreamsFromArchivesWithTheirPlaybackFormat) {
    const std::string ogg = EncodeVorbis(MakeTestSignal(2, 44100, 30000, 12), 2, 44100);
    // Other entries stand around the Ogg file, so the decoder has to keep to the start and the
    // size of its own entry.
    WriteRegisteredArchive("bgm",
                           {{"before.bin", std::string(1234, 'x')}, {"theme.ogg", ogg}, {"z.bin", "zz"}});
    TSoundStream* stream = NewTestStream("theme.ogg");
    ASSERT_EQ(OpenStreamOgg(stream), 0);
    ASSERT_NE(stream->oggDecoder, nullptr);
    EXPECT_EQ(stream->unitIn, 35280);
    EXPECT_EQ(stream->unitOut, 35280);
    EXPECT_EQ(stream->playbackFormat->formatTag, kWaveFormatPcm);
    EXPECT_EQ(stream->playbackFormat->channels, 2);
    EXPECT_EQ(stream->playbackFormat->samplesPerSec, 44100u);
    EXPECT_EQ(stream->playbackFormat->avgBytesPerSec, 176400u);
    EXPECT_EQ(stream->fileFormat->blockAlign, stream->playbackFormat->blockAlign);
    // The size of the entry itself, not of the archive that holds it.
    EXPECT_EQ(stream->oggDecoder->dataSize, static_cast<int32_t>(ogg.size()));
    // The limit of 4194304 bytes is far above the 120000 that 30000 stereo frames take, so the
    // decoder plays out first.
    ExpectThenSilence(ReadUntilPlayedOut(stream->oggDecoder, 1 << 22), Oracle(ogg));
    FreeOggDecoder(stream->oggDecoder);
    FreeTestStream(stream);

    TSoundStream* wav = NewTestStream("theme.wav");
    // A name with another extension gives -1, distinct from the 1 that an unreadable .ogg gives in
    // the next test.
    EXPECT_EQ(OpenStreamOgg(wav), -1);
    FreeTestStream(wav);
}

TEST_F(OggReaderTest, FilesWhoseHeadersCannotBeReadMakeNoDecoder) {
    const std::string ogg = EncodeVorbis(MakeTestSignal(1, 22050, 20000, 13), 1, 22050);
    std::string flipped = ogg;
    flipped[40] = static_cast<char>(flipped[40] ^ 0x55);  // inside the first page: its checksum fails
    struct TCase {
        const char* shows;
        std::string bytes;
    };
    const TCase cases[] = {
        {"an empty file", ""},
        {"not Ogg at all", MakePcmWav(1, 16, 22050, std::string(4000, 'a'))},
        {"cut inside the headers", ogg.substr(0, 200)},
        {"a damaged first page", flipped},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shows);
        WriteLoose("bad.ogg", c.bytes);
        // Each file is tried through both ways in: the decoder alone gives null, while the stream
        // call gives 1 and leaves oggDecoder null, so there is no decoder to free.
        EXPECT_EQ(OpenOggDecoder("bad.ogg", "", 0), nullptr);
        TSoundStream* stream = NewTestStream("bad.ogg");
        EXPECT_EQ(OpenStreamOgg(stream), 1);
        EXPECT_EQ(stream->oggDecoder, nullptr);
        FreeTestStream(stream);
    }
    EXPECT_EQ(OpenOggDecoder("missing.ogg", "", 0), nullptr);
    // Failures are told by return values only; even the missing file brings up no message box.
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
}

TEST_F(OggReaderTest, ADamagedAudioPageGivesOneReadOfSilenceAndDecodingGoesOn) {
    const std::string ogg = EncodeVorbis(MakeTestSignal(2, 44100, 88200, 14), 2, 44100);
    std::string damaged = ogg;
    // The middle of the file lies well past the header pages, so opening still succeeds. XOR with
    // a nonzero value changes every one of the 64 bytes.
    for (size_t i = ogg.size() / 2; i < ogg.size() / 2 + 64; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0xA5);
    WriteLoose("hurt.ogg", damaged);
    TOggDecoder* decoder = OpenOggDecoder("hurt.ogg", "", 0);
    ASSERT_NE(decoder, nullptr);
    int silentReads = 0;
    bool soundAfterSilence = false;
    // Two seconds of stereo are 352800 bytes, ten full reads, so the cap of 200 matters only if
    // the end is never reported.
    for (int i = 0; i < 200 && !(IsOggAtEnd(decoder) == 1 && GetOggLoopCount(decoder) == 0); ++i) {
        const std::string block = Read(decoder, 35280);
        // The size is checked too, because AllZero holds for an empty block and a read that gave
        // nothing must not count as silence.
        if (block.size() == 35280 && AllZero(block))
            ++silentReads;
        else if (silentReads > 0 && !AllZero(block))
            soundAfterSilence = true;
    }
    EXPECT_EQ(IsOggAtEnd(decoder), 1);
    EXPECT_GE(silentReads, 1);
    // Sound after the silent read shows that decoding resumed, and did not merely fall silent
    // until the end.
    EXPECT_TRUE(soundAfterSilence);
    FreeOggDecoder(decoder);
}

TEST_F(OggReaderTest, AFileCutInsideItsAudioEndsWhereItIsCut) {
    const std::string ogg = EncodeVorbis(MakeTestSignal(2, 44100, 88200, 15), 2, 44100);
    const std::string whole = Oracle(ogg);
    WriteLoose("cut.ogg", ogg.substr(0, ogg.size() * 6 / 10));
    TOggDecoder* decoder = OpenOggDecoder("cut.ogg", "", 0);
    ASSERT_NE(decoder, nullptr);
    std::string out;
    // The size bound ends the loop if the cut keeps the decoder from ever reporting its end.
    while (!(IsOggAtEnd(decoder) == 1 && GetOggLoopCount(decoder) == 0) && out.size() < 2 * whole.size())
        out += Read(decoder, 35280);
    // A loose lower bound: the headers take part of the 60% that is kept, bytes do not map evenly
    // to playing time, and the page that was cut is lost.
    EXPECT_GT(out.size(), whole.size() / 3);
    EXPECT_LT(out.size(), whole.size());
    // The output must be an exact beginning of the whole decode, so silence added at the cut would
    // not pass for sound.
    EXPECT_EQ(out, whole.substr(0, out.size()));
    FreeOggDecoder(decoder);
}

}  // namespace
