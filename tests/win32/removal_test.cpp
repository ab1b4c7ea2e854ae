// Removing and taking back in the running host: installations into folders that hold other things, removal by
// the manifest with either flag, a failed run's rollback, hostile package strings and record values, and links in
// the install folder. Run under code page 950, so that Chinese names with a 0x5C second byte (功, 許) cross the
// manifest and the removal; run by with_link_fixture.sh, which makes Unix links that Wine shows as reparse points.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "install/directory_tree.h"
#include "install/manifest.h"
#include "install/shortcut.h"
#include "tests/support/driver.h"
#include "tests/support/held_folders_hook.h"
#include "tests/support/host_harness.h"
#include "tests/win32/install_fixture.h"

namespace {

using namespace zephra;
using namespace zephra::test;

const Requests kRemoved = {requests::kRemoveComplete, requests::SetInstalled(false)};

void WriteWide(const std::wstring& path, const std::string& text) {
    const size_t cut = path.find_last_of(L'\\');
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos && at <= cut; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    ASSERT_TRUE(file && WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
}

bool ExistsW(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Removal : public InstallWorker {
  protected:
    Requests Remove(bool all) {
        movie_->ClearRequests();
        movie_->PostCommand("removegame", all ? "1" : "0");
        movie_->PostCommand("resetdefaultfont", "0");  // its one request marks the end
        return WaitForTheMarker();
    }
    // Raises removegame, waits for the host's box, keeps its text, answers it with `answer`; the requests that
    // followed the answer.
    Requests RemoveThroughBox(bool all, int answer, std::wstring* text) {
        movie_->ClearRequests();
        movie_->PostCommand("removegame", all ? "1" : "0");
        EXPECT_TRUE(AnswerOwnedBox(host_.Window(), answer, text));
        movie_->PostCommand("resetdefaultfont", "0");
        return WaitForTheMarker();
    }
    Requests WaitForTheMarker() {
        Requests seen;
        const DWORD start = GetTickCount();
        while ((seen = movie_->Requests()).empty() || seen.back().find("setDefaultFont") == std::string::npos) {
            if (GetTickCount() - start > 10000) {
                ADD_FAILURE() << "removegame did not end";
                return seen;
            }
            Sleep(5);
        }
        seen.pop_back();
        return seen;
    }
    void WriteDataDir(const std::string& directory) {
        RegKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, user_key_.c_str(), key.Put()));
        RegSetValueExA(key.Get(), "DataDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(directory.c_str()),
                       static_cast<DWORD>(directory.size() + 1));
    }
    std::vector<PackEntry> Game() const {
        return {DataEntry("game/game.exe", std::string(300, 'g')), DataEntry("readme.txt", "read me"),
                DataEntry("data/levels/level1.dat", "level"), DataEntry("save/slot1.sav", "slot 1")};
    }
};

// C:\Games already holding another game, screenshots and a Chinese-named folder: installing there and removing
// takes only what the installation wrote. Keeping saves keeps save\ whole; with everything, save\ goes whole,
// the player's own saves with it, and the rest stays.
TEST_F(Removal, OnlyWhatTheInstallerWroteGoes) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), Game())));
    const std::wstring others[] = {L"Other\\other.exe", L"screenshots\\shot1.png", L"功課\\許可.txt", L"notes.txt",
                                   L"data\\mine.txt"};
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "removing all" : "keeping saves");
        const std::wstring games = AnsiToWide(folder_.Path()) + (all ? L"\\Games2" : L"\\Games1");
        for (const std::wstring& other : others)
            ASSERT_NO_FATAL_FAILURE(WriteWide(games + L"\\" + other, "theirs"));
        const std::string dir = WideToAnsi(games);
        const Requests seen = Install(dir);
        ASSERT_GE(seen.size(), 2u);
        ASSERT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
        ASSERT_TRUE(PathExists(link_));
        ASSERT_NO_FATAL_FAILURE(WriteWide(games + L"\\save\\slot2.sav", "the player's"));

        EXPECT_EQ(kRemoved, Remove(all));
        for (const std::wstring& other : others)
            EXPECT_TRUE(ExistsW(games + L"\\" + other)) << WideToAnsi(other);
        for (const wchar_t* gone : {L"game", L"readme.txt", L"data\\levels"})
            EXPECT_FALSE(ExistsW(games + L"\\" + gone)) << WideToAnsi(gone);
        // The list stays while saved games do, so that a later installation here still knows them as its own.
        EXPECT_EQ(!all, ExistsW(games + L"\\uninstall.dat"));
        EXPECT_EQ(!all, ExistsW(games + L"\\save\\slot1.sav"));
        EXPECT_EQ(!all, ExistsW(games + L"\\save\\slot2.sav"));
        EXPECT_FALSE(PathExists(link_));
        ExpectNoShortcutNorRecord();
    }
}

