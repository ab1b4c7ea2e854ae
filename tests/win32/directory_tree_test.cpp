// Creating and removing directory trees on the real file system.
#include "install/directory_tree.h"
#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using zephra::AnsiToWide;
using zephra::HeldFolders;
using zephra::MakeDirectoryPath;
using zephra::MakeHeldDirectory;
using zephra::RemoveDirectoryTree;
using zephra::test::MakeTree;
using zephra::test::PathExists;
using zephra::test::TempFolder;

namespace {

TEST(MakeDirectoryPath, WalksLevelByLevel) {
    TempFolder t;
    struct Case {
        std::string path;
        int result;
        std::string exists;  // checked after the call ("" = nothing to check)
        std::string absent;
    };
    MakeTree(t.Path(), "file.txt");
    MakeTree(t.Path(), "slash\\");
    const Case cases[] = {
        {t / "A\\B", 1, t / "A\\B", ""},
        {t / "C\\D\\", 1, t / "C\\D", ""},
        {"C:\\", 1, "", ""},
        {t / "E\\\\F", 0, t / "E", t / "E\\F"},  // the doubled backslash ends the walk after E
        {t / "file.txt\\G", 0, "", t / "file.txt\\G"},
        {"\\\\server\\share\\dir", 0, "", ""},
        {t / "missing/H", 1, t / "missing\\H", ""},  // '/' separates as '\\' does
        {t / "slash/I/", 1, t / "slash\\I", ""},
        {t / std::string(259 - t.Path().size() - 1, 'L'), 0, "", ""},  // over the length limit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, MakeDirectoryPath(c.path.c_str())) << c.path;
        if (!c.exists.empty()) {
            EXPECT_TRUE(PathExists(c.exists)) << c.path;
        }
        if (!c.absent.empty()) {
            EXPECT_FALSE(PathExists(c.absent)) << c.path;
        }
    }
    // With the level after the doubled backslash already there, the same path succeeds.
    MakeTree(t.Path(), "E\\F\\");
    EXPECT_EQ(1, MakeDirectoryPath((t / "E\\\\F").c_str()));
}

TEST(MakeDirectoryPath, RelativePathsStartBelowTheFirstComponent) {
    TempFolder t;
    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof saved, saved);
    SetCurrentDirectoryA(t.Path().c_str());
    EXPECT_EQ(0, MakeDirectoryPath("Games\\X"));  // "Games" is never created on its own
    EXPECT_FALSE(PathExists(t / "Games"));
    EXPECT_EQ(1, MakeDirectoryPath("Games"));  // a single name is its own first level
    EXPECT_TRUE(PathExists(t / "Games"));
    SetCurrentDirectoryA(saved);
}

// The run's folder maker, on held handles: the same levels, each as the system reads the path.
TEST(MakeHeldDirectory, MakesEachMissingLevelOfTheFormsPath) {
    TempFolder t;
    std::string forward = t.Path();
    std::replace(forward.begin(), forward.end(), '\\', '/');
    struct Case {
        std::string path;
        DWORD error;
        std::vector<int> made;  // levels made, by how far above the folder (0: the folder itself)
        std::string root;       // the folder held afterwards, when it was made
    };
    const Case cases[] = {
        {forward + "/Games/X", ERROR_SUCCESS, {0, 1}, t / "Games\\X"},  // typed with '/' in the form
        {t / "Games/Y\\Z/", ERROR_SUCCESS, {0, 1}, t / "Games\\Y\\Z"},
        {t / "Games", ERROR_SUCCESS, {}, t / "Games"},
        {"C:\\", ERROR_SUCCESS, {}, "C:\\"},  // a drive root: nothing to make
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HeldFolders held;
        std::vector<int> made;
        EXPECT_EQ(c.error, MakeHeldDirectory(c.path.c_str(), &held, &made));
        EXPECT_EQ(c.made, made);
        EXPECT_EQ(AnsiToWide(c.root), held.Root());
        EXPECT_TRUE(PathExists(c.root));
    }
    // A network path's server is no folder that can be made: nothing is held.
    HeldFolders held;
    std::vector<int> made;
    EXPECT_NE(DWORD(ERROR_SUCCESS), MakeHeldDirectory("\\\\server\\share\\dir", &held, &made));
    EXPECT_FALSE(held.IsOpen());
}

// A relative path: its first name is made only when it is the whole path, as MakeDirectoryPath does.
TEST(MakeHeldDirectory, ABareNameIsMadeInTheCurrentFolder) {
    TempFolder t;
    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof saved, saved);
    SetCurrentDirectoryA(t.Path().c_str());
    {
        HeldFolders held;
        std::vector<int> made;
        EXPECT_NE(DWORD(ERROR_SUCCESS), MakeHeldDirectory("Games\\X", &held, &made));
        EXPECT_FALSE(PathExists(t / "Games"));
        EXPECT_EQ(DWORD(ERROR_SUCCESS), MakeHeldDirectory("Games", &held, &made));
        EXPECT_EQ(std::vector<int>{0}, made);
        EXPECT_TRUE(PathExists(t / "Games"));
    }
    SetCurrentDirectoryA(saved);
}

