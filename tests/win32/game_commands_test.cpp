// removegame, startgame, website and exit in the running host, raised by the movie, with packages written for
// each test (their own registry keys, game executable and website) and a stand-in game that leaves a marker.
// Run by with_scratch_drive.sh, which gives the test a drive of its own for the directories that must never be
// removed (tests/CMakeLists.txt).
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "bridge/requests.h"
#include "install/manifest.h"
#include "package/package_format.h"
#include "tests/support/driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/temp_folder.h"
#include "tests/win32/game_fixture.h"
#include "tools/packer/packer.h"

namespace {

using namespace zephra;
using namespace zephra::test;

const Requests kRemoved = {requests::kRemoveComplete, requests::SetInstalled(false)};

bool KeyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyA(root, path.c_str(), &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Waits for the marker that the stand-in game at `exe` leaves when it runs.
bool GameRan(const std::string& exe, DWORD timeout_ms = 10000) {
    const DWORD start = GetTickCount();
    while (!PathExists(exe + ".ran")) {
        if (GetTickCount() - start > timeout_ms)
            return false;
        Sleep(20);
    }
    return true;
}

void PlaceGame(const std::string& exe) {
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "marker_game.exe").c_str(), exe.c_str(), FALSE)) << exe;
}

class GameCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string id = std::to_string(GetCurrentProcessId());
        user_key_ = "Software\\Zephra Test\\Game " + id;
        machine_key_ = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zephra Test Game " + id;
    }
    void TearDown() override {
        host_.reset();
        RegDeleteKeyA(HKEY_CURRENT_USER, user_key_.c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, machine_key_.c_str());
    }

    // Starts the host on a package of this test's keys with the given game executable and website strings.
    void StartHost(const std::string& game_exe = "\\game.exe", const std::string& website = "") {
        host_.reset();
        PackageStrings strings = {{IDS_WINDOW_TITLE, "Zephra Game Test"},
                                  {IDS_USER_KEY, user_key_},
                                  {IDS_MACHINE_KEY, machine_key_},
                                  {IDS_GAME_EXE, game_exe},
                                  {IDS_SHORTCUT_NAME, "Zephra Game Test"}};
        if (!website.empty())
            strings[IDS_WEBSITE_URL] = website;
        const std::string package = temp_ / ("game" + std::to_string(++packages_) + ".pkg");
        std::string error;
        ASSERT_TRUE(WritePackage(package, strings, {}, PackOptions(), &error)) << error;
        host_ = std::make_unique<HostHarness>();
        ASSERT_TRUE(host_->Start(package));
        movie_ = host_->Movie();
        ASSERT_NE(nullptr, movie_);
        movie_->ClearRequests();
    }

    // The installation record as an installation leaves it.
    void WriteRecord(const std::string& directory) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, user_key_.c_str(), &key));
        RegSetValueExA(key, "DataDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(directory.c_str()),
                       static_cast<DWORD>(directory.size() + 1));
        RegCloseKey(key);
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, machine_key_.c_str(), &key));
        RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>("Zephra Game Test"), 17);
        RegCloseKey(key);
    }
    bool RecordExists() const {
        return KeyExists(HKEY_CURRENT_USER, user_key_) || KeyExists(HKEY_LOCAL_MACHINE, machine_key_);
    }

    Requests SentBeforeMark() { return test::SentBeforeMark(*movie_); }

    TempFolder temp_;
    std::unique_ptr<HostHarness> host_;  // one per start: a harness runs the host once
    RecordingMovie* movie_ = nullptr;
    std::string user_key_, machine_key_;
    int packages_ = 0;
};