// A save folder is named save in any case, as Windows names folders: keeping saves keeps SAVE\ and Save\ whole, the
// game's own saved game in it too (the player may have played on from it), and the rest of the game goes.
TEST_F(Removal, KeepingSavesKeepsASaveFolderOfAnyCase) {
    for (const std::string save : {"SAVE", "Save"}) {
        SCOPED_TRACE(save);
        ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(
            Strings(), {DataEntry("game/game.exe", std::string(300, 'g')), DataEntry(save + "/slot1.sav", "slot 1"),
                        DataEntry("data/" + save + "/deep.sav", "deep")})));
        const std::string dir = folder_ / ("Cased" + save);
        ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
        ASSERT_TRUE(WriteFileText(dir + "\\" + save + "\\slot1.sav", "the player's progress"));
        ASSERT_TRUE(WriteFileText(dir + "\\" + save + "\\slot2.sav", "the player's own"));

        EXPECT_EQ(kRemoved, Remove(false));
        EXPECT_EQ("the player's progress", ReadFileText(dir + "\\" + save + "\\slot1.sav"));
        EXPECT_EQ("the player's own", ReadFileText(dir + "\\" + save + "\\slot2.sav"));
        EXPECT_EQ("deep", ReadFileText(dir + "\\data\\" + save + "\\deep.sav"));
        EXPECT_FALSE(PathExists(dir + "\\game"));
        ExpectNoShortcutNorRecord();
        host_.Close();
    }
}

// A folder the installation made goes with it when nothing else is left; the levels above it that it made too.
TEST_F(Removal, FoldersTheInstallationMadeGoWhenEmpty) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), Game())));
    const std::string dir = folder_ / "New\\Deeper\\Game";
    ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    EXPECT_EQ(kRemoved, Remove(true));
    EXPECT_FALSE(PathExists(folder_ / "New"));
    EXPECT_TRUE(PathExists(folder_.Path()));
}

// A failure three entries in and a cancel take back the run: its files, its directories, its list; not the files
// that were there before. No shortcut, no record.
TEST_F(Removal, AFailedRunLeavesNothingOfItself) {
    std::vector<PackEntry> entries = Game();
    entries.push_back(DataEntry("locked.txt", "new"));
    entries.push_back(DataEntry("after.txt", "after"));
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), entries)));
    const std::string dir = folder_ / "Existing";
    MakeTree(folder_.Path(), "Existing\\theirs.txt");
    ASSERT_TRUE(WriteFileText(dir + "\\locked.txt", "in the way"));
    SetFileAttributesA((dir + "\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    const Requests seen = Install(dir);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(requests::kInstallFailBad, seen.back());
    EXPECT_EQ((Names{"locked.txt", "theirs.txt"}), FolderNames(dir));
    EXPECT_EQ("in the way", ReadFileText(dir + "\\locked.txt"));
    ExpectNoShortcutNorRecord();
}

// Package strings that would place the game executable or the record elsewhere end the run as a bad package before
// anything is written.
TEST_F(Removal, HostilePackageStringsWriteNothing) {
    struct Case {
        unsigned id;
        const char* text;
    };
    const Case cases[] = {
        {IDS_GAME_EXE, "\\..\\victim.bin"},  {IDS_GAME_EXE, "\\\\server\\share\\x.exe"},
        {IDS_GAME_EXE, "\\game.exe:stream"}, {IDS_USER_KEY, "Software\\..\\..\\Worker"},
        {IDS_MACHINE_KEY, "\\System"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PackageStrings strings = Strings();
        strings[c.id] = c.text;
        ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(strings, Game())));
        const std::string dir = folder_ / ("Hostile" + std::to_string(++round));
        EXPECT_EQ(
            (Requests{requests::kShowInstallDialog, requests::SetFailReason("damaged"), requests::kInstallFailBad}),
            Install(dir));
        EXPECT_FALSE(PathExists(dir));
        EXPECT_FALSE(PathExists(folder_ / "victim.bin"));
        ExpectNoShortcutNorRecord();
        host_.Close();
    }
}

