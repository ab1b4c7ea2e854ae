// Packages written by the packer, as Windows sees them: the module loads with LoadLibraryA and as a data
// file, LoadStringA returns the package strings in the system's code page, and the trailer is found as
// start-up finds it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/le_bytes.h"
#include "package/image_end_win.h"
#include "package/package_format.h"
#include "tools/packer/packer.h"

namespace zephra {
namespace {

std::string TempPath(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + "zpack-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

std::string LoadText(HMODULE module, unsigned id) {
    char buf[260];
    const int n = LoadStringA(module, id, buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
}

const PackageStrings kStrings = {
    {IDS_WINDOW_TITLE, "Quillbrook"},
    {IDS_USER_KEY, "Software\\Quillbrook"},
    {IDS_MACHINE_KEY, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillbrook"},
    {IDS_DEFAULT_FOLDER, "\\Quillbrook"},
    {IDS_GAME_EXE, "\\game\\game.exe"},
    {IDS_SHORTCUT_NAME, "Quillbrook"},
    {IDS_WEBSITE_URL, "http://example.com/" + std::string(300, 'x')},  // longer than the 260-byte buffer
    {IDS_FONT_PATCH_OFFSET, "4096"},
};

// A package with a real archive behind its module: an entry of several Deflate pieces and a small one.
std::string WriteTestPackage(const char* name, const PackageStrings& strings) {
    const std::string path = TempPath(name);
    std::string text;
    for (int i = 0; text.size() < 700 * 1024; ++i)
        text += "line " + std::to_string(i) + " of the level data\r\n";
    std::string error;
    EXPECT_TRUE(WritePackage(path, strings, {DataEntry("game/game.exe", "MZ"), DataEntry("data/levels.txt", text)},
                             PackOptions(), &error))
        << error;
    return path;
}

TEST(PackageModule, LoadsAndGivesItsStrings) {
    const std::string path = WriteTestPackage("strings.pkg", kStrings);
    struct Way {
        const char* what;
        HMODULE module;
    };
    const Way ways[] = {
        {"LoadLibraryA", LoadLibraryA(path.c_str())},
        {"as a data file",
         LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)},
    };
    for (const Way& w : ways) {
        ASSERT_NE(nullptr, w.module) << w.what << ": error " << GetLastError();
        for (const auto& [id, text] : kStrings)
            EXPECT_EQ(text.substr(0, 259), LoadText(w.module, id)) << w.what << " " << id;
        EXPECT_EQ("", LoadText(w.module, 101)) << w.what;
        EXPECT_EQ("", LoadText(w.module, 110)) << w.what;
        FreeLibrary(w.module);
    }
    DeleteFileA(path.c_str());
}

TEST(PackageModule, TrailerFoundAsStartUpFindsIt) {
    const std::string path = WriteTestPackage("trailer.pkg", kStrings);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    const uint32_t image_end = ImageEndOffsetOfFile(h);
    ASSERT_NE(0u, image_end);
    SetFilePointer(h, static_cast<LONG>(image_end + kTrailerBaseOffsetAt), nullptr, FILE_BEGIN);
    unsigned char base[4] = {};
    DWORD got = 0;
    ReadFile(h, base, sizeof base, &got, nullptr);
    unsigned char local[4] = {};
    SetFilePointer(h, static_cast<LONG>(image_end + kTrailerSize), nullptr, FILE_BEGIN);
    ReadFile(h, local, sizeof local, &got, nullptr);
    CloseHandle(h);
    EXPECT_EQ(image_end + kTrailerSize, ReadLe32(base));
    EXPECT_EQ(0x04034b50u, ReadLe32(local)) << "the archive's first local header follows the trailer";
    DeleteFileA(path.c_str());
}

// Run with the code page 936 (LC_ALL=zh_CN.UTF-8 under Wine): the UTF-16 title arrives as GBK bytes.
TEST(PackageModule, CodePage936TitleArrivesAsGbk) {
    ASSERT_EQ(936u, GetACP()) << "this test runs under the Chinese code page";
    PackageStrings strings = kStrings;
    strings[IDS_WINDOW_TITLE] = "\xE9\xB9\x85\xE6\xAF\x9B\xE7\xAC\x94\xE6\xBA\xAA Quillbrook";
    const std::string path = WriteTestPackage("cp936.pkg", strings);
    HMODULE m = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, m);
    EXPECT_EQ("\xB6\xEC\xC3\xAB\xB1\xCA\xCF\xAA Quillbrook", LoadText(m, IDS_WINDOW_TITLE));
    FreeLibrary(m);
    DeleteFileA(path.c_str());
}

}  // namespace
}  // namespace zephra