TEST_F(GameCommands, RemoveGameKeepsSavedGamesUnlessTheFlagIsSet) {
    ASSERT_NO_FATAL_FAILURE(StartHost());
    const char* tree[] = {"readme.txt", "bin\\game.dll", "save\\slot1.dat", "data\\art.pak",
                          "data\\save\\deep\\slot2.dat"};
    struct Case {
        const char* args;
        std::vector<const char*> kept;
        std::vector<const char*> gone;
    };
    const Case cases[] = {
        {"0", {"save\\slot1.dat", "data\\save\\deep\\slot2.dat"}, {"readme.txt", "bin", "data\\art.pak"}},
        {"", {"save\\slot1.dat", "data\\save\\deep\\slot2.dat"}, {"readme.txt", "bin", "data\\art.pak"}},
        {"1", {}, {""}},  // the install directory itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("flag argument \"") + c.args + "\"");
        const std::string game = temp_ / "Game";
        for (const char* file : tree)
            MakeTree(temp_.Path(), std::string("Game\\") + file);
        ASSERT_TRUE(PathExists(game + "\\data\\save\\deep\\slot2.dat"));
        // The installation made the folder and wrote all but the saved games, which the game wrote later.
        ASSERT_TRUE(WriteFileText(game + "\\uninstall.dat", ManifestHeader(user_key_) + ManifestRunLine() +
                                                                "U 0\r\nD bin\r\nF bin\\game.dll\r\n"
                                                                "F readme.txt\r\nD data\r\nF data\\art.pak\r\n"));
        WriteRecord(game);
        movie_->PostCommand("removegame", c.args);
        EXPECT_EQ(kRemoved, SentBeforeMark());
        for (const char* file : c.kept)
            EXPECT_TRUE(PathExists(game + "\\" + file)) << file;
        for (const char* file : c.gone)
            EXPECT_FALSE(PathExists(*file ? game + "\\" + file : game)) << file;
        EXPECT_FALSE(RecordExists());
    }
}

TEST_F(GameCommands, WithoutARecordRemoveGameAndStartGameDoNothing) {
    ASSERT_NO_FATAL_FAILURE(StartHost());
    MakeTree(temp_.Path(), "Game\\readme.txt");
    PlaceGame(temp_ / "Game\\game.exe");
    // A machine key alone is no record.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, machine_key_.c_str(), &key));
    RegCloseKey(key);
    movie_->PostCommand("removegame", "1");
    movie_->PostCommand("startgame", "");
    EXPECT_EQ(Requests{}, SentBeforeMark());
    EXPECT_TRUE(PathExists(temp_ / "Game\\readme.txt"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, machine_key_));
    EXPECT_TRUE(IsWindow(host_->Window()));
    EXPECT_FALSE(PathExists(temp_ / "Game\\game.exe.ran"));
}

// An empty, relative or root directory in the record would take far more than the game with it: the tree is
// left alone, the player is told so, and the record still goes with the movie told. Everything happens on the
// scratch drive, where the current directory is too, so that even a fault could reach nothing else.
TEST_F(GameCommands, RemoveGameLeavesRootsAndRelativeDirectoriesAlone) {
    char drive[8];
    if (!GetEnvironmentVariableA("ZEPHRA_SCRATCH_DRIVE", drive, sizeof drive))
        GTEST_SKIP() << "needs the scratch drive of with_scratch_drive.sh";
    const std::string root = std::string(drive) + "\\";
    const char* sentinels[] = {"root.txt", "work\\cwd.txt", "work\\game\\data.txt", "work\\Games\\data.txt"};
    for (const char* file : sentinels) {
        MakeTree(root, file);
        ASSERT_TRUE(PathExists(root + file)) << file;
    }
    ASSERT_NO_FATAL_FAILURE(StartHost());
    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof saved, saved);
    ASSERT_TRUE(SetCurrentDirectoryA((root + "work").c_str()));
    const std::string directories[] = {
        "", "game", ".", drive, root, "\\", root + "work\\..", drive + std::string("Games"), "\\\\server\\share",
    };
    for (const std::string& directory : directories) {
        SCOPED_TRACE("DataDir \"" + directory + "\"");
        WriteRecord(directory);
        movie_->PostCommand("removegame", "1");
        if (!directory.empty()) {  // an empty folder leaves nothing to tell of
            EXPECT_TRUE(AnswerOwnedBox(host_->Window(), IDOK));
        }
        EXPECT_EQ(kRemoved, SentBeforeMark());
        for (const char* file : sentinels)
            EXPECT_TRUE(PathExists(root + file)) << file;
        EXPECT_FALSE(RecordExists());
    }
    SetCurrentDirectoryA(saved);
}