// Strings that only look odd install and are removed whole: a game executable with dots inside a name, a display
// name holding what no file name may hold, separators included (the shortcut's file has their fullwidth forms and
// lies in the Programs folder, the record and the shortcut's description keep the text), and keys directly below
// the hive.
TEST_F(Removal, OddStringsThatLeadNowhereOutInstallAndRemove) {
    const std::string id = std::to_string(GetCurrentProcessId());
    const std::string display_name = "Zephra: AC/DC\\..\\Worker? Test " + id;
    const std::wstring link = AnsiToWide(ProgramsFolder()) +
                              L"\\Zephra\uFF1A AC\uFF0FDC\uFF3C..\uFF3CWorker\uFF1F Test " + AnsiToWide(id) + L".lnk";
    user_key_ = "Zephra Odd " + id;
    PackageStrings strings = Strings();
    strings[IDS_USER_KEY] = user_key_;
    strings[IDS_GAME_EXE] = "\\bin\\game..exe";
    strings[IDS_SHORTCUT_NAME] = display_name;
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(strings, {DataEntry("bin/game..exe", std::string(300, 'g'))})));
    const std::string dir = folder_ / "Odd";
    const Requests seen = Install(dir);
    ASSERT_GE(seen.size(), 2u);
    ASSERT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    const LinkInfo info = ReadLink(link);
    ASSERT_TRUE(info.loaded);
    EXPECT_EQ(dir + "\\bin\\game..exe", info.target);
    EXPECT_EQ(display_name, info.description);
    EXPECT_EQ(display_name, RegistryText(HKEY_LOCAL_MACHINE, machine_key_, "DisplayName"));
    EXPECT_EQ(dir, RegistryText(HKEY_CURRENT_USER, user_key_, "DataDir"));

    EXPECT_EQ(kRemoved, Remove(true));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(link.c_str()));
    EXPECT_FALSE(PathExists(dir));
    ExpectNoShortcutNorRecord();
    DeleteFileW(link.c_str());
}

// The installation is the machine's: an account without a record of its own (here the record taken away, as for
// another account) removes it by the machine's entry, whose folder holds the game's list. The shortcut among every
// account's programs goes, and so does one that an earlier version put among this account's own programs where it
// points into the game's folder; the saves stay.
TEST_F(Removal, AnotherAccountRemovesByTheMachineEntry) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), Game())));
    const std::string dir = folder_ / WideToAnsi(L"功能 Machine");
    const Requests seen = Install(dir);
    ASSERT_GE(seen.size(), 2u);
    ASSERT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
    ASSERT_TRUE(PathExists(link_));
    const std::string earlier = UserProgramsFolder() + "\\" + kShortcutName + ".lnk";
    CShortcut shortcut;
    ASSERT_EQ(1, shortcut.Create(dir + "\\game\\game.exe", kShortcutName, CSIDL_PROGRAMS, kShortcutName, "", 0));
    RegDeleteKeyA(HKEY_CURRENT_USER, user_key_.c_str());

    EXPECT_EQ(kRemoved, Remove(false));
    EXPECT_EQ("slot 1", ReadFileText(dir + "\\save\\slot1.sav"));
    EXPECT_FALSE(PathExists(dir + "\\game"));
    EXPECT_FALSE(PathExists(earlier));
    ExpectNoShortcutNorRecord();
    DeleteFileA(earlier.c_str());
}

