// Movie playback: the one movie that may be open at a time.
#pragma once

// Closes the open movie, if any.
void CloseMovie();
// 1 while a movie is open.
int IsMovieOpen();
