// Held folders under Wine: a level swapped for a Unix symbolic link between its check and its use (through the test
// hook, so the race is the same every run), links planted before the run, a second name of a file outside, names
// too long for the system, and names that Big5 splits wrongly.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "base/owners_win.h"
#include "game/held_files_win.h"
#include "tests/support/held_folders_hook.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;

std::string Quoted(const std::wstring& path) {
    return "'" + UnixPath(path) + "'";
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Write(const std::wstring& path, const std::string& text) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    ASSERT_TRUE(file && WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
}

std::string Read(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    char buffer[256];
    DWORD read = 0;
    if (!file || !ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr))
        return "(none)";
    return std::string(buffer, read);
}

DWORD CreateWith(HeldFolders& held, const std::wstring& relative, const std::string& text) {
    FileHandle file;
    const DWORD created = held.CreateNewFile(relative, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, &file);
    DWORD written = 0;
    if (created == ERROR_SUCCESS)
        WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return created;
}

// An install folder and, beside it, the folder that an attacker's link points to.
class HeldFoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        install_ = AnsiToWide(top_ / "install");
        outside_ = AnsiToWide(top_ / "outside");
        // A temporary folder's name comes back with the process id: what a run that crashed left there goes first.
        ASSERT_TRUE(RunUnixShell("rm -rf " + Quoted(AnsiToWide(top_.Path())) + "/*"));
        ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(outside_.c_str(), nullptr));
        ASSERT_FALSE(UnixPath(install_).empty()) << "runs under Wine";
    }
    void TearDown() override {
        SetLevelHook(nullptr);
        // The links go from the Unix side, where they were made: the folder's own removal never follows them.
        RunUnixShell("rm -rf " + Quoted(install_) + " " + Quoted(outside_));
    }

    // Swaps the level `name` of the install folder for a link to the outside folder when the hook first meets it:
    // the level is moved to `name`.moved, as an attacker who can write the folder would do it.
    void SwapWhenChecked(const std::wstring& name) {
        const std::wstring level = install_ + L"\\" + name;
        const std::string script = "mv " + Quoted(level) + " " + Quoted(level + L".moved") + " && ln -s " +
                                   Quoted(outside_) + " " + Quoted(level);
        swapped_ = false;
        SetLevelHook([this, level, script](const std::wstring& path) {
            if (!swapped_ && path == level)
                swapped_ = RunUnixShell(script);
        });
    }

    TempFolder top_;
    std::wstring install_, outside_;
    bool swapped_ = false;
};

// Item by item: files created below a level that was swapped for a link after its check land in the level that
// was checked, wherever it is now; nothing lands where the link points.
TEST_F(HeldFoldersTest, WritesBelowASwappedLevelLandInTheLevelThatWasChecked) {
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "an existing level" : "a level made by the run");
        const std::wstring sub = existed ? L"old" : L"sub";
        if (existed) {
            ASSERT_TRUE(CreateDirectoryW((install_ + L"\\" + sub).c_str(), nullptr));
        }
        HeldFolders held;
        ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Open(install_));
        SwapWhenChecked(sub);
        EXPECT_EQ(DWORD(ERROR_SUCCESS), CreateWith(held, sub + L"\\evil.dll", "package file"));
        EXPECT_EQ(DWORD(ERROR_SUCCESS), CreateWith(held, sub + L"\\deeper\\x.txt", "x"));
        ASSERT_TRUE(swapped_);
        EXPECT_EQ("package file", Read(install_ + L"\\" + sub + L".moved\\evil.dll"));
        EXPECT_EQ("x", Read(install_ + L"\\" + sub + L".moved\\deeper\\x.txt"));
        EXPECT_FALSE(Exists(outside_ + L"\\evil.dll"));
        EXPECT_FALSE(Exists(outside_ + L"\\deeper"));
    }
}

