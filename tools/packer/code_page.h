// File names in the code page that an installing system reads them in. Only the two double-byte code pages of
// Chinese Windows are offered: 950 (traditional, Big5) and 936 (simplified, GBK).
#pragma once

#include <string>

namespace zephra {

// Whether names can be encoded in `codepage`.
bool IsNameCodePage(unsigned codepage);

// `utf8` in `codepage`. False when the code page cannot hold one of its characters exactly: no best-fit
// replacement, no default character, and decoding the result must give the same text back.
bool EncodeInCodePage(const std::string& utf8, unsigned codepage, std::string* out);

}  // namespace zephra
