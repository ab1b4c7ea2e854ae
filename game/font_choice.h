// The font list's rules: which enumerated fonts the movie's font chooser lists, and the default font by code
// page and language variant. Portable; names are 8-bit texts in the system's ANSI code page.
#pragma once

#include <string_view>

#include "rules/font_field.h"

namespace zephra {

// The font type of a TrueType font in the enumeration (TRUETYPE_FONTTYPE).
constexpr unsigned long kTrueTypeFontType = 4;
// Full names of this many bytes or more are not listed: the font patch leaves no more room in the game.
constexpr size_t kFontNameLimit = kListedFontNameLimit;

// True for a font that is listed: type exactly TrueType (a type that adds any other bit is not), a full name
// not beginning with '@' (the vertical-writing variants) and shorter than kFontNameLimit bytes.
bool IsListedFont(unsigned long font_type, std::string_view full_name);

// The default font for the ANSI code page and the variant (`traditional`: traditional Chinese). The names that
// are spelt in Chinese are stored as the bytes that spell them in their own code page (Big5 under 950, GBK
// under 936), and only that code page gets them.
const char* DefaultFontName(unsigned ansi_code_page, bool traditional);

}  // namespace zephra
