// Movie playback: the one movie that may be open at a time, and the player
// it is played with.
#pragma once

// Closes the open movie, if any.
void CloseMovie();
// 1 while a movie is open.
int IsMovieOpen();

// The player movies are played with: 0 movies off, 1 the windowed player,
// 2 the direct player. Kept for the players, which are not built yet (the
// first choice says so once).
void SetMoviePlayMethod(int method);
int GetMoviePlayMethodInUse();
