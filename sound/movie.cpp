// The movie players (see movie.h): the movie shown in the main window, the
// texture movie, their rectangles, hiding and timing, and their sound ring.
#include "sound/movie.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/debug_log.h"
#include "platform/time.h"
#include "platform/window.h"
#include "shell/services/main_window.h"
#include "sound/movie_decoder.h"
#include "sound/sound_device.h"
#include "sound/wave_format.h"

namespace {

// A hidden movie's rectangle lies this far to the left, so that placing and
// validating it touch nothing on screen.
constexpr int kHideShift = 5000;
// The sound ring: two seconds, kept filled one second ahead of play.
constexpr uint32_t kRingBytes = 2 * kMovieAudioRate * kMovieAudioFrameBytes;
constexpr uint32_t kLeadBytes = kMovieAudioRate * kMovieAudioFrameBytes;

struct TMovieRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int hideCount = 0;
};

// A movie playing (or ended) in the main window.
struct TWindowMovie {
    TMovieDecoder* decoder = nullptr;
    TMovieRect* rect = nullptr;
    uint32_t startTick = 0;
    int64_t fromMs = 0;
    int64_t toMs = -1;  // -1: to the end
    bool repeat = false;
    bool ended = false;
    // The last picture, at the size it was drawn.
    std::vector<uint8_t> picture;
    int pictureWidth = 0;
    int pictureHeight = 0;
    bool hasPicture = false;
    bool redraw = false;
    // The sound ring and how far it has been written and played.
    TSoundBufferNode* sound = nullptr;
    uint64_t written = 0;
    uint64_t played = 0;
    uint64_t soundEnd = 0;  // bytes of movie sound, once the decoder ran out
    bool soundEnded = false;
    bool soundDone = true;
    uint32_t lastCursor = 0;
};

struct TTextureMovie {
    TMovieDecoder* decoder = nullptr;
    uint32_t page = 0;
    int width = 0;
    int height = 0;
    uint32_t startTick = 0;
    int64_t startMs = 0;
    int64_t endMs = 0;
    int loop = 0;
};

TMovieHooks Hooks{};
int PlayMethod = 2;
int MciVolume = 1000;
int GraphVolume = 1000;
TMovieRect MciRect;
TMovieRect GraphRect;
TWindowMovie* MciMovie = nullptr;
TWindowMovie* GraphMovie = nullptr;
TTextureMovie* TextureMovie = nullptr;

int ToWindowX(int x) { return Hooks.pageToWindowX ? Hooks.pageToWindowX(x) : x; }
int ToWindowY(int y) { return Hooks.pageToWindowY ? Hooks.pageToWindowY(y) : y; }

platform::TRect MappedRect(const TMovieRect& r) {
    return platform::TRect{ToWindowX(r.x), ToWindowY(r.y), ToWindowX(r.x + r.width), ToWindowY(r.y + r.height)};
}

void Say(const char* notice) {
    std::fprintf(stderr, "%s\n", notice);
    DebugLog(notice);
}

void InvalidateMainWindow() {
    const TWindowHandle window = GetMainWindow();
    if (window != platform::kNoWindow) platform::InvalidateRect(window, nullptr);
}

// The movie's last picture into the client picture at its mapped rectangle,
// converted again when that rectangle changed size.
void DrawMovie(const TWindowMovie& movie) {
    const TWindowHandle window = GetMainWindow();
    if (window == platform::kNoWindow || !movie.hasPicture) return;
    const platform::TRect area = MappedRect(*movie.rect);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0 || area.right <= 0 || area.bottom <= 0) return;
    if (width != movie.pictureWidth || height != movie.pictureHeight) return;
    platform::TPixelSource source;
    source.pixels = movie.picture.data();
    source.width = width;
    source.height = height;
    source.stride = width * 3;
    source.bitsPerPixel = 24;
    platform::CopyToClient(window, source, 0, 0, width, height, area.left, area.top);
    platform::TPaint shown;
    shown.window = window;
    shown.update = area;
    platform::EndPaint(shown);
}

// Decodes the picture due at `ms` at the size of the mapped rectangle.
bool DecodeMoviePicture(TWindowMovie& movie, int64_t ms) {
    const platform::TRect area = MappedRect(*movie.rect);
    const int width = std::max(0, area.right - area.left);
    const int height = std::max(0, area.bottom - area.top);
    if (width != movie.pictureWidth || height != movie.pictureHeight) {
        movie.pictureWidth = width;
        movie.pictureHeight = height;
        movie.picture.assign(static_cast<size_t>(width) * height * 3, 0);
        movie.hasPicture = false;
    }
    if (width == 0 || height == 0) {
        // Nothing to draw into: the pictures are still consumed on time.
        uint8_t none[3];
        return DecodeMovieVideo(movie.decoder, ms, none, 0, 0, 3);
    }
    if (!DecodeMovieVideo(movie.decoder, ms, movie.picture.data(), width, height, width * 3)) return false;
    movie.hasPicture = true;
    return true;
}

