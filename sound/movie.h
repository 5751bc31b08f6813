// Movie playback: the one movie that may be open at a time, and the player
// it is played with.
#pragma once

// Closes the open movie, if any.
void CloseMovie();
// 1 while a movie is open.
int IsMovieOpen();
// Nested hiding of the movie window while a system request shows its own
// screen: the window moves away at the first hide and comes back when the
// last show undoes it.
void HideMovie();
void ShowMovie();
// Puts the open movie's window over its place in the main window again
// (after the main window moved or changed size).
void PlaceMovieWindow();
// Hides less shows so far (the window is away while it is above 0).
int GetMovieHideCount();


// The player movies are played with: 0 movies off, 1 the windowed player,
// 2 the direct player. Kept for the players, which are not built yet (the
// first choice says so once).
void SetMoviePlayMethod(int method);
int GetMoviePlayMethodInUse();
