// Characters of 8-bit ANSI text. In the double-byte code pages of East Asian systems a character may take two
// bytes, and its second byte may be 0x5C ('\') or 0x7C ('|'): under code page 950 功 is A5 5C and 會 is B7 7C. Every
// walk over ANSI text that looks for a separator steps with these, so that such a byte is never taken for one.
// Portable: the code page is passed in (on Windows, ActiveCodePage() of base/ansi_chars_win.h gives the system's).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zephra {

// Code page 0 stands for "bytes": every byte is a character of its own (single-byte code pages, UTF-8 paths).
constexpr unsigned kBytesCodePage = 0;
// UTF-8 (Windows' CP_UTF8): walked byte by byte too, since no byte of a UTF-8 character passes for an ASCII one.
constexpr unsigned kUtf8CodePage = 65001;

// Whether `byte` starts a two-byte character in `codepage`; the lead-byte ranges of Windows' code pages 932, 936,
// 949, 950 and 1361. False for every other code page.
bool IsLeadByte(unsigned codepage, unsigned char byte);

// The start of the character after the one at `at` in a zero-terminated text, as CharNextA steps: two bytes for a
// lead byte followed by a second byte, else one; at the terminator it stays put.
const char* NextChar(unsigned codepage, const char* at);

// The index of the character after the one at `i` in `text` (at most text.size()).
size_t NextCharIndex(unsigned codepage, const std::string& text, size_t i);

// The index of the first character from `from` on that is one of the single-byte characters in `set`, or npos.
size_t FindCharOf(unsigned codepage, const std::string& text, const char* set, size_t from = 0);

// The index of the last character that is one of the single-byte characters in `set`, or npos.
size_t FindLastCharOf(unsigned codepage, const std::string& text, const char* set);

// The index where the last character of `text` starts (npos for an empty text).
size_t LastCharIndex(unsigned codepage, const std::string& text);

// Whether the last character of `text` is one of the single-byte characters in `set`.
bool EndsWithCharOf(unsigned codepage, const std::string& text, const char* set);

// Splits `text` at every character in `separators`; empty parts are kept, so "a\\b\" gives a, "", b, "".
std::vector<std::string> SplitAtChars(unsigned codepage, const std::string& text, const char* separators);

// A path's folder: what comes before its last '\' or '/' character; empty when it has none (or only at its start).
std::string ParentFolder(unsigned codepage, const std::string& path);
// A path's last component: what comes after its last '\' or '/' character; the whole path when it has none.
std::string LastComponent(unsigned codepage, const std::string& path);

}  // namespace zephra