// Keys shared with another program: removal takes the record's own values and leaves theirs, and a key goes only
// when nothing is left in it.
TEST_F(Removal, AKeySharedWithAnotherProgramKeepsWhatIsTheirs) {
    const std::string id = std::to_string(GetCurrentProcessId());
    user_key_ = "Zephra Shared " + id;  // directly below HKEY_CURRENT_USER
    const std::string theirs = machine_key_ + "\\Theirs";
    PackageStrings strings = Strings();
    strings[IDS_USER_KEY] = user_key_;
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(strings, Game())));
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "ours alone");
        if (shared) {
            RegKey user, machine;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, user_key_.c_str(), user.Put()));
            ASSERT_EQ(ERROR_SUCCESS,
                      RegSetValueExA(user.Get(), "Volume", 0, REG_SZ, reinterpret_cast<const BYTE*>("7"), 2));
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, theirs.c_str(), machine.Put()));
        }
        const std::string dir = folder_ / (shared ? "Shared" : "Alone");
        const Requests seen = Install(dir);
        ASSERT_GE(seen.size(), 2u);
        ASSERT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
        EXPECT_EQ(dir, RegistryText(HKEY_CURRENT_USER, user_key_, "DataDir"));

        EXPECT_EQ(kRemoved, Remove(false));
        for (const char* value : {"DataDir", "Manifest"})
            EXPECT_EQ("(none)", RegistryText(HKEY_CURRENT_USER, user_key_, value)) << value;
        for (const char* value : {"DisplayName", "UninstallString", "InstallLocation", "NoModify"})
            EXPECT_EQ("(none)", RegistryText(HKEY_LOCAL_MACHINE, machine_key_, value)) << value;
        EXPECT_EQ(shared ? "7" : "(none)", RegistryText(HKEY_CURRENT_USER, user_key_, "Volume"));
        EXPECT_EQ(shared, KeyExists(HKEY_CURRENT_USER, user_key_));
        EXPECT_EQ(shared, KeyExists(HKEY_LOCAL_MACHINE, theirs));
        EXPECT_EQ(shared, KeyExists(HKEY_LOCAL_MACHINE, machine_key_));
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, theirs.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, user_key_.c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, machine_key_.c_str());
    }
}

// A record that names a folder holding far more than the game, with no manifest: nothing is removed, the record
// goes, the player is told that the files stay and where, and the movie hears that the removal is over.
TEST_F(Removal, ARecordPointingAtTheSystemsFoldersRemovesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), Game())));
    wchar_t profile[MAX_PATH], documents[MAX_PATH];
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, profile)));
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, documents)));
    const std::wstring sentinel = std::wstring(documents) + L"\\zephra-removal-sentinel.txt";
    ASSERT_NO_FATAL_FAILURE(WriteWide(sentinel, "keep"));
    const std::string directories[] = {"C:\\users",          "C:\\Program Files",      "C:\\windows",
                                       "C:\\PROGRA~1",       "C:\\users\\..\\windows", WideToAnsi(profile),
                                       WideToAnsi(documents)};
    for (const std::string& directory : directories) {
        SCOPED_TRACE(directory);
        ASSERT_NO_FATAL_FAILURE(WriteDataDir(directory));
        std::wstring told;
        EXPECT_EQ(kRemoved, RemoveThroughBox(true, IDOK, &told));
        EXPECT_NE(std::wstring::npos, told.find(AnsiToWide(directory))) << WideToUtf8(told);
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, user_key_));
        EXPECT_TRUE(ExistsW(sentinel));
        EXPECT_TRUE(PathExists("C:\\windows\\system32"));
    }
    DeleteFileW(sentinel.c_str());
}

