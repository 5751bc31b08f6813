// The stream engine on the headless sink and the virtual clock: PCM reaching
// the sink whole and in order across refills, loops, loop files and queued
// pairs, fades along their curve, pauses, the status of each state, many
// streams at once, and the reports handed to the main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/text_codec.h"
#include "sound/ogg_reader.h"
#include "sound/wav_reader.h"
#include "sound_game.h"
#include "stream_rig.h"

namespace {

// Plays generated files through the stream engine and compares what the sink captured, sample by
// sample, with what the files hold. A test writes its files, starts streams, moves the virtual
// clock on in steps in which the stream thread's work is done, and then looks at status, records
// or capture. Where the sound starts in a capture is searched for, not assumed. Cases that share a
// test take and drop the old capture before they play. Streams are looked up by id after stepping,
// because a step can free the record. The last tests cover the shortening of voices.
constexpr int32_t kOnce = 0;
constexpr int32_t kEndless = 1;
// The number is the total of passes, the first one included: Times(2) plays the data twice.
constexpr int32_t Times(int n) {
    return kLoopCountFinite + n;
}

// Joins the pieces in the order given; repetition comes from listing a piece more than once.
std::vector<int16_t> Repeat(const std::vector<std::vector<int16_t>>& pieces) {
    std::vector<int16_t> all;
    for (const std::vector<int16_t>& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

class SoundStreamTest : public SoundGameTest {
protected:
    void SetUp() override {
        SoundGameTest::SetUp();
        // The rig starts once the game folder is there and stops before the folder is removed, so
        // that the engine does not run without its files.
        rig_.Start();
    }
    void TearDown() override {
        rig_.Stop();
        SoundGameTest::TearDown();
    }
    // Runs steps until the thread has opened the stream; its tick then is the
    // instant its buffer started.
    static uint32_t OpenedAt(int32_t id) {
        // The record is looked up at every step, as a step may free it. A stream that is gone, or
        // still without a buffer after 100 steps, gives 0.
        for (int k = 0; k < 100; ++k) {
            const TSoundStream* stream = FindStream(id);
            if (!stream) return 0;
            if (stream->buffer) return platform::GetTickMs();
            TSoundRig::Step();
        }
        return 0;
    }
    static int32_t BufferVolume(int32_t id) {
        const TSoundStream* stream = FindStream(id);
        // Attenuations are 0 or below, so a returned 1 means no stream or no buffer yet.
        int32_t volume = 1;
        if (stream && stream->buffer) platform::GetMixerBufferVolume(stream->buffer->buffer, &volume);
        return volume;
    }
    // A WAV written loose, and the samples as the sink will hold them.
    std::vector<int16_t> WriteSignal(const std::string& name, int frames, int seed) {
        const std::vector<int16_t> samples = Signal(frames, seed);
        WriteLoose(name, StereoWav(samples));
        return AsHeard(samples);
    }

    TSoundRig rig_;
};

TEST_F(SoundStreamTest, PcmReachesTheSinkWholeAndInOrderAcrossRefillsAndLoops) {
    struct TCase {
        const char* shows;
        int frames;
        int32_t loops;
        int passes;
    };
    // At 44100 Hz 66150 frames last 1.5 s, so three passes make 4.5 s and must wrap the 4-second
    // ring. 3000 frames are 68 ms, so a refill has to go round the file to fill its unit.
    const TCase cases[] = {
        {"once: many refills, no wrap", 66150, kOnce, 1},
        {"twice", 30000, Times(2), 2},
        {"three passes go round the 4-second ring", 66150, Times(3), 3},
        {"a file shorter than a refill unit", 3000, Times(4), 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shows);
        const std::vector<int16_t> heard = WriteSignal("a.wav", c.frames, 1);
        rig_.TakeCapture();
        const int32_t id = PlayStream("a.wav", 1000, c.loops);
        ASSERT_GT(id, 0);
        EXPECT_EQ(GetStreamStatus(id), 1) << "playing from its creation";
        // Dividing by 44 instead of 44.1 rounds the playing time up, to 4510 ms for the 4500 ms of
        // three passes. The 1500 ms on top cover the opening and the freeing.
        TSoundRig::PlayFor(static_cast<uint32_t>(c.frames * c.passes / 44 + 1500));
        EXPECT_EQ(GetStreamStatus(id), 0) << "freed after its stop time";
        const std::vector<int16_t> capture = rig_.TakeCapture();
        const size_t start = FirstSound(capture);
        std::vector<std::vector<int16_t>> pieces(static_cast<size_t>(c.passes), heard);
        const std::vector<int16_t> expected = Repeat(pieces);
        EXPECT_TRUE(HoldsAt(capture, start, expected));
        // Silence after the expected samples rules out an extra pass and old ring data played
        // again.
        EXPECT_TRUE(IsSilentFrom(capture, start + expected.size()));
    }
    EXPECT_EQ(CountStreams(), 0);
}

TEST_F(SoundStreamTest, OtherFormatsReachTheSinkAsTheirReadersDecodeThem) {
    // Ogg Vorbis twice, against libvorbisfile's decoding.
    const std::vector<int16_t> tone = MakeTestSignal(2, 44100, 30000, 7);
    const std::string ogg = EncodeVorbis(tone, 2, 44100);
    WriteLoose("o.ogg", ogg);
    std::vector<float> floats;
    int channels = 0;
    long rate = 0;
    ASSERT_TRUE(DecodeWithVorbisfile(ogg, &floats, &channels, &rate));
    const std::vector<int16_t> oggHeard = AsHeard(ConvertLikeEngine(floats));
    // MS-ADPCM once, against the refill's own decoding of the file.
    ASSERT_TRUE(WriteMsAdpcmWav(DiskPath("m.wav"), MakeTestSignal(2, 44100, 40000, 9), 2, 44100));
    // The reader opens the probe directly, without the ring or the refills, so the expected
    // samples do not depend on them. They are copied out before the probe is freed.
    TSoundStream* probe = NewTestStream("m.wav");
    ASSERT_EQ(OpenStreamWave(probe, probe->file, probe->fileContainerPath), 0);
    const std::vector<int16_t> adpcmHeard = AsHeard(DecodeStreamData(*probe));
    FreeTestStream(probe);

    struct TCase {
        const char* file;
        int32_t loops;
        std::vector<int16_t> expected;
    };
    const TCase cases[] = {
        {"o.ogg", Times(2), Repeat({oggHeard, oggHeard})},
        {"m.wav", kOnce, adpcmHeard},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_FALSE(c.expected.empty());
        rig_.TakeCapture();
        const int32_t id = PlayStream(c.file, 1000, c.loops);
        // The vector counts the samples of both channels, so a millisecond is about 88 of them.
        TSoundRig::PlayFor(static_cast<uint32_t>(c.expected.size() / 88 + 1500));
        EXPECT_EQ(GetStreamStatus(id), 0);
        const std::vector<int16_t> capture = rig_.TakeCapture();
        const size_t start = FirstSound(capture);
        EXPECT_TRUE(HoldsAt(capture, start, c.expected));
        EXPECT_TRUE(IsSilentFrom(capture, start + c.expected.size()));
    }
}

TEST_F(SoundStreamTest, TheLoopFileFollowsOnTheSampleAfterTheFile) {
    const std::vector<int16_t> a = WriteSignal("intro.wav", 13230, 2);  // 0.3 s
    const std::vector<int16_t> b = WriteSignal("loop.wav", 30870, 3);   // 0.7 s
    struct TCase {
        const char* shows;
        int32_t loops;
        std::vector<int16_t> expected;
        bool endsThere;
    };
    const TCase cases[] = {
        {"endless: the file once, then the loop file again and again", kEndless, Repeat({a, b, b, b}), false},
        {"once: the loop file is never played", kOnce, a, true},
        {"twice: the file, then the loop file once", Times(2), Repeat({a, b}), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shows);
        rig_.TakeCapture();
        const int32_t id = PlayStreamWithLoop("intro.wav", "loop.wav", 1000, c.loops);
        // The longest expectation is 0.3 + 3 x 0.7 = 2.4 s, so 2.9 s leave half a second for the
        // start. The endless stream is still playing then, which is why nothing is checked after
        // its expected samples.
        TSoundRig::PlayFor(2900);
        const std::vector<int16_t> capture = rig_.TakeCapture();
        const size_t start = FirstSound(capture);
        EXPECT_TRUE(HoldsAt(capture, start, c.expected));
        if (c.endsThere) {
            EXPECT_TRUE(IsSilentFrom(capture, start + c.expected.size()));
        }
        // The endless one has played its first end: -1 until stopped.
        EXPECT_EQ(GetStreamStatus(id), c.endsThere ? 0 : -1);
        StopAllStreams();
    }
}

TEST_F(SoundStreamTest, AQueuedPairTakesOverWhenTheCurrentDataEnds) {
    const std::vector<int16_t> a = WriteSignal("a.wav", 22050, 4);     // 0.5 s
    const std::vector<int16_t> loop = WriteSignal("l.wav", 8820, 5);   // 0.2 s
    const std::vector<int16_t> next = WriteSignal("c.wav", 22050, 6);  // 0.5 s
    {
        SCOPED_TRACE("an endless file plays to the end of what was read, then the queued file once");
        rig_.TakeCapture();
        const int32_t id = PlayStream("a.wav", 1000, kEndless);
        OpenedAt(id);
        TSoundRig::PlayFor(700);
        EXPECT_EQ(GetStreamStatus(id), -1) << "past its first end";
        QueueStream(id, "c.wav", "", kOnce);
        EXPECT_EQ(GetStreamStatus(id), 1) << "queuing clears the end";
        // The ring runs ahead of the sink: the switch comes when the reading
        // reaches an end of a.wav, and its end time is when that has played.
        while (FindStream(id)->queuedFile[0]) TSoundRig::Step();
        const uint32_t oldDataEnds = static_cast<uint32_t>(FindStream(id)->endTime);
        RunStreamThreadUntil(oldDataEnds - 20);
        EXPECT_EQ(GetStreamStatus(id), 1);
        RunStreamThreadUntil(oldDataEnds + 150);
        EXPECT_EQ(GetStreamStatus(id), -1) << "the old data has played out";
        RunStreamThreadUntil(oldDataEnds + 800);
        EXPECT_EQ(GetStreamStatus(id), 0);
        const std::vector<int16_t> capture = rig_.TakeCapture();
        // How many passes the ring had read ahead is not fixed, so they are counted. Playing was
        // already in the second pass when the pair was queued, and reading runs ahead of playing,
        // hence at least 3.
        size_t at = FirstSound(capture);
        int passes = 0;
        while (HoldsAt(capture, at, a)) {
            at += a.size();
            ++passes;
        }
        EXPECT_GE(passes, 3);
        EXPECT_TRUE(HoldsAt(capture, at, next));
        EXPECT_TRUE(IsSilentFrom(capture, at + next.size()));
    }
    {
        SCOPED_TRACE("a loop file not yet in use comes first");
        rig_.TakeCapture();
        const int32_t id = PlayStreamWithLoop("a.wav", "l.wav", 1000, kEndless);
        // The queued file does not cut in: a.wav, the loop file once and then c.wav make 1.2 s in
        // all.
        QueueStream(id, "c.wav", "", kOnce);
        TSoundRig::PlayFor(2500);
        EXPECT_EQ(GetStreamStatus(id), 0);
        const std::vector<int16_t> capture = rig_.TakeCapture();
        const size_t start = FirstSound(capture);
        EXPECT_TRUE(HoldsAt(capture, start, Repeat({a, loop, next})));
        EXPECT_TRUE(IsSilentFrom(capture, start + a.size() + loop.size() + next.size()));
    }
}

TEST_F(SoundStreamTest, AQueuedFileThatCannotBeReadEndsTheStreamInsteadOfSilenceForEver) {
    WriteSignal("a.wav", 8820, 4);
    WriteLoose("c.ogg", "not an ogg file");
    const int32_t id = PlayStream("a.wav", 1000, kEndless);
    OpenedAt(id);
    // A WAV stream reads its queued pair as WAV: an Ogg name cannot follow.
    QueueStream(id, "c.ogg", "", kOnce);
    // Ends once what the ring read ahead has played.
    TSoundRig::PlayFor(3000);
    EXPECT_EQ(GetStreamStatus(id), 0);
    const std::vector<std::string> reports = TakeStreamReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], platform::FromUtf8("ファイル[c.ogg]が発見できませんでした。"));
}

TEST_F(SoundStreamTest, FadesFollowTheirCurveAtEachRound) {
    WriteSignal("a.wav", 44100, 7);
    struct TCase {
        const char* shows;
        int32_t startVolume;
        int32_t target;
        int32_t ms;
        bool fadeOut;
    };
    const TCase cases[] = {
        {"down to silence", 1000, 0, 1000, false},
        {"up from a set volume", 200, 800, 500, false},
        {"a fade-out stops the stream at its end", 1000, 0, 600, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shows);
        const int32_t id = PlayStream("a.wav", 1000, kEndless);
        OpenedAt(id);
        // The set volume needs time to reach the buffer before the fade starts from it.
        if (c.startVolume != 1000) {
            SetStreamVolume(id, c.startVolume);
            TSoundRig::PlayFor(200);
        }
        // The fade starts between two rounds, at an instant of our choosing.
        TSoundRig::PlayFor(37);
        const uint32_t start = platform::GetTickMs();
        if (c.fadeOut)
            FadeOutStream(id, c.target, c.ms);
        else
            FadeStream(id, c.target, c.ms);
        int32_t last = BufferVolume(id);
        int rounds = 0;
        // The 300 ms past the fade's end leave time for the round that finishes it and keep the
        // loop bounded if none does.
        while (FindStream(id) && platform::GetTickMs() - start < static_cast<uint32_t>(c.ms) + 300) {
            TSoundRig::Step();
            // One stream: the work on it is the step followed by a round's sleep.
            if (GetStreamThreadWakeTick() - platform::GetTickMs() != kStreamRoundMs || !FindStream(id))
                continue;
            // A round can come after the fade's end, where the elapsed time counts as the full
            // duration.
            const int64_t elapsed = std::min<int64_t>(platform::GetTickMs() - start, c.ms);
            // From 200 to 800 in 500 ms, 250 ms in gives 200 + 600 x 250 / 500 = 500, which
            // converts to -602.
            const int32_t volume =
                static_cast<int32_t>(c.startVolume + (c.target - c.startVolume) * elapsed / c.ms);
            int32_t expected = VolumeToAttenuation(volume, 1000);
            // Setting the value a buffer has moves it by one hundredth.
            if (expected == last) expected = expected - 1 < -10000 ? expected + 1 : expected - 1;
            EXPECT_EQ(BufferVolume(id), expected) << "at " << elapsed << " ms";
            last = BufferVolume(id);
            ++rounds;
            if (elapsed >= c.ms) break;
        }
        // Guards against a loop that compared nothing: with 110 ms allowed for a round, a fade of
        // 1000 ms must show at least 8.
        EXPECT_GE(rounds, c.ms / 110 - 1);
        if (c.fadeOut) {
            EXPECT_EQ(GetStreamStatus(id), 0);
        } else {
            EXPECT_NE(GetStreamStatus(id), 0) << "a fade alone never stops";
            const TSoundStream* stream = FindStream(id);
            ASSERT_NE(stream, nullptr);
            // A start of 0 marks that no fade is running, and the volume must have landed exactly
            // on the target.
            EXPECT_EQ(stream->fadeStart, 0);
            EXPECT_EQ(stream->volume, c.target);
        }
        StopAllStreams();
    }
}

TEST_F(SoundStreamTest, AFadeOverTheLongestDurationStaysOnItsLine) {
    WriteSignal("a.wav", 4410, 8);
    const int32_t id = PlayStream("a.wav", 1000, kEndless);
    OpenedAt(id);
    FadeStream(id, 0, 0x7FFFFFFF);
    // 2e9 ms on, 1000 x 2e9 is far past 32 bits; the line gives
    // 1000 - 1000 x 2e9 / (2^31 - 1) = 69.
    platform::HeadlessAudioSetCapture(false);
    // One jump instead of many steps, with the capture off so that the samples of 2e9 ms are not
    // gathered.
    platform::AdvanceVirtualClock(2000000000u);
    TSoundRig::Step();  // the round starts
    TSoundRig::Step();  // and works on the stream
    const TSoundStream* stream = FindStream(id);
    ASSERT_NE(stream, nullptr);
    // The start is kept as a signed value, so it is taken back to unsigned; the difference then
    // holds even across a wrap of the tick count.
    const uint32_t elapsed = platform::GetTickMs() - static_cast<uint32_t>(stream->fadeStart);
    EXPECT_EQ(stream->volume, static_cast<int32_t>(1000 - 1000LL * elapsed / 0x7FFFFFFF));
    EXPECT_GT(stream->volume, 0);
    EXPECT_LT(stream->volume, 100);
}

TEST_F(SoundStreamTest, PauseAndResumeKeepThePosition) {
    const std::vector<int16_t> a = WriteSignal("a.wav", 88200, 9);  // 2 s
    const int32_t id = PlayStream("a.wav", 1000, kOnce);
    OpenedAt(id);
    TSoundRig::PlayFor(500);
    PauseStream(id);
    TSoundRig::PlayFor(600);
    EXPECT_EQ(GetStreamStatus(id), 1) << "a paused stream still plays as far as scripts see";
    ResumeStream(id);
    TSoundRig::PlayFor(2500);
    EXPECT_EQ(GetStreamStatus(id), 0);
    const std::vector<int16_t> capture = rig_.TakeCapture();
    // The signal holds no zero sample: without the silent frames of the
    // pause, the sink holds the file once, whole and in order.
    std::vector<int16_t> sounding;
    size_t first = capture.size();
    size_t last = 0;
    for (size_t i = 0; i + 1 < capture.size(); i += 2) {
        if (capture[i] == 0 && capture[i + 1] == 0) continue;
        first = std::min(first, i);
        last = i;
        sounding.push_back(capture[i]);
        sounding.push_back(capture[i + 1]);
    }
    EXPECT_EQ(sounding, a);
    // The span from the first sounding sample to the last, less the file's own samples, is the
    // silence between; halving turns samples into frames. The pause lasts 600 ms, or 26460 frames,
    // and the limits of 500 and 750 ms allow for the moments at which pausing and resuming take
    // hold.
    const size_t gapFrames = (last + 2 - first - a.size()) / 2;
    EXPECT_GE(gapFrames, 44100u * 500 / 1000);
    EXPECT_LE(gapFrames, 44100u * 750 / 1000);
}

TEST_F(SoundStreamTest, StatusFollowsEachState) {
    WriteSignal("short.wav", 4410, 10);  // 0.1 s
    WriteSignal("long.wav", 88200, 11);  // 2 s
    {
        SCOPED_TRACE("stopped before the thread saw it: freed unopened, without a report");
        const int before = platform::CountMixerBuffers();
        // No step runs between the two calls, so the thread has not opened the stream. The status
        // must be 0 at once, while the record is looked for after steps have run.
        const int32_t id = PlayStream("long.wav", 1000, kOnce);
        StopStream(id);
        EXPECT_EQ(GetStreamStatus(id), 0);
        TSoundRig::PlayFor(300);
        EXPECT_EQ(FindStream(id), nullptr);
        EXPECT_EQ(platform::CountMixerBuffers(), before);
        EXPECT_TRUE(TakeStreamReports().empty());
    }
    {
        SCOPED_TRACE("endless: 1, then -1 past its first end; cleared back to 1");
        const int32_t id = PlayStream("short.wav", 1000, kEndless);
        EXPECT_EQ(GetStreamStatus(id), 1);
        OpenedAt(id);
        EXPECT_EQ(GetStreamStatus(id), 1);
        TSoundRig::PlayFor(400);
        EXPECT_EQ(GetStreamStatus(id), -1);
        ClearStreamEnd(id);
        EXPECT_EQ(GetStreamStatus(id), 1);
        // The end time stays where it was: the next round finds it passed.
        TSoundRig::PlayFor(120);
        EXPECT_EQ(GetStreamStatus(id), -1);
        StopStream(id);
        EXPECT_EQ(GetStreamStatus(id), 0);
    }
    {
        SCOPED_TRACE("a fade-out of 0 ms stops at the next round");
        const int32_t id = PlayStream("long.wav", 1000, kOnce);
        OpenedAt(id);
        FadeOutStream(id, 0, 0);
        // The status drops to 0 in the call itself, before another step has run; the record is
        // gone after the next round.
        EXPECT_EQ(GetStreamStatus(id), 0);
        TSoundRig::PlayFor(120);
        EXPECT_EQ(FindStream(id), nullptr);
    }
    {
        SCOPED_TRACE("a paused stream's stop time runs on: it is freed while paused");
        // All of it is read at the start: its stop time is 500 ms on.
        WriteSignal("half.wav", 22050, 12);
        const int32_t id = PlayStream("half.wav", 1000, kOnce);
        OpenedAt(id);
        PauseStream(id);
        TSoundRig::PlayFor(150);
        ASSERT_NE(FindStream(id), nullptr);
        // 150 ms cover a round, after which the request has become the paused state, -1.
        EXPECT_EQ(FindStream(id)->pauseState, -1);
        // 150 + 500 ms are past the stop time, although the buffer stood still meanwhile.
        TSoundRig::PlayFor(500);
        EXPECT_EQ(GetStreamStatus(id), 0);
        EXPECT_EQ(FindStream(id), nullptr);
    }
    {
        SCOPED_TRACE("ids 0 and unknown ids are no-ops");
        // Streams that play have ids above 0, so 0 can stand for no stream.
        EXPECT_EQ(GetStreamStatus(0), 0);
        EXPECT_EQ(GetStreamStatus(987654), 0);
        StopStream(0);
        PauseStream(987654);
        FadeOutStream(0, 0, 10);
        SetStreamVolume(987654, 5);
    }
    {
        SCOPED_TRACE("StopAllStreams returns with every stream freed");
        for (int k = 0; k < 5; ++k) PlayStream("long.wav", 1000, kEndless);
        TSoundRig::PlayFor(150);
        // No step follows the call, so the freeing must be complete when it returns.
        StopAllStreams();
        EXPECT_EQ(CountStreams(), 0);
    }
}

TEST_F(SoundStreamTest, UnplayableFormatsEndAtOnceWithSilence) {
    struct TCase {
        const char* shows;
        std::string fmt;
    };
    // The ADPCM extra bytes agree with the block size, so the size alone makes that format
    // unplayable: of a stereo block's 9000 bytes 14 are header, the other 8986 hold one frame
    // each, and the header itself carries two, which gives 8988 = 9000 - 12.
    const TCase cases[] = {
        {"IEEE float data has no decoder", MakeFmtBody(3, 2, 44100, 352800, 8, 32)},
        {"an ADPCM block larger than a refill unit",
         MakeFmtBody(2, 2, 44100, 44100, 9000, 4, true, MsAdpcmExtra(9000 - 12))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shows);
        // The data bytes are not zero, so any of them reaching the sink would break the silence
        // check.
        WriteLoose("odd.wav", MakeRiff({{"fmt ", c.fmt}, {"data", std::string(180000, '\x55')}}));
        rig_.TakeCapture();
        const int32_t id = PlayStream("odd.wav", 1000, kEndless);
        // The first refill writes two units of silence (0.4 s) and no data.
        TSoundRig::PlayFor(650);
        EXPECT_EQ(GetStreamStatus(id), 0);
        EXPECT_EQ(CountStreams(), 0);
        const std::vector<int16_t> capture = rig_.TakeCapture();
        EXPECT_TRUE(IsSilentFrom(capture, 0));
    }
}

TEST_F(SoundStreamTest, ManyStreamsEachGetTheirRefillAndNeverRunDry) {
    WriteSignal("long.wav", 132300, 12);  // 3 s
    // Mixing 32 buffers would only be summed and clipped; the cursors move
    // the same without it.
    platform::HeadlessAudioSetCapture(false);
    constexpr int kStreams = 32;
    // Follows one stream's ring: the tick at which its buffer was first seen, the last write
    // cursor, and the total of bytes written, which unlike the cursor does not wrap.
    struct TWatch {
        int32_t id;
        uint32_t opened = 0;
        uint32_t lastWrite = 0;
        int64_t written = 0;
    };
    std::vector<TWatch> watches;
    for (int k = 0; k < kStreams; ++k) watches.push_back({PlayStream("long.wav", 1000, kEndless)});
    const uint32_t begin = platform::GetTickMs();
    int64_t leastAhead = INT64_MAX;
    while (platform::GetTickMs() - begin < 12000) {
        TSoundRig::Step();
        const uint32_t now = platform::GetTickMs();
        for (TWatch& w : watches) {
            const TSoundStream* stream = FindStream(w.id);
            ASSERT_NE(stream, nullptr);
            if (!stream->buffer) continue;
            if (w.opened == 0) {
                // At the first sight of the buffer, what the opening has written is the starting
                // total.
                w.opened = now;
                w.lastWrite = stream->writePosition;
                w.written = stream->writePosition;
                continue;
            }
            // The cursor wraps, so its advance is taken modulo the ring: in a ring of 100 bytes,
            // going from 90 to 10 adds 20. One step must write less than a whole ring, or that
            // round would go uncounted.
            w.written += (stream->writePosition + kStreamRingBytes - w.lastWrite) % kStreamRingBytes;
            w.lastWrite = stream->writePosition;
            // Bytes the buffer has played since it started.
            const int64_t played = static_cast<int64_t>(now - w.opened) * 176400 / 1000;
            leastAhead = std::min(leastAhead, w.written - played);
        }
    }
    // A stream that was not opened adds nothing to the least lead, so it would go unnoticed
    // without this.
    for (const TWatch& w : watches) EXPECT_NE(w.opened, 0u);
    // Always more written than played: the ring never ran dry.
    EXPECT_GT(leastAhead, 0);
}

TEST_F(SoundStreamTest, MissingFilesAreReportedByTheMainThreadNotTheStreamThread) {
    const int32_t id = PlayStream("nothere.wav", 1000, kOnce);
    ASSERT_GT(id, 0);
    TSoundRig::PlayFor(150);
    EXPECT_EQ(GetStreamStatus(id), 0);
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty()) << "the thread's step shows no box";
    ShowStreamReports();
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    // The text is searched for, not compared whole, so the box may hold more than the report.
    EXPECT_NE(platform::HeadlessShownBoxes()[0].find("ファイル[nothere.wav]が発見できませんでした。"),
              std::string::npos);
    ShowStreamReports();
    EXPECT_EQ(platform::HeadlessShownBoxes().size(), 1u) << "each report once";
}

