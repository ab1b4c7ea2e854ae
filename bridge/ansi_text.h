// Conversions between the program's 8-bit texts (the system's ANSI code page) and the wide texts of the movie
// player, as a hosting layer converts the strings of a control's interface.
#pragma once

#include <string>

namespace zephra {

std::wstring AnsiToWide(const std::string& ansi);
// Characters that the ANSI code page lacks become the code page's default character ('?').
std::string WideToAnsi(const std::wstring& wide);

}  // namespace zephra
