// The movie player and built-ins on the headless window, sink and clock:
// decoded colours, where the movie is found, damaged and foreign files, the
// waits and their skip, both player choices, hiding, and texture movies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "engine/archives.h"
#include "engine/skip_modes.h"
#include "engine/threads.h"
#include "platform/headless/headless_control.h"
#include "platform/path_resolver.h"
#include "platform/window.h"
#include "shell/services/main_window.h"
#include "shell/services/registry.h"
#include "sound/movie.h"
#include "sound/movie_builtins.h"
#include "sound/movie_decoder.h"
#include "sound/sound_reset.h"
#include "stream_rig.h"
#include "tests/engine/builtin_call_fixture.h"
#include "tests/support/movie_fixture.h"
#include "tests/support/scratch.h"
#include "tools/archive_packer.h"

namespace {

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;
// Codec tolerance per channel for a flat colour.
constexpr int kTolerance = 20;

// red, green, blue for 200 ms each: 600 ms with a 440 Hz tone (the pictures
// start 11 ms after the sound, as the muxer lays them out).
const std::string& ThreeColourMovie() {
    static const std::string bytes = [] {
        TMovieFixture f;
        f.colours = ColourRun({kRed, kGreen, kBlue}, 5);
        return MakeMovieFixture(f);
    }();
    return bytes;
}

// b | g << 8 | r << 16 (client pixels) or r | g << 8 | b << 16 (colours).
bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > kTolerance)
            return false;
    return true;
}
uint32_t ClientColour(uint32_t colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}
// A 24-bit (b, g, r) pixel as a colour.
uint32_t PixelColour(const uint8_t* p) { return p[2] | (p[1] << 8) | (static_cast<uint32_t>(p[0]) << 16); }

// Texture pages kept by the test in place of the graphics layer.
struct TTestPage {
    int width;
    int height;
    std::vector<uint8_t> bits;
};
std::map<uint32_t, TTestPage> TestPages;
uint32_t NextPage = 100;
uint32_t NewTestPage(int width, int height) {
    TestPages[NextPage] = TTestPage{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * 3 * height)};
    return NextPage++;
}
bool TestPagePixels(uint32_t page, int width, int height, uint8_t** bits, int* stride) {
    auto it = TestPages.find(page);
    if (it == TestPages.end() || it->second.width != width || it->second.height != height) return false;
    *bits = it->second.bits.data();
    *stride = width * 3;
    return true;
}
void FreeTestPage(uint32_t page) { TestPages.erase(page); }

// One call of a waiting built-in whose arguments are on the stack: 1 while
// it waits (the arguments stay for the next call), 0 once it has ended.
int CallWaiting(const char* name, int argumentCount) {
    uint32_t selectors[2];
    GetBuiltinSelectors(name, selectors);
    bool retry = false;
    DispatchBuiltin(selectors[0], argumentCount, 1, &retry);
    return retry ? 1 : 0;
}

class MovieTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        RegisterMovieBuiltins();
        ResetArchives();
        root_ = MakeScratchFolder(LUMETO_BINARY_DIR "/test-scratch", "movies");
        ASSERT_FALSE(root_.empty());
        game_ = root_ + "/game";
        std::filesystem::create_directories(game_ + "/movie");
        SetDataDir(platform::DiskPathToEngine(game_).c_str());
        ASSERT_FALSE(ThreeColourMovie().empty());
        ASSERT_TRUE(WriteWholeFile(game_ + "/movie/m.mpg", ThreeColourMovie()));
        rig_.Start();
        platform::TWindowDesc desc;
        desc.caption = "movie";
        desc.clientWidth = 320;
        desc.clientHeight = 240;
        window_ = platform::CreateWindow(desc);
        ASSERT_NE(window_, platform::kNoWindow);
        SetMainWindow(window_);
        WriteProgramRegInt("MoviePlayMethod", 2);
        WriteProgramRegInt("AbnormalMovieTerminateFlg", 0);
        GetMovieHooks() = TMovieHooks{};
        TestPages.clear();
    }
    void TearDown() override {
        CloseMovie();
        GetMovieHooks() = TMovieHooks{};
        SetMainWindow(platform::kNoWindow);
        platform::DestroyWindow(window_);
        ResetSound();
        rig_.Stop();
        ResetArchives();
        std::filesystem::remove_all(root_);
        BuiltinCallFixture::TearDown();
    }
    // The clock moves on; the movie shows what is due.
    static void Advance(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            platform::AdvanceVirtualClock(10);
            ServeMovie();
        }
    }
    uint32_t Pixel(int x, int y) const { return platform::HeadlessClientPixel(window_, x, y); }
    void Fill(uint32_t colour) const { platform::FillClientRect(window_, platform::TRect{0, 0, 320, 240}, colour); }
    // Sound is left alone, so the rig's sink keeps capturing.
    int PlayAt(const char* name, int x, int y) {
        return CallInt("movie_play", {Text(name), Int(0), Int(x), Int(y), Int(64), Int(48)});
    }

    TSoundRig rig_;
    std::string root_;
    std::string game_;
    TWindowHandle window_ = platform::kNoWindow;
};