struct TCompressCase {
    const char* shows;
    std::vector<int16_t> samples;
    std::vector<int16_t> expected;
};

std::vector<int16_t> Rising(int16_t first, size_t count) {
    std::vector<int16_t> run(count);
    // Rising(1, n) holds i + 1 at index i, so Rising(257, 256) is exactly samples 256 to 511 of
    // the flat run. Its values stay above zero, which gives the flat case no crossing.
    for (size_t i = 0; i < count; ++i) run[i] = static_cast<int16_t>(first + static_cast<int>(i));
    return run;
}

TEST(VoiceSpeedUp, KeepsEverySecondStretchCutAtFallingZeroCrossings) {
    // Without a crossing the cuts fall at 256: drop 256, keep 256, ...
    std::vector<int16_t> flat = Rising(1, 1024);
    // A steep fall from 500 to -500 at 300..301 moves the first cut behind it.
    std::vector<int16_t> crossing = Rising(1, 1280);
    // This falls by 1000, against 20 for the one at 280. The kept stretch starts at 301, the first
    // sample below zero, and runs for 256 samples, to 556.
    crossing[300] = 500;
    crossing[301] = -500;
    crossing[280] = 10;  // a gentler crossing before it does not win
    crossing[281] = -10;
    const TCompressCase cases[] = {
        {"fewer than 512 samples give nothing", Rising(1, 511), {}},
        {"no crossing: samples 256 to 511 of 1024", flat, Rising(257, 256)},
        {"the steepest crossing cuts", crossing,
         std::vector<int16_t>(crossing.begin() + 301, crossing.begin() + 301 + 256)},
    };
    for (const TCompressCase& c : cases) {
        SCOPED_TRACE(c.shows);
        // Room for the whole input and one sample more; the returned count then decides how much
        // is compared.
        std::vector<int16_t> out(c.samples.size() + 1);
        const size_t kept = CompressVoiceSamples(c.samples.data(), c.samples.size(), out.data());
        out.resize(kept);
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(SoundStreamTest, ASpeedUpVoicePlaysAboutHalfItsSamples) {
    std::vector<int16_t> mono(44100);
    // A square wave of 50 samples up and 50 down: it falls through zero every 100 samples, which
    // gives the cuts crossings to choose from, and it holds no zero sample, so a non-zero frame in
    // the capture is a sounding one.
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<int16_t>(((i / 50) % 2 == 0) ? 8000 : -8000);
    WriteLoose("v.wav", MakePcmWav(1, 16, 44100, SampleBytes(mono)));
    SetNextStreamSpeedUp();
    const int32_t fast = PlayStream("v.wav", 1000, kOnce);
    const int32_t plain = PlayStream("v.wav", 1000, kOnce);
    EXPECT_EQ(FindStream(fast)->speedUp, 1);
    EXPECT_EQ(FindStream(plain)->speedUp, 0) << "the flag is for the next stream only";
    // Stopped before any step has run, so the capture holds the fast stream alone.
    StopStream(plain);
    rig_.TakeCapture();
    TSoundRig::PlayFor(2000);
    const std::vector<int16_t> capture = rig_.TakeCapture();
    size_t soundingFrames = 0;
    for (size_t i = 0; i + 1 < capture.size(); i += 2)
        if (capture[i] != 0) ++soundingFrames;
    // The full second is 44100 frames. The cuts move with the crossings, so 40 to 60 percent of
    // it, 17640 to 26460 frames, counts as about half.
    EXPECT_GT(soundingFrames, 44100u * 40 / 100);
    EXPECT_LT(soundingFrames, 44100u * 60 / 100);
}

}  // namespace
