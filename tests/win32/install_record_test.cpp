// The installation record's read side: the DataDir query with and without a destination, the empty key path,
// and the installed-state report.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/ansi_text_win.h"
#include "bridge/movie_control.h"
#include "bridge/requests.h"
#include "bridge/shockwave_flash.h"
#include "install/install_record.h"
#include "install/installed_game_win.h"
#include "install/manifest.h"
#include "install/worker_notify.h"
#include "res/resource.h"
#include "tests/support/recording_movie.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;

class InstallRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        key_path_ = "Software\\Zephra Test\\Record " + std::to_string(GetCurrentProcessId());
        keys_.user = std::wstring(key_path_.begin(), key_path_.end());
        RegDeleteKeyA(HKEY_CURRENT_USER, key_path_.c_str());
    }
    void TearDown() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, key_path_.c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, key_path_.c_str());
    }

    // Writes DataDir with exactly `size` bytes of `data` and the given type.
    void WriteDataDir(DWORD type, const std::string& data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, key_path_.c_str(), &key));
        RegSetValueExA(key, "DataDir", 0, type, reinterpret_cast<const BYTE*>(data.c_str()), size);
        RegCloseKey(key);
    }

    std::string key_path_;
    RecordKeys keys_;
};

TEST_F(InstallRecord, QueryReportsTheStoredSizeAndCopiesWhatFits) {
    const std::string fits(259, 'f');    // 260 bytes with its terminator
    const std::string longer(260, 'l');  // 261
    struct Case {
        const char* what;
        bool make_key;
        DWORD type;
        std::string data;
        DWORD size;
        DWORD expected_size;
        DWORD expected_with_destination;
    };
    const Case cases[] = {
        {"no key", false, REG_SZ, "", 0, 0, 0},
        {"key without value", true, REG_NONE, "", 0, 0, 0},
        {"a path", true, REG_SZ, "C:\\Games\\Zephra", 16, 16, 16},
        {"size 0", true, REG_SZ, "", 0, 0, 0},
        {"260 bytes", true, REG_SZ, fits, 260, 260, 260},
        {"261 bytes", true, REG_SZ, longer, 261, 261, 0},
        {"type not looked at", true, REG_BINARY, "abc", 3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteKeyA(HKEY_CURRENT_USER, key_path_.c_str());
        if (c.make_key && c.type == REG_NONE) {
            HKEY key = nullptr;
            RegCreateKeyA(HKEY_CURRENT_USER, key_path_.c_str(), &key);
            RegCloseKey(key);
        } else if (c.make_key) {
            WriteDataDir(c.type, c.data, c.size);
        }
        EXPECT_EQ(c.expected_size, QueryDataDir(keys_));
        char destination[kDataDirSize];
        std::memset(destination, '#', sizeof destination);
        EXPECT_EQ(c.expected_with_destination, QueryDataDir(keys_, destination));
        if (c.expected_with_destination > 0) {
            EXPECT_EQ(0, std::memcmp(c.data.c_str(), destination, c.expected_with_destination));
        }
    }
}

// An empty key path would name HKEY_CURRENT_USER itself; a DataDir there is not the game's record.
TEST_F(InstallRecord, EmptyKeyPathIsNotInstalledAndReadsNothing) {
    const char root_value[] = "C:\\Root";
    HKEY root = HKEY_CURRENT_USER;
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(root, "DataDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(root_value), sizeof root_value));
    keys_.user.clear();
    char destination[kDataDirSize] = "untouched";
    EXPECT_EQ(0u, QueryDataDir(keys_));
    EXPECT_EQ(0u, QueryDataDir(keys_, destination));
    EXPECT_STREQ("untouched", destination);
    RegDeleteValueA(root, "DataDir");
}

TEST_F(InstallRecord, InstalledStateReportFollowsDataDir) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(RegisterMovieControlClass(instance));
    test::RecordingMovie::Install();
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    HWND control = CreateWindowExA(0, ZEPHRA_MOVIE_CLASS, "", WS_CHILD, 0, 0, 10, 10, parent,
                                   reinterpret_cast<HMENU>(IDC_MOVIE), instance, nullptr);
    test::RecordingMovie* movie = test::RecordingMovie::Latest();
    ASSERT_NE(nullptr, movie);
    CShockwaveflash1 flash(control);

    ReportInstalledState(flash, keys_);
    WriteDataDir(REG_SZ, "", 0);  // a value of size 0 still counts as not installed
    ReportInstalledState(flash, keys_);
    WriteDataDir(REG_SZ, "C:\\Games", 9);
    ReportInstalledState(flash, keys_);
    EXPECT_EQ((std::vector<std::string>{requests::SetInstalled(false), requests::SetInstalled(false),
                                        requests::SetInstalled(true)}),
              movie->Requests());
    DestroyWindow(parent);
}

std::string ReadText(HKEY root, const std::string& path, const char* name, DWORD* size = nullptr) {
    char text[1024] = "";
    DWORD bytes = sizeof text;
    HKEY key = nullptr;
    if (RegOpenKeyA(root, path.c_str(), &key) != ERROR_SUCCESS)
        return "<no key>";
    LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
    RegCloseKey(key);
    if (size)
        *size = bytes;
    return status == ERROR_SUCCESS ? std::string(text) : "<no value>";
}

// The installation is the machine's: an account without a DataDir of its own finds the game through the machine's
// InstallLocation, but only where that folder holds this game's list. A DataDir naming a folder without the list
// (left over, or planted) is no folder to reinstall into.
TEST_F(InstallRecord, TheMachineEntryCountsWhereItsFolderHoldsTheGamesList) {
    keys_.machine = std::wstring(key_path_.begin(), key_path_.end());
    test::TempFolder temp;
    const std::string listed = temp / "Listed", bare = temp / "Bare", other = temp / "Other";
    test::MakeTree(temp.Path(), "Listed\\uninstall.dat");
    test::MakeTree(temp.Path(), "Bare\\game.exe");
    test::MakeTree(temp.Path(), "Other\\uninstall.dat");
    ASSERT_TRUE(test::WriteFileText(listed + "\\uninstall.dat", ManifestHeader(key_path_) + ManifestRunLine()));
    ASSERT_TRUE(test::WriteFileText(other + "\\uninstall.dat", ManifestHeader("Software\\Another Game")));
    auto set = [&](HKEY root, const char* value, const std::string& text) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(root, key_path_.c_str(), &key));
        RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
    };
    struct Case {
        const char* what;
        const char* data_dir;  // nullptr: no user record
        std::string location;  // empty: no InstallLocation
        bool installed;
        std::string recorded;  // the folder a reinstallation offers; empty: none
    };
    const Case cases[] = {
        {"nothing", nullptr, "", false, ""},
        {"machine entry with the list", nullptr, listed, true, listed},
        {"machine entry with a trailing separator", nullptr, listed + "\\", true, listed},
        {"machine entry without the list", nullptr, bare, false, ""},
        {"machine entry with another game's list", nullptr, other, false, ""},
        {"machine entry, relative", nullptr, "Listed", false, ""},
        {"own record with the list", listed.c_str(), "", true, listed},
        {"planted record, machine entry with the list", bare.c_str(), listed, true, listed},
        {"planted record alone", bare.c_str(), "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteKeyA(HKEY_CURRENT_USER, key_path_.c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, key_path_.c_str());
        if (c.data_dir)
            set(HKEY_CURRENT_USER, "DataDir", c.data_dir);
        if (!c.location.empty())
            set(HKEY_LOCAL_MACHINE, "InstallLocation", c.location);
        EXPECT_EQ(c.installed, GameIsInstalled(keys_));
        std::wstring recorded;
        EXPECT_EQ(!c.recorded.empty(), FindRecordedFolder(keys_, &recorded));
        EXPECT_EQ(c.recorded, c.recorded.empty() ? std::string() : WideToAnsi(recorded));
        // The first start by an account without its own record takes the machine's folder as its DataDir.
        EXPECT_EQ(!c.data_dir && c.installed, AdoptMachineInstallation(keys_));
        const std::string data_dir = c.data_dir ? c.data_dir : c.installed ? c.recorded : "<no key>";
        EXPECT_EQ(data_dir, ReadText(HKEY_CURRENT_USER, key_path_, "DataDir"));
    }
}

