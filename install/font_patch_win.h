// The font patch: the font that the player chose, written into the installed game's executable at the place where
// the game keeps the face name that it draws its text with.
#pragma once

#include <windows.h>

#include <string>

namespace zephra {

// The game's executable (package string 106, "\" and its name below the install folder) as a relative name that
// compares with an entry's: its parts between separators, each as Windows names a file (without trailing dots and
// blanks), empty and "." parts passed over, in one case (ComparableName). Empty where the string names no file below
// the folder.
std::wstring ExecutableKey(const std::wstring& game_exe);

// Writes `font` and one zero byte at the offset that `offset_text` (package string 109) names, through `file`: the
// executable as its extraction wrote it, open for reading and writing, before it takes its place. Never by the file's
// name again, which someone else may have pointed at another file by then. The 32 bytes there are read first on the
// same handle, and only a font field (rules/font_field.h) is written into: a package made with an offset that names
// the game's code or data installs the game as it was packed. Nothing is written, and the file stays as it is, when
// the offset is not a number, the font name is longer than a face name holds, the field would reach past the end of
// the file or is none; `skipped` (when given) then says why, in ASCII. True when the bytes were written.
bool PatchFontName(HANDLE file, const char* offset_text, const std::string& font, std::string* skipped = nullptr);

}  // namespace zephra