void DropMovieSounds();
void FeedMovieSound(TWindowMovie& movie);

void StartMovieSound(TWindowMovie& movie, int volume) {
    if (movie.sound || !MovieHasAudio(movie.decoder) || InitSoundDevice() != 0) return;
    SetSoundDeviceReleaseHook(DropMovieSounds);
    TWaveFormat format;
    format.formatTag = 1;
    format.channels = kMovieAudioChannels;
    format.samplesPerSec = kMovieAudioRate;
    format.bitsPerSample = 16;
    format.blockAlign = kMovieAudioFrameBytes;
    format.avgBytesPerSec = kMovieAudioRate * kMovieAudioFrameBytes;
    std::vector<uint8_t> silence(kRingBytes, 0);
    movie.sound = NewSoundBuffer(silence.data(), kRingBytes, format);
    if (!movie.sound) return;
    movie.written = 0;
    movie.played = 0;
    movie.lastCursor = 0;
    movie.soundEnd = 0;
    movie.soundEnded = false;
    movie.soundDone = false;
    SetSoundBufferVolume(movie.sound, VolumeToAttenuation(volume, 1000));
    // The first second is in the ring before it starts playing.
    FeedMovieSound(movie);
    RestartSoundBuffer(movie.sound, 1);
}

// Keeps the ring one second ahead of its play cursor: movie sound while
// there is some, then silence, so the ring never plays old sound again.
void FeedMovieSound(TWindowMovie& movie) {
    if (!movie.sound) return;
    uint32_t play = 0;
    uint32_t write = 0;
    if (!GetSoundBufferPosition(movie.sound, &play, &write)) return;
    movie.played += (play + kRingBytes - movie.lastCursor) % kRingBytes;
    movie.lastCursor = play;
    // A cursor that ran past what was written has played silence or old
    // sound; continue from where it is.
    if (movie.played > movie.written) movie.written = movie.played;
    if (movie.soundEnded && movie.played >= movie.soundEnd) movie.soundDone = true;
    // Topped up in blocks of at least half the lead.
    const uint64_t ahead = movie.written - movie.played;
    if (ahead >= kLeadBytes / 2) return;
    const uint32_t bytes = static_cast<uint32_t>(kLeadBytes - ahead);
    std::vector<uint8_t> block(bytes, 0);
    if (!movie.ended) {
        const size_t got = ReadMovieAudio(movie.decoder, block.data(), bytes);
        if (got < bytes && !movie.soundEnded) {
            movie.soundEnded = true;
            movie.soundEnd = movie.written + got;
        }
    }
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    const uint32_t offset = static_cast<uint32_t>(movie.written % kRingBytes);
    if (!LockSoundBuffer(movie.sound, offset, bytes, &part1, &bytes1, &part2, &bytes2)) return;
    std::memcpy(part1, block.data(), std::min(bytes1, bytes));
    if (part2 && bytes1 < bytes) std::memcpy(part2, block.data() + bytes1, std::min(bytes2, bytes - bytes1));
    UnlockSoundBuffer(movie.sound, part1, bytes1, part2, bytes2);
    movie.written += bytes;
}

void StopMovieSound(TWindowMovie& movie) {
    movie.soundDone = true;
    if (!movie.sound) return;
    FreeSoundBuffer(movie.sound);
    movie.sound = nullptr;
}

void Restart(TWindowMovie& movie) {
    const bool sought = SeekMovie(movie.decoder, movie.fromMs);
    movie.startTick = platform::GetTickMs();
    movie.ended = !sought;
    if (movie.sound) {
        movie.soundEnded = false;
        movie.soundEnd = 0;
        movie.soundDone = false;
    }
}

void ServeWindowMovie(TWindowMovie& movie) {
    if (!movie.ended) {
        const int64_t ms = movie.fromMs + static_cast<uint32_t>(platform::GetTickMs() - movie.startTick);
        const int64_t due = movie.toMs >= 0 ? std::min(ms, movie.toMs) : ms;
        if (DecodeMoviePicture(movie, due)) movie.redraw = true;
        FeedMovieSound(movie);
        const bool pastRange = movie.toMs >= 0 && ms >= movie.toMs;
        const bool pastEnd =
            IsMovieVideoDone(movie.decoder) && ms >= GetMovieVideoEndMs(movie.decoder) && movie.soundDone;
        if (pastRange || pastEnd) {
            if (movie.repeat) {
                Restart(movie);
            } else {
                movie.ended = true;
                StopMovieSound(movie);
            }
        }
    }
    if (movie.redraw) {
        movie.redraw = false;
        DrawMovie(movie);
    }
}

