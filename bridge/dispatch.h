// The movie command dispatch: every FSCommand event of the movie control comes here, on the UI thread, and is
// resolved by its exact name to a command of the movie contract; the program's handler table (app/) runs it.
#pragma once

#include <windows.h>

#include "bridge/movie_contract.h"

namespace zephra {

// A flag argument is true exactly when its first character is the digit 1.
bool FlagArgument(const char* args);

// The contract's command named `command` byte for byte, with its flag (false for a command that takes none). For
// any other name shows the fallback box (the argument as text, the command as caption, OK, no icon) owned by
// `host`, waits for it, and returns false.
bool ResolveMovieCommand(HWND host, const char* command, const char* args, MovieCommand* which, bool* flag);

}  // namespace zephra
