// Which enumerated fonts the font chooser lists, and the default font by code page and variant.
#include <gtest/gtest.h>

#include <string>

#include "game/font_choice.h"

namespace {

using namespace zephra;

// These are the font-type bits as the system's font enumeration reports them. A vector font sets
// none of them, and kTrueTypeFontType comes from the header under test.
constexpr unsigned long kRaster = 1, kDevice = 2, kVector = 0;

TEST(FontChoice, ListsTrueTypeNamesShorterThan14BytesWithoutTheAtSign) {
    struct Case {
        unsigned long type;
        std::string name;
        bool listed;
    };
    // A font is listed only when its type is TrueType alone, so a raster or device bit beside it
    // excludes the font. Its name must hold at most 13 bytes, counted as bytes and not characters,
    // so six double-byte characters fit and seven do not. The name must not begin with '@', though
    // an '@' inside it is kept.
    const Case cases[] = {
        {kTrueTypeFontType, "Microsoft JhX", true},                                              // 13 bytes
        {kTrueTypeFontType, "Microsoft JhXe", false},                                            // 14 bytes
        {kTrueTypeFontType, "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9\xB7\x73\xB2\xD3", true},           // 6 Big5 characters
        {kTrueTypeFontType, "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9\xB7\x73\xB2\xD3\xA9\xFA", false},  // 7
        {kTrueTypeFontType, "@SimSun", false},
        {kTrueTypeFontType, "@", false},
        {kTrueTypeFontType, "Sim@Sun", true},
        {kRaster, "Fixedsys", false},
        {kVector, "Modern", false},
        {kTrueTypeFontType | kDevice, "Arial", false},
        {kTrueTypeFontType | kRaster, "Arial", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.listed, IsListedFont(c.type, c.name)) << c.name << " type " << c.type;
}

TEST(FontChoice, DefaultFontByCodePageAndVariant) {
    struct Case {
        unsigned code_page;
        bool traditional;
        std::string name;
    };
    // Code pages 950 and 936 each give a native name only for the variant matching their script.
    // Every other pairing, including the other code pages shown, falls back to PMingLiU for
    // traditional and NSimSun for simplified.
    const Case cases[] = {
        {950, true, "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9"},  // 新細明體 in Big5
        {950, false, "NSimSun"},
        {936, true, "PMingLiU"},
        {936, false, "\xCB\xCE\xCC\xE5"},  // 宋体 in GBK
        {1252, true, "PMingLiU"},
        {1252, false, "NSimSun"},
        {932, true, "PMingLiU"},
        {932, false, "NSimSun"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, DefaultFontName(c.code_page, c.traditional)) << c.code_page << ' ' << c.traditional;
}

}  // namespace
