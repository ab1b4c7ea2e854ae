// The Shockwave Flash ActiveX control as the movie control's player: the control is held in the movie control's
// window by a small OLE container of ours (bridge/flash_site.h), on the UI thread, in a single-threaded
// apartment. The persisted settings go in before the movie is named: through the control's property bag, or, for
// a control that has none or whose bag refuses them, as its dispatch properties after it is initialised new.
// Every operation is an IDispatch::Invoke by the control's dispatch id; FSCommand arrives through the connection
// point of its event interface; keys for the control's windows go to its TranslateAccelerator first. A call the
// control fails is traced and changes nothing in the program.
#pragma once

#include <memory>
#include <string>

#include "bridge/movie_player.h"

namespace zephra {

// A player that holds the Flash control when it attaches; when the control cannot be created, initialised or
// activated, it writes why to the trace and plays through the player that `fallback` makes instead (none when
// null).
std::unique_ptr<IMoviePlayer> CreateFlashPlayer(MoviePlayerFactory fallback);

// Notes which player plays and why in the crossing trace ("player flash", "player face: REASON") and in the
// debugger output. `utf8_reason` is empty for the Flash control.
void TracePlayerChoice(const char* player, const std::string& utf8_reason);

}  // namespace zephra
