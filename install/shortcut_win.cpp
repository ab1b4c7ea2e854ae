#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "base/ansi_text_win.h"
#include "base/own_path_win.h"
#include "base/held_folders_win.h"
#include "base/owners_win.h"
#include "install/shortcut.h"

namespace zephra {

namespace {

// The link as its file holds it, made in memory.
bool LinkBytes(IShellLinkW* link, std::vector<unsigned char>* bytes) {
    ComPtr<IPersistStream> persist;
    ComPtr<IStream> stream;
    if (FAILED(link->QueryInterface(IID_IPersistStream, persist.PutVoid())) ||
        FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || FAILED(persist->Save(stream.Get(), TRUE)))
        return false;
    STATSTG stat = {};
    LARGE_INTEGER start = {};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > (1 << 20) ||
        FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        return false;
    bytes->resize(static_cast<size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    return bytes->empty() ||
           (SUCCEEDED(stream->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &read)) && read == bytes->size());
}

// Writes `bytes` as the file `path` through the held folder it lies in (base/held_folders_win.h): a new file beside
// it, put in its place by its own handle, so that a link planted at the shortcut's name, or a folder swapped for
// one, is never written through.
bool SaveInFolder(const std::wstring& path, const std::vector<unsigned char>& bytes) {
    const size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos)
        return false;
    HeldFolders held;
    const std::wstring name = path.substr(cut + 1), beside = name + L".zephra-new";
    if (held.Open(path.substr(0, cut)) != ERROR_SUCCESS || held.Look(name) == NameKind::kLink ||
        held.Look(name) == NameKind::kDirectory)
        return false;
    DWORD error = ERROR_SUCCESS;
    held.DeleteFile(beside, &error);
    FileHandle file;
    if (held.CreateNewFile(beside, GENERIC_WRITE | DELETE, FILE_ATTRIBUTE_NORMAL, &file) != ERROR_SUCCESS)
        return false;
    DWORD written = 0;
    if (WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && held.MoveInPlace(file.Get(), name) == ERROR_SUCCESS)
        return true;
    FILE_DISPOSITION_INFO disposition = {TRUE};
    SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition);
    return false;
}

}  // namespace

int CShortcut::GetFolderPath(int folder, std::wstring& path) {
    LPITEMIDLIST items = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, folder, &items)) || !items)
        return 0;
    wchar_t buffer[MAX_PATH] = L"";
    const BOOL found = SHGetPathFromIDListW(items, buffer);
    ComPtr<IMalloc> allocator;
    if (SUCCEEDED(SHGetMalloc(allocator.Put())))
        allocator->Free(items);
    if (!found)
        return 0;
    path = std::wstring(buffer) + L"\\";
    return 1;
}

int CShortcut::Create(const std::string& target,
                      const std::string& name,
                      int folder,
                      const std::string& description,
                      const std::string& iconLocation,
                      int iconIndex) {
    // "_this" stays itself; every text is the ANSI text's characters.
    return Create(AnsiToWide(target), AnsiToWide(name), folder, AnsiToWide(description), AnsiToWide(iconLocation),
                  iconIndex);
}

int CShortcut::Create(const std::wstring& target,
                      const std::wstring& name,
                      int folder,
                      const std::wstring& description,
                      const std::wstring& iconLocation,
                      int iconIndex) {
    std::wstring link_path;
    if (!GetFolderPath(folder, link_path))
        return 0;
    link_path += name + L".lnk";
    // The link's path must fit the 260 UTF-16 characters that saving it allows.
    if (link_path.size() >= MAX_PATH)
        return 0;

    const bool is_this = target == L"_this";
    // A truncated own path would make a link to a file that does not exist.
    const std::wstring link_target = is_this ? OwnPathW() : target;
    if (link_target.empty())
        return 0;

    ComInit com;
    int result = 0;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
        return 0;
    link->SetPath(link_target.c_str());
    link->SetDescription(description.c_str());
    // Started from the shortcut, the program runs in its own folder, as games expect to find their data.
    const size_t cut = link_target.find_last_of(L"\\/");
    if (cut != std::wstring::npos && cut > 0)
        link->SetWorkingDirectory(link_target.substr(0, cut).c_str());
    if (!m_strArguments.empty())
        link->SetArguments(AnsiToWide(m_strArguments).c_str());

    if (!iconLocation.empty())
        link->SetIconLocation(iconLocation.c_str(), iconIndex);
    std::vector<unsigned char> bytes;
    if (LinkBytes(link.Get(), &bytes) && SaveInFolder(link_path, bytes))
        result = 1;
    return result;
}

}  // namespace zephra