class RemoveTree : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* entry : {"save\\slot1.dat", "data\\save\\x", "data\\y.bin", "readme.txt", "other\\Save\\z",
                                  "CAPS\\SAVE\\w", "saves\\v"})
            MakeTree(t.Path(), entry);
    }
    TempFolder t;
};

TEST_F(RemoveTree, KeepingSavesKeepsEverySaveDirectoryAndItsParents) {
    EXPECT_EQ(0, RemoveDirectoryTree(t.Path().c_str(), false));
    EXPECT_TRUE(PathExists(t / "save\\slot1.dat"));
    EXPECT_TRUE(PathExists(t / "data\\save\\x"));
    EXPECT_FALSE(PathExists(t / "data\\y.bin"));
    EXPECT_FALSE(PathExists(t / "readme.txt"));
    // Windows names a folder in any case: Save and SAVE are save folders too; saves is not.
    EXPECT_TRUE(PathExists(t / "other\\Save\\z"));
    EXPECT_TRUE(PathExists(t / "CAPS\\SAVE\\w"));
    EXPECT_FALSE(PathExists(t / "saves"));
}

TEST_F(RemoveTree, RemovingAllLeavesNothing) {
    EXPECT_NE(0, RemoveDirectoryTree(t.Path().c_str(), true));
    EXPECT_FALSE(PathExists(t.Path()));
}

TEST_F(RemoveTree, DotNamesAndReadOnlyFilesStayWithTheirParents) {
    MakeTree(t.Path(), "cfg\\.settings");
    MakeTree(t.Path(), "cache\\.cache\\blob");
    MakeTree(t.Path(), "ro\\deep\\locked.bin");
    SetFileAttributesA((t / "ro\\deep\\locked.bin").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(0, RemoveDirectoryTree(t.Path().c_str(), true));
    EXPECT_TRUE(PathExists(t / "cfg\\.settings"));
    EXPECT_TRUE(PathExists(t / "cache\\.cache\\blob"));
    EXPECT_TRUE(PathExists(t / "ro\\deep\\locked.bin"));
    EXPECT_FALSE(PathExists(t / "save"));
    EXPECT_FALSE(PathExists(t / "readme.txt"));
}

TEST(RemoveDirectoryTree, MissingAndOverlongPathsTouchNothing) {
    TempFolder t;
    EXPECT_EQ(0, RemoveDirectoryTree((t / "none").c_str(), true));
    // A directory path too long for its search pattern is refused whole, even when it exists.
    std::string deep = t.Path();
    while (deep.size() < 256)
        deep += "\\" + std::string(std::min<size_t>(40, 255 - deep.size()), 'd');
    deep.resize(256);
    MakeDirectoryPath(deep.substr(0, deep.rfind('\\')).c_str());
    CreateDirectoryA(deep.c_str(), nullptr);
    MakeTree(deep.substr(0, deep.rfind('\\')), "keep.txt");
    if (PathExists(deep)) {
        EXPECT_EQ(0, RemoveDirectoryTree(deep.c_str(), true));
        EXPECT_TRUE(PathExists(deep));
    }
}

// A link inside the tree is never followed: what it points to stays whole. The link is made on the Unix side
// by the test's wrapper (Wine shows a Unix symbolic link to a folder as a reparse point), which names the
// fixture folder in ZEPHRA_LINK_FIXTURE: tree\link -> outside\ (holding keep.txt).
TEST(RemoveDirectoryTree, NeverFollowsALink) {
    const std::string root = zephra::test::LinkFixtureFolder();
    if (root.empty())
        GTEST_SKIP() << "runs under its wrapper, which makes the link";
    ASSERT_TRUE(PathExists(root + "\\tree\\link\\keep.txt"));
    RemoveDirectoryTree((root + "\\tree").c_str(), true);
    EXPECT_TRUE(PathExists(root + "\\outside\\keep.txt"));
    // And a tree that is itself a link is not entered either.
    RemoveDirectoryTree((root + "\\tree-link").c_str(), true);
    EXPECT_TRUE(PathExists(root + "\\outside\\keep.txt"));
}

// Under code page 1252 an ANSI listing hands out "x\..\..\Other" for a name that holds a fullwidth backslash and
// fullwidth dots; joined to the folder it would lead two levels up. Made on the Unix side by the wrapper.
TEST(RemoveDirectoryTree, NoListedNameLeadsOutOfTheFolder) {
    const std::string root = zephra::test::LinkFixtureFolder();
    if (root.empty())
        GTEST_SKIP() << "runs under its wrapper, which makes the names";
    RemoveDirectoryTree((root + "\\bestfit").c_str(), true);
    EXPECT_TRUE(PathExists(root + "\\Other"));
    EXPECT_TRUE(PathExists(root + "\\Other2\\keep.txt"));
    EXPECT_FALSE(PathExists(root + "\\bestfit"));  // the odd names were the game's, and went
}

}  // namespace
