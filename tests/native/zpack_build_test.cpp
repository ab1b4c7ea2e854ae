// zpack build and zpack strings: the strings file, the source tree, and the program as a whole, whose
// packages unzip and 7z must accept.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fstream>
#include <map>

#include "build_config.h"
#include "package/package_format.h"
#include "tests/native/packer_test_util.h"
#include "tools/packer/source_tree.h"
#include "tools/packer/strings_file.h"

namespace zephra {
namespace {

using test::Quote;
using test::Shell;
using test::TempDir;
using test::WriteTreeFile;

// Tests the zpack tool two ways: directly through ParseStringsFile and ListSourceTree, and as a
// program run by Shell, checking its exit status and captured output. Fixture lays out a small
// game tree and a strings file in a TempDir, and its Build forms the build command line, which
// tests extend with extra options. Tests read the results back with unzip, 7z, zpack's own list,
// test, extract and strings commands, or ReadArchive at the offset the trailer gives. Failing
// cases pin their exit status and message, and most also check that no package remains in the out
// folder.
const std::string kZpack = ZPACK_EXE;
// The default build password. Tests pass it to unzip, 7z and ReadArchive; OtherPassword shows that
// --password replaces it.
const std::string kPassword = ZEPHRA_ARCHIVE_PASSWORD;

// The parser drops the BOM, CRLF endings, blank lines, comment lines behind leading whitespace,
// and the blanks around '=' and the value. Ids may be numbers or names: IDS_USER_KEY lands at 103
// and IDS_FONT_PATCH_OFFSET at 109. Only the first '=' splits a line, so the URL keeps its own
// "a=b", and an empty value stays as an empty string.
TEST(StringsFile, Parses) {
    const std::string text =
        "\xEF\xBB\xBF# Quillbrook\r\n"
        "102 = \xE9\xB9\x85\xE6\xAF\x9B\xE7\xAC\x94\xE6\xBA\xAA Quillbrook\r\n"
        "\r\n"
        "   # indented comment\n"
        "IDS_USER_KEY=Software\\Quillbrook\n"
        "\t108 =  http://example.com/?a=b  \n"
        "IDS_FONT_PATCH_OFFSET =\n";
    PackageStrings strings;
    int line = 0;
    std::string error;
    // line and error are outputs, streamed on failure so the report shows where parsing stopped.
    ASSERT_TRUE(ParseStringsFile(text, &strings, &line, &error)) << line << ": " << error;
    const PackageStrings expected = {
        {102, "\xE9\xB9\x85\xE6\xAF\x9B\xE7\xAC\x94\xE6\xBA\xAA Quillbrook"},
        {103, "Software\\Quillbrook"},
        {108, "http://example.com/?a=b"},
        {109, ""},
    };
    EXPECT_EQ(expected, strings);
}

TEST(StringsFile, Errors) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"102 Title\n", 1, "expected ID = text"},
        {"= Title\n", 1, "expected ID = text"},
        {"# a\n\n115 = x\n", 3, "unknown string id 115"},
        {"101 = x\n", 1, "unknown string id 101"},
        {"IDS_WINDOW = x\n", 1, "unknown string id IDS_WINDOW"},
        {"ids_window_title = x\n", 1, "unknown string id"},
        {"102 = a\n# b\nIDS_WINDOW_TITLE = c\n", 3, "102 IDS_WINDOW_TITLE given twice (first on line 1)"},
        {"105 = \\Quill\n106 = \\game\xFF.exe\n", 2, "not valid UTF-8"},
    };
    // Fresh outputs for each case, so nothing parsed earlier can make a later case pass.
    for (const Case& c : cases) {
        PackageStrings strings;
        int line = 0;
        std::string error;
        EXPECT_FALSE(ParseStringsFile(c.text, &strings, &line, &error)) << c.text;
        EXPECT_EQ(c.line, line) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.text << " -> " << error;
    }
}

// Sets both the access and the modification time to t. The utime result is not checked, so a
// failure shows up only as a later time mismatch.
void SetTime(const std::filesystem::path& p, std::time_t t) {
    utimbuf times{t, t};
    utime(p.c_str(), &times);
}

// The tree's names are written unsorted and it holds one empty folder, so the listing must sort
// and must keep folders without files.
TEST(SourceTree, EveryFileByNameWithItsTime) {
    TempDir dir;
    for (const char* name : {"b", "a/y/z", "a.txt", "a/x", "lang/m.cht", "lang/m.chs"})
        WriteTreeFile(dir.path() / "files" / name, name);
    std::filesystem::create_directories(dir.path() / "files" / "e");
    const std::time_t t = 1700000000;
    SetTime(dir.path() / "files" / "a.txt", t);

    std::vector<PackEntry> entries;
    std::string error;
    // Code page 0 keeps names in UTF-8, as NamesInTheChosenCodePage shows.
    ASSERT_TRUE(ListSourceTree(dir.path() / "files", 0, &entries, &error)) << error;
    std::vector<std::string> names;
    for (const PackEntry& e : entries)
        names.push_back(e.name);
    // By the names' bytes: '.' sorts before '/'.
    const std::vector<std::string> expected = {"a.txt", "a/x", "a/y/z", "b", "e/", "lang/m.chs", "lang/m.cht"};
    EXPECT_EQ(expected, names);
    // entries[0] is "a.txt", the only file whose time was set, so its DOS time must match the
    // converted t.
    EXPECT_EQ(DosDateTimeOf(t), entries[0].dos_time);
    // entries[4] is "e/": an empty folder gets its own entry, named with a trailing '/' and
    // flagged as a directory.
    EXPECT_TRUE(entries[4].directory);
    EXPECT_EQ(kDosDirectory, entries[4].attributes);
    EXPECT_EQ(kDosArchive, entries[0].attributes) << "never read-only";
}

