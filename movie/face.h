// The built-in movie face: the player that ships behind the movie control. The program installs it as the
// control's player factory at start.
#pragma once

#include <memory>

#include "bridge/movie_player.h"

namespace zephra {

std::unique_ptr<IMoviePlayer> CreateMovieFace();

}  // namespace zephra
