#include <windows.h>
#include <shlobj.h>

#include "base/ansi_chars.h"
#include "base/ansi_chars_win.h"
#include "base/own_path_win.h"
#include "base/owners_win.h"
#include "install/shortcut.h"

namespace zephra {

int CShortcut::GetFolderPath(int folder, std::string& path) {
    LPITEMIDLIST items = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, folder, &items)) || !items)
        return 0;
    char buffer[MAX_PATH] = "";
    const BOOL found = SHGetPathFromIDListA(items, buffer);
    ComPtr<IMalloc> allocator;
    if (SUCCEEDED(SHGetMalloc(allocator.Put())))
        allocator->Free(items);
    if (!found)
        return 0;
    path = std::string(buffer) + "\\";
    return 1;
}

int CShortcut::Create(const std::string& target,
                      const std::string& name,
                      int folder,
                      const std::string& description,
                      const std::string& iconLocation,
                      int iconIndex) {
    std::string link_path;
    if (!GetFolderPath(folder, link_path))
        return 0;
    link_path += name + ".lnk";

    const bool is_this = target == "_this";
    // A truncated own path would make a link to a file that does not exist.
    const std::string link_target = is_this ? OwnPath() : target;
    if (link_target.empty())
        return 0;

    // The link's path must fit the 260 UTF-16 characters that saving it allows.
    wchar_t wide_path[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, link_path.c_str(), -1, wide_path, MAX_PATH))
        return 0;

    ComInit com;
    int result = 0;
    ComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid())))
        return 0;
    link->SetPath(link_target.c_str());
    link->SetDescription(description.c_str());
    // Started from the shortcut, the program runs in its own folder, as games expect to find their data.
    const std::string start_in = ParentFolder(ActiveCodePage(), link_target);
    if (!start_in.empty())
        link->SetWorkingDirectory(start_in.c_str());
    if (!m_strArguments.empty())
        link->SetArguments(m_strArguments.c_str());

    ComPtr<IPersistFile> file;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.PutVoid()))) {
        if (!iconLocation.empty())
            link->SetIconLocation(iconLocation.c_str(), iconIndex);
        if (SUCCEEDED(file->Save(wide_path, TRUE)))
            result = 1;
    }
    return result;
}

}  // namespace zephra
