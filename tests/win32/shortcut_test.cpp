// Start-menu shortcuts through the real shell link object.
#include "install/shortcut.h"
#include "tests/support/shell_link.h"
#include "tests/support/temp_folder.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

using zephra::CShortcut;
using zephra::test::LinkInfo;
using zephra::test::ReadLink;
using zephra::test::UserProgramsFolder;

namespace {

// The running test program's own path, from a MAX_PATH buffer; a "_this" target must produce
// exactly this string as the link's target.
std::string OwnPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

TEST(Shortcut, MakesALinkInTheProgramsFolder) {
    zephra::test::TempFolder t;
    const std::string target = t / "Game\\game.exe";
    zephra::test::MakeTree(t.Path(), "Game\\game.exe");
    const std::string link = UserProgramsFolder() + "\\Zephra Test Game.lnk";
    // Removes any link left by an earlier run, so ReadLink below can only see what this Create
    // writes.
    DeleteFileA(link.c_str());

    CShortcut shortcut;
    // Create returns 1 on success and 0 on failure, takes the folder as a CSIDL value, and its
    // fifth and sixth arguments are the icon location and index, as ReadLink reports them.
    EXPECT_EQ(1, shortcut.Create(target, "Zephra Test Game", CSIDL_PROGRAMS, "The game", "", 5));
    LinkInfo info = ReadLink(link);
    ASSERT_TRUE(info.loaded);
    EXPECT_EQ(target, info.target);
    EXPECT_EQ("The game", info.description);
    EXPECT_EQ("", info.arguments);
    EXPECT_EQ("", info.icon);                       // no icon location: no icon set, whatever the index
    EXPECT_EQ(t / "Game", info.working_directory);  // the game starts in its own folder

    // A second run overwrites the same file and succeeds again.
    EXPECT_EQ(1, shortcut.Create(target, "Zephra Test Game", CSIDL_PROGRAMS, "Again", "", 0));
    EXPECT_EQ("Again", ReadLink(link).description);
    DeleteFileA(link.c_str());
}

TEST(Shortcut, ThisMeansTheProgramItselfAndOnlyInThatSpelling) {
    const std::string folder = UserProgramsFolder();
    CShortcut shortcut;
    // Only the exact spelling "_this" stands for the running program; the icon location and index
    // 3 come back as given.
    ASSERT_EQ(1, shortcut.Create("_this", "Zephra Self", CSIDL_PROGRAMS, "", "C:\\icons.dll", 3));
    LinkInfo self = ReadLink(folder + "\\Zephra Self.lnk");
    EXPECT_EQ(OwnPath(), self.target);
    EXPECT_EQ("C:\\icons.dll", self.icon);
    EXPECT_EQ(3, self.icon_index);

    // "_This" differs only in case, and the resulting link does not point at this program.
    ASSERT_EQ(1, shortcut.Create("_This", "Zephra Other", CSIDL_PROGRAMS, "", "", 0));
    EXPECT_NE(OwnPath(), ReadLink(folder + "\\Zephra Other.lnk").target);
    DeleteFileA((folder + "\\Zephra Self.lnk").c_str());
    DeleteFileA((folder + "\\Zephra Other.lnk").c_str());
}

TEST(Shortcut, FailsWithoutAFolderOrWhenTheLinkPathIsTooLong) {
    CShortcut shortcut;
    EXPECT_EQ(0, shortcut.Create("C:\\x.exe", "Nowhere", 0x7F, "", "", 0));  // no such special folder
    const std::string long_name(300, 'n');
    // The programs folder's path plus a 300-character name exceeds MAX_PATH, so Create returns 0.
    EXPECT_EQ(0, shortcut.Create("C:\\x.exe", long_name, CSIDL_PROGRAMS, "", "", 0));
    EXPECT_EQ(0, shortcut.Create("C:\\x.exe", "bad|name", CSIDL_PROGRAMS, "", "", 0));  // not a file name
}

}  // namespace
