// The strings file of `zpack build`: UTF-8 text, one "ID = text" per line, ID the number (102) or the name
// (IDS_WINDOW_TITLE) of a package string; lines whose first non-blank character is '#' are comments, blank
// lines are skipped. Spaces around the ID and the text are not part of them.
#pragma once

#include <string>
#include <string_view>

#include "tools/packer/packer.h"

namespace zephra {

// A package string's id from its number ("106") or its name ("IDS_GAME_EXE"); 0 when the key names none of them.
unsigned PackageStringKey(std::string_view key);

// Parses the whole file. On failure `line` is the 1-based line at fault and `error` says what is wrong.
bool ParseStringsFile(std::string_view text, PackageStrings* strings, int* line, std::string* error);

}  // namespace zephra
