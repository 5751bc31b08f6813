// Movie playback: a movie shown over the main window's picture (the
// windowed player, choice 1, and the direct player, choice 2) or copied
// frame by frame into a page (the texture movie). Both choices play through
// the one FFmpeg player (movie_decoder.h); they differ only in what a second
// play, repeat and range play do. Sound goes through the sound device.
#pragma once
#include <cstdint>

// What the movie layer needs from the layers above it, filled by the shell
// at start-up. A null slot: page coordinates are window coordinates, no
// focus flag is kept, and no texture page can be made.
struct TMovieHooks {
    int (*pageToWindowX)(int x);
    int (*pageToWindowY)(int y);
    void (*setIgnoreFocusLoss)(int on);
    // A 24-bit page that is not kept, as a script handle (0: none).
    uint32_t (*newTexturePage)(int width, int height);
    // The pixels of that page while it is live with that size; false when not.
    bool (*getTexturePagePixels)(uint32_t page, int width, int height, uint8_t** bits, int* stride);
    // Frees the page unless it is kept.
    void (*freeTexturePage)(uint32_t page);
};
TMovieHooks& GetMovieHooks();

// The player movies are played with: 1 the windowed player, 2 the direct
// player; any other value plays nothing.
void SetMoviePlayMethod(int method);
int GetMoviePlayMethodInUse();
// The volume (0..1000) of the next play of either player; 1000 after it.
void SetMovieVolume(int volume);
void SetGraphVolume(int volume);

// The players. Rectangles are in display-page coordinates. PlayMovie gives
// the windowed player's open error (non-zero) or 0, and method - 2 for a
// method that plays nothing.
int PlayMovie(const char* name, int x, int y, int width, int height);
int PlayMovieRepeat(const char* name, int x, int y, int width, int height);
int PlayMovieFromTo(const char* name, int x, int y, int width, int height, int fromMs, int toMs);
int PlayMovieGraph(const char* name, int x, int y, int width, int height);
// Closes the movie shown in the window, of either player.
void CloseMovie();
// Closes the direct player's movie, windowed or texture.
void CloseMovieGraph();
// 1 while a movie plays in the window; 0 when it has ended or there is none.
int IsMoviePlaying();
int IsMovieGraphRunning();
// 1 while a movie (playing or ended) is open in either player.
int IsMovieOpen();

// At the start of every paint: the movie's area is left to the movie, which
// draws itself again after the paint.
void ValidateMovieRect();
void ValidateVideoWindowRect();
// After the window moved or changed size: the movie goes to its rectangle.
void PlaceMovieWindow();
void PlaceVideoWindow();
// Nested hiding of the movie while a system request shows its own screen:
// the movie moves away at the first hide and comes back when the last show
// undoes it.
void HideMovie();
void ShowMovie();
void HideVideoWindow();
void ShowVideoWindow();
// The windowed player's hides less shows so far.
int GetMovieHideCount();

// The texture movie: decoded without sound into a page of the video's size.
// endMs -1 is the movie's end.
void OpenMovieTexture(const char* name, int loop, int startMs, int endMs);
// The page holding the frame due now, or 0 (no texture movie, or it ended).
uint32_t GetMovieTextureFrame();

// Once per pass (and on every query): shows the frames due on the
// millisecond clock and tops up the movie's sound.
void ServeMovie();