// Each case writes one offending name into a fresh tree and expects the listing to fail with that
// message.
TEST(SourceTree, RefusesNamesTheInstallerCannotTake) {
    // long_dir + "/" + long_file is 200 + 1 + 60 = 261 characters, two past the 259 limit.
    const std::string long_dir(200, 'd');
    const std::string long_file(60, 'f');
    struct Case {
        std::string name;
        const char* message;
    };
    const Case cases[] = {
        {"caf\xE9.txt", "no valid UTF-8"},
        {"next\xC2\x85line", "must not hold control characters"},
        {"a:b", "must not hold control characters or \\ < > : \" | ? *"},
        {"back\\slash", "must not hold"},
        {"tab\there", "must not hold"},
        {long_dir + "/" + long_file, "longer than 259 characters"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteTreeFile(dir.path() / "files" / c.name, "x");
        std::vector<PackEntry> entries;
        std::string error;
        EXPECT_FALSE(ListSourceTree(dir.path() / "files", 0, &entries, &error)) << c.name;
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
    }
}

// With a code page, names are stored in it, with Windows' own tables: second bytes 0x5C and 0x7C included; without
// one, in UTF-8 and flagged.
TEST(SourceTree, NamesInTheChosenCodePage) {
    // One name per case, listed with the given code page, where 0 means no code page.
    struct Case {
        unsigned codepage;
        const char* name;    // UTF-8
        const char* stored;  // nullptr: refused
        const char* message;
    };
    const Case cases[] = {
        {950, "存檔.txt", "\xA6\x73\xC0\xC9.txt", nullptr},
        {950, "功能/會.txt", "\xA5\x5C\xAF\xE0/\xB7\x7C.txt", nullptr},
        {936, "存档.txt", "\xB4\xE6\xB5\xB5.txt", nullptr},
        {936, "乗/功能.txt", "\x81\x5C/\xB9\xA6\xC4\xDC.txt", nullptr},
        {950, "存档.txt", nullptr, "存档.txt: code page 950 cannot hold this name"},
        {950, "乗.txt", nullptr, "cannot hold"},
        {936, "\xE0\xB8\x81.txt", nullptr, "code page 936 cannot hold"},  // Thai ko kai
        {0, "存檔.txt", "存檔.txt", nullptr},                             // UTF-8, flagged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteTreeFile(dir.path() / "files" / c.name, "x");
        std::vector<PackEntry> entries;
        std::string error;
        const bool listed = ListSourceTree(dir.path() / "files", c.codepage, &entries, &error);
        // A null stored marks a name the code page cannot hold: the listing must fail with the
        // message, and the rest of the checks are skipped.
        if (!c.stored) {
            EXPECT_FALSE(listed);
            EXPECT_NE(std::string::npos, error.find(c.message)) << error;
            continue;
        }
        ASSERT_TRUE(listed) << error;
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(c.stored, entries[0].name);
        // With a code page, name holds the converted bytes and source_name keeps the UTF-8 name.
        // With code page 0, source_name stays empty and utf8_name is set instead.
        EXPECT_EQ(c.codepage ? c.name : "", entries[0].source_name);
        EXPECT_EQ(c.codepage == 0, entries[0].utf8_name);
        EXPECT_EQ(0, entries[0].host) << "marked as MS-DOS: the names are read in the OEM code page";
    }
}

// The strings of a good package; tests change or remove some of them.
PackageStrings GoodStrings() {
    // Ids 102 to 111, each once. 109 is 4096, so the 32-byte font field ends at 4128, inside the
    // 5002-byte executable. A test that replaces one value leaves the others valid.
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

// A small game tree and its strings file. The game executable holds 5002 bytes.
struct Fixture {
    // The package goes into an "out" folder of its own, which the constructor creates, so failing
    // tests can check that nothing was left there.
    TempDir dir;
    std::filesystem::path files = dir.path() / "files";
    std::filesystem::path strings = dir.path() / "strings.txt";
    std::filesystem::path package = dir.path() / "out" / "game.pkg";

    Fixture() {
        // "MZ" plus 5000 bytes of noise gives the 5002 bytes that the 109 checks measure against.
        WriteTreeFile(files / "game/game.exe", "MZ" + ziptest::Noise(5000, 1));
        // Compressible text and incompressible noise, so the build handles both kinds of data.
        WriteTreeFile(files / "data/levels.dat", test::GameLikeText(900 * 1024, 2));
        WriteTreeFile(files / "data/music.ogg", ziptest::Noise(300 * 1024, 3));
        // readme.txt exists in two language variants, marked by a final .cht or .chs. In
        // readme.cht.txt the suffix is not last, so it is a plain file.
        WriteTreeFile(files / "readme.txt.cht", "traditional");
        WriteTreeFile(files / "readme.txt.chs", "simplified");
        WriteTreeFile(files / "readme.cht.txt", "no variant");
        // An empty folder, which appears in the archive as "saves/".
        std::filesystem::create_directories(files / "saves");
        std::filesystem::create_directories(package.parent_path());
        WriteStrings(GoodStrings());
    }
    // Writes every id in numeric form, one "id = value" line each, in the map's id order. Tests
    // call it again after construction to replace the good strings.
    void WriteStrings(const PackageStrings& values) const {
        std::string text;
        for (const auto& [id, value] : values)
            text += std::to_string(id) + " = " + value + "\n";
        WriteTreeFile(strings, text);
    }
    // Returns the command without running it. extra follows a blank, so the default leaves only a
    // trailing blank.
    std::string Build(const std::string& extra = "") const {
        return kZpack + " build --strings " + Quote(strings) + " --files " + Quote(files) + " -o " + Quote(package) +
               " " + extra;
    }
};

// The archive behind the trailer, as a file of its own.
std::filesystem::path CutAtArchive(const std::filesystem::path& package) {
    // The offset read at the position ImageEndOffset returns is where the archive begins.
    // Everything from there on is written to the package path with ".zip" appended, so the leading
    // module no longer precedes it.
    const std::string bytes = test::ReadFile(package);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint32_t start = ReadTrailerBaseOffset(p + ImageEndOffset(p, bytes.size()));
    std::filesystem::path zip = package;
    zip += ".zip";
    WriteTreeFile(zip, bytes.substr(start));
    return zip;
}

TEST(ZpackBuild, PackagesThatUnzipAnd7zAccept) {
    Fixture f;
    std::string out;
    // The build must succeed, and out captures everything the tool prints.
    ASSERT_EQ(0, Shell(f.Build(), &out)) << out;
    EXPECT_EQ("", out) << "nothing on stderr when it is no terminal and all is well";

    // Both tools take the leading module; unzip warns about it (status 1), so it also tests the cut archive.
    EXPECT_EQ(0, Shell("7z t -p" + kPassword + " " + Quote(f.package), &out)) << out;
    // unzip's status 1 stands for the warning about the leading module, so 0 or 1 passes here,
    // with its success line checked.
    EXPECT_LE(Shell("unzip -t -P " + kPassword + " " + Quote(f.package), &out), 1) << out;
    EXPECT_NE(std::string::npos, out.find("No errors detected")) << out;
    const std::filesystem::path zip = CutAtArchive(f.package);
    // On the cut archive, unzip must pass with status 0, which shows the archive holds together
    // without the module.
    EXPECT_EQ(0, Shell("unzip -tq -P " + kPassword + " " + Quote(zip), &out)) << out;

    // -Z1 prints one name per line, in the listing's byte order. Both readme variants are stored
    // under their suffixed names, and the empty folder appears as "saves/".
    EXPECT_EQ(0, Shell("unzip -Z1 " + Quote(zip), &out));
    EXPECT_EQ(
        "data/levels.dat\ndata/music.ogg\ngame/game.exe\nreadme.cht.txt\nreadme.txt.chs\nreadme.txt.cht\nsaves/\n",
        out);

    // zpack strings reads the strings back from the package and prints each with its id and name,
    // in id order.
    EXPECT_EQ(0, Shell(kZpack + " strings " + Quote(f.package), &out));
    EXPECT_EQ(
        "102 IDS_WINDOW_TITLE = \xE9\xB9\x85\xE6\xAF\x9B\xE7\xAC\x94\xE6\xBA\xAA Quillbrook\n"
        "103 IDS_USER_KEY = Software\\Quillbrook\n"
        "104 IDS_MACHINE_KEY = Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillbrook\n"
        "105 IDS_DEFAULT_FOLDER = \\Quillbrook\n"
        "106 IDS_GAME_EXE = \\game\\game.exe\n"
        "107 IDS_SHORTCUT_NAME = Quillbrook\n"
        "108 IDS_WEBSITE_URL = http://example.com/\n"
        "109 IDS_FONT_PATCH_OFFSET = 4096\n"
        "110 IDS_DISPLAY_VERSION = 2.1\n"
        "111 IDS_PUBLISHER = Quillbrook Games\n",
        out);
}

// zpack's own reading commands (the installer's reader) take the package: the language choice picks its
// variant, and every file comes out as it went in, under the name that Windows gives it (a name's trailing dots
// and blanks dropped, as on the player's system).
TEST(ZpackBuild, ZpackTestAndExtractTakeThePackage) {
    Fixture f;
    // A trailing dot on a file and a trailing blank on a folder: Windows drops both.
    WriteTreeFile(f.files / "trail.txt.", "trail");
    WriteTreeFile(f.files / "dir " / "in.txt", "in");
    std::string out;
    ASSERT_EQ(0, Shell(f.Build(), &out)) << out;
    EXPECT_EQ(0, Shell(kZpack + " test " + Quote(f.package), &out)) << out;
    // One extraction per language, into its own folder.
    for (const char* language : {"traditional", "simplified"}) {
        const std::filesystem::path to = f.dir.path() / language;
        ASSERT_EQ(0, Shell(kZpack + " extract " + Quote(f.package) + " " + Quote(to) + " --language " + language, &out))
            << out;
        // readme.txt is written from the variant that matches the language; the other variant is
        // not placed under that name.
        EXPECT_EQ(language, test::ReadFile(to / "readme.txt"));
        for (const char* name : {"game/game.exe", "data/levels.dat", "data/music.ogg", "readme.cht.txt"})
            EXPECT_TRUE(test::ReadFile(to / name) == test::ReadFile(f.files / name)) << name;
        EXPECT_EQ("trail", test::ReadFile(to / "trail.txt"));
        EXPECT_EQ("in", test::ReadFile(to / "dir" / "in.txt"));
        // Neither untrimmed name may appear in the extracted tree.
        EXPECT_FALSE(std::filesystem::exists(to / "trail.txt.") || std::filesystem::exists(to / "dir "));
    }
}

TEST(ZpackBuild, OneThreadWritesTheSameEntries) {
    Fixture f;
    std::string out, many, one;
    // The first build uses the default thread count, the second exactly one thread. Each rewrites
    // the package and the cut .zip in place.
    ASSERT_EQ(0, Shell(f.Build("--level 9"), &out)) << out;
    ASSERT_EQ(0, Shell("unzip -v " + Quote(CutAtArchive(f.package)), &many));
    ASSERT_EQ(0, Shell(f.Build("--level 9 --threads 1"), &out)) << out;
    ASSERT_EQ(0, Shell("unzip -v " + Quote(CutAtArchive(f.package)), &one));
    // Names, methods, sizes, compressed sizes and CRCs alike: only the encryption headers' random bytes differ.
    EXPECT_EQ(many.substr(many.find('\n')), one.substr(one.find('\n')));
    // unzip -v shows deflate at maximum compression as "Defl:X".
    EXPECT_NE(std::string::npos, one.find("Defl:X")) << "level 9 is marked as maximum compression";
}

TEST(ZpackBuild, OtherPassword) {
    Fixture f;
    std::string out;
    ASSERT_EQ(0, Shell(f.Build("--password s3cret"), &out)) << out;
    // The archive opens with the chosen password, and the default one is refused.
    EXPECT_EQ(0, Shell("unzip -tq -P s3cret " + Quote(CutAtArchive(f.package)), &out)) << out;
    EXPECT_NE(0, Shell("unzip -tq -P " + kPassword + " " + Quote(CutAtArchive(f.package)), &out));
}

TEST(ZpackBuild, WarnsOfMissingStringsAndShowsProgressOnATerminal) {
    Fixture f;
    PackageStrings strings = GoodStrings();
    strings.erase(102);  // the installer does without a title and a website
    strings.erase(108);
    f.WriteStrings(strings);
    std::string out;
    ASSERT_EQ(0, Shell(f.Build(), &out)) << out;
    EXPECT_NE(std::string::npos, out.find("has no 102 IDS_WINDOW_TITLE")) << out;
    EXPECT_NE(std::string::npos, out.find("has no 108 IDS_WEBSITE_URL")) << out;
    // Exactly two lines: one warning per missing string. There is no progress output when stderr
    // is not a terminal.
    EXPECT_EQ(2, std::count(out.begin(), out.end(), '\n')) << out;

    // On a terminal (a pseudo-terminal from script(1)) the percentage is redrawn in place, then cleared.
    ASSERT_EQ(0, Shell("script -qec \"" + f.Build() + "\" /dev/null", &out)) << out;
    EXPECT_NE(std::string::npos, out.find("\rzpack: ")) << out;
    EXPECT_NE(std::string::npos, out.find("%")) << out;
    // "\r\033[K" returns to the start of the line and erases it, clearing the last percentage.
    EXPECT_NE(std::string::npos, out.find("\r\033[K")) << out;
}

TEST(ZpackBuild, ErrorsExitWithOneLineAndLeaveNoPackage) {
    struct Case {
        const char* what;
        std::string args;  // the arguments, or after "+" what is added to those of a good build
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"no arguments", "", 2, "Usage: zpack build"},
        {"no output", "--strings @S --files @F", 2, "-o is required"},
        {"level out of range", "+--level 10", 2, "--level: Value 10 not in range 0 to 9"},
        {"no threads", "+--threads 0", 2, "--threads: Value 0 not in range 1 to 1024"},
        {"unknown option", "+--fast 1", 2, "not expected: 1 --fast"},
        {"strings file missing", "--strings @S.missing --files @F -o @P", 2, "cannot read"},
        {"bad strings file", "--strings @BAD --files @F -o @P", 2, "bad.txt:2: unknown string id 99"},
        {"files missing", "--strings @S --files @F.missing -o @P", 1, "not a directory"},
        {"output inside the files", "--strings @S --files @F -o @F/game.pkg", 2, "lies inside"},
        {"output folder missing", "--strings @S --files @F -o @P.missing/x.pkg", 1, "cannot write"},
        {"a name that is no UTF-8", "--strings @S --files @ODD -o @P", 1, "no valid UTF-8"},
    };
    // Each case gets a fresh fixture, plus the bad strings file and the tree with an odd name that
    // some cases point to.
    for (const Case& c : cases) {
        Fixture f;
        // The second line holds id 99, so the expected message cites bad.txt:2.
        WriteTreeFile(f.dir.path() / "bad.txt", "102 = ok\n99 = no\n");
        WriteTreeFile(f.dir.path() / "odd" / "caf\xE9", "x");  // Latin-1, as an old tree may name it
        std::string args = c.args;
        // Cases marked "+" get the good build's arguments, with the extra options appended.
        if (!args.empty() && args[0] == '+')
            args = "--strings @S --files @F -o @P " + args.substr(1);
        // Placeholders for the fixture's paths (which hold no '@').
        for (auto [from, to] : {std::pair<std::string, std::filesystem::path>{"@BAD", f.dir.path() / "bad.txt"},
                                {"@ODD", f.dir.path() / "odd"},
                                {"@S", f.strings},
                                {"@F", f.files},
                                {"@P", f.package}}) {
            // Replaces every occurrence. The paths hold no '@', so a replacement cannot produce
            // another placeholder.
            for (size_t at; (at = args.find(from)) != std::string::npos;)
                args.replace(at, from.size(), to.string());
        }
        std::string out;
        EXPECT_EQ(c.status, Shell(kZpack + " build " + args, &out)) << c.what;
        EXPECT_NE(std::string::npos, out.find(c.message)) << c.what << ": " << out;
        // Failures with status 1 print exactly one line. Usage errors may print more, such as the
        // usage text.
        if (c.status == 1) {
            EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << c.what << ": " << out;
        }
        // No package where -o pointed, and none inside the files tree, which covers the "lies
        // inside" case.
        EXPECT_FALSE(std::filesystem::exists(f.package)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(f.files / "game.pkg")) << c.what;
    }
}

// Packages that the installer would mishandle part-way, refused before anything is written: a changed or
// missing string (id -> text, "" removes it), files added to the tree, or both.
struct BadPackage {
    const char* what;
    std::vector<std::pair<unsigned, std::string>> strings;
    std::vector<std::string> files;  // added to the good tree
    const char* message;
};

// Messages are matched as substrings of zpack's single output line. For 109, 4971 + 32 = 5003
// passes the 5002-byte end, and 4294967296 is 2^32, one past what 32 bits hold.
const BadPackage kBadPackages[] = {
    {"106 without its backslash",
     {{106, "game\\game.exe"}},
     {},
     "106 IDS_GAME_EXE = game\\game.exe: must begin with '\\'"},
    {"106 naming no file of the tree", {{106, "\\game\\gmae.exe"}}, {}, "the traditional choice installs no such file"},
    {"106 a folder", {{106, "\\game\\"}}, {}, "the traditional choice installs no such file"},
    {"106 only a backslash", {{106, "\\"}}, {}, "must name something below the install folder"},
    {"106 a network path", {{106, "\\\\server\\game.exe"}}, {}, "begins with one '\\' only"},
    {"106 climbing", {{106, "\\game\\..\\..\\game.exe"}}, {}, "its part \"..\" leads out of the install folder"},
    {"106 a device", {{106, "\\lpt1.exe"}}, {}, "its part \"lpt1.exe\" leads out"},
    {"106 missing", {{106, ""}}, {}, "no 106 IDS_GAME_EXE"},
    {"106 installed with one choice only",
     {{106, "\\solo.exe"}},
     {"solo.exe.cht"},
     "the simplified choice installs no such file"},
    {"109 not a number", {{109, "40x96"}}, {}, "109 IDS_FONT_PATCH_OFFSET = 40x96: not a decimal number"},
    {"109 negative", {{109, "-4096"}}, {}, "not a decimal number"},
    {"109 past 32 bits", {{109, "4294967296"}}, {}, "not a decimal number"},
    {"109 missing", {{109, ""}}, {}, "no 109 IDS_FONT_PATCH_OFFSET"},
    {"109 font field passing the end",
     {{109, "4971"}},
     {},
     "the font field (32 bytes from there) passes the end of game/game.exe (5002 bytes)"},
    {"103 missing", {{103, ""}}, {}, "no 103 IDS_USER_KEY: the installation record and the removal use this key"},
    {"104 missing", {{104, ""}}, {}, "no 104 IDS_MACHINE_KEY"},
    {"105 missing",
     {{105, ""}},
     {},
     "no 105 IDS_DEFAULT_FOLDER: without it the default folder is the Program Files folder itself"},
    {"107 missing", {{107, ""}}, {}, "no 107 IDS_SHORTCUT_NAME"},
    {"103 climbing",
     {{103, "Software\\..\\Quillbrook"}},
     {},
     "103 IDS_USER_KEY = Software\\..\\Quillbrook: \"..\" names no key below the root key"},
    {"104 with a leading backslash", {{104, "\\Software\\Quillbrook"}}, {}, "begins without '\\'"},
    {"103 with an empty key name", {{103, "Software\\\\Quillbrook"}}, {}, "separated by one '\\' each"},
    {"105 without its backslash",
     {{105, "Quillbrook"}},
     {},
     "105 IDS_DEFAULT_FOLDER = Quillbrook: must begin with '\\'"},
    {"105 with a drive", {{105, "C:\\Games"}}, {}, "must begin with '\\'"},
    {"105 with a drive behind the backslash",
     {{105, "\\C:\\Games"}},
     {},
     "its part \"C:\" leads out of the Program Files folder"},
    {"105 climbing", {{105, "\\Quill\\..\\..\\Windows"}}, {}, "its part \"..\" leads out"},
    {"105 climbing as the system trims it", {{105, "\\Quill\\.. \\Windows"}}, {}, "its part \".. \" leads out"},
    {"105 with a stream", {{105, "\\Quill:brook"}}, {}, "its part \"Quill:brook\" leads out"},
    {"105 a folder that cannot be made", {{105, "\\Quill*"}}, {}, "the default folder could not be made"},
    // Every slot of the installer's own names taken, by either choice, in any case: no list or copy could go in.
    {"files on every name the installer keeps",
     {},
     {"uninstall.dat", "UNINSTALL-2.DAT", "Uninstall-3/setup.exe", "uninstall-4.chs", "uninstall-5.dat.cht",
      "uninstall-6", "uninstall-7/x", "uninstall-8.dat", "uninstall-9/y"},
     "the package's files take every name that the installer keeps for its list and its uninstaller"},
    {"a device name", {}, {"con.txt"}, "con.txt: the installer refuses its part \"con.txt\""},
    {"a device folder", {}, {"aux/readme.txt"}, "aux/readme.txt: the installer refuses its part \"aux\""},
    {"a numbered device", {}, {"logs/lpt1.log"}, "refuses its part \"lpt1.log\""},
    {"a folder of dots", {}, {".../x.txt"}, "refuses its part \"...\""},
    {"names differing in case",
     {},
     {"README.TXT", "readme.txt"},
     "README.TXT and readme.txt are the same file on Windows"},
    {"names differing by a trailing dot",
     {},
     {"notes.txt", "notes.txt."},
     "notes.txt and notes.txt. are the same file"},
    {"names differing by a trailing blank", {}, {"data/a b", "data/a b "}, "are the same file"},
    {"a plain file and a variant of it",
     {},
     {"intro.txt", "INTRO.TXT.cht"},
     "INTRO.TXT.cht and intro.txt are the same file on Windows with the traditional choice"},
    {"a file where a folder goes", {}, {"Data"}, "are the same file on Windows"},
    {"a language suffix alone", {}, {"docs/.chs"}, "docs/.chs: the language suffix leaves no file name"},
};

TEST(ZpackBuild, RefusesPackagesTheInstallerWouldMishandle) {
    for (const BadPackage& bad : kBadPackages) {
        SCOPED_TRACE(bad.what);
        Fixture f;
        PackageStrings strings = GoodStrings();
        // An empty text removes the id; any other text replaces or adds it.
        for (const auto& [id, text] : bad.strings) {
            if (text.empty())
                strings.erase(id);
            else
                strings[id] = text;
        }
        f.WriteStrings(strings);
        for (const std::string& name : bad.files)
            WriteTreeFile(f.files / name, std::string(5000, 'x'));
        std::string out;
        // Status 1, a single line holding the message, and no package written.
        EXPECT_EQ(1, Shell(f.Build(), &out));
        EXPECT_NE(std::string::npos, out.find(bad.message)) << out;
        EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
        EXPECT_FALSE(std::filesystem::exists(f.package));
    }
}

// What is close to the faults above but fine, and what --allow-missing lets through.
TEST(ZpackBuild, AcceptsWhatTheInstallerTakes) {
    struct Good {
        const char* what;
        std::vector<std::pair<unsigned, std::string>> strings;
        std::vector<std::string> files;
        std::string extra;
    };
    // 4970 + 32 = 5002 ends exactly at the executable's end, so it is accepted where 4971 is
    // refused. --allow-missing takes an id or a name.
    const Good cases[] = {
        {"the font field ending with the executable", {{109, "4970"}}, {}, ""},
        {"106 in another case than the file", {{106, "\\GAME\\Game.EXE"}}, {}, ""},
        {"106 as two language variants", {{106, "\\solo.exe"}}, {"solo.exe.cht", "solo.exe.chs"}, ""},
        {"names alike but for a variant suffix each",
         {},
         {"a.txt.cht", "A.TXT.chs", "conf.ini", "com10.txt", "lpt.txt"},
         ""},
        {"a folder and a file of one name in different folders", {}, {"data/x/data", "x/Data"}, ""},
        {"no font offset, on purpose", {{109, ""}}, {}, "--allow-missing 109"},
        {"keys of any depth below the hive", {{103, "Quillbrook"}, {104, "Quill:brook\\Game..2"}}, {}, ""},
        {"106 with dots inside a name", {{106, "\\bin\\game..exe"}}, {"bin/game..exe"}, ""},
        {"names beside the installer's own",
         {},
         {"uninstall-10.dat", "uninstall.txt", "data/uninstall.dat", "uninstaller/setup.exe"},
         ""},
        // The installer's list and copy then take a slot that these leave free.
        {"a game's own uninstall list and folder",
         {},
         {"uninstall.dat", "Uninstall/unins000.exe", "UNINSTALL-2.DAT"},
         ""},
        {"all but one slot of the installer's names",
         {},
         {"uninstall.dat", "uninstall-2/a", "uninstall-3/b", "uninstall-4/c", "uninstall-5/d", "uninstall-6/e",
          "uninstall-7/f", "uninstall-8/g"},
         ""},
        {"key paths ending in '\\'", {{103, "Software\\Quillbrook\\"}, {104, "Software\\Quillbrook\\"}}, {}, ""},
        {"an executable from elsewhere", {{106, "\\patch\\game.exe"}}, {}, "--allow-missing IDS_GAME_EXE"},
        {"voice files below 112", {{112, "\\Voice"}}, {"voice/jp/a.ogg"}, ""},
    };
    // The same setup as the refusals, but the build must succeed silently and write the package.
    for (const Good& good : cases) {
        SCOPED_TRACE(good.what);
        Fixture f;
        PackageStrings strings = GoodStrings();
        for (const auto& [id, text] : good.strings) {
            if (text.empty())
                strings.erase(id);
            else
                strings[id] = text;
        }
        f.WriteStrings(strings);
        for (const std::string& name : good.files)
            WriteTreeFile(f.files / name, std::string(5000, 'x'));
        std::string out;
        EXPECT_EQ(0, Shell(f.Build(good.extra), &out)) << out;
        EXPECT_EQ("", out);
        EXPECT_TRUE(std::filesystem::exists(f.package));
    }
    // What the installer takes as it is, with a warning where it may not be what the publisher meant.
    const Good warned[] = {
        {"107 with characters no file name holds",
         {{107, "Quill: \"brook\"?"}},
         {},
         "has 107 IDS_SHORTCUT_NAME = Quill: \"brook\"?: the Start-menu shortcut is named \"Quill_ _brook__.lnk\""},
        {"107 a device", {{107, "con"}}, {}, "the Start-menu shortcut is named \"con_.lnk\""},
        {"107 holding '/'", {{107, "AC/DC Racing"}}, {}, "the Start-menu shortcut is named \"AC_DC Racing.lnk\""},
        {"107 a path", {{107, "..\\Startup\\Game"}}, {}, "the Start-menu shortcut is named \".._Startup_Game.lnk\""},
        {"107 only dots", {{107, ".."}}, {}, "the Start-menu shortcut is named \"__.lnk\""},
        {"114 holding '/'", {{114, "AC/DC 赛车"}}, {}, "114 IDS_SHORTCUT_NAME_SIMPLIFIED = AC/DC 赛车: the Start-menu"},
        {"a key with '/'", {{103, "Quill/brook"}}, {}, "'/' is part of a key's name in the registry"},
        {"112 naming no folder of the tree", {{112, "voice"}}, {}, "no file of the tree lies below it"},
    };
    // In these cases, extra holds the expected warning rather than build options, so the build
    // runs with none. Each must succeed with exactly one warning line.
    for (const Good& good : warned) {
        SCOPED_TRACE(good.what);
        Fixture f;
        PackageStrings strings = GoodStrings();
        // No text here is empty, so each value is assigned rather than erased.
        for (const auto& [id, text] : good.strings)
            strings[id] = text;
        f.WriteStrings(strings);
        std::string out;
        EXPECT_EQ(0, Shell(f.Build(), &out)) << out;
        EXPECT_NE(std::string::npos, out.find(good.extra)) << out;
        EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
        EXPECT_TRUE(std::filesystem::exists(f.package));
    }
    // What the installer cannot do without is not left out by request.
    Fixture f;
    std::string out;
    // 105 cannot be let through by --allow-missing: the request itself is a usage error, status 2.
    EXPECT_EQ(2, Shell(f.Build("--allow-missing 105"), &out));
    EXPECT_NE(std::string::npos, out.find("--allow-missing")) << out;
}

TEST(ZpackBuild, FullDiskRemovesThePartialPackage) {
    Fixture f;
    // 3 MiB of noise added, so the package outgrows the file size limit.
    WriteTreeFile(f.files / "data/more.ogg", ziptest::Noise(3 << 20, 4));
    std::string out;
    // A file size limit stands in for the full disk; with SIGXFSZ ignored the write fails with EFBIG.
    EXPECT_EQ(1, Shell("sh -c \"trap '' XFSZ; ulimit -f 1024; exec " + f.Build() + "\"", &out));
    EXPECT_NE(std::string::npos, out.find("cannot write")) << out;
    EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
    // The out folder is empty: neither the partial file nor a package remains.
    EXPECT_TRUE(std::filesystem::is_empty(f.package.parent_path()));
}

// zpack build --codepage: the names reach the archive in the code page, checked by the installer's rules in
// that code page (成功 ends in the byte 0x5C and is still a file name), and compared as Windows compares them.
TEST(ZpackBuild, NamesInACodePage) {
    Fixture f;
    for (const char* name : {"存檔.txt", "功能/說明.txt", "成功", "ＡＢ.txt"})
        WriteTreeFile(f.files / name, name);
    std::string out;
    ASSERT_EQ(0, Shell(f.Build("--codepage 950"), &out)) << out;
    const std::string bytes = test::ReadFile(f.package);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::vector<std::string> names;
    for (const test::ReadEntry& e :
         test::ReadArchive(bytes, ReadTrailerBaseOffset(p + ImageEndOffset(p, bytes.size())), kPassword)) {
        names.push_back(e.name);
        // The high byte of made_by is the host system, and 0 is MS-DOS.
        EXPECT_EQ(0, e.made_by >> 8) << e.name;
    }
    // Three names are checked by their stored bytes; the fullwidth name only has to pass the
    // build.
    for (const char* stored : {"\xA6\x73\xC0\xC9.txt", "\xA5\x5C\xAF\xE0/\xBB\xA1\xA9\xFA.txt", "\xA6\xA8\xA5\x5C"})
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), stored)) << stored;

    struct Bad {
        unsigned codepage;
        std::vector<std::string> files;
        const char* message;
    };
    const Bad bad[] = {
        {950, {"存档.txt"}, "存档.txt: code page 950 cannot hold this name"},
        {936, {"功能/aux.txt"}, "功能/aux.txt: the installer refuses its part \"aux.txt\""},
        {950, {"功能/..."}, "refuses its part \"...\""},
        {936, {"乗.txt", "乗.TXT"}, "乗.TXT and 乗.txt are the same file on Windows"},
        {950, {"ａｂ.txt", "ＡＢ.txt"}, "are the same file on Windows"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message);
        // A fresh fixture g for each case, so the earlier cases' files do not carry over.
        Fixture g;
        for (const std::string& name : b.files)
            WriteTreeFile(g.files / name, "x");
        EXPECT_EQ(1, Shell(g.Build("--codepage " + std::to_string(b.codepage)), &out));
        EXPECT_NE(std::string::npos, out.find(b.message)) << out;
    }
}