// A list written by someone else names files out of the folder and a manifest of another game: neither is
// followed. A list of this game with Chinese names is followed exactly.
TEST_F(Removal, TheManifestIsTrustedOnlyForItsOwnFolder) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), Game())));
    const std::wstring base = AnsiToWide(folder_.Path());
    const std::wstring game = base + L"\\許功\\遊戲";
    ASSERT_NO_FATAL_FAILURE(WriteWide(base + L"\\victim.txt", "outside"));
    ASSERT_NO_FATAL_FAILURE(WriteWide(game + L"\\功\\許.dat", "ours"));
    ASSERT_NO_FATAL_FAILURE(WriteWide(game + L"\\功\\theirs.dat", "theirs"));
    const std::string manifest =
        ManifestHeader(user_key_) + ManifestRunLine() + ManifestLine(ManifestKind::kDirectory, "\xE5\x8A\x9F") +
        ManifestLine(ManifestKind::kNewFile, "\xE5\x8A\x9F\\\xE8\xA8\xB1.dat") + "F ..\\..\\victim.txt\r\n";
    ASSERT_NO_FATAL_FAILURE(WriteWide(game + L"\\uninstall.dat", manifest));
    ASSERT_NO_FATAL_FAILURE(WriteDataDir(WideToAnsi(game)));
    RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, user_key_.c_str(), key.Put()));
    const std::string path = WideToAnsi(game + L"\\uninstall.dat");
    RegSetValueExA(key.Get(), "Manifest", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    key.Reset();

    EXPECT_EQ(kRemoved, Remove(true));
    EXPECT_TRUE(ExistsW(base + L"\\victim.txt"));
    EXPECT_FALSE(ExistsW(game + L"\\功\\許.dat"));
    EXPECT_TRUE(ExistsW(game + L"\\功\\theirs.dat"));
    EXPECT_FALSE(ExistsW(game + L"\\uninstall.dat"));
}

// A link already in the install folder: the entry that would be written through it ends the run as a bad
// package, and nothing lands where the link points.
TEST_F(Removal, ALinkInTheInstallFolderIsNeverWrittenThrough) {
    const std::string root = LinkFixtureFolder();
    if (root.empty())
        GTEST_SKIP() << "runs under its wrapper, which makes the link";
    // tree\link -> outside: an install folder whose "data" is a link to a folder elsewhere.
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(
        Strings(), {DataEntry("first.txt", "first"), DataEntry("link/level1.dat", "level"), DataEntry("z.txt", "z")})));
    const Requests seen = Install(root + "\\tree");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(requests::kInstallFailBad, seen.back());
    EXPECT_FALSE(PathExists(root + "\\outside\\level1.dat"));
    EXPECT_TRUE(PathExists(root + "\\outside\\keep.txt"));
    EXPECT_FALSE(PathExists(root + "\\tree\\first.txt"));
    ExpectNoShortcutNorRecord();
}

// A save folder that is a link (a sync program's folder elsewhere): installing over it, and again, leaves the
// player's saves as they are and writes nothing through the link, while the rest of the game installs; removing
// everything leaves the link and what it leads to.
TEST_F(Removal, ALinkedSaveFolderIsPassedOver) {
    const std::string root = LinkFixtureFolder();
    if (root.empty())
        GTEST_SKIP() << "runs under its wrapper, which makes the link";
    // game\save -> synced, holding the player's slot1.sav.
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(
        Strings(), {DataEntry("game/game.exe", std::string(300, 'g')), DataEntry("save/slot1.sav", "fresh 1"),
                    DataEntry("save/slot2.sav", "fresh 2"), DataEntry("readme.txt", "read me")})));
    const std::string dir = root + "\\game";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const Requests seen = Install(dir);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(requests::kInstallComplete, seen[seen.size() - 2]);
        EXPECT_EQ("read me", ReadFileText(dir + "\\readme.txt"));
        EXPECT_TRUE(PathExists(dir + "\\game\\game.exe"));
        EXPECT_EQ("the player's", ReadFileText(root + "\\synced\\slot1.sav"));
        EXPECT_EQ((Names{"slot1.sav"}), FolderNames(root + "\\synced"));
        EXPECT_EQ(std::string::npos, ReadFileText(dir + "\\uninstall.dat").find("save\\"));
    }
    EXPECT_EQ(kRemoved, Remove(true));
    EXPECT_EQ("the player's", ReadFileText(root + "\\synced\\slot1.sav"));
    EXPECT_FALSE(PathExists(dir + "\\readme.txt"));
    ExpectNoShortcutNorRecord();
}

