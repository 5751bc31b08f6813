// Movie playback: the one movie that may be open at a time.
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
// Hides less shows so far (the window is away while it is above 0).
int GetMovieHideCount();
