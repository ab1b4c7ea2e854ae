// UTF-8 to wide text and back, without the system's help, for the face's own files and trace lines.
// Wide text is UTF-16 where wchar_t has 16 bits (Windows) and UTF-32 where it has 32.
#pragma once

#include <string>

namespace zephra {

// Strict decoding: false for overlong forms, surrogates, values above U+10FFFF and cut sequences.
bool DecodeUtf8(const std::string& utf8, std::wstring* wide);

// Encoding; an unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8(const std::wstring& wide);

// Appends one code point (at most U+10FFFF, no surrogate) in the wide encoding of this platform.
void AppendCodePoint(std::wstring* wide, char32_t code_point);

}  // namespace zephra
