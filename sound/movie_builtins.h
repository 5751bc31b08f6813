// The movie built-ins (movie_play, movie_wait, movie_texture, ...).
#pragma once

void RegisterMovieBuiltins();