TEST(ZpackBuild, NamesInUtf8ByDefault) {
    Fixture f;
    // Traditional-only, simplified-only and shared characters: one package for both Chinese systems.
    for (const char* name : {"資料/地圖.bin", "们.txt", "资料/x.txt", "功能/說明.txt", "ＡＢ.txt"})
        WriteTreeFile(f.files / name, name);
    std::string out;
    ASSERT_EQ(0, Shell(f.Build(), &out)) << out;
    const std::string bytes = test::ReadFile(f.package);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Maps each stored name to its general-purpose flags.
    std::map<std::string, uint16_t> flags;
    for (const test::ReadEntry& e :
         test::ReadArchive(bytes, ReadTrailerBaseOffset(p + ImageEndOffset(p, bytes.size())), kPassword))
        flags[e.name] = e.flags;
    for (const char* name : {"資料/地圖.bin", "们.txt", "资料/x.txt", "功能/說明.txt", "ＡＢ.txt"}) {
        ASSERT_TRUE(flags.count(name)) << name;
        // 0x0800 is bit 11 of the ZIP general-purpose flags, which marks a name as UTF-8.
        EXPECT_EQ(0x0800, flags[name] & 0x0800) << name;
    }
    ASSERT_TRUE(flags.count("game/game.exe"));
    EXPECT_EQ(0, flags["game/game.exe"] & 0x0800);  // ASCII reads the same either way

    // Judged by the characters the installer gets: its refusals, Windows' sameness, and a limit in characters.
    struct Bad {
        std::vector<std::string> files;
        const char* message;
    };
    // The last long case is 200 ASCII characters, a '/' and 60 three-byte characters: 261
    // characters, so the limit is counted in characters, not bytes.
    const Bad bad[] = {
        {{"功能/aux.txt"}, "功能/aux.txt: the installer refuses its part \"aux.txt\""},
        {{"资料/..."}, "refuses its part \"...\""},
        {{"乗.txt", "乗.TXT"}, "乗.TXT and 乗.txt are the same file on Windows"},
        {{"们.txt", "们.txt.chs"}, "are the same file on Windows with the simplified choice"},
        {{std::string(200, 'a') + "/" +
          [] {
              std::string long_name;
              for (int i = 0; i < 60; ++i)
                  long_name += "們";
              return long_name;
          }()},
         "longer than 259 characters"},
        {{"a\xC2\x85.txt"}, "must not hold control characters"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message);
        Fixture g;
        for (const std::string& name : b.files)
            WriteTreeFile(g.files / name, "x");
        EXPECT_EQ(1, Shell(g.Build(), &out));
        EXPECT_NE(std::string::npos, out.find(b.message)) << out;
    }
}

