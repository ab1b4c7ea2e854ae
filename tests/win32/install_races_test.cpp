// Another user who can write the install folder cannot steer the installer: a folder swapped for a link between
// its check and its use (through the test hook of held folders, so the race is the same every run) during an
// installation, its rollback and a removal; links planted before a run; a second name of a file outside put at the
// game's executable or at a listed file; and package strings whose ANSI text under code page 1252 would lead out of
// their folder. Each proves that nothing outside the folder is written or deleted and that the run ends cleanly.
// Runs under code page 1252 (LC_ALL=en_US.UTF-8).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "tests/support/driver.h"
#include "tests/support/held_folders_hook.h"
#include "tests/win32/install_fixture.h"

namespace {

using namespace zephra;
using namespace zephra::test;

std::string Quoted(const std::string& path) {
    return "'" + UnixPath(AnsiToWide(path)) + "'";
}

class InstallRaces : public InstallWorker {
  protected:
    void SetUp() override {
        InstallWorker::SetUp();
        // A temporary folder's name comes back with the process id: what a run that crashed left there goes first.
        ASSERT_TRUE(RunUnixShell("rm -rf " + Quoted(folder_.Path()) + "/*"));
        outside_ = folder_ / "outside";
        ASSERT_TRUE(CreateDirectoryA(outside_.c_str(), nullptr));
        ASSERT_TRUE(WriteFileText(outside_ + "\\a.dat", "theirs"));
        ASSERT_FALSE(UnixPath(AnsiToWide(outside_)).empty()) << "runs under Wine";
    }
    void TearDown() override {
        SetLevelHook(nullptr);
        InstallWorker::TearDown();
        // The links go from the Unix side, where they were made.
        RunUnixShell("rm -rf " + Quoted(folder_.Path()) + "/*");
    }

    // Swaps the folder `level` for a link to the outside folder when the hook first meets it (or the level `when`),
    // as an attacker who can write its parent would: the folder is moved to `level`.moved.
    void SwapWhenChecked(const std::string& level, const std::string& when = std::string()) {
        const std::wstring wide = AnsiToWide(when.empty() ? level : when);
        swapped_ = false;
        SetLevelHook([this, level, wide](const std::wstring& path) {
            if (swapped_ || path != wide)
                return;
            // Made here: the level may come into being only now, and Wine maps only existing paths.
            swapped_ = RunUnixShell("mv " + Quoted(level) + " " + Quoted(level) + ".moved && ln -s " +
                                    Quoted(outside_) + " " + Quoted(level));
        });
    }

    // Asks the host to remove the game and waits for the end: true when it ended. Removal may stop at what stayed
    // with a box that names it: answered, the removal ends.
    bool RemoveGame() {
        movie_->ClearRequests();
        movie_->PostCommand("removegame", "1");
        movie_->PostCommand("resetdefaultfont", "0");  // its one request marks the end
        for (const DWORD start = GetTickCount(); GetTickCount() - start < 15000;) {
            if (HWND box = WaitForOwnedBox(host_.Window(), 20))
                PostCommand(box, IDCANCEL);
            const Requests seen = movie_->Requests();
            if (!seen.empty() && seen.back().find("setDefaultFont") != std::string::npos)
                return true;
        }
        return false;
    }

    // Nothing of the run's reached the outside folder: it holds what it held before.
    void ExpectOutsideUntouched(const Names& also = {}) {
        Names expected = also;
        expected.push_back("a.dat");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, FolderNames(outside_));
        EXPECT_EQ("theirs", ReadFileText(outside_ + "\\a.dat"));
    }

    std::string outside_;
    bool swapped_ = false;
    bool linked_ = false;
};

// A folder swapped for a link after its check: every later file of it lands in the folder that was checked, and
// the run completes; nothing lands outside.
TEST_F(InstallRaces, AFolderSwappedDuringTheRunTakesNothingOutside) {
    ASSERT_NO_FATAL_FAILURE(StartHost(
        WritePackageFile(Strings(), {DataEntry("sub/first.txt", "first"), DataEntry("sub/evil.dll", "package file"),
                                     DataEntry("sub/a.dat", "ours"), DataEntry("z.txt", "z")})));
    const std::string dir = folder_ / "Game";
    SwapWhenChecked(dir + "\\sub");
    const Requests seen = Install(dir);
    ASSERT_TRUE(swapped_);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    ExpectOutsideUntouched();
    EXPECT_EQ("package file", ReadFileText(dir + "\\sub.moved\\evil.dll"));
}