TEST_F(MovieTest, DecodedPicturesShowTheColoursDrawnWhereverTheFileLies) {
    std::vector<TPackFile> files = {{"clip.mpg", ThreeColourMovie()}};
    ASSERT_TRUE(WriteArchive(game_ + "/arc.arc", TPackFormat::kV3, files));
    ASSERT_GE(RegisterArchive("arc", 0), 1);
    ASSERT_TRUE(WriteDataFolder(game_ + "/folder", {{"inner.mpg", ThreeColourMovie()}}));
    ASSERT_EQ(RegisterArchive("folder", 0), 0);
    ASSERT_TRUE(WriteWholeFile(game_ + "/loose.mpg", ThreeColourMovie()));
    for (const char* name : {"loose.mpg", "inner.mpg", "clip.mpg"}) {
        TMovieDecoder* d = OpenMovieDecoder(name, true);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(GetMovieWidth(d), 64);
        EXPECT_EQ(GetMovieHeight(d), 48);
        EXPECT_TRUE(MovieHasAudio(d));
        std::vector<uint8_t> picture(64 * 48 * 3);
        // Each row: the movie time and the colour due then.
        const struct {
            int64_t ms;
            uint32_t colour;
        } rows[] = {{0, kRed}, {150, kRed}, {250, kGreen}, {390, kGreen}, {450, kBlue}, {590, kBlue}};
        for (const auto& row : rows) {
            ASSERT_TRUE(DecodeMovieVideo(d, row.ms, picture.data(), 64, 48, 64 * 3)) << name << " " << row.ms;
            for (const int offset : {0, (24 * 64 + 32) * 3, (47 * 64 + 63) * 3})
                EXPECT_TRUE(Near(PixelColour(&picture[offset]), row.colour))
                    << name << " at " << row.ms << " ms: " << std::hex << PixelColour(&picture[offset]);
        }
        // Nothing new is due later in the same picture's time.
        EXPECT_FALSE(DecodeMovieVideo(d, 595, picture.data(), 64, 48, 64 * 3));
        // The tone: about 440 crossings of zero upward per second.
        std::vector<int16_t> sound(44100 * 2);
        const size_t got = ReadMovieAudio(d, reinterpret_cast<uint8_t*>(sound.data()), sound.size() * 2);
        ASSERT_GT(got, 44100u * 2);  // more than half a second
        int crossings = 0;
        const size_t frames = got / 4;
        for (size_t k = 2000; k + 1 < frames; ++k) crossings += sound[2 * k] < 0 && sound[2 * k + 2] >= 0;
        EXPECT_NEAR(crossings * 44100.0 / static_cast<double>(frames - 2000), 440.0, 15.0);
        CloseMovieDecoder(d);
    }
}