// Deletes by handle from the held level: a file of the same name where the link points stays, and the answer is
// true to what happened to the held level's file (Wine, which keeps paths of its own for open objects, may see the
// link and leave it).
TEST_F(HeldFoldersTest, DeletesBelowASwappedLevelTakeOnlyTheCheckedLevelsFiles) {
    ASSERT_TRUE(CreateDirectoryW((install_ + L"\\sub").c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(Write(install_ + L"\\sub\\a.dat", "ours"));
    ASSERT_NO_FATAL_FAILURE(Write(outside_ + L"\\a.dat", "theirs"));
    HeldFolders held;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Open(install_));
    SwapWhenChecked(L"sub");
    DWORD error = ERROR_SUCCESS;
    const DeleteResult result = held.DeleteFile(L"sub\\a.dat", &error);
    ASSERT_TRUE(swapped_);
    EXPECT_NE(DeleteResult::kAbsent, result);
    EXPECT_EQ(result != DeleteResult::kDeleted, Exists(install_ + L"\\sub.moved\\a.dat"));
    EXPECT_EQ("theirs", Read(outside_ + L"\\a.dat"));
    // The swapped name itself is now a link, and a new look at it from the held install folder says so.
    EXPECT_EQ(NameKind::kLink, held.Look(L"sub"));
}

// While held, a level cannot be renamed or deleted from Windows: its hold shares no delete access.
TEST_F(HeldFoldersTest, AHeldLevelCannotBeMovedAway) {
    ASSERT_TRUE(CreateDirectoryW((install_ + L"\\sub").c_str(), nullptr));
    HeldFolders held;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Open(install_));
    HANDLE folder = nullptr;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Folder(L"sub", false, &folder));
    EXPECT_FALSE(MoveFileW((install_ + L"\\sub").c_str(), (install_ + L"\\gone").c_str()));
    EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_TRUE(Exists(install_ + L"\\sub"));
    held.Release();
    EXPECT_TRUE(MoveFileW((install_ + L"\\sub").c_str(), (install_ + L"\\gone").c_str()));
}

