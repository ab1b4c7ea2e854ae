// zpack's output of text that holds names: UTF-8 inside zpack, and so on a POSIX terminal or in a file; on a Windows
// console through its wide output, which shows every character whatever the console's code page.
#pragma once

#include <cstdio>
#include <string>

namespace zephra {
namespace zpack {

// Writes UTF-8 text to `stream` (stdout or stderr).
void PrintText(std::FILE* stream, const std::string& utf8);
// printf into PrintText; the arguments' texts are UTF-8.
void Print(std::FILE* stream, const char* format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// A path from the command line as UTF-8: Windows hands zpack its arguments in the ANSI code page, POSIX as the bytes
// the file system takes.
std::string ArgumentToUtf8(const std::string& argument);

}  // namespace zpack
}  // namespace zephra