TEST_F(InstallRecord, WrittenWholeThenDeleted) {
    keys_.machine = std::wstring(key_path_.begin(), key_path_.end());
    const std::string name(259, 'N');  // the longest package string, stored whole
    WriteInstallRecord(keys_, std::wstring(name.begin(), name.end()), L"D:\\Games\\Varsel\\");
    DWORD size = 0;
    EXPECT_EQ(name, ReadText(HKEY_LOCAL_MACHINE, key_path_, "DisplayName", &size));
    EXPECT_EQ(260u, size);
    EXPECT_EQ("D:\\Games\\Varsel\\", ReadText(HKEY_CURRENT_USER, key_path_, "DataDir", &size));
    EXPECT_EQ(17u, size);  // no normalisation: the trailing backslash stays

    // The program's own path, quoted when it holds a space so that the system runs the right file.
    char own[MAX_PATH];
    GetModuleFileNameA(nullptr, own, sizeof own);
    std::string expected = own;
    if (expected.find(' ') != std::string::npos)
        expected = "\"" + expected + "\"";
    EXPECT_EQ(expected, ReadText(HKEY_LOCAL_MACHINE, key_path_, "UninstallString"));
    EXPECT_GT(QueryDataDir(keys_), 0u);

    DeleteInstallRecord(keys_);
    EXPECT_EQ("<no key>", ReadText(HKEY_LOCAL_MACHINE, key_path_, "DisplayName"));
    EXPECT_EQ("<no key>", ReadText(HKEY_CURRENT_USER, key_path_, "DataDir"));
    EXPECT_EQ(0u, QueryDataDir(keys_));
}

// With package strings 103 and 104 missing, the paths are empty: no root key is written into or deleted.
TEST_F(InstallRecord, EmptyKeyPathsTouchNoRootKey) {
    keys_ = RecordKeys();
    WriteInstallRecord(keys_, L"Varsel", L"C:\\Games\\Varsel");
    EXPECT_EQ("<no value>", ReadText(HKEY_CURRENT_USER, "", "DataDir"));
    EXPECT_EQ("<no value>", ReadText(HKEY_LOCAL_MACHINE, "", "DisplayName"));
    DeleteInstallRecord(keys_);  // must not try to delete a root key
    EXPECT_NE("<no key>", ReadText(HKEY_CURRENT_USER, "Software", "x"));
}

}  // namespace