// Links planted before: a folder link, a file link and a dangling link are never followed, opened, written or
// deleted through; a tree removal leaves a link inside it, and what it points to, alone.
TEST_F(HeldFoldersTest, PlantedLinksAreLeftAlone) {
    ASSERT_NO_FATAL_FAILURE(Write(outside_ + L"\\keep.txt", "keep"));
    ASSERT_TRUE(CreateDirectoryW((install_ + L"\\tree").c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(Write(install_ + L"\\tree\\ours.txt", "ours"));
    const std::string links = "ln -s " + Quoted(outside_) + " " + Quoted(install_ + L"\\link") + " && ln -s " +
                              Quoted(outside_ + L"\\keep.txt") + " " + Quoted(install_ + L"\\file.lnk") + " && ln -s " +
                              Quoted(outside_ + L"\\none.txt") + " " + Quoted(install_ + L"\\dangling") + " && ln -s " +
                              Quoted(outside_) + " " + Quoted(install_ + L"\\tree\\inner");
    ASSERT_TRUE(RunUnixShell(links));
    ASSERT_TRUE(Exists(install_ + L"\\tree\\inner"));

    HeldFolders held;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Open(install_));
    HANDLE folder = nullptr;
    EXPECT_EQ(kErrorLinkInTheWay, held.Folder(L"link", false, &folder));
    EXPECT_EQ(kErrorLinkInTheWay, held.Folder(L"link", true, &folder));
    for (const wchar_t* name : {L"link", L"link\\keep.txt", L"file.lnk"})
        EXPECT_EQ(NameKind::kLink, held.Look(name)) << WideToUtf8(name);
    DWORD error = ERROR_SUCCESS;
    for (const wchar_t* name : {L"link\\keep.txt", L"file.lnk"}) {
        EXPECT_EQ(DeleteResult::kLink, held.DeleteFile(name, &error)) << WideToUtf8(name);
        EXPECT_EQ(DeleteResult::kLink, held.ProbeDelete(name, &error)) << WideToUtf8(name);
    }
    EXPECT_EQ(DeleteResult::kLink, held.RemoveEmptyFolder(L"link", &error));
    FileHandle file;
    EXPECT_NE(DWORD(ERROR_SUCCESS), held.OpenFile(L"file.lnk", GENERIC_WRITE, 0, &file));
    EXPECT_NE(DWORD(ERROR_SUCCESS), CreateWith(held, L"dangling", "through"));
    // Written beside another file, a name that is taken by a link is one that cannot be written.
    for (const wchar_t* name : {L"dangling", L"file.lnk"})
        EXPECT_EQ(kErrorLinkInTheWay, held.CreateReplacement(name, GENERIC_WRITE, &file)) << WideToUtf8(name);
    EXPECT_NE(DWORD(ERROR_SUCCESS), CreateWith(held, L"link\\new.txt", "through"));
    held.RemoveTree(L"tree");
    held.RemoveTree(L"link");

    EXPECT_EQ("keep", Read(outside_ + L"\\keep.txt"));
    EXPECT_FALSE(Exists(outside_ + L"\\none.txt"));
    EXPECT_FALSE(Exists(outside_ + L"\\new.txt"));
    EXPECT_FALSE(Exists(install_ + L"\\tree\\ours.txt"));
    EXPECT_TRUE(Exists(install_ + L"\\tree\\inner"));
}

// A file with a second name (a hard link to a file outside, read-only there) is someone else's too: it is read, but
// never opened to be written, never deleted, replaced, moved away or changed, and its attributes, which the outside
// name shares, stay as they are.
TEST_F(HeldFoldersTest, AFileWithASecondNameIsLeftAlone) {
    const std::wstring theirs = outside_ + L"\\theirs.txt";
    ASSERT_NO_FATAL_FAILURE(Write(theirs, "theirs"));
    ASSERT_TRUE(SetFileAttributesW(theirs.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryW((install_ + L"\\tree").c_str(), nullptr));
    const std::wstring names[] = {L"\u529F.txt", L"tree\\inner.txt"};  // 功.txt
    for (const std::wstring& name : names)
        ASSERT_TRUE(CreateHardLinkW((install_ + L"\\" + name).c_str(), theirs.c_str(), nullptr)) << GetLastError();

    HeldFolders held;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Open(install_));
    const std::wstring& shared = names[0];
    FileHandle file;
    EXPECT_EQ(DWORD(ERROR_SUCCESS), held.OpenFile(shared, GENERIC_READ, FILE_SHARE_READ, &file));
    file.Reset();
    for (DWORD access : {DWORD(GENERIC_WRITE), DWORD(FILE_WRITE_ATTRIBUTES), DWORD(DELETE)})
        EXPECT_EQ(kErrorLinkInTheWay, held.OpenFile(shared, access, 0, &file)) << access;
    EXPECT_EQ(kErrorLinkInTheWay, held.ClearReadOnly(shared));
    DWORD error = ERROR_SUCCESS;
    EXPECT_EQ(DeleteResult::kLink, held.ProbeDelete(shared, &error));
    EXPECT_EQ(DeleteResult::kLink, held.DeleteFile(shared, &error));
    EXPECT_FALSE(Retirement().RetireFile(held, shared));
    FileHandle fresh;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.CreateNewFile(L"fresh.txt", GENERIC_WRITE | DELETE, 0, &fresh));
    EXPECT_EQ(kErrorLinkInTheWay, held.MoveInPlace(fresh.Get(), shared));
    EXPECT_EQ(kErrorLinkInTheWay, held.CreateReplacement(shared, GENERIC_WRITE, &file));
    held.RemoveTree(L"tree");

    for (const std::wstring& name : names)
        EXPECT_TRUE(Exists(install_ + L"\\" + name)) << WideToUtf8(name);
    EXPECT_EQ("theirs", Read(theirs));
    EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY), GetFileAttributesW(theirs.c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(theirs.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A name longer than the system takes (a 16-bit count of its bytes) is refused, never cut: cut, the name below
// would be the player's "ab".
TEST_F(HeldFoldersTest, ANameTooLongForTheSystemIsNeverCut) {
    ASSERT_NO_FATAL_FAILURE(Write(install_ + L"\\ab", "mine"));
    const std::wstring longest = L"ab" + std::wstring(32768, L'c');  // 65,540 bytes: 4 in 16 bits
    HeldFolders held;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Open(install_));
    for (const std::wstring& name : {longest, longest + L"\\x.txt"}) {
        DWORD error = ERROR_SUCCESS;
        EXPECT_EQ(NameKind::kNothing, held.Look(name));
        EXPECT_EQ(DeleteResult::kAbsent, held.ProbeDelete(name, &error));
        EXPECT_EQ(DeleteResult::kAbsent, held.DeleteFile(name, &error));
        EXPECT_EQ(DWORD(ERROR_FILENAME_EXCED_RANGE), error);
        FileHandle file;
        EXPECT_EQ(DWORD(ERROR_FILENAME_EXCED_RANGE), held.OpenFile(name, GENERIC_WRITE, 0, &file));
        EXPECT_EQ(DWORD(ERROR_FILENAME_EXCED_RANGE), CreateWith(held, name, "over"));
        EXPECT_EQ(DWORD(ERROR_FILENAME_EXCED_RANGE), held.CreateReplacement(name, GENERIC_WRITE, &file));
    }
    FileHandle fresh;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.CreateNewFile(L"fresh.txt", GENERIC_WRITE | DELETE, 0, &fresh));
    EXPECT_EQ(DWORD(ERROR_FILENAME_EXCED_RANGE), held.MoveInPlace(fresh.Get(), longest));
    fresh.Reset();
    EXPECT_EQ("mine", Read(install_ + L"\\ab"));
    EXPECT_TRUE(Exists(install_ + L"\\fresh.txt"));
}

