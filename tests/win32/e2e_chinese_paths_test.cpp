// Paths that Chinese players have, through setup.exe with the shipped face, each run in a fresh Wine prefix under
// a Chinese code page. In Big5 the second byte of 功 and 許 is 0x5C ('\') and that of 會 and 四 is 0x7C ('|'); in
// GBK 乗 ends in 0x5C. The media folder, the install folder and the package's entry names all hold such
// characters: every file must land where its name says, the record and the shortcut must name the folder that was
// typed, the game must start from Play, and Remove must take the game's files away again.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ansi_chars.h"
#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "movie/face_ids.h"
#include "tests/support/driver.h"
#include "tests/support/face_driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/installer_walk.h"
#include "tests/support/setup_run.h"
#include "tests/support/shell_link.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;

// A text in the system's code page, or "" when the code page cannot hold it.
std::string Ansi(const char* utf8) {
    const std::wstring wide = FromUtf8(utf8);
    const std::string ansi = WideToAnsi(wide);
    return AnsiToWide(ansi) == wide ? ansi : std::string();
}

// The folders of one code page, UTF-8.
struct Folders {
    UINT code_page;
    const char* media;     // holds characters ending in 0x7C (Big5) or 0x5C (GBK)
    const char* fresh;     // does not exist before the installation
    const char* existing;  // exists, empty, before the installation
};
const Folders kFolders[] = {
    {950, "C:\\\xE6\x9C\x83\xE5\x9B\x9B\\media",                              // C:\會四\media
     "C:\\\xE8\xA8\xB1\\\xE9\x81\x8A\xE6\x88\xB2\\\xE6\xAD\xA6\xE5\x8A\x9F",  // C:\許\遊戲\武功
     "C:\\\xE9\x81\x8A\xE6\x88\xB2\\\xE6\xAD\xA6\xE5\x8A\x9F"},               // C:\遊戲\武功
    {936, "C:\\\xE4\xB9\x97\\media",                                          // C:\乗\media
     "C:\\\xE4\xB9\x97\\\xE6\xB8\xB8\xE6\x88\x8F\\\xE4\xB9\x97",              // C:\乗\游戏\乗
     "C:\\\xE6\xB8\xB8\xE6\x88\x8F\\\xE4\xB9\x97"},                           // C:\游戏\乗
};

const Folders* FoldersOfThisSystem() {
    for (const Folders& f : kFolders) {
        if (f.code_page == GetACP())
            return &f;
    }
    return nullptr;
}

// The package's entries with Chinese names, as stored ('/' separators) and as installed ('\'); only those that the
// system's code page can hold. At least one in each code page ends a component in a second byte 0x5C.
struct NamedEntry {
    std::string stored, installed;
};
std::vector<NamedEntry> ChineseEntries() {
    const char* names[] = {
        "\xE5\x8A\x9F/readme.txt",                     // 功/readme.txt
        "\xE6\x88\x90\xE5\x8A\x9F",                    // 成功
        "\xE4\xB9\x97/a.txt",                          // 乗/a.txt
        "\xE8\xA8\xB1/\xE6\x9C\x83/\xE5\x9B\x9B.txt",  // 許/會/四.txt
    };
    std::vector<NamedEntry> entries;
    for (const char* name : names) {
        const std::string stored = Ansi(name);
        if (stored.empty())
            continue;
        std::string installed = stored;
        std::replace(installed.begin(), installed.end(), '/', '\\');  // 0x2F is never a second byte
        entries.push_back({stored, installed});
    }
    return entries;
}

// The fixture game: the marker game as \game.exe, and the Chinese entries, each holding its own name.
std::string WritePackageWithChineseNames(const std::string& folder) {
    std::vector<PackEntry> entries = {FileEntry("game.exe", ProgramFolder() + "marker_game.exe")};
    for (const NamedEntry& e : ChineseEntries()) {
        PackEntry entry = DataEntry(e.stored, "entry " + e.stored);
        entry.host = 10;  // Windows NTFS: the name's bytes in the ANSI code page, as they are
        entries.push_back(entry);
    }
    const std::string package = folder + "\\chinese.pkg";
    std::string error;
    EXPECT_TRUE(WritePackage(package, FixtureStrings(), entries, PackOptions(), &error)) << error;
    return package;
}

// The files below `root` that the game brought: the installation's own list and its uninstaller copy left out.
std::vector<std::string> GameFilesBelow(const std::string& root, const std::string& prefix = std::string()) {
    std::vector<std::string> files;
    for (const std::string& name : ListFiles(root)) {
        const std::string own = name.substr(prefix.size());
        if (own != "uninstall.dat" && own.compare(0, 10, "uninstall\\") != 0)
            files.push_back(name);
    }
    return files;
}

std::vector<std::string> InstalledNames() {
    std::vector<std::string> names = {"game.exe"};
    for (const NamedEntry& e : ChineseEntries())
        names.push_back(e.installed);
    std::sort(names.begin(), names.end());
    return names;
}

// Starts setup.exe from the media folder and passes its notice box.
HWND StartSetup(SetupRun& run, const std::string& media, const std::string& trace) {
    if (!run.Start(media, trace))
        return nullptr;
    return run.PassNotice();
}