// A list line whose name is longer than the system takes (a 16-bit count of its bytes) names nothing: never cut to
// a shorter name, which here would be the player's "ab". The rest of the game goes, and "ab" stays.
TEST_F(Removal, AListLineTooLongForTheSystemNamesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), Game())));
    const std::string dir = folder_ / "LongLine";
    ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    ASSERT_TRUE(WriteFileText(dir + "\\ab", "mine"));
    {
        FileHandle list(
            CreateFileA((dir + "\\uninstall.dat").c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        const std::string line = ManifestLine(ManifestKind::kNewFile, "ab" + std::string(32768, 'c'));
        DWORD written = 0;
        ASSERT_TRUE(list && WriteFile(list.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr));
    }
    EXPECT_EQ(kRemoved, Remove(true));
    EXPECT_EQ(Names{"ab"}, FolderNames(dir));
    EXPECT_EQ("mine", ReadFileText(dir + "\\ab"));
    ExpectNoShortcutNorRecord();
}

// A Big5 folder whose ANSI path takes 249 bytes, holding the player's own things: its list is found and followed
// whatever the record's values weigh (the Manifest value takes 263), and without that value too; nothing of the
// player's goes.
TEST_F(Removal, ALongChineseFolderKeepsThePlayersFiles) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), Game())));
    const std::wstring base = std::wstring(L"C:\\rmlong");
    const std::wstring game = base + L"\\" + std::wstring(60, L'\u529F') + L"\\" + std::wstring(59, L'\u8A31');
    ASSERT_EQ(249u, WideToAnsi(game).size()) << "runs under code page 950";
    for (bool without_value : {false, true}) {
        SCOPED_TRACE(without_value ? "without the Manifest value" : "with the Manifest value");
        ASSERT_NO_FATAL_FAILURE(WriteWide(game + L"\\mydoc.txt", "mine"));
        ASSERT_NO_FATAL_FAILURE(WriteWide(game + L"\\mydir\\x.txt", "mine"));
        ASSERT_EQ(requests::kInstallComplete, Install(WideToAnsi(game)).end()[-2]);
        if (without_value) {
            RegKey key;
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, user_key_.c_str(), key.Put()));
            ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(key.Get(), "Manifest"));
        }
        EXPECT_EQ(kRemoved, Remove(true));
        EXPECT_TRUE(ExistsW(game + L"\\mydoc.txt"));
        EXPECT_TRUE(ExistsW(game + L"\\mydir\\x.txt"));
        for (const wchar_t* gone : {L"readme.txt", L"game", L"data", L"save", L"uninstall", L"uninstall.dat"})
            EXPECT_FALSE(ExistsW(game + L"\\" + gone)) << WideToUtf8(gone);
        ExpectNoShortcutNorRecord();
    }
    RemoveDirectoryTreeW(base, true);
}

// A file of the game that another program holds (the game still running, say): nothing is deleted, the record
// and the shortcut stay, and the player is told which file. Once it is let go, Retry removes the game.
TEST_F(Removal, AHeldFileStopsTheRemovalUntilItIsLetGo) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), Game())));
    const std::string dir = folder_ / "Held";
    ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    FileHandle held(CreateFileA((dir + "\\game\\game.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    std::wstring told;
    // The movie hears that the game is still installed, and nothing of a removal.
    EXPECT_EQ(Requests{requests::SetInstalled(true)}, RemoveThroughBox(true, IDCANCEL, &told));
    EXPECT_NE(std::wstring::npos, told.find(AnsiToWide(dir + "\\game\\game.exe"))) << WideToUtf8(told);
    for (const char* kept :
         {"readme.txt", "game\\game.exe", "data\\levels\\level1.dat", "save\\slot1.sav", "uninstall.dat"})
        EXPECT_TRUE(PathExists(dir + "\\" + kept)) << kept;
    EXPECT_TRUE(PathExists(link_));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, user_key_));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, machine_key_));

    movie_->ClearRequests();
    movie_->PostCommand("removegame", "1");
    HWND box = WaitForOwnedBox(host_.Window());
    ASSERT_NE(nullptr, box);
    held.Reset();
    PostCommand(box, IDRETRY);
    movie_->PostCommand("resetdefaultfont", "0");
    EXPECT_EQ(kRemoved, WaitForTheMarker());
    EXPECT_FALSE(PathExists(dir));
    ExpectNoShortcutNorRecord();
}

