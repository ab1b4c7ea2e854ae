// The font patch: the font that the player chose, written into the installed game's executable at the place where
// the game keeps the face name that it draws its text with.
#pragma once

#include <string>

namespace zephra {

class HeldFolders;

// Writes `font` and one zero byte at the offset that `offset_text` (package string 109) names in the plain file
// `relative` below the held `folders` (opened from its held folder, never through a link); the bytes behind them
// stay. Nothing is written, and the file is left untouched, when the offset is not a number, the font name is
// longer than a face name holds, the bytes would reach past the end of the file, or a link stands there. True when
// the bytes were written.
bool PatchFontName(HeldFolders& folders,
                   const std::wstring& relative,
                   const char* offset_text,
                   const std::string& font);

}  // namespace zephra
