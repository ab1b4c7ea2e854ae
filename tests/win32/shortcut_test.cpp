// Start-menu shortcuts through the real shell link object.
#include "install/shortcut.h"
#include "app/owners.h"
#include "tests/support/temp_folder.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

using zephra::ComInit;
using zephra::ComPtr;
using zephra::CShortcut;

namespace {

std::string ProgramsFolder() {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAMS, FALSE);
    return path;
}

struct LinkInfo {
    bool loaded = false;
    std::string target, description, arguments, icon;
    int icon_index = -1;
};

LinkInfo ReadLink(const std::string& path) {
    LinkInfo info;
    ComInit com;
    ComPtr<IShellLinkA> link;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid())))
        return info;
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    if (FAILED(file->Load(wide, STGM_READ)))
        return info;
    char text[1024];
    info.loaded = true;
    if (SUCCEEDED(link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH)))
        info.target = text;
    if (SUCCEEDED(link->GetDescription(text, sizeof text)))
        info.description = text;
    if (SUCCEEDED(link->GetArguments(text, sizeof text)))
        info.arguments = text;
    if (SUCCEEDED(link->GetIconLocation(text, sizeof text, &info.icon_index)))
        info.icon = text;
    return info;
}

std::string OwnPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

TEST(Shortcut, MakesALinkInTheProgramsFolder) {
    zephra::test::TempFolder t;
    const std::string target = t / "Game\\game.exe";
    zephra::test::MakeTree(t.Path(), "Game\\game.exe");
    const std::string link = ProgramsFolder() + "\\Zephra Test Game.lnk";
    DeleteFileA(link.c_str());

    CShortcut shortcut;
    EXPECT_EQ(1, shortcut.Create(target, "Zephra Test Game", CSIDL_PROGRAMS, "The game", "", 5));
    LinkInfo info = ReadLink(link);
    ASSERT_TRUE(info.loaded);
    EXPECT_EQ(target, info.target);
    EXPECT_EQ("The game", info.description);
    EXPECT_EQ("", info.arguments);
    EXPECT_EQ("", info.icon);  // no icon location: no icon set, whatever the index

    // A second run overwrites the same file and succeeds again.
    EXPECT_EQ(1, shortcut.Create(target, "Zephra Test Game", CSIDL_PROGRAMS, "Again", "", 0));
    EXPECT_EQ("Again", ReadLink(link).description);
    DeleteFileA(link.c_str());
}

TEST(Shortcut, ThisMeansTheProgramItselfAndOnlyInThatSpelling) {
    const std::string folder = ProgramsFolder();
    CShortcut shortcut;
    ASSERT_EQ(1, shortcut.Create("_this", "Zephra Self", CSIDL_PROGRAMS, "", "C:\\icons.dll", 3));
    LinkInfo self = ReadLink(folder + "\\Zephra Self.lnk");
    EXPECT_EQ(OwnPath(), self.target);
    EXPECT_EQ("C:\\icons.dll", self.icon);
    EXPECT_EQ(3, self.icon_index);

    ASSERT_EQ(1, shortcut.Create("_This", "Zephra Other", CSIDL_PROGRAMS, "", "", 0));
    EXPECT_NE(OwnPath(), ReadLink(folder + "\\Zephra Other.lnk").target);
    DeleteFileA((folder + "\\Zephra Self.lnk").c_str());
    DeleteFileA((folder + "\\Zephra Other.lnk").c_str());
}

TEST(Shortcut, FailsWithoutAFolderOrWhenTheLinkPathIsTooLong) {
    CShortcut shortcut;
    EXPECT_EQ(0, shortcut.Create("C:\\x.exe", "Nowhere", 0x7F, "", "", 0));  // no such special folder
    const std::string long_name(300, 'n');
    EXPECT_EQ(0, shortcut.Create("C:\\x.exe", long_name, CSIDL_PROGRAMS, "", "", 0));
    EXPECT_EQ(0, shortcut.Create("C:\\x.exe", "bad|name", CSIDL_PROGRAMS, "", "", 0));  // not a file name
}

}  // namespace