// Names whose parts end in a dot or a blank are created as Windows' own calls name them ("trail.txt." as
// trail.txt, "dir /in.txt" in dir), so that the game and every Windows program open them, and listed so: the font
// patch finds the executable that the package string names so spelled, a save entry lands on the player's save and
// leaves it alone, and removal takes the rest.
TEST_F(Removal, NamesEndingInADotOrABlankAreCreatedAsWindowsNamesThem) {
    PackageStrings strings = Strings();
    strings[IDS_GAME_EXE] = "\\game \\game.exe.";
    ASSERT_NO_FATAL_FAILURE(StartHost(
        WritePackageFile(strings, {DataEntry("game /game.exe.", MarkedGame(300)), DataEntry("trail.txt.", "trail"),
                                   DataEntry("dir /in.txt", "in"), DataEntry("save /slot1.sav", "the game's")})));
    const std::string dir = folder_ / "Trail";
    MakeTree(folder_.Path(), "Trail\\save\\slot1.sav");
    ASSERT_TRUE(WriteFileText(dir + "\\save\\slot1.sav", "the player's"));
    ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    EXPECT_EQ((Names{"dir", "game", "save", "trail.txt", "uninstall.dat"}), FolderNames(dir));
    EXPECT_EQ("trail", ReadFileText(dir + "\\trail.txt"));
    EXPECT_EQ("in", ReadFileText(dir + "\\dir\\in.txt"));
    EXPECT_EQ("the player's", ReadFileText(dir + "\\save\\slot1.sav"));
    EXPECT_EQ(std::string("SimSun", 7), ReadFileText(dir + "\\game\\game.exe").substr(100, 7));
    const std::string list = ReadFileText(dir + "\\uninstall.dat");
    for (const char* line : {"\nF game\\game.exe\r\n", "\nF trail.txt\r\n", "\nF dir\\in.txt\r\n"})
        EXPECT_NE(std::string::npos, list.find(line)) << line << " in\n" << list;

    EXPECT_EQ(kRemoved, Remove(false));
    EXPECT_EQ((Names{"save"}), FolderNames(dir));
    EXPECT_EQ("the player's", ReadFileText(dir + "\\save\\slot1.sav"));
    ExpectNoShortcutNorRecord();
}

// A listed file that its delete leaves where it was: here a name that an earlier installer created as it was stored,
// "dir \in.txt", which no Windows program can reach and which the held folders, under Wine, take for a link and
// pass over. The removal is not over: the player is told which file stays, the record stays, and the list still
// names the file.
TEST_F(Removal, AListedFileThatStaysAfterItsDeleteLeavesTheGameInstalled) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), Game())));
    const std::string dir = folder_ / "Stays";
    ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    const std::string unix_dir = UnixPath(AnsiToWide(dir));
    ASSERT_TRUE(RunUnixShell("mkdir '" + unix_dir + "/dir ' && echo in > '" + unix_dir + "/dir /in.txt'"));
    const std::string listed =
        ManifestLine(ManifestKind::kDirectory, "dir ") + ManifestLine(ManifestKind::kNewFile, "dir \\in.txt");
    ASSERT_TRUE(WriteFileText(dir + "\\uninstall.dat", ReadFileText(dir + "\\uninstall.dat") + listed));

    std::wstring told;
    EXPECT_EQ(Requests{requests::SetInstalled(true)}, RemoveThroughBox(true, IDOK, &told));
    EXPECT_NE(std::wstring::npos, told.find(AnsiToWide(dir) + L"\\dir \\in.txt")) << WideToUtf8(told);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, user_key_));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, machine_key_));
    EXPECT_NE(std::string::npos, ReadFileText(dir + "\\uninstall.dat").find(listed));
    for (const char* gone : {"readme.txt", "game", "data"})
        EXPECT_FALSE(PathExists(dir + "\\" + gone)) << gone;
    RunUnixShell("rm -r '" + unix_dir + "/dir '");
}