// A failing run whose folder was swapped after its first file: the rollback deletes from the folder that was
// written, never through the link, and the run fails as it would have.
TEST_F(InstallRaces, TheRollbackNeverDeletesThroughASwappedFolder) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(
        Strings(), {DataEntry("sub/a.dat", "ours"), DataEntry("sub/b.dat", "ours"), DataEntry("locked.txt", "new")})));
    const std::string dir = folder_ / "Failing";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileText(dir + "\\locked.txt", "in the way"));
    SetFileAttributesA((dir + "\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SwapWhenChecked(dir + "\\sub");
    const Requests seen = Install(dir);
    ASSERT_TRUE(swapped_);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(requests::kInstallFailBad, seen.back());
    ExpectOutsideUntouched();
    EXPECT_EQ("in the way", ReadFileText(dir + "\\locked.txt"));
    ExpectNoShortcutNorRecord();
}

// Removal with a folder swapped between its check and the deletes below it: the file of the same name where the
// link points stays, and removal says what stayed rather than that it removed everything.
TEST_F(InstallRaces, RemovalNeverDeletesThroughASwappedFolder) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(
        Strings(), {DataEntry("game/game.exe", std::string(300, 'g')), DataEntry("sub/a.dat", "ours")})));
    const std::string dir = folder_ / "Removed";
    ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    SwapWhenChecked(dir + "\\sub");
    EXPECT_TRUE(RemoveGame());
    ASSERT_TRUE(swapped_);
    ExpectOutsideUntouched();
}

// The levels above the folder that the installation made go with it at removal only while they still lead to the
// folder held: one swapped for a link is never removed through, nor the empty folder where it points.
TEST_F(InstallRaces, RemovalNeverRemovesALevelAboveThroughALink) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), {})));
    const std::string up = folder_ / "Up";
    ASSERT_EQ(requests::kInstallComplete, Install(up + "\\Game").end()[-2]);
    ASSERT_TRUE(CreateDirectoryA((outside_ + "\\Game").c_str(), nullptr));  // theirs, and empty
    SwapWhenChecked(up, up + "\\Game");
    EXPECT_TRUE(RemoveGame());
    ASSERT_TRUE(swapped_);
    ExpectOutsideUntouched({"Game"});
    EXPECT_EQ(Names{}, FolderNames(outside_ + "\\Game"));
}

// The install folder and the levels above it that the run makes are each made from the held level above and held
// from their making: a level swapped for a link as soon as it is made takes nothing of the run outside.
TEST_F(InstallRaces, ALevelSwappedAsItIsMadeTakesNothingOutside) {
    ASSERT_NO_FATAL_FAILURE(
        StartHost(WritePackageFile(Strings(), {DataEntry("b.dat", "ours"), DataEntry("sub/c.dat", "ours")})));
    const std::string made = folder_ / "New";
    SwapWhenChecked(made);
    const Requests seen = Install(made + "\\Game");
    ASSERT_TRUE(swapped_);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    ExpectOutsideUntouched();
    EXPECT_EQ("ours", ReadFileText(made + ".moved\\Game\\sub\\c.dat"));
}

// A failing run takes back the levels it made, innermost first and while empty, and never one that was there. Each
// goes by the handle of the level above it and only as the very folder made: a level above the install folder
// swapped for a link meanwhile is never removed through, and the empty folder of the same name where it points
// stays. (Wine, which keeps paths of its own for open objects, then sees links everywhere below the swapped level
// and leaves the run's files there; Windows refuses the swap itself.)
TEST_F(InstallRaces, TheLevelsARunMadeGoOnlyAsTheFoldersItMade) {
    ASSERT_NO_FATAL_FAILURE(StartHost(
        WritePackageFile(Strings(), {DataEntry("b.dat", "ours"), DataEntry(std::string(260, 'n'), "too long")})));
    const std::string kept = folder_ / "Kept";
    ASSERT_TRUE(CreateDirectoryA(kept.c_str(), nullptr));
    EXPECT_EQ(requests::kInstallFailBad, Install(kept + "\\Made\\Game").back());
    EXPECT_TRUE(PathExists(kept));
    EXPECT_EQ(Names{}, FolderNames(kept));

    ASSERT_TRUE(CreateDirectoryA((outside_ + "\\Game").c_str(), nullptr));  // theirs, and empty
    const std::string made = folder_ / "Made";
    SwapWhenChecked(made, made + "\\Game");
    EXPECT_EQ(requests::kInstallFailBad, Install(made + "\\Game").back());
    ASSERT_TRUE(swapped_);
    ExpectOutsideUntouched({"Game"});
    EXPECT_EQ(Names{}, FolderNames(outside_ + "\\Game"));
    ExpectNoShortcutNorRecord();
}