TEST_F(MovieTest, DamagedAndForeignFilesAreNotOpened) {
    // Lists that name a real movie on disk: opened, they would play it.
    const std::string target = game_ + "/movie/m.mpg";
    const struct {
        const char* name;
        std::string bytes;
        const char* shows;
    } rows[] = {
        {"noise.mpg", std::string(4096, '\x5a'), "bytes that are no movie"},
        {"half.mpg", ThreeColourMovie().substr(0, 60), "a movie cut off in its header"},
        {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile:" + target + "\n#EXT-X-ENDLIST\n",
         "a playlist naming another file"},
        {"list.ffconcat", "ffconcat version 1.0\nfile '" + target + "'\n", "a concat list naming another file"},
        {"empty.mpg", "", "an empty file"},
        {"raw.y4m", "YUV4MPEG2 W16 H16 F25:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(16 * 16 * 3 / 2, '\x40'),
         "a container outside the ones movies come in"},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(WriteWholeFile(game_ + "/" + row.name, row.bytes));
        TMovieDecoder* d = OpenMovieDecoder(row.name, true);
        EXPECT_EQ(d, nullptr) << row.shows;
        CloseMovieDecoder(d);
    }
    EXPECT_EQ(OpenMovieDecoder("absent.mpg", true), nullptr);
}

TEST_F(MovieTest, MoviePlayShowsTheFramesOnTheClockAndTheWaitEndsAtTheEnd) {
    Fill(0xFFFFFF);
    EXPECT_EQ(PlayAt("m.mpg", 16, 8), 0);
    EXPECT_EQ(IsMovieOpen(), 1);
    EXPECT_EQ(ReadProgramRegInt("AbnormalMovieTerminateFlg", -1), 0);
    const uint32_t start = platform::GetTickMs();
    Advance(100);
    EXPECT_TRUE(Near(Pixel(48, 32), ClientColour(kRed))) << std::hex << Pixel(48, 32);
    // Outside the rectangle the picture is untouched.
    EXPECT_EQ(Pixel(8, 4), 0xFFFFFFu);
    EXPECT_EQ(Pixel(16 + 64, 8 + 48), 0xFFFFFFu);
    Advance(200);
    EXPECT_TRUE(Near(Pixel(48, 32), ClientColour(kGreen))) << std::hex << Pixel(48, 32);
    Advance(200);
    EXPECT_TRUE(Near(Pixel(48, 32), ClientColour(kBlue))) << std::hex << Pixel(48, 32);
    // movie_wait(0) waits for the end, whatever the event flags say.
    CurrentThread->eventFlagA = 1;
    uint32_t ended = 0;
    const int depth = Depth();
    PushInt(0);
    for (int k = 0; k < 200 && ended == 0; ++k) {
        if (CallWaiting("movie_wait", 1) == 0) ended = platform::GetTickMs();
        else Advance(10);
    }
    EXPECT_EQ(Depth(), depth);
    ASSERT_NE(ended, 0u);
    EXPECT_GE(ended - start, 600u);
    EXPECT_LE(ended - start, 700u);
    EXPECT_EQ(CurrentThread->eventFlagA, 0u);
    EXPECT_EQ(CallInt("movie_stat", {}), 0);
    // The sink held the tone while the movie played.
    const std::vector<int16_t> capture = TSoundRig::TakeCapture();
    int crossings = 0;
    int64_t energy = 0;
    for (size_t k = 0; k + 2 < capture.size(); k += 2) {
        crossings += capture[k] < 0 && capture[k + 2] >= 0;
        energy += std::abs(capture[k]);
    }
    ASSERT_GT(capture.size(), 44100u);
    EXPECT_GT(energy / static_cast<int64_t>(capture.size() / 2), 3000);
    EXPECT_NEAR(crossings, 440 * 0.6, 40);
    CallInt("movie_stop", {});
    EXPECT_EQ(IsMovieOpen(), 0);
}

TEST_F(MovieTest, ASkippableWaitEndsAtAnEventFlagAndTheMovieGoesOn) {
    PlayAt("m.mpg", 0, 0);
    Advance(50);
    // The default is skippable; without a flag it waits.
    EXPECT_EQ(CallWaiting("movie_wait", 0), 1);
    EXPECT_NE(CurrentFrame->wakeTick, 0u);
    for (uint32_t TScriptThread::*flag :
         {&TScriptThread::eventFlagA, &TScriptThread::eventFlagB, &TScriptThread::eventFlagC}) {
        PushInt(1);
        EXPECT_EQ(CallWaiting("movie_wait", 1), 1);
        CurrentThread->*flag = 1;
        EXPECT_EQ(CallWaiting("movie_wait", 1), 0);
        EXPECT_EQ(CurrentFrame->wakeTick, 0u);
        EXPECT_EQ(CurrentThread->*flag, 0u);
    }
    EXPECT_EQ(CallInt("movie_stat", {}), 1);
}