// What removal leaves on purpose does not keep it from being over: a listed name that is a link now, and a listed
// folder that a link took the place of, lead to the player's files elsewhere, which stay where they are.
TEST_F(Removal, LinksAtListedNamesAreLeftAndTheRemovalIsOver) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), Game())));
    const std::string dir = folder_ / "Linked";
    ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    const std::string unix_dir = UnixPath(AnsiToWide(dir)), outside = UnixPath(AnsiToWide(folder_ / "Outside"));
    ASSERT_TRUE(RunUnixShell("mkdir -p '" + outside + "/levels' && echo mine > '" + outside +
                             "/levels/level1.dat' && echo mine > '" + outside + "/readme.txt' && rm -r '" + unix_dir +
                             "/data' '" + unix_dir + "/readme.txt' && ln -s '" + outside + "' '" + unix_dir +
                             "/data' && ln -s '" + outside + "/readme.txt' '" + unix_dir + "/readme.txt'"));
    EXPECT_EQ(kRemoved, Remove(true));
    EXPECT_EQ("mine\n", ReadFileText(folder_ / "Outside\\levels\\level1.dat"));
    EXPECT_EQ("mine\n", ReadFileText(folder_ / "Outside\\readme.txt"));
    ExpectNoShortcutNorRecord();
    RunUnixShell("rm -f '" + unix_dir + "/data' '" + unix_dir + "/readme.txt'");
}

// Without its list, the names of the package's entries and of the uninstaller's copy say what the game is: those
// go, the player's file stays. A file stored read-only goes, and so does the whole new file that an interrupted
// reinstallation left beside a game file.
TEST_F(Removal, WithoutItsListThePackagesNamesSayWhatGoes) {
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), Game())));
    const std::string dir = folder_ / "NoList";
    MakeTree(folder_.Path(), "NoList\\mine.txt");
    ASSERT_EQ(requests::kInstallComplete, Install(dir).end()[-2]);
    SetFileAttributesA((dir + "\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(WriteFileText(dir + "\\data\\levels\\level1.dat.zephra-new", "half"));
    ASSERT_TRUE(DeleteFileA((dir + "\\uninstall.dat").c_str()));
    EXPECT_EQ(kRemoved, Remove(false));
    EXPECT_EQ((Names{"mine.txt", "save"}), FolderNames(dir));
    EXPECT_EQ((Names{"slot1.sav"}), FolderNames(dir + "\\save"));
    ExpectNoShortcutNorRecord();
}

// Without its list, a file goes only where it holds what a package's entry for its name holds (either language
// choice's, whichever installed it): the player's own notes.txt, named as the other choice's notes.txt.chs would
// install, stays, and so does a game file changed since (of the same size); the player is told which stayed. The
// game's own files go beside them.
TEST_F(Removal, WithoutItsListOnlyWhatHoldsThePackagesContentsGoes) {
    std::vector<PackEntry> entries = Game();
    for (const char* name : {"notes.txt.chs", "manual.txt.cht", "manual.txt.chs"})
        entries.push_back(DataEntry(name, std::string("contents of ") + name));
    ASSERT_NO_FATAL_FAILURE(StartHost(WritePackageFile(Strings(), entries)));
    const std::string dir = folder_ / "NoListMine";
    ASSERT_EQ(requests::kInstallComplete, Install(dir, "SimSun", "zh-tw").end()[-2]);
    ASSERT_FALSE(PathExists(dir + "\\notes.txt"));
    ASSERT_TRUE(WriteFileText(dir + "\\notes.txt", "the player's notes"));
    ASSERT_TRUE(WriteFileText(dir + "\\data\\levels\\level1.dat", "lever"));
    ASSERT_TRUE(DeleteFileA((dir + "\\uninstall.dat").c_str()));

    std::wstring told;
    EXPECT_EQ(kRemoved, RemoveThroughBox(false, IDOK, &told));
    EXPECT_EQ((Names{"data", "notes.txt", "save"}), FolderNames(dir));
    EXPECT_EQ("the player's notes", ReadFileText(dir + "\\notes.txt"));
    EXPECT_EQ("lever", ReadFileText(dir + "\\data\\levels\\level1.dat"));
    for (const char* kept : {"\\notes.txt", "\\data\\levels\\level1.dat"})
        EXPECT_NE(std::wstring::npos, told.find(AnsiToWide(dir + kept))) << WideToUtf8(told);
    EXPECT_EQ(std::wstring::npos, told.find(L"manual.txt")) << WideToUtf8(told);
    ExpectNoShortcutNorRecord();
}

}  // namespace