// Levels that were there before the run are the player's own setup, a link among them too (a folder of theirs
// on another drive, say): the run goes where it leads, as the player chose.
TEST_F(InstallRaces, AnExistingLinkAboveTheFolderIsThePlayersAndIsFollowed) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), {DataEntry("b.dat", "ours")})));
    const std::string mine = folder_ / "Mine";
    ASSERT_TRUE(RunUnixShell("ln -s " + Quoted(outside_) + " " + Quoted(mine)));
    const Requests seen = Install(mine + "\\Game");
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    EXPECT_EQ("ours", ReadFileText(outside_ + "\\Game\\b.dat"));
}

// Links planted before the run: at the name of a replacement file, one there that leads nowhere, and a dangling one
// at the manifest's name. None is written through; the run fails as one whose file cannot be written.
TEST_F(InstallRaces, PlantedLinksAreNeverWrittenThrough) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(
        Strings(), {DataEntry("game/game.exe", std::string(300, 'g')), DataEntry("readme.txt", "new text")})));
    const std::string dir = folder_ / "Planted";
    ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    ASSERT_TRUE(RunUnixShell("ln -s " + Quoted(outside_ + "\\a.dat") + " " + Quoted(dir + "\\readme.txt.zephra-new")));
    const Requests again = Install(dir);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(requests::kInstallFailBad, again.back());
    // The player hears of a file that cannot be written, not of a damaged package.
    EXPECT_NE(again.end(), std::find(again.begin(), again.end(), requests::SetFailReason("accessDenied")));
    ExpectOutsideUntouched();

    // A link that leads nowhere there: the same file that cannot be written, named as the file of the run at its
    // failure, never a damaged package.
    ASSERT_TRUE(RunUnixShell("rm -f " + Quoted(dir + "\\readme.txt.zephra-new") + " && ln -s " + Quoted(outside_) +
                             "/none.txt " + Quoted(dir + "\\readme.txt.zephra-new")));
    const Requests nowhere = Install(dir);
    ASSERT_FALSE(nowhere.empty());
    EXPECT_EQ(requests::kInstallFailBad, nowhere.back());
    EXPECT_NE(nowhere.end(), std::find(nowhere.begin(), nowhere.end(), requests::SetFailReason("accessDenied")));
    const auto named = std::find_if(nowhere.rbegin(), nowhere.rend(), [](const std::string& request) {
        return request.find("setInstallFile") != std::string::npos;
    });
    ASSERT_NE(nowhere.rend(), named);
    EXPECT_EQ(requests::SetInstallFile("readme.txt"), *named);
    ExpectOutsideUntouched();

    const std::string fresh = folder_ / "Dangling";
    ASSERT_TRUE(CreateDirectoryA(fresh.c_str(), nullptr));
    ASSERT_TRUE(RunUnixShell("ln -s " + Quoted(outside_) + "/list.txt " + Quoted(fresh + "\\uninstall.dat")));
    const Requests dangling = Install(fresh);
    ASSERT_FALSE(dangling.empty());
    EXPECT_EQ(requests::kInstallFailBad, dangling.back());
    EXPECT_NE(dangling.end(), std::find(dangling.begin(), dangling.end(), requests::SetFailReason("accessDenied")));
    ExpectOutsideUntouched();
}

// The game's executable gets the player's font through the handle that wrote it. Its name made a second name of a
// file outside after its extraction (as the run makes the next folder) leads no byte of the patch there; the file
// that was written has it.
TEST_F(InstallRaces, TheFontPatchNeverWritesThroughASecondName) {
    ASSERT_NO_FATAL_FAILURE(StartHost(
        WritePackageFile(Strings(), {DataEntry("game/game.exe", MarkedGame(300)), DataEntry("later/z.txt", "z")})));
    const std::string theirs = outside_ + "\\game.bin", dir = folder_ / "Patched";
    const std::string exe = dir + "\\game\\game.exe";
    ASSERT_TRUE(WriteFileText(theirs, std::string(300, 'o')));
    const std::wstring when = AnsiToWide(dir + "\\later");
    linked_ = false;
    SetLevelHook([this, when, exe, theirs](const std::wstring& path) {
        if (!linked_ && path == when)
            linked_ = MoveFileA(exe.c_str(), (exe + ".moved").c_str()) &&
                      CreateHardLinkA(exe.c_str(), theirs.c_str(), nullptr);
    });
    const Requests seen = Install(dir);
    ASSERT_TRUE(linked_);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    EXPECT_EQ(std::string(300, 'o'), ReadFileText(theirs));
    std::string patched = MarkedGame(300);
    patched.replace(100, 7, std::string("SimSun\0", 7));
    EXPECT_EQ(patched, ReadFileText(exe + ".moved"));
    ExpectOutsideUntouched({"game.bin"});
}