// The publisher sees the names as they are installed, in UTF-8, whichever way the package stores them.
TEST(ZpackBuild, ReadCommandsPrintNamesInUtf8) {
    // One build with names in UTF-8, one with code page 950.
    for (const std::string& build_option : {std::string(), std::string("--codepage 950")}) {
        SCOPED_TRACE(build_option);
        Fixture f;
        for (const char* name : {"資料/地圖.bin", "功能/成功.txt"})
            WriteTreeFile(f.files / name, name);
        std::string out;
        ASSERT_EQ(0, Shell(f.Build(build_option), &out)) << out;
        // A package built with code page 950 is read back with the same --codepage.
        const std::string read_option = build_option.empty() ? "" : " --codepage 950";
        ASSERT_EQ(0, Shell(kZpack + " list " + Quote(f.package) + read_option, &out)) << out;
        // list prints each name with a leading blank and backslashes between its parts.
        EXPECT_NE(std::string::npos, out.find(" 資料\\地圖.bin\n")) << out;
        EXPECT_NE(std::string::npos, out.find(" 功能\\成功.txt\n")) << out;
        const std::filesystem::path into = f.dir.path() / "out";
        ASSERT_EQ(0, Shell(kZpack + " extract " + Quote(f.package) + " " + Quote(into) + read_option, &out)) << out;
        // Each file's contents are its own UTF-8 name, so a file extracted under the right name
        // also proves it holds the right data.
        EXPECT_EQ("資料/地圖.bin", test::ReadFile(into / "資料" / "地圖.bin"));
        EXPECT_EQ("功能/成功.txt", test::ReadFile(into / "功能" / "成功.txt"));
    }
}

