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

}  // namespace zephra
