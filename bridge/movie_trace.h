// The crossing trace: when ZEPHRA_MOVIE_TRACE names a file, every crossing between the program and the movie
// is appended to it as it happens, one UTF-8 line each, written whole at once. Used by tests and support.
#pragma once

#include <string>

namespace zephra {

bool MovieTraceEnabled();

// Appends `utf8_line` and a line feed. Safe from any thread; does nothing when tracing is off.
void MovieTraceLine(const std::string& utf8_line);

}  // namespace zephra