TEST_F(MovieTest, AMissingMovieIsReportedAndLeavesTheFlagDown) {
    platform::HeadlessClearShownBoxes();
    EXPECT_EQ(PlayAt("nothing", 0, 0), 0);
    EXPECT_EQ(BoxesContaining("movie_play : ムービーファイル[nothing]が存在しません"), 1);
    EXPECT_EQ(ReadProgramRegInt("AbnormalMovieTerminateFlg", -1), 0);
    EXPECT_EQ(IsMovieOpen(), 0);
    EXPECT_EQ(CallInt("movie_texture_play", {Text("nothing2")}), 0);
    EXPECT_EQ(BoxesContaining("movie_texture_play : ムービーファイル[nothing2]が存在しません"), 1);
    // A damaged file plays as a movie that has already ended.
    ASSERT_TRUE(WriteWholeFile(game_ + "/bad.mpg", std::string(2048, '\x11')));
    EXPECT_EQ(PlayAt("bad.mpg", 0, 0), 0);
    EXPECT_EQ(CallInt("movie_stat", {}), 0);
    // A player that crashed last time leaves the flag up: nothing plays.
    WriteProgramRegInt("AbnormalMovieTerminateFlg", 1);
    PlayAt("m.mpg", 0, 0);
    EXPECT_EQ(IsMovieOpen(), 0);
}

TEST_F(MovieTest, TheWindowedPlayerReplaysRepeatsAndPlaysRanges) {
    WriteProgramRegInt("MoviePlayMethod", 1);
    PlayAt("m.mpg", 0, 0);
    Advance(700);
    EXPECT_EQ(CallInt("movie_stat", {}), 0);
    // A second play without a stop plays the first movie again.
    PlayAt("other-name-never-opened", 0, 0);
    EXPECT_EQ(BoxesContaining("other-name-never-opened"), 1);
    ASSERT_TRUE(WriteWholeFile(game_ + "/other.mpg", ThreeColourMovie()));
    PlayAt("other.mpg", 0, 0);
    EXPECT_EQ(CallInt("movie_stat", {}), 1);
    Advance(100);
    EXPECT_TRUE(Near(Pixel(32, 24), ClientColour(kRed)));
    // Repeat play starts over at its end.
    CallInt("movie_play_repeat", {Text("m.mpg"), Int(1), Int(0), Int(0), Int(64), Int(48)});
    Advance(700);
    EXPECT_EQ(CallInt("movie_stat", {}), 1);
    Advance(30);
    EXPECT_TRUE(Near(Pixel(32, 24), ClientColour(kRed))) << std::hex << Pixel(32, 24);
    // A range: from the green part to 350 ms.
    CallInt("movie_play_fromto", {Text("m.mpg"), Int(220), Int(350), Int(1), Int(0), Int(0), Int(64), Int(48)});
    Advance(20);
    EXPECT_TRUE(Near(Pixel(32, 24), ClientColour(kGreen))) << std::hex << Pixel(32, 24);
    Advance(150);
    EXPECT_EQ(CallInt("movie_stat", {}), 0);
}

TEST_F(MovieTest, TheDirectPlayerHasNoRepeatOrRangeAndOtherChoicesPlayNothing) {
    for (const char* builtin : {"movie_play_repeat", "movie_play_fromto"}) {
        std::vector<TArg> args = {Text("m.mpg")};
        if (std::string(builtin) == "movie_play_fromto") args = {Text("m.mpg"), Int(0), Int(300)};
        CallInt(builtin, args);
        EXPECT_EQ(IsMovieOpen(), 0) << builtin;
    }
    WriteProgramRegInt("MoviePlayMethod", 0);
    PlayAt("m.mpg", 0, 0);
    EXPECT_EQ(IsMovieOpen(), 0);
}

