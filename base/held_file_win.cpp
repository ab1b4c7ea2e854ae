// One file opened anew from its folder's handle, never through a link at its name (base/held_folders_win.h).
#include "base/held_folders_nt_win.h"
#include "base/held_folders_win.h"
#include "base/long_path_win.h"

namespace zephra {

using namespace held_nt;

namespace {

constexpr DWORD kWriteAccess = GENERIC_WRITE | FILE_READ_ATTRIBUTES;

// What the system says of a name that leads nowhere (STATUS_OBJECT_NAME_NOT_FOUND, STATUS_NO_SUCH_FILE, ...).
bool NotThere(NTSTATUS status) {
    const DWORD error = ErrorOf(status);
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The existing `name` in `folder`, opened for writing and emptied once it is known to be a plain file of one name.
DWORD OpenExistingPlain(HANDLE folder, const std::wstring& name, HANDLE opened, FileHandle* file) {
    FileHandle existing(opened);
    DWORD attributes = 0;
    const DWORD checked = CheckOpened(folder, name, existing.Get(), &attributes);
    if (checked != ERROR_SUCCESS)
        return checked;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return ERROR_DIRECTORY;
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(existing.Get(), &info))
        return GetLastError();
    if (info.nNumberOfLinks != 1)
        return kErrorLinkInTheWay;
    // Opened at its start: emptied from there.
    if (!SetEndOfFile(existing.Get()))
        return GetLastError();
    *file = std::move(existing);
    return ERROR_SUCCESS;
}

}  // namespace

DWORD OpenFileAnew(const std::wstring& path, DWORD share, FileHandle* file) {
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return ERROR_INVALID_NAME;
    const std::wstring name = path.substr(cut + 1);
    if (name.empty() || name == L"." || name == L".." || name.find(L':') != std::wstring::npos)
        return ERROR_INVALID_NAME;
    std::wstring above = path.substr(0, cut);
    if (above.empty() || above.back() == L':')
        above += L'\\';  // a drive's root: "C:" alone would name the drive's current folder
    // Held as the levels of held folders are: nobody renames or deletes it while its name is looked at.
    FileHandle folder(CreateFileW(LongPathForm(above).c_str(), kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder)
        return GetLastError();
    share &= ~FILE_SHARE_DELETE;
    // A new file where nothing is; what is there is opened as it is, never created through. A name that the held
    // folder has but that can be neither made nor opened, twice, is a link that leads nowhere (where the system
    // follows links).
    for (int attempt = 0; attempt < 2; ++attempt) {
        HANDLE opened = INVALID_HANDLE_VALUE;
        NTSTATUS status = OpenFrom(folder.Get(), name, kWriteAccess, share, kFileCreate, FILE_NON_DIRECTORY_FILE,
                                   FILE_ATTRIBUTE_NORMAL, &opened);
        if (NT_SUCCESS(status)) {
            file->Reset(opened);
            return ERROR_SUCCESS;
        }
        if (NotThere(status))
            continue;
        if (status != kNameCollision)
            return ErrorOf(status);
        status = OpenFrom(folder.Get(), name, kWriteAccess, share, kFileOpen, 0, 0, &opened);
        if (NotThere(status))
            continue;
        if (!NT_SUCCESS(status))
            return ErrorOf(status);
        return OpenExistingPlain(folder.Get(), name, opened, file);
    }
    return kErrorLinkInTheWay;
}

}  // namespace zephra
