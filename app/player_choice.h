// Which player plays the movie that the launcher names: the movie file decides, before the host window (and with
// it the movie control) is created.
#pragma once

#include "bridge/movie_player.h"

namespace zephra {

// A Flash movie (its file begins with FWS, CWS or ZWS) gets the Flash control, which falls back to the built-in
// face where the control is not registered or does not activate; every other movie file, one that cannot be read
// and a command line that is not the launcher's get the face, as they always did. The Flash player traces which
// player plays and why once it has tried the control.
MoviePlayerFactory ChooseMoviePlayer(const char* command_line);

}  // namespace zephra