TEST_F(MovieTest, SkippingWithADecideTargetPassesMoviesByButNotARange) {
    WriteProgramRegInt("MoviePlayMethod", 1);
    uint8_t target = 0;
    CurrentFrame->eventTargetA = &target;
    SetSkipMode(kSkipModeForce);
    PlayAt("m.mpg", 0, 0);
    CallInt("movie_texture_play", {Text("m.mpg")});
    EXPECT_EQ(IsMovieOpen(), 0);
    CallInt("movie_play_fromto", {Text("m.mpg"), Int(0), Int(300), Int(0)});
    EXPECT_EQ(IsMovieOpen(), 1);
    SetSkipMode(kSkipModeOff);
    CallInt("movie_stop", {});
    // Without the target, skipping alone does not pass the movie by.
    CurrentFrame->eventTargetA = nullptr;
    SetSkipMode(kSkipModeForce);
    PlayAt("m.mpg", 0, 0);
    EXPECT_EQ(IsMovieOpen(), 1);
    SetSkipMode(kSkipModeOff);
}

TEST_F(MovieTest, HidingMovesTheMovieAwayUntilTheLastShow) {
    PlayAt("m.mpg", 0, 0);
    Advance(50);
    ASSERT_TRUE(Near(Pixel(32, 24), ClientColour(kRed)));
    HideMovie();
    HideMovie();
    Fill(0xFFFFFF);
    Advance(250);  // the green picture is due but not shown
    EXPECT_EQ(Pixel(32, 24), 0xFFFFFFu);
    ShowMovie();
    Advance(20);
    EXPECT_EQ(Pixel(32, 24), 0xFFFFFFu);
    ShowMovie();
    Advance(20);
    EXPECT_TRUE(Near(Pixel(32, 24), ClientColour(kGreen))) << std::hex << Pixel(32, 24);
    EXPECT_EQ(GetMovieHideCount(), 0);
}

TEST_F(MovieTest, TextureMoviesFillAPageLoopAndEnd) {
    GetMovieHooks() = TMovieHooks{
        .pageToWindowX = nullptr,
        .pageToWindowY = nullptr,
        .setIgnoreFocusLoss = nullptr,
        .newTexturePage = NewTestPage,
        .getTexturePagePixels = TestPagePixels,
        .freeTexturePage = FreeTestPage,
    };
    // Looping from 250 ms (green) to 500 ms.
    CallInt("movie_texture_play", {Text("m.mpg"), Int(1), Int(250), Int(500)});
    auto colourAt = [](uint32_t page) { return PixelColour(&TestPages.at(page).bits[(24 * 64 + 32) * 3]); };
    const uint32_t page = static_cast<uint32_t>(CallInt("movie_texture", {}));
    ASSERT_NE(page, 0u);
    EXPECT_EQ(TestPages.at(page).width, 64);
    EXPECT_TRUE(Near(colourAt(page), kGreen)) << std::hex << colourAt(page);
    platform::AdvanceVirtualClock(200);
    EXPECT_EQ(static_cast<uint32_t>(CallInt("movie_texture", {})), page);
    EXPECT_TRUE(Near(colourAt(page), kBlue)) << std::hex << colourAt(page);
    platform::AdvanceVirtualClock(60);  // past 500 - 250: back to 250 ms
    EXPECT_EQ(static_cast<uint32_t>(CallInt("movie_texture", {})), page);
    EXPECT_TRUE(Near(colourAt(page), kGreen)) << std::hex << colourAt(page);
    // Without loop the movie ends: 0, and the page is freed.
    CallInt("movie_texture_play", {Text("m.mpg"), Int(0)});
    EXPECT_EQ(TestPages.count(page), 0u);  // the new play closed the first
    const uint32_t once = static_cast<uint32_t>(CallInt("movie_texture", {}));
    ASSERT_NE(once, 0u);
    EXPECT_TRUE(Near(colourAt(once), kRed));
    platform::AdvanceVirtualClock(700);
    EXPECT_EQ(CallInt("movie_texture", {}), 0);
    EXPECT_EQ(TestPages.count(once), 0u);
    EXPECT_EQ(CallInt("movie_texture", {}), 0);
}

}  // namespace
