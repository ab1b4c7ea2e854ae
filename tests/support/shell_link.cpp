/*
 * Reads shortcut files back through the shell's COM ShellLink object and finds the two Start menu
 * Programs folders. The ANSI path overload converts by the ANSI code page and hands over to the
 * wide one, because IPersistFile::Load takes a wide path. The fields are then read through
 * IShellLinkA as ANSI text.
 */
#include "tests/support/shell_link.h"

#include <windows.h>
#include <shlobj.h>

#include "base/owners_win.h"

namespace zephra {
namespace test {

std::string ProgramsFolder() {
    // The buffer starts empty, so a failed lookup gives an empty string.
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_PROGRAMS, FALSE);
    return path;
}

std::string UserProgramsFolder() {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAMS, FALSE);
    return path;
}

LinkInfo ReadLink(const std::string& path) {
    wchar_t wide[MAX_PATH];
    // A path that does not convert within MAX_PATH wide characters gives a default LinkInfo with
    // loaded false.
    if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH))
        return LinkInfo();
    return ReadLink(std::wstring(wide));
}

LinkInfo ReadLink(const std::wstring& path) {
    LinkInfo info;
    ComInit com;
    ComPtr<IShellLinkA> link;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid())))
        return info;
    if (FAILED(file->Load(path.c_str(), STGM_READ)))
        return info;
    char text[1024];
    // loaded is set once Load succeeds. Each getter that fails leaves its field empty, and
    // SLGP_RAWPATH keeps the target as stored, without expanding environment variables.
    info.loaded = true;
    if (SUCCEEDED(link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH)))
        info.target = text;
    if (SUCCEEDED(link->GetDescription(text, sizeof text)))
        info.description = text;
    if (SUCCEEDED(link->GetArguments(text, sizeof text)))
        info.arguments = text;
    if (SUCCEEDED(link->GetWorkingDirectory(text, sizeof text)))
        info.working_directory = text;
    if (SUCCEEDED(link->GetIconLocation(text, sizeof text, &info.icon_index)))
        info.icon = text;
    return info;
}

}  // namespace test
}  // namespace zephra
