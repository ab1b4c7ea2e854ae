// The install worker in the running host with the recording movie: packages written by the packer for each test
// with their own registry keys and shortcut, runs started as the movie starts them, and their witnesses. Shared by
// the worker's tests and the removal tests.
#pragma once

#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "base/ansi_text_win.h"
#include "base/owners_win.h"
#include "bridge/movie_variables.h"
#include "bridge/requests.h"
#include "install/install_record.h"
#include "install/install_worker.h"
#include "package/package_format.h"
#include "tests/support/font_field_bytes.h"
#include "tests/support/host_harness.h"
#include "tests/support/shell_link.h"
#include "tests/support/temp_folder.h"
#include "tools/packer/packer.h"

namespace zephra {
namespace test {

using Requests = std::vector<std::string>;
using Names = std::vector<std::string>;

constexpr char kShortcutName[] = "Zephra Worker Test";

// A game executable of `size` bytes whose font field, as a game's build leaves it, lies at byte 100, where string 109
// of the test packages points; every other byte 'g'.
inline std::string MarkedGame(size_t size) {
    return WithFontField(std::string(size, 'g'), 100);
}

// What the movie hears when a file's extraction begins.
inline Requests NewFile(const std::string& name) {
    return {requests::SetInstallFile(name), requests::SetInstallSinglePb(0)};
}
inline void Append(Requests& to, const Requests& more) {
    to.insert(to.end(), more.begin(), more.end());
}

inline std::string RegistryText(HKEY root, const std::string& key_path, const char* value) {
    RegKey key;
    char data[1024] = "";
    DWORD size = sizeof data - 1;
    if (RegOpenKeyA(root, key_path.c_str(), key.Put()) != ERROR_SUCCESS ||
        RegQueryValueExA(key.Get(), value, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
        return "(none)";
    return std::string(data, size > 0 && data[size - 1] == '\0' ? size - 1 : size);
}

inline bool KeyExists(HKEY root, const std::string& key_path) {
    RegKey key;
    return RegOpenKeyA(root, key_path.c_str(), key.Put()) == ERROR_SUCCESS;
}

// The names in a folder, sorted.
inline Names FolderNames(const std::string& folder) {
    Names names;
    WIN32_FIND_DATAA found;
    FindHandle listing(FindFirstFileA((folder + "\\*").c_str(), &found));
    if (!listing)
        return names;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
            names.push_back(found.cFileName);
    } while (FindNextFileA(listing.Get(), &found));
    std::sort(names.begin(), names.end());
    return names;
}

class InstallWorker : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string id = std::to_string(GetCurrentProcessId());
        user_key_ = "Software\\Zephra Test\\Worker " + id;
        machine_key_ = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zephra Worker Test " + id;
        link_ = ProgramsFolder() + "\\" + kShortcutName + ".lnk";
        RemoveTraces();
    }
    void TearDown() override {
        host_.Close();
        RemoveTraces();
    }
    void RemoveTraces() {
        RegDeleteKeyA(HKEY_CURRENT_USER, user_key_.c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, machine_key_.c_str());
        DeleteFileA(link_.c_str());
    }

    // The package strings of a test package; string 109 puts the font at byte 100 of the game executable (MarkedGame).
    PackageStrings Strings() const {
        return {{IDS_WINDOW_TITLE, "Worker test"},  {IDS_USER_KEY, user_key_},          {IDS_MACHINE_KEY, machine_key_},
                {IDS_GAME_EXE, "\\game\\game.exe"}, {IDS_SHORTCUT_NAME, kShortcutName}, {IDS_FONT_PATCH_OFFSET, "100"}};
    }

    std::string WritePackageFile(const PackageStrings& strings,
                                 const std::vector<PackEntry>& entries,
                                 const PackOptions& options = PackOptions()) {
        const std::string path = folder_ / ("test" + std::to_string(++packages_) + ".pkg");
        std::string error;
        EXPECT_TRUE(WritePackage(path, strings, entries, options, &error)) << error;
        return path;
    }

    void StartHost(const std::string& package) {
        ASSERT_TRUE(host_.Start(package));
        movie_ = host_.Movie();
        ASSERT_NE(nullptr, movie_);
    }

    // Answers the movie's variables, raises startinstall and waits until the run has reported its end: a
    // failure request, or installComplete and the setInstalled behind it. Returns the requests of the run.
    Requests Install(const std::string& directory,
                     const std::string& font = "SimSun",
                     const std::string& language = "zh-cn") {
        RecordingMovie::SetVariable(kMovieVarInstallDir, directory);
        RecordingMovie::SetVariable(kMovieVarFont, font);
        RecordingMovie::SetVariable(kMovieVarLanguage, language);
        movie_->ClearRequests();
        movie_->PostCommand("startinstall", "");
        const DWORD start = GetTickCount();
        Requests seen;
        while (!RunEnded(seen = movie_->Requests())) {
            if (GetTickCount() - start > 30000) {
                ADD_FAILURE() << "the run did not end";
                break;
            }
            Sleep(5);
        }
        return seen;
    }

    static bool RunEnded(const Requests& r) {
        if (r.empty())
            return false;
        const std::string& last = r.back();
        return last == requests::kInstallFailMkdir || last == requests::kInstallFailBad ||
               last == requests::kInstallFailCancel || (r.size() >= 2 && r[r.size() - 2] == requests::kInstallComplete);
    }

    // Nothing of a finished installation: no shortcut, no record.
    void ExpectNoShortcutNorRecord() {
        EXPECT_FALSE(PathExists(link_));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, user_key_));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, machine_key_));
    }

    TempFolder folder_;
    HostHarness host_;
    RecordingMovie* movie_ = nullptr;
    std::string user_key_, machine_key_, link_;
    int packages_ = 0;
};

}  // namespace test
}  // namespace zephra
