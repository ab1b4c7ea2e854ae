// zpack build and the game executable's font field: an offset that names none is refused with what lies there, and
// --font-field auto finds the field by its marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/le_bytes.h"
#include "rules/font_field.h"
#include "tests/native/packer_test_util.h"
#include "tests/native/zpack_fixture.h"
#include "tests/support/font_field_bytes.h"

namespace zephra {
namespace {

using test::Fixture;
using test::GoodStrings;
using test::kZpack;
using test::Quote;
using test::Shell;
using test::WithFontField;
using test::WriteTreeFile;

// A small PE image as a compiler leaves one: its headers, .text (code: a function's prologue again and again) from
// 1024 to 13312, then .rdata (data: a message and zero bytes).
std::string SmallImage() {
    const uint32_t text_at = 0x400, text_size = 0x3000, rdata_size = 0x200;
    std::string image(text_at + text_size + rdata_size, '\0');
    auto* p = reinterpret_cast<unsigned char*>(&image[0]);
    image.replace(0, 2, "MZ");
    PutLe32(p + 0x3C, 0x80);
    image.replace(0x80, 4, std::string("PE\0\0", 4));
    PutLe16(p + 0x84, 0x14C);  // i386
    PutLe16(p + 0x86, 2);      // sections
    PutLe16(p + 0x94, 0xE0);   // the optional header's size
    struct Section {
        const char* name;
        uint32_t at, size, characteristics;
    };
    const Section sections[] = {{".text", text_at, text_size, 0x60000020},
                                {".rdata", text_at + text_size, rdata_size, 0x40000040}};
    unsigned char* header = p + 0x80 + 24 + 0xE0;
    for (const Section& section : sections) {
        std::memcpy(header, section.name, std::strlen(section.name));
        PutLe32(header + 16, section.size);
        PutLe32(header + 20, section.at);
        PutLe32(header + 36, section.characteristics);
        header += 40;
    }
    const std::string prologue = "\x55\x8B\xEC\x83\xEC\x40\x53\x56\x57";  // push ebp; mov ebp, esp; sub esp, 40h; ...
    for (uint32_t at = text_at; at + prologue.size() <= text_at + text_size; at += prologue.size())
        image.replace(at, prologue.size(), prologue);
    image.replace(text_at + text_size, 31, "Press any key to start the game");
    return image;
}

// An offset that names no font field is refused, with what lies there: the README's old example (10240) in an
// executable whose bytes there are code, text in its data, and a variant whose file has no field where the other has.
TEST(ZpackBuild, RefusesAnOffsetThatNamesNoFontField) {
    struct Case {
        const char* what;
        std::string offset;
        std::vector<std::pair<std::string, std::string>> files;  // written over the good tree's
        const char* message;
    };
    const std::string marked = WithFontField(std::string(5000, 'x'), 4096, kFontFieldMarker);
    const Case cases[] = {
        {"the README's old example, in code",
         "10240",
         {{"game/game.exe", SmallImage()}},
         "game/game.exe: the 32 bytes at 10240 are not a font field (found code of section .text: 55 8B EC 83 EC 40 53 "
         "56 57 55 8B EC 83 EC 40 53 ...); a font field holds the marker @ZEPHRA:FONT@@@ or a font's name, then zero "
         "bytes: see README 'Font field', or let --font-field auto find it"},
        {"text in the data", "13312", {{"game/game.exe", SmallImage()}}, "(found data of section .rdata: 50 72 65 73 "},
        {"in the headers", "128", {{"game/game.exe", SmallImage()}}, "(found the image's headers: 50 45 00 00 4C 01 "},
        {"one variant without a field",
         "4096",
         {{"solo.exe.cht", marked}, {"solo.exe.chs", std::string(5000, 'x')}},
         "solo.exe.chs: the 32 bytes at 4096 are not a font field (found 78 78 78"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        PackageStrings strings = GoodStrings();
        strings[109] = c.offset;
        if (c.files.front().first == "solo.exe.cht")
            strings[106] = "\\solo.exe";
        f.WriteStrings(strings);
        for (const auto& [name, bytes] : c.files)
            WriteTreeFile(f.files / name, bytes);
        std::string out;
        EXPECT_EQ(1, Shell(f.Build(), &out));
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
        EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
        EXPECT_FALSE(std::filesystem::exists(f.package));
    }
}

// --font-field auto: the offset is where the game's build left the marker, in the file of either language choice,
// also across the seams of the reading; a file without a marker, with several, with a marker of another layout, or
// variants that disagree are refused, as is a strings file that names another offset.
TEST(ZpackBuild, FontFieldAutoFindsTheMarker) {
    const std::string noise = ziptest::Noise(5000, 7);
    const std::string large(3 << 20, 'L');
    struct Case {
        const char* what;
        std::string offset;                                      // 109 in the strings file; empty: left out
        std::vector<std::pair<std::string, std::string>> files;  // written over the good tree's
        int status;
        const char* expected;  // the offset written, or the refusal
    };
    const Case cases[] = {
        {"the fixture's marker", "", {}, 0, "4096"},
        {"the same offset given", "4096", {}, 0, "4096"},
        {"across a seam", "", {{"game/game.exe", WithFontField(large, (1 << 20) - 8, kFontFieldMarker)}}, 0, "1048568"},
        {"both variants alike",
         "",
         {{"solo.exe.cht", WithFontField(noise, 300, kFontFieldMarker)},
          {"solo.exe.chs", WithFontField(large, 300, kFontFieldMarker)}},
         0,
         "300"},
        {"another offset given",
         "4970",
         {},
         1,
         "109 IDS_FONT_PATCH_OFFSET = 4970, but the font field of game/game.exe lies at 4096 (--font-field auto): "
         "leave "
         "109 out"},
        {"no marker", "", {{"game/game.exe", noise}}, 1, "game/game.exe holds no font field marker (@ZEPHRA:FONT@@@)"},
        {"two markers",
         "",
         {{"game/game.exe", WithFontField(WithFontField(noise, 1000, kFontFieldMarker), 4096, kFontFieldMarker)}},
         1,
         "game/game.exe holds the font field marker 2 times (at 1000, 4096)"},
        {"the name behind the marker",
         "",
         {{"game/game.exe", WithFontField(WithFontField(noise, 1000, kFontFieldMarker), 1016, "SimSun")}},
         1,
         "game/game.exe: the font field marker at 1000 is not followed by zero bytes to the field's 32 (found 53 69 "
         "6D"},
        {"variants that disagree",
         "",
         {{"solo.exe.cht", WithFontField(noise, 300, kFontFieldMarker)},
          {"solo.exe.chs", WithFontField(noise, 400, kFontFieldMarker)}},
         1,
         "solo.exe.cht has its font field at 300, solo.exe.chs at 400: one offset (109) serves both language choices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        PackageStrings strings = GoodStrings();
        strings.erase(109);
        if (!c.offset.empty())
            strings[109] = c.offset;
        if (!c.files.empty() && c.files.front().first == "solo.exe.cht")
            strings[106] = "\\solo.exe";
        f.WriteStrings(strings);
        for (const auto& [name, bytes] : c.files)
            WriteTreeFile(f.files / name, bytes);
        std::string out;
        ASSERT_EQ(c.status, Shell(f.Build("--font-field auto"), &out)) << out;
        if (c.status != 0) {
            EXPECT_NE(std::string::npos, out.find(c.expected)) << out;
            EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
            EXPECT_FALSE(std::filesystem::exists(f.package));
            continue;
        }
        EXPECT_EQ("", out);
        ASSERT_EQ(0, Shell(kZpack + " strings " + Quote(f.package), &out));
        EXPECT_NE(std::string::npos, out.find(std::string("109 IDS_FONT_PATCH_OFFSET = ") + c.expected + "\n")) << out;
    }
    // Finding the field and leaving it out are one too many.
    Fixture f;
    std::string out;
    EXPECT_EQ(2, Shell(f.Build("--font-field auto --allow-missing 109"), &out));
    EXPECT_NE(std::string::npos, out.find("--font-field auto finds the field that --allow-missing 109 leaves out"))
        << out;
    EXPECT_EQ(2, Shell(f.Build("--font-field 4096"), &out));
}

}  // namespace
}  // namespace zephra
