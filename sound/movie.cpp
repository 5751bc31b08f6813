// The open movie (see movie.h). Movies cannot be opened yet, so there is
// never one to close.
#include "sound/movie.h"

void CloseMovie() {}

int IsMovieOpen() { return 0; }