// A listed file made a second name of a read-only file outside: removal leaves that name alone, as it leaves a
// link, and the outside file keeps its bytes and its read-only attribute, which the two names share.
TEST_F(InstallRaces, RemovalLeavesASecondNameOfAFileOutsideAlone) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(
        Strings(), {DataEntry("game/game.exe", std::string(300, 'g')), DataEntry("readme.txt", "ours")})));
    const std::string dir = folder_ / "Shared", theirs = outside_ + "\\ro.txt";
    ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    ASSERT_TRUE(WriteFileText(theirs, "read only"));
    ASSERT_TRUE(SetFileAttributesA(theirs.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(DeleteFileA((dir + "\\readme.txt").c_str()));
    ASSERT_TRUE(CreateHardLinkA((dir + "\\readme.txt").c_str(), theirs.c_str(), nullptr));
    EXPECT_TRUE(RemoveGame());
    EXPECT_EQ("read only", ReadFileText(theirs));
    EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY), GetFileAttributesA(theirs.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(PathExists(dir + "\\readme.txt"));
    EXPECT_FALSE(PathExists(dir + "\\game\\game.exe"));
    SetFileAttributesA(theirs.c_str(), FILE_ATTRIBUTE_NORMAL);
    ExpectOutsideUntouched({"ro.txt"});
}

// A link planted at the shortcut's name in the Start menu: the shortcut is not made, and nothing is written where
// the link points; the game installs all the same.
TEST_F(InstallRaces, ALinkAtTheShortcutsNameIsNeverWrittenThrough) {
    ASSERT_NO_FATAL_FAILURE(
        StartHost(WritePackageFile(Strings(), {DataEntry("game/game.exe", std::string(300, 'g'))})));
    ASSERT_TRUE(RunUnixShell("ln -s " + Quoted(outside_ + "\\a.dat") + " " + Quoted(link_)));
    const Requests seen = Install(folder_ / "Shortcut");
    // Taken away from the Unix side before anything looks at it again: Wine deletes a file link's target.
    RunUnixShell("rm -f " + Quoted(link_));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    ExpectOutsideUntouched();
}

// Under code page 1252, LoadStringA's best fit turns fullwidth '．' and '＼' into '.' and '\': strings that read as
// paths out of the folder that way end the run before anything is written. The shortcut's name is used as the
// table holds it, in UTF-16, where they are characters of a name: its link lies in the Programs folder.
TEST_F(InstallRaces, FullwidthStringsAreJudgedAsTheirAnsiText) {
    ASSERT_EQ(1252u, GetACP()) << "runs under code page 1252";
    const std::pair<unsigned, const char*> cases[] = {
        {IDS_GAME_EXE, "\\\uFF0E\uFF0E\\\uFF0E\uFF0E\\outside\\font.bin"},
        {IDS_GAME_EXE, "\\game\uFF3C\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3Coutside\uFF3Cfont.bin"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        PackageStrings strings = Strings();
        strings[c.first] = c.second;
        ASSERT_NO_FATAL_FAILURE(
            StartHost(WritePackageFile(strings, {DataEntry("game/game.exe", std::string(300, 'g'))})));
        const std::string dir = folder_ / ("Wide" + std::to_string(++round) + "\\Game");
        const Requests seen = Install(dir);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(requests::kInstallFailBad, seen.back());
        ExpectOutsideUntouched();
        ExpectNoShortcutNorRecord();
        host_.Close();
    }
    const std::wstring name = L"\xFF0E\xFF0E\xFF3C\xFF0E\xFF0E\xFF3CWorker";
    PackageStrings strings = Strings();
    strings[IDS_SHORTCUT_NAME] = WideToUtf8(name);
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(strings, {DataEntry("game/game.exe", std::string(300, 'g'))})));
    const Requests seen = Install(folder_ / "Wide\\Named");
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    const std::wstring link = AnsiToWide(ProgramsFolder()) + L"\\" + name + L".lnk";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(link.c_str()));
    DeleteFileW(link.c_str());
    ExpectOutsideUntouched();
}

}  // namespace
