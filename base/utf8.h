// UTF-8 to wide text and to UTF-16 and back, without the system's help: the face's own files, the package's
// string table, the reader's names.
// Wide text is UTF-16 where wchar_t has 16 bits (Windows) and UTF-32 where it has 32.
#pragma once

#include <string>
#include <string_view>

namespace zephra {

// Strict decoding: false for overlong forms, surrogates, values above U+10FFFF and cut sequences.
bool DecodeUtf8(const std::string& utf8, std::wstring* wide);

// Encoding; an unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8(const std::wstring& wide);

// Appends one code point (at most U+10FFFF, no surrogate) in the wide encoding of this platform.
void AppendCodePoint(std::wstring* wide, char32_t code_point);

// Appends one code point (at most U+10FFFF, no surrogate) in UTF-8.
void AppendUtf8(std::string* utf8, char32_t code_point);

// Strict UTF-8 to UTF-16 (no overlong forms, no surrogates encoded in UTF-8); false on invalid input.
bool Utf8ToUtf16(std::string_view utf8, std::u16string* out);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace zephra
