// One package for every Chinese Windows: names of Traditional-only, Simplified-only and shared characters, stored in
// UTF-8 with the ZIP format's flag, installed by setup.exe /S under the locale that CTest gives (zh_TW, zh_CN,
// en_US) at their exact names, whatever the system's code page holds; the shortcut, the record and the removal
// follow them. Two writers make the package: zpack.exe build, and Python's zipfile behind a package's module.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/owners_win.h"
#include "package/image_end.h"
#include "tests/support/driver.h"
#include "tests/support/font_field_bytes.h"
#include "tests/support/held_folders_hook.h"
#include "tests/support/host_harness.h"
#include "tests/support/installer_walk.h"
#include "tests/support/setup_run.h"
#include "tests/support/temp_folder.h"
#include "tools/packer/packer.h"

namespace {

using namespace zephra;
using namespace zephra::test;

const char kMachineKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zephra Unicode Test";
const char kUserKey[] = "Software\\Zephra Test\\Unicode";
const wchar_t kFolder[] = L"C:\\Games\\Star";

// The game's files, UTF-8 and '/' separated: Traditional-only (資料 地圖 遊戲 說), Simplified-only (们 资料 关卡),
// shared (中文), Big5 second bytes 0x5C and 0x7C (功 會), and the executable 星夜.exe.
const char* const kNames[] = {"資料/地圖.bin", "遊戲/說明.txt", "们.txt", "资料/关卡.dat", "中文.txt", "功能/會.txt"};
const char kGameExe[] = "星夜.exe";
// The two language variants of one file: the traditional choice installs 讀我.txt with the first's data.
const char* const kVariants[][2] = {{"讀我.txt.cht", "traditional"}, {"讀我.txt.chs", "simplified"}};
const char kVariantName[] = "讀我.txt";
const size_t kGameSize = 4096;

bool ExistsWide(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The game with its font field where string 109 points.
std::string GameData() {
    return WithFontField(std::string(kGameSize, 'g'), 16);
}

PackageStrings Strings() {
    return {{102, "星夜 安裝程式"}, {103, kUserKey}, {104, kMachineKey},           {105, "\\Star"},
            {106, "\\星夜.exe"},    {107, "星夜"},   {108, "https://example.com"}, {109, "16"}};
}

int RunZpack(const std::wstring& arguments) {
    return RunBesideThisProgram(L"zpack.exe", arguments, 120000);
}

// The publisher's way: the tree of `names` and a strings file, then zpack.exe build with `options` (by default,
// UTF-8 names).
bool BuildWithZpack(const std::string& package,
                    const std::vector<const char*>& names = std::vector<const char*>(std::begin(kNames),
                                                                                     std::end(kNames)),
                    const std::wstring& options = std::wstring()) {
    const std::wstring files = L"C:\\src\\files";
    for (const char* name : names) {
        if (!WriteFileWide(files + L"\\" + WindowsName(name), name))
            return false;
    }
    for (const auto& variant : kVariants) {
        if (!WriteFileWide(files + L"\\" + WindowsName(variant[0]), variant[1]))
            return false;
    }
    std::string strings;
    for (const auto& s : Strings())
        strings += std::to_string(s.first) + " = " + s.second + "\n";
    return WriteFileWide(files + L"\\" + WindowsName(kGameExe), GameData()) &&
           WriteFileWide(L"C:\\src\\strings.txt", strings) &&
           RunZpack(L"build --strings C:\\src\\strings.txt --files C:\\src\\files -o " + FromUtf8(package) + options) ==
               0;
}

// Another writer's archive: Python's zipfile, which flags every name beyond ASCII as UTF-8 (in the clear: a package
// reads unencrypted entries as they are), behind the module and trailer of a package whose trailer holds 0, so that
// the installer derives where the archive begins.
bool BuildWithPython(const std::string& package) {
    std::string script =
        "import zipfile\nz = zipfile.ZipFile('" + UnixPath(L"C:\\src\\python.zip") + "', 'w', zipfile.ZIP_DEFLATED)\n";
    auto escaped = [](const std::string& utf8) {
        std::string out;
        for (wchar_t c : Utf8ToWide(utf8)) {
            char unit[8];
            wsprintfA(unit, "\\u%04x", static_cast<unsigned>(c));
            out += unit;
        }
        return out;
    };
    for (const char* name : kNames)
        script += "z.writestr('" + escaped(name) + "', '" + escaped(name) + "'.encode('utf-8'))\n";
    for (const auto& variant : kVariants)
        script += "z.writestr('" + escaped(variant[0]) + "', b'" + variant[1] + "')\n";
    script += "z.writestr('" + escaped(kGameExe) + "', b'g' * " + std::to_string(kGameSize) + ")\nz.close()\n";
    if (!WriteFileWide(L"C:\\src\\make.py", script) || !RunUnixShell("python3 '" + UnixPath(L"C:\\src\\make.py") + "'"))
        return false;
    PackOptions options;
    options.trailer_zero = true;
    std::string head, error;
    if (!WritePackageToMemory(Strings(), {}, options, &head, &error))
        return false;
    const uint32_t image_end = ImageEndOffset(reinterpret_cast<const unsigned char*>(head.data()), head.size());
    return image_end != 0 &&
           WriteFileText(package, head.substr(0, image_end + 16) + ReadFileText("C:\\src\\python.zip"));
}

std::wstring RegistryTextW(HKEY root, const std::string& key, const wchar_t* value) {
    wchar_t text[1024] = L"";
    DWORD size = sizeof text - sizeof(wchar_t);
    if (RegGetValueW(root, Utf8ToWide(key).c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return L"(none)";
    return text;
}

std::wstring ProgramsFolderW() {
    wchar_t path[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// The file that the shell starts for a link: its item list's path. (Wine keeps the link's stored path text in the
// ANSI code page only, so GetPath shows '?' for characters that the code page lacks; the item list is whole.)
std::wstring LinkTarget(const std::wstring& link_path) {
    ComInit com;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    LPITEMIDLIST items = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid())) ||
        FAILED(file->Load(link_path.c_str(), STGM_READ)) || FAILED(link->GetIDList(&items)) || !items)
        return L"(no link)";
    wchar_t target[MAX_PATH] = L"";
    const BOOL found = SHGetPathFromIDListW(items, target);
    CoTaskMemFree(items);
    return found ? target : L"(no path)";
}

// Installs `package` with setup.exe /S and the traditional choice, checks every file of `names`, the variant, the
// game, its shortcut and its record, then removes it with the uninstaller's copy and checks that all of it is gone.
void InstallCheckAndRemove(const std::string& package, const std::vector<const char*>& names) {
    TempFolder folder;
    const std::wstring folder_w = kFolder;
    const std::string folder_a = WideToAnsi(folder_w);  // ASCII
    const std::wstring link = ProgramsFolderW() + L"\\" + WindowsName("星夜") + L".lnk";
    ASSERT_TRUE(LayOutMedia("C:\\media", package));
    const std::string log = "C:\\install.log";
    ASSERT_EQ(0u,
              RunToExit("C:\\media\\setup.exe /S /LANG=traditional /LOG=" + log + " /D=" + folder_a, folder / "t1.txt"))
        << (FileLines(log).empty() ? "" : FileLines(log).back());

    // The log, UTF-8, names every file as it is installed.
    const std::vector<std::string> lines = FileLines(log);
    for (const char* name : names) {
        EXPECT_EQ(name, ReadFileWide(folder_w + L"\\" + WindowsName(name))) << name;
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "file " + WideToUtf8(WindowsName(name)))) << name;
    }
    EXPECT_EQ("traditional", ReadFileWide(folder_w + L"\\" + WindowsName(kVariantName)));
    for (const auto& variant : kVariants)
        EXPECT_FALSE(ExistsWide(folder_w + L"\\" + WindowsName(variant[0]))) << variant[0];
    const std::wstring exe = folder_w + L"\\" + WindowsName(kGameExe);
    EXPECT_EQ(kGameSize, ReadFileWide(exe).size());
    EXPECT_EQ(exe, LinkTarget(link));
    EXPECT_EQ(exe, RegistryTextW(HKEY_LOCAL_MACHINE, kMachineKey, L"DisplayIcon"));
    EXPECT_EQ(Utf8ToWide("星夜"), RegistryTextW(HKEY_LOCAL_MACHINE, kMachineKey, L"DisplayName"));

    std::string why;
    ASSERT_TRUE(RemoveMedia("C:\\media", &why)) << why;
    EXPECT_EQ(0u, RunToExit("\"" + folder_a + "\\uninstall\\setup.exe\" --remove /S", folder / "t2.txt"));
    for (const char* name : names)
        EXPECT_FALSE(ExistsWide(folder_w + L"\\" + WindowsName(name))) << name;
    EXPECT_FALSE(ExistsWide(folder_w + L"\\" + WindowsName(kVariantName)));
    EXPECT_FALSE(ExistsWide(exe));
    EXPECT_FALSE(ExistsWide(link));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));
}