// In a folder that the run made, a name is known to be free without a look, unless the run created it; a file
// that someone else put there meanwhile is still never written over, and is seen from then on.
TEST_F(HeldFoldersTest, AFolderOfTheRunsMakingIsLookedAtOnlyForWhatTheRunPutThere) {
    HeldFolders held;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Open(install_));
    HANDLE folder = nullptr;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Folder(L"new", true, &folder));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), CreateWith(held, L"new\\ours.txt", "ours"));
    EXPECT_EQ(NameKind::kFile, held.Look(L"new\\ours.txt"));
    EXPECT_EQ(NameKind::kNothing, held.Look(L"new\\other.txt"));
    ASSERT_NO_FATAL_FAILURE(Write(install_ + L"\\new\\theirs.txt", "theirs"));
    EXPECT_NE(DWORD(ERROR_SUCCESS), CreateWith(held, L"new\\theirs.txt", "ours"));
    EXPECT_EQ("theirs", Read(install_ + L"\\new\\theirs.txt"));
    EXPECT_EQ(NameKind::kFile, held.Look(L"new\\theirs.txt"));
}

// A file that removal cannot delete because it is in use (the running uninstaller copy) goes out of the install
// folder by its own handle, opened from its held folder. Its level swapped for a link between removal's look and
// the move takes nothing of the outside folder's; the held level's file is moved or stays, as the answer says.
TEST_F(HeldFoldersTest, ARetiredFileMovesByItsOwnHandle) {
    ASSERT_TRUE(CreateDirectoryW((install_ + L"\\uninstall").c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(Write(install_ + L"\\uninstall\\zephra.exe", "ours"));
    ASSERT_NO_FATAL_FAILURE(Write(install_ + L"\\uninstall\\setup.exe", "ours"));
    ASSERT_NO_FATAL_FAILURE(Write(outside_ + L"\\setup.exe", "theirs"));
    HeldFolders held;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Open(install_));
    Retirement retired;
    EXPECT_TRUE(retired.RetireFile(held, L"uninstall\\zephra.exe"));
    EXPECT_FALSE(Exists(install_ + L"\\uninstall\\zephra.exe"));

    SwapWhenChecked(L"uninstall");
    held.Release();
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Open(install_));
    held.Look(L"uninstall\\setup.exe");  // as removal looks at it first
    ASSERT_TRUE(swapped_);
    const bool moved = retired.RetireFile(held, L"uninstall\\setup.exe");
    EXPECT_EQ("theirs", Read(outside_ + L"\\setup.exe"));
    EXPECT_EQ(moved, !Exists(install_ + L"\\uninstall.moved\\setup.exe"));
}

// The running copy's folder, emptied by its files' retirement, goes the same way: moved by its own handle, so that
// the delete at the next start finds it wherever it went. Swapped for a link before the move, the outside folder
// stays where it is, with what it holds.
TEST_F(HeldFoldersTest, ARetiredFolderMovesByItsOwnHandle) {
    ASSERT_TRUE(CreateDirectoryW((install_ + L"\\uninstall").c_str(), nullptr));
    HeldFolders held;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Open(install_));
    EXPECT_EQ(NameKind::kNothing, held.Look(L"uninstall\\zephra.exe"));  // the folder is held now, as in removal
    Retirement retired;
    EXPECT_TRUE(retired.RetireFolder(held, L"uninstall"));
    EXPECT_FALSE(Exists(install_ + L"\\uninstall"));

    ASSERT_TRUE(CreateDirectoryW((install_ + L"\\uninstall").c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(Write(outside_ + L"\\setup.exe", "theirs"));
    SwapWhenChecked(L"uninstall");
    held.Release();
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Open(install_));
    held.Look(L"uninstall\\setup.exe");
    ASSERT_TRUE(swapped_);
    EXPECT_FALSE(retired.RetireFolder(held, L"uninstall"));
    EXPECT_EQ("theirs", Read(outside_ + L"\\setup.exe"));
}

