#include "install/file_delete_win.h"

#include "base/owners_win.h"

namespace zephra {

namespace {

enum class Expect { kFile, kDirectory };

// Opens `path` itself, never what a link there points to, for deleting it and changing its attributes; checks
// that it is the kind of object expected. Sharing everything: whether someone else's handle allows the delete is
// the system's to say, here at the open.
DeleteResult OpenForDelete(const std::wstring& path, Expect expect, FileHandle* file, DWORD* attributes, DWORD* error) {
    *error = ERROR_SUCCESS;
    file->Reset(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!*file) {
        *error = GetLastError();
        return *error == ERROR_FILE_NOT_FOUND || *error == ERROR_PATH_NOT_FOUND ? DeleteResult::kAbsent
                                                                                : DeleteResult::kFailed;
    }
    FILE_BASIC_INFO basic = {};
    if (!GetFileInformationByHandleEx(file->Get(), FileBasicInfo, &basic, sizeof basic)) {
        *error = GetLastError();
        return DeleteResult::kFailed;
    }
    *attributes = basic.FileAttributes;
    if (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return DeleteResult::kLink;
    const bool directory = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (directory != (expect == Expect::kDirectory))
        return DeleteResult::kNotPlain;
    return DeleteResult::kDeleted;
}

DeleteResult Delete(const std::wstring& path, Expect expect, bool keep, DWORD* error) {
    FileHandle file;
    DWORD attributes = 0;
    const DeleteResult opened = OpenForDelete(path, expect, &file, &attributes, error);
    if (opened != DeleteResult::kDeleted)
        return opened;
    return DeleteOpenObject(file.Get(), attributes, keep, error);
}

}  // namespace

DeleteResult ProbeFileDelete(const std::wstring& path, DWORD* error) {
    return Delete(path, Expect::kFile, true, error);
}

DeleteResult DeleteFileByHandle(const std::wstring& path, DWORD* error) {
    return Delete(path, Expect::kFile, false, error);
}

DeleteResult RemoveEmptyDirectoryByHandle(const std::wstring& path, DWORD* error) {
    return Delete(path, Expect::kDirectory, false, error);
}

}  // namespace zephra
