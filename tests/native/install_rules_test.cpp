#include "rules/install_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "base/ansi_chars.h"
#include "rules/font_field.h"

namespace {

using namespace zephra;

TEST(InstallRules, TraditionalOnlyWhenTheFourthCharacterIsT) {
    struct Case {
        const char* language;
        bool traditional;
    };
    const Case cases[] = {
        {"zh_tw", true}, {"abct", true}, {"zh_Tw", false}, {"zh_cn", false},
        {"cht", false},  {"", false},    {"tttT", false},  {"zh_t", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.traditional, IsTraditionalChoice(c.language)) << c.language;
}

// The title and the game's name in both scripts: the system's script where both are given, else the one given.
TEST(InstallRules, NameFormFollowsTheSystemsScriptElseTheFirstGiven) {
    struct Case {
        unsigned codepage;
        bool first_given, simplified_given, simplified;
    };
    const Case cases[] = {
        {936, true, true, true},    {950, true, true, false},    {1252, true, true, false},  {65001, true, true, false},
        {936, true, false, false},  {950, true, false, false},   {1252, true, false, false},  // a package of today
        {936, false, true, true},   {950, false, true, true},    {1252, false, true, true},   // only the Simplified
        {936, false, false, false}, {1252, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.simplified, ShowsSimplifiedForm(c.codepage, c.first_given, c.simplified_given))
            << c.codepage << " " << c.first_given << " " << c.simplified_given;
}

TEST(InstallRules, VariantSuffixDecidesByTheLastDotExactlyAndCaseSensitively) {
    struct Case {
        const char* name;
        const char* traditional;  // what the traditional choice installs; null: skipped
        const char* simplified;
    };
    const Case cases[] = {
        {"a.txt.cht", "a.txt", nullptr},
        {"a.txt.chs", nullptr, "a.txt"},
        {"b.dat", "b.dat", "b.dat"},
        {"noext", "noext", "noext"},
        {"readme.cht.txt", "readme.cht.txt", "readme.cht.txt"},
        {"dir.cht\\file", "dir.cht\\file", "dir.cht\\file"},  // the last '.' lies in the directory part
        {"x.CHT", "x.CHT", "x.CHT"},
        {"x.chtx", "x.chtx", "x.chtx"},
        {"x.ch", "x.ch", "x.ch"},
        {"data\\intro.txt.chs", nullptr, "data\\intro.txt"},
        {"game.exe.cht", "game.exe", nullptr},
        {".cht", "", nullptr},  // cut to nothing: EntryNameFits refuses it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string t = c.name, s = c.name;
        EXPECT_EQ(c.traditional != nullptr, KeepForLanguage(t, true));
        if (c.traditional) {
            EXPECT_EQ(c.traditional, t);
        }
        EXPECT_EQ(c.simplified != nullptr, KeepForLanguage(s, false));
        if (c.simplified) {
            EXPECT_EQ(c.simplified, s);
        }
    }
}

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST(InstallRules, EntryNamesThatCannotBeInstalledUnderTheirOwnName) {
    struct Case {
        std::string stored, installed;
        bool fits;
        unsigned codepage = kBytesCodePage;
    };
    const Case cases[] = {
        {"a.txt", "a.txt", true},
        {std::string(259, 'n'), std::string(259, 'n'), true},
        {std::string(260, 'n'), std::string(260, 'n'), false},
        {std::string(256, 'n') + ".cht", std::string(256, 'n'), false},  // too long as stored, whatever the cut
        {".cht", "", false},
        {"dir\\.cht", "dir\\", false},
        {"dir/.chs", "dir/", false},
        // 成功 and 功\ in Big5: the first ends in a second byte 0x5C, the second in a real backslash.
        {"\xA6\xA8\xA5\x5C.cht", "\xA6\xA8\xA5\x5C", true, 950},
        {"\xA5\x5C\\.cht", "\xA5\x5C\\", false, 950},
        {"\x81\x5C", "\x81\x5C", true, 936},  // 乗 in GBK
        // UTF-8 names count characters, as the system's paths do: 259 of 功 (777 bytes) fit, 260 do not.
        {Repeated("\xE5\x8A\x9F", 259), Repeated("\xE5\x8A\x9F", 259), true, kUtf8CodePage},
        {Repeated("\xE5\x8A\x9F", 260), Repeated("\xE5\x8A\x9F", 260), false, kUtf8CodePage},
        {Repeated("\xF0\x9F\x8E\xAE", 130), "x", false, kUtf8CodePage},  // 130 of U+1F3AE: 260 UTF-16 units
        {"\xE8\xB3\x87\xE6\x96\x99\\", "\xE8\xB3\x87\xE6\x96\x99\\", false, kUtf8CodePage},  // 資料\ : no file
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fits, EntryNameFits(c.stored, c.installed, c.codepage)) << c.stored;
}

TEST(InstallRules, FontPatchOffsetIsALeadingDecimalNumberOrNothing) {
    struct Case {
        const char* text;
        bool usable;
        uint32_t offset;
    };
    const Case cases[] = {
        {"1234", true, 1234},     {"0", true, 0},
        {"  \t42", true, 42},     {"12abc", true, 12},
        {"77 88", true, 77},      {"4294967295", true, 4294967295u},
        {"4294967296", false, 0}, {"99999999999999999999999", false, 0},
        {"", false, 0},           {"   ", false, 0},
        {"-5", false, 0},         {"+5", false, 0},
        {"abc", false, 0},        {"0x10", true, 0},  // decimal only: the number ends at the x
        {nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        uint32_t offset = 0xDEADBEEF;
        EXPECT_EQ(c.usable, ParseFontPatchOffset(c.text, &offset));
        if (c.usable) {
            EXPECT_EQ(c.offset, offset);
        }
    }
}

TEST(InstallRules, FontPatchStaysInsideTheExecutable) {
    struct Case {
        uint32_t offset;
        size_t font_length;
        uint64_t file_size;
        bool fits;
    };
    const Case cases[] = {
        {100, 8, 1000, true},
        {991, 8, 1000, true},   // the zero byte is the file's last byte
        {992, 8, 1000, false},  // the zero byte would lie past the end
        {1000, 0, 1000, false},
        {999, 0, 1000, true},  // an empty name writes its zero byte alone
        {0, 31, 32, true},
        {0, 32, 1000, false},  // longer than a face name holds
        {0xFFFFFFFFu, 8, 1000, false},
        {0, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fits, FontPatchFits(c.offset, c.font_length, c.file_size))
            << c.offset << " + " << c.font_length << " in " << c.file_size;
}

// What the font patch writes into, by the rule zpack and the installer share: the marker as the game's build leaves
// it, or a name as the font list holds it (ASCII, Big5 or GBK, shorter than 14 bytes), each padded with zero bytes to
// the field's 32; never code, other data, or a field with bytes left behind its terminator.
TEST(InstallRules, AFontFieldIsTheMarkerOrAListedNamePaddedWithZeros) {
    struct Case {
        std::string bytes;  // padded with zero bytes to 32
        FontFieldKind kind;
    };
    const std::string marker(kFontFieldMarker);
    const Case cases[] = {
        {marker, FontFieldKind::kMarker},
        {"SimSun", FontFieldKind::kName},
        {"\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", FontFieldKind::kName},  // 新細明體 in Big5
        {"\xCB\xCE\xCC\xE5", FontFieldKind::kName},                  // 宋体 in GBK
        {"\xA5\x5C\xAF\xE0", FontFieldKind::kName},                  // 功能 in Big5: a second byte 0x5C
        {"Microsoft Yah", FontFieldKind::kName},                     // 13 bytes
        {"Microsoft YaHe", FontFieldKind::kNone},                    // 14: no listed font's name
        {"", FontFieldKind::kNone},                                  // zero bytes alone
        {"@SimSun", FontFieldKind::kNone},                           // a vertical font, or a marker of another kind
        {" SimSun", FontFieldKind::kNone},
        {"Sim\tSun", FontFieldKind::kNone},
        {"\xB7", FontFieldKind::kNone},  // a lead byte without its second byte
        {"\xB7\x20", FontFieldKind::kNone},
        {Repeated("\x55\x8B\xEC\x83\xEC\x40\x53\x56\x57", 4).substr(0, 32), FontFieldKind::kNone},  // push ebp; ...
        {std::string("SimSun\0:FONT@@@", 15), FontFieldKind::kNone},  // something behind the terminator
        {marker.substr(0, 14), FontFieldKind::kNone},
        {marker + "x", FontFieldKind::kNone},
        {std::string(32, 'g'), FontFieldKind::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string field = c.bytes;
        field.resize(kFontFieldSize, '\0');
        EXPECT_EQ(c.kind, KindOfFontField(reinterpret_cast<const unsigned char*>(field.data())));
    }
}

}  // namespace