TEST_F(GameCommands, StartGameJoinsWithoutASeparatorAndAlwaysCloses) {
    struct Case {
        const char* what;
        std::string directory;  // DataDir
        std::string game_exe;   // package string 106
        std::string started;    // the stand-in game placed there, or none
    };
    std::vector<Case> cases = {
        {"string with its backslash", temp_ / "A", "\\game.exe", temp_ / "A\\game.exe"},
        {"no separator added", temp_ / "B\\ga", "me.exe", temp_ / "B\\game.exe"},
        {"a game that is not there", temp_ / "C", "\\game.exe", ""},
    };
    for (const char* folder : {"A\\", "B\\", "C\\"})
        MakeTree(temp_.Path(), folder);
    // Under a double-byte code page, a folder whose ANSI path is longer than 260 bytes (fewer characters): the
    // record is read whole, and the game starts.
    if (GetACP() == 950 || GetACP() == 936) {
        const std::string long_folder = WideToAnsi(std::wstring(120, L'\u529F'));
        MakeTree(temp_.Path(), long_folder + "\\");
        cases.push_back(
            {"a folder past 260 bytes", temp_ / long_folder, "\\game.exe", temp_ / (long_folder + "\\game.exe")});
        ASSERT_GT(cases.back().started.size(), 260u);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartHost(c.game_exe));
        if (!c.started.empty())
            PlaceGame(c.started);
        WriteRecord(c.directory);
        movie_->PostCommand("startgame", "");
        EXPECT_TRUE(WaitForWindowGone(host_->Window(), 10000));
        if (!c.started.empty()) {
            EXPECT_TRUE(GameRan(c.started));
            // The game runs in its own folder, not in the installer's.
            const std::string ran = ReadFileText(c.started + ".ran");
            EXPECT_EQ(c.started.substr(0, c.started.rfind('\\')), ran.substr(ran.find('\n') + 1));
        }
        EXPECT_TRUE(RecordExists());  // starting changes nothing in the record
    }
}

// An account without a record of its own plays the game that the machine's entry names, where that folder holds
// the game's list; an entry that names a folder without it starts nothing. The list is put there after the host's
// start, which would otherwise have taken the folder as the account's own record.
TEST_F(GameCommands, StartGameFromTheMachineEntryWhereItsFolderHoldsTheList) {
    for (bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "listed" : "no list");
        const std::string name = listed ? "Listed" : "Bare", folder = temp_ / name;
        MakeTree(temp_.Path(), name + "\\");
        PlaceGame(folder + "\\game.exe");
        ASSERT_NO_FATAL_FAILURE(StartHost());
        if (listed) {
            ASSERT_TRUE(WriteFileText(folder + "\\uninstall.dat", ManifestHeader(user_key_) + ManifestRunLine()));
        }
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, machine_key_.c_str(), &key));
        RegSetValueExA(key, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1));
        RegCloseKey(key);
        movie_->PostCommand("startgame", "");
        if (listed) {
            EXPECT_TRUE(WaitForWindowGone(host_->Window(), 10000));
            EXPECT_TRUE(GameRan(folder + "\\game.exe"));
        } else {
            EXPECT_EQ(Requests{}, SentBeforeMark());
            EXPECT_TRUE(IsWindow(host_->Window()));
            EXPECT_FALSE(PathExists(folder + "\\game.exe.ran"));
        }
    }
}

TEST_F(GameCommands, WebsiteOpensThePackageAddressAndStaysOpen) {
    // The address is a program of ours, so that opening it shows.
    const std::string site = temp_ / "site.exe";
    PlaceGame(site);
    ASSERT_NO_FATAL_FAILURE(StartHost("\\game.exe", site));
    movie_->PostCommand("website", "");
    EXPECT_TRUE(GameRan(site));
    EXPECT_EQ(Requests{}, SentBeforeMark());
    EXPECT_TRUE(IsWindow(host_->Window()));
}

TEST_F(GameCommands, ExitClosesTheHostWindow) {
    ASSERT_NO_FATAL_FAILURE(StartHost());
    movie_->PostCommand("exit", "");
    EXPECT_TRUE(WaitForWindowGone(host_->Window(), 10000));
}

}  // namespace
