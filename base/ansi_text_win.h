// Conversions between the program's 8-bit texts (the system's ANSI code page) and the wide texts of the movie
// player, as a hosting layer converts the strings of a control's interface.
#pragma once

#include <string>

namespace zephra {

// Between 8-bit text in `code_page` and wide text. Characters that an 8-bit code page lacks become its default
// character ('?').
std::wstring ToWide(const std::string& text, unsigned code_page);
std::string FromWide(const std::wstring& wide, unsigned code_page);

// The same in the system's ANSI code page.
std::wstring AnsiToWide(const std::string& ansi);
std::string WideToAnsi(const std::wstring& wide);

// To UTF-8, for trace lines, the manifest and the checks of package strings.
std::string WideToUtf8(const std::wstring& wide);
std::string AnsiToUtf8(const std::string& ansi);
// From UTF-8 (the manifest's names, the face's files).
std::wstring Utf8ToWide(const std::string& utf8);

// The length of ANSI text in UTF-16 units, which the system's path limits count whatever the code page's bytes:
// under code page 950 a path of 269 bytes may hold 139 units.
size_t Utf16Length(const std::string& ansi);
// Whether the ANSI file functions take `path`: at most MAX_PATH - 1 UTF-16 units.
bool FitsAnsiPath(const std::string& path);

}  // namespace zephra