// Installs into `directory` through the face and checks what the installation left: every file under its own
// name in the folder and nothing beside it, the record and the shortcut naming the folder.
void InstallInto(HWND host, const std::string& directory) {
    InstallChoices choices;
    choices.directory = AnsiToWide(directory);
    ASSERT_TRUE(StartInstallFromForm(host, choices));
    ASSERT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kCompleteHeading),
              WaitForResultHeading(host, kInstallTimeoutMs));

    EXPECT_EQ(InstalledNames(), GameFilesBelow(directory));
    for (const NamedEntry& e : ChineseEntries())
        EXPECT_EQ("entry " + e.stored, ReadFileText(directory + "\\" + e.installed)) << e.installed;
    std::string value;
    EXPECT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, kFixtureUserKey, "DataDir", &value));
    EXPECT_EQ(directory, value);
    const LinkInfo link = ReadLink(ShortcutPath(kFixtureGameName));
    EXPECT_TRUE(link.loaded);
    EXPECT_EQ(directory + "\\game.exe", link.target);
    EXPECT_EQ(directory, link.working_directory);
}

// Remove everything from the start screen; no file of the game is left.
void RemoveEverything(HWND host, const std::string& directory) {
    if (!FaceChecked(host, IDC_FACE_REMOVE_SAVES)) {
        ASSERT_TRUE(ClickFace(host, IDC_FACE_REMOVE_SAVES));
        ASSERT_TRUE(WaitUntil([&] { return FaceChecked(host, IDC_FACE_REMOVE_SAVES); }, kWindowTimeoutMs));
    }
    ASSERT_TRUE(ClickFace(host, IDC_FACE_REMOVE));
    EXPECT_EQ(ShippedFaceText(SystemFaceLanguage(), TextId::kRemovedHeading),
              WaitForResultHeading(host, kWindowTimeoutMs));
    for (const std::string& name : InstalledNames())
        EXPECT_FALSE(PathExists(directory + "\\" + name)) << name;
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kFixtureUserKey));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_RESULT_BACK));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_INSTALL, kWindowTimeoutMs));
}

class ChinesePaths : public ::testing::Test {
  protected:
    void SetUp() override {
        folders_ = FoldersOfThisSystem();
        ASSERT_NE(nullptr, folders_) << "no folders for code page " << GetACP()
                                     << "; run under zh_TW.UTF-8 or zh_CN.UTF-8";
        media_ = Ansi(folders_->media);
        ASSERT_FALSE(media_.empty());
        ASSERT_GE(ChineseEntries().size(), 3u);
        ASSERT_TRUE(LayOutMedia(media_, WritePackageWithChineseNames(temp_.Path())));
    }

    const Folders* folders_ = nullptr;
    std::string media_;
    TempFolder temp_;
};

// A new folder whose every component ends in a second byte 0x5C: installed, then the game started from Play,
// which closes the installer; a second run from the same media removes the game.
TEST_F(ChinesePaths, NewFolder) {
    const std::string directory = Ansi(folders_->fresh);
    ASSERT_FALSE(PathExists(directory));
    {
        SetupRun run;
        HWND host = StartSetup(run, media_, temp_ / "trace1.txt");
        ASSERT_NE(nullptr, host);
        InstallInto(host, directory);
        ASSERT_TRUE(ClickFace(host, IDC_FACE_RESULT_BACK));
        ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_PLAY, kWindowTimeoutMs));
        ASSERT_TRUE(ClickFace(host, IDC_FACE_PLAY));
        ASSERT_TRUE(WaitUntil([&] { return PathExists(directory + "\\game.exe.ran"); }, kWindowTimeoutMs))
            << "the game did not start";
        const std::string ran = ReadFileText(directory + "\\game.exe.ran");
        EXPECT_EQ(directory, ran.substr(ran.find('\n') + 1)) << "the game did not start in its own folder";
        DWORD status = ~0u;
        ASSERT_TRUE(run.WaitForExit(&status));
    }
    SetupRun run;
    HWND host = StartSetup(run, media_, temp_ / "trace2.txt");
    ASSERT_NE(nullptr, host);
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_REMOVE, kWindowTimeoutMs));
    RemoveEverything(host, directory);
    ASSERT_TRUE(ClickFace(host, IDC_FACE_EXIT));
    DWORD status = ~0u;
    EXPECT_TRUE(run.WaitForExit(&status));
}

// A folder that exists already, whose name ends in a second byte 0x5C: the files go into it, not beside it.
TEST_F(ChinesePaths, ExistingFolder) {
    const std::string directory = Ansi(folders_->existing);
    ASSERT_EQ(ERROR_SUCCESS, SHCreateDirectoryExA(nullptr, directory.c_str(), nullptr));
    SetupRun run;
    HWND host = StartSetup(run, media_, temp_ / "trace.txt");
    ASSERT_NE(nullptr, host);
    InstallInto(host, directory);
    // Nothing beside the folder: the parent holds the installed files below the folder's own name only.
    const size_t cut = FindLastCharOf(ActiveCodePage(), directory, "\\");
    std::vector<std::string> below_parent;
    for (const std::string& name : InstalledNames())
        below_parent.push_back(directory.substr(cut + 1) + "\\" + name);
    EXPECT_EQ(below_parent, GameFilesBelow(directory.substr(0, cut), directory.substr(cut + 1) + "\\"));
    ASSERT_TRUE(ClickFace(host, IDC_FACE_RESULT_BACK));
    ASSERT_TRUE(WaitForFaceControl(host, IDC_FACE_REMOVE, kWindowTimeoutMs));
    RemoveEverything(host, directory);
    ASSERT_TRUE(ClickFace(host, IDC_FACE_EXIT));
    DWORD status = ~0u;
    EXPECT_TRUE(run.WaitForExit(&status));
}

}  // namespace