// The list's last line counts the player's saved games, found as the installer finds them: below a folder named
// save in any case; a package without any keeps its line as it was.
TEST(ZpackBuild, ListCountsTheSavedGamesInAnyCase) {
    for (bool with_saves : {true, false}) {
        SCOPED_TRACE(with_saves ? "with saves" : "without");
        Fixture f;
        if (with_saves) {
            // Only SAVE/slot1.sav and data/Save/deep.sav lie below a folder named save, giving the
            // count of 2. saves/x.sav lies below "saves", and save.txt is a file.
            for (const char* name : {"SAVE/slot1.sav", "data/Save/deep.sav", "saves/x.sav", "save.txt"})
                WriteTreeFile(f.files / name, name);
        }
        std::string out;
        ASSERT_EQ(0, Shell(f.Build(), &out)) << out;
        ASSERT_EQ(0, Shell(kZpack + " list " + Quote(f.package), &out)) << out;
        // Searching back from size() - 2 skips the final newline, so last is the last line.
        const std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
        EXPECT_EQ(with_saves, last.find(", 2 in save folders (the player's") != std::string::npos) << last;
        // Without saves, the last line mentions no save at all, even though the fixture holds an
        // empty saves folder.
        EXPECT_EQ(with_saves, last.find("save") != std::string::npos) << last;
    }
}