TWindowMovie* StartWindowMovie(const char* name, TMovieRect* rect, int x, int y, int width, int height, int volume) {
    rect->x = x;
    rect->y = y;
    rect->width = width;
    rect->height = height;
    rect->hideCount = 0;
    TMovieDecoder* decoder = OpenMovieDecoder(name, true);
    if (!decoder) return nullptr;
    auto* movie = new TWindowMovie();
    movie->decoder = decoder;
    movie->rect = rect;
    movie->startTick = platform::GetTickMs();
    StartMovieSound(*movie, volume);
    return movie;
}

void FreeWindowMovie(TWindowMovie*& movie) {
    if (!movie) return;
    StopMovieSound(*movie);
    CloseMovieDecoder(movie->decoder);
    delete movie;
    movie = nullptr;
}

// Hiding moves the rectangle away; the erase brings the picture back where
// the movie was.
void HideRect(TMovieRect& rect) {
    if (++rect.hideCount != 1) return;
    rect.x -= kHideShift;
    InvalidateMainWindow();
}

bool ShowRect(TMovieRect& rect) {
    if (--rect.hideCount != 0) return false;
    rect.x += kHideShift;
    return true;
}

void ValidateWindowMovie(const TWindowMovie* movie) {
    const TWindowHandle window = GetMainWindow();
    if (!movie || window == platform::kNoWindow) return;
    const platform::TRect area = MappedRect(*movie->rect);
    platform::ValidateRect(window, &area);
}

// The device is going: the movies let their rings go first and play on
// without sound.
void DropMovieSounds() {
    if (MciMovie) StopMovieSound(*MciMovie);
    if (GraphMovie) StopMovieSound(*GraphMovie);
}

}  // namespace

TMovieHooks& GetMovieHooks() { return Hooks; }

void SetMoviePlayMethod(int method) { PlayMethod = method; }
int GetMoviePlayMethodInUse() { return PlayMethod; }

void SetMovieVolume(int volume) {
    MciVolume = volume;
    GraphVolume = volume;
}

void SetGraphVolume(int volume) { GraphVolume = volume; }

int PlayMovie(const char* name, int x, int y, int width, int height) {
    if (PlayMethod == 2) return PlayMovieGraph(name, x, y, width, height);
    if (PlayMethod != 1) return PlayMethod - 2;
    if (MciMovie) {
        // The open movie plays again; the file is not opened anew.
        if (MciMovie->ended) Restart(*MciMovie);
        StartMovieSound(*MciMovie, MciVolume);
        MciVolume = 1000;
        return 0;
    }
    CloseMovieGraph();
    // The movie draws into the main window itself: there is no child window
    // to create, nor pumps and sleeps that wait for one to appear.
    MciMovie = StartWindowMovie(name, &MciRect, x, y, width, height, MciVolume);
    MciVolume = 1000;
    if (!MciMovie) return 1;  // the open failed
    PlaceMovieWindow();
    return 0;
}

int PlayMovieRepeat(const char* name, int x, int y, int width, int height) {
    if (PlayMethod == 2) {
        // The direct player has no repeat play.
        GraphVolume = 1000;
        return 0;
    }
    if (PlayMethod != 1) return 0;
    CloseMovieGraph();
    if (MciMovie) {
        HideRect(MciRect);
        FreeWindowMovie(MciMovie);
    }
    MciMovie = StartWindowMovie(name, &MciRect, x, y, width, height, MciVolume);
    MciVolume = 1000;
    if (!MciMovie) return 1;
    MciMovie->repeat = true;
    PlaceMovieWindow();
    return 0;
}

int PlayMovieFromTo(const char* name, int x, int y, int width, int height, int fromMs, int toMs) {
    if (PlayMethod == 2) {
        // The direct player has no range play.
        GraphVolume = 1000;
        return 0;
    }
    if (PlayMethod != 1) return 0;
    if (!MciMovie) {
        CloseMovieGraph();
        MciMovie = StartWindowMovie(name, &MciRect, x, y, width, height, MciVolume);
        if (!MciMovie) {
            MciVolume = 1000;
            return 1;
        }
        PlaceMovieWindow();
    }
    MciMovie->fromMs = std::max(0, fromMs);
    MciMovie->toMs = toMs;
    MciMovie->repeat = false;
    Restart(*MciMovie);
    StartMovieSound(*MciMovie, MciVolume);
    MciVolume = 1000;
    return 0;
}

int PlayMovieGraph(const char* name, int x, int y, int width, int height) {
    CloseMovie();
    // No video window to own, style, bring to the foreground or wait for:
    // the pictures go into the main window's client picture.
    GraphMovie = StartWindowMovie(name, &GraphRect, x, y, width, height, GraphVolume);
    GraphVolume = 1000;
    // A file that cannot be played counts as a movie that has ended.
    if (GraphMovie) PlaceMovieWindow();
    return 0;
}

