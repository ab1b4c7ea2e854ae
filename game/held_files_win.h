// Which program holds a file that removal must delete, so that the player can be told what to close.
#pragma once

#include <string>

namespace zephra {

// The name of a program that has `path` open or runs it, as the system's Restart Manager knows it; empty where
// the system cannot tell (no Restart Manager, or it names nobody).
std::wstring ProgramHoldingFile(const std::wstring& path);

}  // namespace zephra
