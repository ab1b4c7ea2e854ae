// The good package of zpack's tests: its strings, a small game tree and the command line that builds them.
#pragma once

#include <filesystem>
#include <string>

#include "rules/font_field.h"
#include "tests/native/packer_test_util.h"
#include "tests/support/font_field_bytes.h"
#include "tools/packer/packer.h"

namespace zephra {
namespace test {

inline const std::string kZpack = ZPACK_EXE;

// The strings of a good package; tests change or remove some of them.
inline PackageStrings GoodStrings() {
    return {
        {102, "\xE9\xB9\x85\xE6\xAF\x9B\xE7\xAC\x94\xE6\xBA\xAA Quillbrook"},
        {103, "Software\\Quillbrook"},
        {104, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillbrook"},
        {105, "\\Quillbrook"},
        {106, "\\game\\game.exe"},
        {107, "Quillbrook"},
        {108, "http://example.com/"},
        {109, "4096"},
        {110, "2.1"},
        {111, "Quillbrook Games"},
    };
}

// A small game tree and its strings file. The game executable holds 5002 bytes: its marked font field at 4096, where
// 109 points, and a second field at its end that names a font.
struct Fixture {
    TempDir dir;
    std::filesystem::path files = dir.path() / "files";
    std::filesystem::path strings = dir.path() / "strings.txt";
    std::filesystem::path package = dir.path() / "out" / "game.pkg";

    Fixture() {
        WriteTreeFile(
            files / "game/game.exe",
            WithFontField(WithFontField("MZ" + ziptest::Noise(5000, 1), 4096, kFontFieldMarker), 4970, "PMingLiU"));
        WriteTreeFile(files / "data/levels.dat", GameLikeText(900 * 1024, 2));
        WriteTreeFile(files / "data/music.ogg", ziptest::Noise(300 * 1024, 3));
        WriteTreeFile(files / "readme.txt.cht", "traditional");
        WriteTreeFile(files / "readme.txt.chs", "simplified");
        WriteTreeFile(files / "readme.cht.txt", "no variant");
        std::filesystem::create_directories(files / "saves");
        std::filesystem::create_directories(package.parent_path());
        WriteStrings(GoodStrings());
    }
    void WriteStrings(const PackageStrings& values) const {
        std::string text;
        for (const auto& [id, value] : values)
            text += std::to_string(id) + " = " + value + "\n";
        WriteTreeFile(strings, text);
    }
    std::string Build(const std::string& extra = "") const {
        return kZpack + " build --strings " + Quote(strings) + " --files " + Quote(files) + " -o " + Quote(package) +
               " " + extra;
    }
};

}  // namespace test
}  // namespace zephra
