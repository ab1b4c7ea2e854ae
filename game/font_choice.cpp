/*
 * Decides which enumerated fonts are listed and which default name is returned, giving the names
 * spelt in Chinese only under their own code page.
 */
#include "game/font_choice.h"

namespace zephra {

namespace {

const char kPMingLiU[] = "PMingLiU";
const char kNSimSun[] = "NSimSun";
const char kPMingLiUBig5[] = "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9";  // 新細明體 in Big5
const char kSimSunGbk[] = "\xCB\xCE\xCC\xE5";                     // 宋体 in GBK

}  // namespace

bool IsListedFont(unsigned long font_type, std::string_view full_name) {
    // An empty full name passes the '@' test, so only the type and length decide.
    return font_type == kTrueTypeFontType && (full_name.empty() || full_name[0] != '@') &&
           full_name.size() < kFontNameLimit;
}

const char* DefaultFontName(unsigned ansi_code_page, bool traditional) {
    if (traditional)
        return ansi_code_page == 950 ? kPMingLiUBig5 : kPMingLiU;
    return ansi_code_page == 936 ? kSimSunGbk : kNSimSun;
}

}  // namespace zephra