// Sizes past 4 GiB print whole, in a column that keeps its width for the others; the archive is a sparse file whose
// large entry's zeros take no room on the disk.
TEST(ZpackList, SizesPast4GiBPrintWhole) {
    ziptest::Archive a;
    a.entries = {{"big.bin", ""}, {"after.txt", "behind four gigabytes", 0}};
    // 2^32 + 12345 = 4294979641 bytes of zeros, which requires zip64.
    a.entries[0].zeros = (uint64_t(1) << 32) + 12345;
    a.entries[0].zip64 = true;
    a.zip64 = true;
    ziptest::Layout layout;
    // layout.holes records where the zeros were left out of bytes.
    const std::string bytes = a.Build(&layout);
    TempDir dir;
    const std::filesystem::path archive = dir.path() / "large.zip";
    {
        std::ofstream out(archive, std::ios::binary);
        size_t at = 0;
        // Writes the bytes up to each hole, then seeks past the hole's length, leaving a gap the
        // file system can keep sparse. bytes holds none of the zeros, so reading resumes at
        // hole.at.
        for (const ziptest::Hole& hole : layout.holes) {
            out.write(bytes.data() + at, static_cast<std::streamsize>(hole.at - at));
            out.seekp(static_cast<std::streamoff>(hole.length), std::ios::cur);
            at = hole.at;
        }
        out.write(bytes.data() + at, static_cast<std::streamsize>(bytes.size() - at));
    }
    std::string out;
    ASSERT_EQ(0, Shell(kZpack + " list " + Quote(archive), &out)) << out;
    // The 21-byte entry is right-aligned to the ten-digit width of 4294979641. The total is
    // 4294979641 + 21 = 4294979662.
    EXPECT_NE(std::string::npos, out.find("\n4294979641 4294979641 stored  no  2025-01-01 12:00 ")) << out;
    EXPECT_NE(std::string::npos, out.find("\n        21         21 stored  no  2025-01-01 12:00 ")) << out;
    EXPECT_NE(std::string::npos, out.find("\n2 entries, 4294979662 bytes\n")) << out;
}

