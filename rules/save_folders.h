// The player's saved games: everything below a folder named "save", at any depth of the install folder. Windows
// compares names in any case, so SAVE and Save are that folder too. An installation writes a file there only where
// the player has none, and removal keeps such folders unless told to take everything; zpack marks the entries.
// Portable; names are UTF-8 (no byte of a multi-byte character is a separator), relative, their parts separated
// by '\' or '/'.
#pragma once

#include <string_view>

namespace zephra {

// One part of a name that is a save folder: "save", its ASCII letters in any case.
bool IsSaveFolderName(std::string_view part);

// True when a part of `name` other than its last one (a folder on its way) is a save folder.
bool LiesInSaveDirectory(std::string_view name);

}  // namespace zephra
