#include "install/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zephra;

TEST(Manifest, ReadsRunsEntriesAndSkipsWhatCannotBeTrusted) {
    std::string text = ManifestHeader("Software\\Ondrel\\Varsel");
    text += ManifestRunLine();
    text += ManifestLine(ManifestKind::kUp, "1");
    text += ManifestLine(ManifestKind::kDirectory, "data");
    text += ManifestLine(ManifestKind::kNewFile, "data\\\xE5\x8A\x9F.dat");  // 功
    text += "F ..\\..\\Windows\\win.ini\r\n";                                // written by someone else: leads out
    text += "F C:\\boot.ini\r\n";
    text += "X something\r\n";
    text += ManifestRunLine();
    text += ManifestLine(ManifestKind::kOverwritten, "readme.txt");
    text += "U abc\r\n";
    text += "F torn";  // a crash in the middle of a write
    Manifest manifest;
    ASSERT_TRUE(ParseManifest(text, &manifest));
    EXPECT_EQ("Software\\Ondrel\\Varsel", manifest.user_key);
    EXPECT_EQ(2, manifest.runs);
    ASSERT_EQ(4u, manifest.entries.size());
    EXPECT_EQ(ManifestKind::kUp, manifest.entries[0].kind);
    EXPECT_EQ("1", manifest.entries[0].name);
    EXPECT_EQ("data\\\xE5\x8A\x9F.dat", manifest.entries[2].name);
    EXPECT_EQ(0, manifest.entries[2].run);
    EXPECT_EQ(ManifestKind::kOverwritten, manifest.entries[3].kind);
    EXPECT_EQ(1, manifest.entries[3].run);

    EXPECT_FALSE(ParseManifest("ZEPHRA-MANIFEST 2 x\r\nR\r\n", &manifest));
    EXPECT_FALSE(ParseManifest("", &manifest));
    EXPECT_FALSE(ParseManifest("F a.txt\r\n", &manifest));
}

TEST(Manifest, RelativeNamesStayBelowTheirFolder) {
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"a.txt", true},
        {"data\\levels\\level1.dat", true},
        {"data/levels/level1.dat", true},
        {"\xE8\xA8\xB1\\\xE5\x8A\x9F", true},  // 許\功: UTF-8 has no 0x5C inside a character
        {"", false},
        {"\\a.txt", false},
        {"/a.txt", false},
        {"..\\a.txt", false},
        {"a\\..\\..\\b", false},
        {"a\\.\\b", false},
        {"a\\\\b", false},
        {"a\\", false},
        {"a\\... \\b", false},  // the system strips trailing dots and blanks
        {"C:\\a", false},
        {"C:a", false},
        {"a.txt:stream", false},
        {"a\nb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.safe, IsSafeRelativeName(c.name)) << c.name;
}

// The space check's estimate of a run's lines is never short of what the run writes, the worst run included: every
// directory on the way new, and levels made above the folder.
TEST(Manifest, ARunsLinesStayWithinTheirEstimate) {
    const std::string key = "Software\\Ondrel\\Varsel";
    const std::vector<std::string> names = {"readme.txt", "data\\sub\\\xE5\x8A\x9F.dat", "data\\sub\\b.dat",
                                            "data/other/c.dat", "uninstall\\setup.exe"};
    std::string written = ManifestHeader(key) + ManifestRunLine();
    for (const char* up : {"0", "1", "2"})
        written += ManifestLine(ManifestKind::kUp, up);
    for (const char* directory : {"data", "data\\sub", "data/other", "uninstall"})
        written += ManifestLine(ManifestKind::kDirectory, directory);
    for (const std::string& name : names)
        written += ManifestLine(ManifestKind::kOverwritten, name);
    const uint64_t estimate = ManifestRunBytes(names, key);
    EXPECT_GE(estimate, written.size());
    EXPECT_LT(estimate, written.size() + 200);  // a fair estimate, not a blanket margin
}

}  // namespace