// The partial package is a new file under a name nobody knows beforehand: a link laid where a writer with a
// fixed name would write leads nowhere, and the file it points to stays as it was.
TEST(ZpackBuild, APartialFileIsNeverOpenedThroughALink) {
    Fixture f;
    const std::filesystem::path victim = f.dir.path() / "victim.txt";
    WriteTreeFile(victim, "precious");
    std::filesystem::path link = f.package;
    // A symlink to victim, placed at the package path with ".partial" appended.
    link += ".partial";
    std::filesystem::create_symlink(victim, link);
    std::string out;
    ASSERT_EQ(0, Shell(f.Build(), &out)) << out;
    EXPECT_EQ("precious", test::ReadFile(victim));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(0, Shell("7z t -p" + kPassword + " " + Quote(f.package), &out)) << out;
    // Nothing else beside the package and the link.
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(f.package.parent_path()), {}));
}

// SIGINT or SIGTERM while the package is written: the partial file goes, no package appears, and the process
// ends by the signal as before.
TEST(ZpackBuild, ASignalRemovesThePartialFile) {
    for (int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        Fixture f;
        // 48 MiB of noise, so the build at level 9 on one thread is still writing when the signal
        // arrives.
        WriteTreeFile(f.files / "data/large.bin", ziptest::Noise(48 << 20, 5));
        // exec makes zpack replace the shell, so the child's pid is zpack's and the signal reaches
        // it. stderr is discarded.
        const std::string command = "exec " + f.Build("--level 9 --threads 1") + " 2>/dev/null";
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit leaves without running the parent's exit
            // handlers.
            _exit(127);
        }
        // The signal goes once the partial file exists; 48 MiB of noise at level 9 on one thread take far longer.
        for (int i = 0; i < 3000 && std::filesystem::is_empty(f.package.parent_path()); ++i)
            usleep(10000);
        // The poll allows up to 3000 × 10 ms = 30 s for the partial file to appear.
        EXPECT_FALSE(std::filesystem::is_empty(f.package.parent_path())) << "the partial file appeared";
        kill(child, signal_number);
        int status = 0;
        waitpid(child, &status, 0);
        // zpack must end by the same signal rather than exiting with a status.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_TRUE(std::filesystem::is_empty(f.package.parent_path()));
    }
}

