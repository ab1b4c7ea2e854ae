// The publisher's release as tools/make-release.sh makes it. The build makes two with a throwaway certificate
// (tests/CMakeLists.txt): bin/release-pem, signed with the PEM pair, its identity from the package's strings and
// the default archive password; bin/release-pfx, signed with a .pfx, its identity (in Chinese), the game's icon
// (bin/publisher.ico) and an archive password of its own given to the step. Each program shows the game's version
// information and icon, and the release with its own password starts and installs its own package.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "movie/face_ids.h"
#include "res/resource.h"
#include "tests/support/face_driver.h"
#include "tests/support/host_harness.h"
#include "tests/support/setup_run.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zephra;
using namespace zephra::test;

struct Identity {
    const char* media;
    const wchar_t* company;
    const wchar_t* product;
    const wchar_t* description;
    const wchar_t* version;
    DWORD version_ms, version_ls;
    bool own_icon;
};

const Identity kReleases[] = {
    {"release-pem", L"Ondrel", L"Varsel", L"Varsel 安裝程式", L"1.0", MAKELONG(0, 1), 0, false},
    {"release-pfx", L"星海工作室", L"星海傳說", L"星海傳說 安裝程式", L"2.5.0.7", MAKELONG(5, 2), MAKELONG(7, 0), true},
};

std::wstring VersionText(const std::vector<char>& info, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT chars = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    return VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars) && value
               ? std::wstring(value)
               : std::wstring(L"(none)");
}

// The bytes of a resource of a module loaded as data; empty where it has none.
std::string ResourceOf(HMODULE module, LPCSTR type, WORD id) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    return data ? std::string(static_cast<const char*>(data), SizeofResource(module, found)) : std::string();
}

// The icon group `group` of the program, each image's bytes in the group's order.
std::vector<std::string> IconImages(const std::string& path, WORD group) {
    std::vector<std::string> images;
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return images;
    // RT_GROUP_ICON: reserved, type, count, then 14 bytes per image whose last two are the RT_ICON id.
    const std::string directory = ResourceOf(module, RT_GROUP_ICON, group);
    WORD count = 0;
    if (directory.size() >= 6)
        memcpy(&count, directory.data() + 4, 2);
    for (WORD i = 0; i < count && directory.size() >= 6u + 14u * (i + 1u); ++i) {
        WORD id = 0;
        memcpy(&id, directory.data() + 6 + 14 * i + 12, 2);
        images.push_back(ResourceOf(module, RT_ICON, id));
    }
    FreeLibrary(module);
    return images;
}

// The images of an .ico file: a 6-byte header, 16 bytes per image whose last eight are its size and offset.
std::vector<std::string> IcoImages(const std::string& ico) {
    std::vector<std::string> images;
    WORD count = 0;
    if (ico.size() >= 6)
        memcpy(&count, ico.data() + 4, 2);
    for (WORD i = 0; i < count && ico.size() >= 6u + 16u * (i + 1u); ++i) {
        DWORD size = 0, offset = 0;
        memcpy(&size, ico.data() + 6 + 16 * i + 8, 4);
        memcpy(&offset, ico.data() + 6 + 16 * i + 12, 4);
        if (uint64_t(offset) + size <= ico.size())
            images.push_back(ico.substr(offset, size));
    }
    return images;
}

TEST(Release, ProgramsShowTheGamesVersionInformationAndIcon) {
    const std::vector<std::string> publisher_icon = IcoImages(ReadFileText(ProgramFolder() + "publisher.ico"));
    ASSERT_EQ(1u, publisher_icon.size());
    const std::vector<std::string> our_icon = IconImages(ProgramFolder() + "zephra.exe", IDR_MAINFRAME);
    ASSERT_EQ(9u, our_icon.size());
    const struct {
        const char* file;
        WORD icon;
    } programs[] = {{"setup.exe", 1}, {"zephra.exe", IDR_MAINFRAME}};
    for (const Identity& release : kReleases) {
        for (const auto& program : programs) {
            SCOPED_TRACE(std::string(release.media) + "\\" + program.file);
            const std::string path = ProgramFolder() + release.media + "\\" + program.file;
            DWORD ignored = 0;
            const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
            ASSERT_NE(0u, size);
            std::vector<char> info(size);
            ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
            VS_FIXEDFILEINFO* fixed = nullptr;
            UINT length = 0;
            ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
            EXPECT_EQ(release.version_ms, fixed->dwFileVersionMS);
            EXPECT_EQ(release.version_ls, fixed->dwFileVersionLS);
            EXPECT_EQ(release.version_ms, fixed->dwProductVersionMS);
            EXPECT_EQ(release.company, VersionText(info, L"CompanyName"));
            EXPECT_EQ(release.product, VersionText(info, L"ProductName"));
            EXPECT_EQ(release.description, VersionText(info, L"FileDescription"));
            EXPECT_EQ(release.version, VersionText(info, L"ProductVersion"));
            EXPECT_EQ(release.version, VersionText(info, L"FileVersion"));
            EXPECT_EQ(AnsiToWide(program.file), VersionText(info, L"OriginalFilename"));
            EXPECT_TRUE(IconImages(path, program.icon) == (release.own_icon ? publisher_icon : our_icon));
        }
    }
}

// The release with its own password, from a media folder as a disc holds it: the signed launcher starts the
// signed host, which passes its self-check and shows its notice; unattended, it installs the game from the
// package that only its own password opens, into a folder whose Big5 name holds 功 (second byte '\').
TEST(Release, StartsAndInstallsItsOwnPackage) {
    const std::string media = "C:\\media";
    ASSERT_TRUE(CreateDirectoryA(media.c_str(), nullptr));
    for (const char* file : {"setup.exe", "zephra.exe", "zephra.movie", "game.pkg"}) {
        const std::string from = ProgramFolder() + "release-pfx\\" + file;
        ASSERT_TRUE(CopyFileA(from.c_str(), (media + "\\" + file).c_str(), TRUE)) << file;
    }
    TempFolder folder;
    {
        SetupRun run;
        ASSERT_TRUE(run.Start(media, folder / "trace.txt"));
        HWND window = run.PassNotice();
        ASSERT_NE(nullptr, window) << "the notice box, then the face's start screen";
        ASSERT_TRUE(ClickFace(window, IDC_FACE_EXIT));
        DWORD status = ~0u;
        ASSERT_TRUE(run.WaitForExit(&status));
        EXPECT_EQ(0u, status);
    }
    const std::string directory = WideToAnsi(L"C:\\遊戲\\功夫 星海");
    const std::string log = "C:\\release install.log";
    EXPECT_EQ(0u, RunToExit(media + "\\setup.exe /S \"/LOG=" + log + "\" /D=" + directory, folder / "quiet.txt"));
    EXPECT_TRUE(PathExists(directory + "\\varsel.exe"));
    const std::vector<std::string> result = LinesStartingWith(FileLines(log), "result ");
    EXPECT_EQ(std::vector<std::string>{"result installed"}, result);
}

}  // namespace