// A file written anew by its full path (a log): the folders above followed as they are, its own name never. A link
// at the name, to a file elsewhere or beside it or to nothing, and a hard link to a file elsewhere are refused and
// left as they are, the files they lead to unchanged and nothing made where they point; a plain file of its own is
// emptied and written, a missing one made.
TEST_F(HeldFoldersTest, AFileWrittenAnewIsNeverALinkNorAHardLink) {
    ASSERT_NO_FATAL_FAILURE(Write(outside_ + L"\\keep.txt", "keep"));
    ASSERT_NO_FATAL_FAILURE(Write(install_ + L"\\beside.txt", "beside"));
    ASSERT_NO_FATAL_FAILURE(Write(install_ + L"\\old.log", "an old log, longer than the new one"));
    ASSERT_TRUE(RunUnixShell("ln -s " + Quoted(outside_ + L"\\keep.txt") + " " + Quoted(install_ + L"\\elsewhere.log") +
                             " && ln -s " + Quoted(install_ + L"\\beside.txt") + " " +
                             Quoted(install_ + L"\\beside.log") + " && ln -s " + Quoted(outside_ + L"\\none.txt") +
                             " " + Quoted(install_ + L"\\dangling.log") + " && ln -s " + Quoted(outside_) + " " +
                             Quoted(install_ + L"\\linked")));
    ASSERT_TRUE(CreateHardLinkW((install_ + L"\\hard.log").c_str(), (outside_ + L"\\keep.txt").c_str(), nullptr));

    for (const wchar_t* name : {L"elsewhere.log", L"beside.log", L"dangling.log", L"hard.log"}) {
        FileHandle file;
        EXPECT_EQ(kErrorLinkInTheWay, OpenFileAnew(install_ + L"\\" + name, FILE_SHARE_READ, &file))
            << WideToUtf8(name);
        EXPECT_FALSE(file);
    }
    EXPECT_EQ("keep", Read(outside_ + L"\\keep.txt"));
    EXPECT_EQ("beside", Read(install_ + L"\\beside.txt"));
    EXPECT_FALSE(Exists(outside_ + L"\\none.txt"));

    for (const std::wstring& path :
         {install_ + L"\\old.log", install_ + L"\\new.log", install_ + L"\\linked\\new.log"}) {
        FileHandle file;
        ASSERT_EQ(DWORD(ERROR_SUCCESS), OpenFileAnew(path, FILE_SHARE_READ, &file)) << WideToUtf8(path);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file.Get(), "new", 3, &written, nullptr));
        file.Reset();
        EXPECT_EQ("new", Read(path)) << WideToUtf8(path);
    }
    EXPECT_EQ("new", Read(outside_ + L"\\new.log"));  // through the folder link above the name, as it was named
}

// Names whose Big5 second byte is 0x5C are whole names here: the layer takes wide text.
TEST_F(HeldFoldersTest, ChineseNamesAreWholeNames) {
    const std::wstring name = L"\u529F\u8A31\\\u6703\u56DB.txt";  // 功許\會四.txt
    HeldFolders held;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), held.Open(install_));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), CreateWith(held, name, "cjk"));
    EXPECT_EQ("cjk", Read(install_ + L"\\" + name));
    EXPECT_EQ(NameKind::kFile, held.Look(name));
    DWORD error = ERROR_SUCCESS;
    EXPECT_EQ(DeleteResult::kDeleted, held.DeleteFile(name, &error));
    EXPECT_EQ(DeleteResult::kDeleted, held.RemoveEmptyFolder(L"\u529F\u8A31", &error));
    EXPECT_FALSE(Exists(install_ + L"\\\u529F\u8A31"));
}

}  // namespace
