// The pieces removal stands on: deleting by the object's own handle from its held folder, the check that a file
// could go without deleting it, and the list read as a stream through a buffer of fixed size.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/owners_win.h"
#include "base/held_folders_win.h"
#include "install/manifest_stream_win.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each object as removal meets it: the probe says what the delete will do and leaves everything as it was; the
// delete then does it.
TEST(FileDelete, TheProbeForeseesTheDeleteAndChangesNothing) {
    TempFolder folder;
    ASSERT_TRUE(WriteFileText(folder / "plain.txt", "x"));
    ASSERT_TRUE(WriteFileText(folder / "read-only.txt", "x"));
    SetFileAttributesA((folder / "read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(WriteFileText(folder / "held.txt", "x"));
    FileHandle held(
        CreateFileA((folder / "held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    ASSERT_TRUE(CreateDirectoryA((folder / "folder").c_str(), nullptr));
    struct Case {
        const char* name;
        DeleteResult expected;
    };
    const Case cases[] = {
        {"plain.txt", DeleteResult::kDeleted},  {"read-only.txt", DeleteResult::kDeleted},
        {"held.txt", DeleteResult::kFailed},    {"folder", DeleteResult::kNotPlain},
        {"missing.txt", DeleteResult::kAbsent}, {"missing\\x.txt", DeleteResult::kAbsent},
    };
    HeldFolders folders;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), folders.Open(AnsiToWide(folder.Path())));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name = AnsiToWide(c.name);
        const bool existed = Exists(folder / c.name);
        DWORD error = 0;
        EXPECT_EQ(c.expected, folders.ProbeDelete(name, &error));
        EXPECT_EQ(existed, Exists(folder / c.name));
        EXPECT_EQ(c.expected, folders.DeleteFile(name, &error));
        EXPECT_EQ(existed && c.expected != DeleteResult::kDeleted, Exists(folder / c.name));
    }
    // A refused delete leaves the read-only attribute where it was.
    ASSERT_TRUE(WriteFileText(folder / "held-read-only.txt", "x"));
    FileHandle held_too(CreateFileA((folder / "held-read-only.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    SetFileAttributesA((folder / "held-read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    DWORD error = 0;
    EXPECT_EQ(DeleteResult::kFailed, folders.DeleteFile(L"held-read-only.txt", &error));
    EXPECT_NE(0u, GetFileAttributesA((folder / "held-read-only.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    held_too.Reset();
    SetFileAttributesA((folder / "held-read-only.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileDelete, ADirectoryGoesOnlyWhenEmpty) {
    TempFolder folder;
    MakeTree(folder.Path(), "full\\x.txt");
    ASSERT_TRUE(CreateDirectoryA((folder / "empty").c_str(), nullptr));
    HeldFolders held;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), held.Open(AnsiToWide(folder.Path())));
    DWORD error = 0;
    EXPECT_EQ(DeleteResult::kFailed, held.RemoveEmptyFolder(L"full", &error));
    EXPECT_TRUE(Exists(folder / "full\\x.txt"));
    EXPECT_EQ(DeleteResult::kNotPlain, held.RemoveEmptyFolder(L"full\\x.txt", &error));
    EXPECT_EQ(DeleteResult::kDeleted, held.RemoveEmptyFolder(L"empty", &error));
    EXPECT_FALSE(Exists(folder / "empty"));
}

std::vector<std::string> ReadAll(ManifestStream& stream) {
    std::vector<std::string> names;
    ManifestEntry entry;
    while (stream.Next(&entry))
        names.push_back(std::string(1, static_cast<char>(entry.kind)) + entry.name);
    return names;
}

// A line longer than the buffer (damage, or a hand-made list) is passed over and the lines after it are read; a
// torn last line is not; the header names the game; Rewind reads the same again.
TEST(ManifestStreamTest, ReadsPastLinesLongerThanItsBuffer) {
    TempFolder folder;
    const std::string text = "ZEPHRA-MANIFEST 1 Software\\Game\r\nR\r\nF a.txt\r\nF " + std::string(300000, 'x') +
                             "\r\nD dir\r\nR\r\nW dir\\b.txt\r\nF torn";
    ASSERT_TRUE(WriteFileText(folder / "uninstall.dat", text));
    ManifestStream stream;
    ASSERT_TRUE(stream.Open(AnsiToWide(folder / "uninstall.dat")));
    EXPECT_EQ("Software\\Game", stream.UserKey());
    const std::vector<std::string> expected = {"Fa.txt", "Ddir", "Wdir\\b.txt"};
    EXPECT_EQ(expected, ReadAll(stream));
    ASSERT_TRUE(stream.Rewind());
    EXPECT_EQ(expected, ReadAll(stream));

    ASSERT_TRUE(WriteFileText(folder / "other.txt", "not a list\r\nF a.txt\r\n"));
    ManifestStream other;
    EXPECT_FALSE(other.Open(AnsiToWide(folder / "other.txt")));
    EXPECT_FALSE(other.Open(AnsiToWide(folder / "missing.dat")));
}

}  // namespace