TEST(UnicodeNames, OnePackageInstallsTheSameNamesOnEverySystem) {
    const std::vector<const char*> names(std::begin(kNames), std::end(kNames));
    {
        SCOPED_TRACE("zpack build");
        ASSERT_TRUE(BuildWithZpack("C:\\src\\zpack.pkg"));
        InstallCheckAndRemove("C:\\src\\zpack.pkg", names);
    }
    {
        SCOPED_TRACE("Python's zipfile");
        ASSERT_TRUE(BuildWithPython("C:\\src\\python.pkg"));
        InstallCheckAndRemove("C:\\src\\python.pkg", names);
    }
}

// A package made before, its names in code page 950 without the flag, installs as it did on a system of that code
// page.
TEST(UnicodeNames, ACodePagePackageInstallsAsBefore) {
    if (GetACP() != 950)
        GTEST_SKIP() << "runs under code page 950 only";
    const std::vector<const char*> names = {"資料/地圖.bin", "遊戲/說明.txt", "中文.txt", "功能/會.txt"};
    ASSERT_TRUE(BuildWithZpack("C:\\src\\old.pkg", names, L" --codepage 950"));
    InstallCheckAndRemove("C:\\src\\old.pkg", names);
}

// A name flagged as UTF-8 that is none (GBK bytes under the flag): the package is damaged, and nothing stays.
TEST(UnicodeNames, AFlaggedNameThatIsNoUtf8IsADamagedPackage) {
    TempFolder folder;
    PackEntry bad = DataEntry("\xD6\xD0.txt", "x");
    bad.utf8_name = true;
    PackEntry game = DataEntry("\xE6\x98\x9F\xE5\xA4\x9C.exe", GameData());  // 星夜.exe
    game.utf8_name = true;
    std::string error;
    CreateDirectoryW(L"C:\\src", nullptr);
    ASSERT_TRUE(WritePackage("C:\\src\\bad.pkg", Strings(), {game, bad}, PackOptions(), &error)) << error;
    ASSERT_TRUE(LayOutMedia("C:\\media", "C:\\src\\bad.pkg"));
    const std::string log = "C:\\bad.log";
    EXPECT_EQ(1603u, RunToExit("C:\\media\\setup.exe /S /LOG=" + log + " /D=C:\\Games\\Bad", folder / "t.txt"));
    ASSERT_FALSE(FileLines(log).empty());
    EXPECT_EQ("result failed (damaged)", FileLines(log).back());
    EXPECT_FALSE(ExistsWide(L"C:\\Games\\Bad"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));
}

}  // namespace