void CloseMovieGraph() {
    if (GraphMovie) {
        HideRect(GraphRect);
        FreeWindowMovie(GraphMovie);
    }
    if (TextureMovie) {
        if (Hooks.freeTexturePage) Hooks.freeTexturePage(TextureMovie->page);
        CloseMovieDecoder(TextureMovie->decoder);
        delete TextureMovie;
        TextureMovie = nullptr;
    }
}

void CloseMovie() {
    CloseMovieGraph();
    if (MciMovie) {
        FreeWindowMovie(MciMovie);
        InvalidateMainWindow();
    }
}

int IsMovieGraphRunning() {
    if (!GraphMovie) return 0;
    ServeWindowMovie(*GraphMovie);
    return GraphMovie->ended ? 0 : 1;
}

int IsMoviePlaying() {
    if (IsMovieGraphRunning()) return 1;
    if (!MciMovie) return 0;
    ServeWindowMovie(*MciMovie);
    return MciMovie->ended ? 0 : 1;
}

int IsMovieOpen() { return MciMovie || GraphMovie || TextureMovie ? 1 : 0; }

void ValidateVideoWindowRect() {
    ValidateWindowMovie(GraphMovie);
    if (GraphMovie) GraphMovie->redraw = true;
}

void ValidateMovieRect() {
    ValidateVideoWindowRect();
    ValidateWindowMovie(MciMovie);
    if (MciMovie) MciMovie->redraw = true;
}

void PlaceVideoWindow() {
    if (GraphMovie) GraphMovie->redraw = true;
}

void PlaceMovieWindow() {
    PlaceVideoWindow();
    if (!MciMovie) return;
    MciMovie->redraw = true;
    InvalidateMainWindow();
}

void HideVideoWindow() {
    if (GraphMovie) HideRect(GraphRect);
}

void ShowVideoWindow() {
    if (GraphMovie && ShowRect(GraphRect)) PlaceMovieWindow();
}

void HideMovie() {
    HideVideoWindow();
    HideRect(MciRect);
}

void ShowMovie() {
    ShowVideoWindow();
    if (ShowRect(MciRect) && MciMovie) {
        MciMovie->redraw = true;
        InvalidateMainWindow();
    }
}

int GetMovieHideCount() { return MciRect.hideCount; }

void OpenMovieTexture(const char* name, int loop, int startMs, int endMs) {
    CloseMovieGraph();
    if (!Hooks.newTexturePage || !Hooks.getTexturePagePixels) {
        static bool Said = false;
        if (!Said) {
            Said = true;
            Say("lumeto: movie texture pages need the graphics layer, which has not installed its page hooks");
        }
        return;
    }
    TMovieDecoder* decoder = OpenMovieDecoder(name, false);
    if (!decoder) return;
    const uint32_t page = Hooks.newTexturePage(GetMovieWidth(decoder), GetMovieHeight(decoder));
    if (page == 0) {
        CloseMovieDecoder(decoder);
        return;
    }
    auto* movie = new TTextureMovie();
    movie->decoder = decoder;
    movie->page = page;
    movie->width = GetMovieWidth(decoder);
    movie->height = GetMovieHeight(decoder);
    const int64_t duration = GetMovieDurationMs(decoder);
    movie->endMs = endMs != -1 ? endMs : (duration >= 0 ? duration : INT32_MAX);
    movie->startMs = startMs;
    movie->loop = loop;
    movie->startTick = platform::GetTickMs();
    if (startMs != 0) SeekMovie(decoder, startMs);
    TextureMovie = movie;
    GraphVolume = 1000;
}

uint32_t GetMovieTextureFrame() {
    if (!TextureMovie) return 0;
    TTextureMovie& movie = *TextureMovie;
    uint32_t elapsed = platform::GetTickMs() - movie.startTick;
    if (static_cast<int64_t>(elapsed) > movie.endMs - movie.startMs) {
        if (!movie.loop) {
            CloseMovieGraph();
            return 0;
        }
        if (!SeekMovie(movie.decoder, movie.startMs)) return 0;
        movie.startTick = platform::GetTickMs();
        elapsed = 0;
    }
    uint8_t* bits = nullptr;
    int stride = 0;
    // A page the script freed meanwhile is not written to.
    if (!Hooks.getTexturePagePixels(movie.page, movie.width, movie.height, &bits, &stride)) return 0;
    DecodeMovieVideo(movie.decoder, movie.startMs + elapsed, bits, movie.width, movie.height, stride);
    return movie.page;
}

void ServeMovie() {
    if (GraphMovie) ServeWindowMovie(*GraphMovie);
    if (MciMovie) ServeWindowMovie(*MciMovie);
}