// Help goes to stdout with status 0; wrong usage to stderr with the command's own usage and status 2.
TEST(ZpackCommandLine, HelpAndUsage) {
    struct Case {
        std::string args;
        int status;
        const char* on_stdout;  // nullptr: nothing on stdout
        const char* on_stderr;  // nullptr: nothing on stderr
    };
    const Case cases[] = {
        {"--help", 0, "Usage: zpack [OPTIONS] [SUBCOMMAND]", nullptr},
        {"-h", 0, "zpack help COMMAND", nullptr},
        {"help", 0, "Subcommands:", nullptr},
        {"--version", 0, "zpack " ZEPHRA_VERSION "\n", nullptr},
        {"help build", 0, "Usage: zpack build [OPTIONS]", nullptr},
        {"build --help", 0, "--allow-missing ID", nullptr},
        {"help extract", 0, "Usage: zpack extract [OPTIONS] PACKAGE DIR", nullptr},
        {"", 2, nullptr, "Usage: zpack [OPTIONS] [SUBCOMMAND]"},
        {"frob", 2, nullptr, "not expected: frob"},
        {"help frob", 2, nullptr, "no command is called frob"},
        {"build --fast", 2, nullptr, "Usage: zpack build [OPTIONS]"},
        {"list --language traditional x", 2, nullptr, "Usage: zpack list [OPTIONS] PACKAGE"},
        {"extract p d --language klingon", 2, nullptr, "Usage: zpack extract [OPTIONS] PACKAGE DIR"},
        {"build --strings s --files f -o p --allow-missing 107", 2, nullptr, "107 cannot be left out"},
        {"build --strings s --files f -o p --allow-missing IDS_TITLE", 2, nullptr, "no package string is called"},
    };
    // One folder for all cases; each run's redirections replace both files.
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string out_file = Quote(dir.path() / "out.txt"), err_file = Quote(dir.path() / "err.txt");
        // The braces group the command so that both redirections apply to it. Only the status is
        // taken from Shell.
        EXPECT_EQ(c.status, Shell("{ " + kZpack + " " + c.args + " >" + out_file + " 2>" + err_file + "; }"));
        const std::string out = test::ReadFile(dir.path() / "out.txt"), err = test::ReadFile(dir.path() / "err.txt");
        if (c.on_stdout)
            EXPECT_NE(std::string::npos, out.find(c.on_stdout)) << out;
        else
            EXPECT_EQ("", out);
        if (c.on_stderr)
            EXPECT_NE(std::string::npos, err.find(c.on_stderr)) << err;
        else
            EXPECT_EQ("", err);
    }
}

// `zpack help strings` documents every package string: its id, its name, what the installer does with it, and
// an example that zpack itself takes.
TEST(ZpackCommandLine, HelpStringsDocumentsEveryString) {
    std::string out;
    ASSERT_EQ(0, Shell(kZpack + " help strings 2>/dev/null", &out));
    // Every entry of kPackageStrings must appear as an "id name" line.
    for (const PackageStringInfo& s : kPackageStrings)
        EXPECT_NE(std::string::npos, out.find(std::to_string(s.id) + " " + s.name + "\n")) << s.name;
    for (const char* use :
         {"window's title", "DataDir", "uninstall entry", "Program Files", "font patch", "shortcut", "shell", "zero"})
        EXPECT_NE(std::string::npos, out.find(use)) << use;

    // The example, cut out of the help, builds a package of a tree that holds its game executable.
    const size_t example = out.find("Example:\n");
    ASSERT_NE(std::string::npos, example);
    std::string text;
    // Takes each line indented by four spaces after "Example:", strips the indent, and stops at
    // the first line without it.
    for (size_t at = out.find('\n', example) + 1; at < out.size() && out.compare(at, 4, "    ") == 0;) {
        const size_t end = out.find('\n', at);
        text += out.substr(at + 4, end - at - 4) + "\n";
        at = end + 1;
    }
    Fixture f;
    // The example replaces the fixture's good strings; varsel.exe is added beside the tree.
    WriteTreeFile(f.strings, text);
    WriteTreeFile(f.files / "varsel.exe", std::string(20000, 'v'));
    ASSERT_EQ(0, Shell(f.Build(), &out)) << text << out;
}

TEST(ZpackStrings, RefusesWhatIsNoPackage) {
    TempDir dir;
    // "PK\5\6" plus 18 zero bytes is a 22-byte end-of-central-directory record: an empty ZIP that
    // has no package trailer.
    WriteTreeFile(dir.path() / "plain.zip", "PK\5\6" + std::string(18, '\0'));
    std::string out;
    EXPECT_EQ(1, Shell(kZpack + " strings " + Quote(dir.path() / "plain.zip"), &out));
    EXPECT_NE(std::string::npos, out.find("not a package")) << out;
    // A missing file also fails with status 1; a missing argument is a usage error, status 2.
    EXPECT_EQ(1, Shell(kZpack + " strings " + Quote(dir.path() / "missing"), &out));
    EXPECT_EQ(2, Shell(kZpack + " strings", &out));
}

}  // namespace
}  // namespace zephra
