// The install folder and the levels above it: made where missing, each from the held handle of the level above,
// and taken back the same way (base/held_folders_win.h).
#include "base/held_folders_nt_win.h"
#include "base/held_folders_win.h"

#include <algorithm>

namespace zephra {

using namespace held_nt;

namespace {

extern "C" NTSTATUS NTAPI NtQueryInformationFile(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);

// The object an open handle stands for, as the file system numbers it (FileInternalInformation, from the handle
// alone: no path of it is looked up again): a folder made by us is told apart from another put at its name. Both
// lie in one folder, so on one volume.
bool IdOf(HANDLE object, ULONGLONG* id) {
    LARGE_INTEGER index = {};
    IO_STATUS_BLOCK io;
    if (!NT_SUCCESS(NtQueryInformationFile(object, &io, &index, sizeof index, static_cast<FILE_INFORMATION_CLASS>(6))))
        return false;
    *id = static_cast<ULONGLONG>(index.QuadPart);
    return true;
}

// The one name that leads from the level `outer` to `inner`, or empty when `inner` is no folder directly in it.
std::wstring NameBelow(const std::wstring& outer, const std::wstring& inner) {
    if (outer.empty() || inner.size() <= outer.size() || inner.compare(0, outer.size(), outer) != 0)
        return std::wstring();
    std::wstring name = inner.substr(outer.size());
    if (outer.back() != L'\\' && outer.back() != L'/') {
        if (name[0] != L'\\' && name[0] != L'/')
            return std::wstring();
        name.erase(0, 1);
    }
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/:") != std::wstring::npos)
        return std::wstring();
    return name;
}

}  // namespace

DWORD HeldFolders::MakeLevel(HANDLE parent, const std::wstring& name, const std::wstring& path, Above* level) {
    if (name.empty())
        return ERROR_PATH_NOT_FOUND;  // not one name below the level before: nothing that can be made
    HANDLE opened = INVALID_HANDLE_VALUE;
    NTSTATUS status = OpenFrom(parent, name, kFolderAccess, kFolderShare, kFileCreate, FILE_DIRECTORY_FILE,
                               FILE_ATTRIBUTE_NORMAL, &opened);
    level->made = NT_SUCCESS(status);
    if (status == kNameCollision) {
        // Someone else made it after it was found missing: it serves only as the plain folder it must be.
        status = OpenFrom(parent, name, kFolderAccess, kFolderShare, kFileOpen, FILE_DIRECTORY_FILE, 0, &opened);
        if (!NT_SUCCESS(status))
            return ErrorOf(status);
        level->handle.Reset(opened);
        DWORD attributes = 0;
        const DWORD checked = CheckOpened(parent, name, level->handle.Get(), &attributes);
        if (checked != ERROR_SUCCESS)
            return checked;
    } else if (!NT_SUCCESS(status)) {
        return ErrorOf(status);
    } else {
        level->handle.Reset(opened);
    }
    level->path = path;
    level->name = name;
    if (!IdOf(level->handle.Get(), &level->id))
        return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

DWORD HeldFolders::OpenMaking(const std::vector<std::wstring>& levels, std::vector<int>* made) {
    Release();
    made->clear();
    if (levels.empty())
        return ERROR_PATH_NOT_FOUND;
    DWORD error = Open(levels.back());
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        return error;
    // The nearest level that exists, as it is: the player's, a link to it followed.
    size_t at = levels.size() - 1;
    FileHandle nearest;
    while (!nearest && at > 0) {
        --at;
        nearest.Reset(CreateFileW(levels[at].c_str(), kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!nearest && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
            return GetLastError();
    }
    if (!nearest)
        return error;
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    if (!GetFileInformationByHandleEx(nearest.Get(), FileAttributeTagInfo, &tag, sizeof tag))
        return GetLastError();
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_PATH_NOT_FOUND;  // a file where a folder is to be made in
    above_.push_back({std::move(nearest), levels[at], std::wstring(), false, 0});
    LevelChecked(levels[at]);
    // Each missing level from the handle of the one above: no path is looked up again between them.
    for (size_t i = at + 1; i < levels.size(); ++i) {
        Above level{};
        error = MakeLevel(above_.back().handle.Get(), NameBelow(levels[i - 1], levels[i]), levels[i], &level);
        if (error != ERROR_SUCCESS) {
            ReleaseRemovingMade();
            return error;
        }
        above_.push_back(std::move(level));
        if (i + 1 < levels.size())
            LevelChecked(levels[i]);
    }
    root_handle_ = std::move(above_.back().handle);
    root_ = levels.back();
    if (above_.back().made)
        made_.insert(std::wstring());
    for (size_t i = above_.size(); i-- > 1;) {
        if (above_[i].made)
            made->push_back(static_cast<int>(above_.size() - 1 - i));
    }
    LevelChecked(root_);
    return ERROR_SUCCESS;
}

DWORD HeldFolders::MarkLevelsToRemove(const std::vector<int>& levels) {
    above_.clear();
    if (!IsOpen() || levels.empty())
        return ERROR_PATH_NOT_FOUND;
    int top = 0;
    for (int level : levels)
        top = std::max(top, level);
    // The paths of the levels, from the root up to the one above the outermost; a drive's root is never one.
    std::vector<std::wstring> paths{root_}, names;
    while (static_cast<int>(paths.size()) < top + 2) {
        const std::wstring& inner = paths.back();
        const size_t cut = inner.find_last_of(L'\\');
        if (cut == std::wstring::npos || cut + 1 >= inner.size() || inner.size() <= 3)
            return ERROR_PATH_NOT_FOUND;
        names.push_back(inner.substr(cut + 1));
        paths.push_back(inner.substr(0, cut == 2 && inner[1] == L':' ? 3 : cut));
    }
    FileHandle outer(CreateFileW(paths.back().c_str(), kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!outer)
        return GetLastError();
    above_.push_back({std::move(outer), paths.back(), std::wstring(), false, 0});
    ULONGLONG root_id = 0;
    if (!IdOf(root_handle_.Get(), &root_id))
        return ERROR_INVALID_HANDLE;
    for (int up = top; up >= 0; --up) {
        Above level{};
        level.path = paths[up];
        level.name = names[up];
        level.made = std::find(levels.begin(), levels.end(), up) != levels.end();
        HANDLE opened = INVALID_HANDLE_VALUE;
        const NTSTATUS status = OpenFrom(above_.back().handle.Get(), level.name, kFolderAccess, kFolderShare, kFileOpen,
                                         FILE_DIRECTORY_FILE, 0, &opened);
        if (!NT_SUCCESS(status)) {
            above_.clear();
            return ErrorOf(status);
        }
        level.handle.Reset(opened);
        DWORD attributes = 0;
        DWORD error = CheckOpened(above_.back().handle.Get(), level.name, level.handle.Get(), &attributes);
        if (error == ERROR_SUCCESS && !IdOf(level.handle.Get(), &level.id))
            error = ERROR_INVALID_HANDLE;
        if (error == ERROR_SUCCESS && up == 0 && level.id != root_id)
            error = kErrorLinkInTheWay;  // the path leads elsewhere than the folder held
        if (error != ERROR_SUCCESS) {
            above_.clear();
            return error;
        }
        if (up == 0)
            level.handle.Reset();  // the root is held already
        above_.push_back(std::move(level));
    }
    return ERROR_SUCCESS;
}

void HeldFolders::ReleaseRemovingMade() {
    held_.clear();
    made_.clear();
    created_.clear();
    root_handle_.Reset();
    // Innermost first, each opened again from the level above, which is still held: its own hold shares no delete
    // access, so it is let go first.
    for (size_t i = above_.size(); i-- > 1;) {
        Above& level = above_[i];
        level.handle.Reset();
        if (!level.made)
            continue;
        HANDLE opened = INVALID_HANDLE_VALUE;
        if (!NT_SUCCESS(OpenFrom(above_[i - 1].handle.Get(), level.name, DELETE | FILE_READ_ATTRIBUTES, kShareAll,
                                 kFileOpen, FILE_DIRECTORY_FILE, 0, &opened)))
            continue;
        FileHandle object(opened);
        FILE_ATTRIBUTE_TAG_INFO tag = {};
        ULONGLONG id = 0;
        if (!GetFileInformationByHandleEx(object.Get(), FileAttributeTagInfo, &tag, sizeof tag) ||
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !IdOf(object.Get(), &id) || id != level.id)
            continue;  // another object at its name now: never ours to remove
        LevelChecked(level.path);
        SetDeleteOnClose(object.Get(), true);  // refused while anything is in it
    }
    above_.clear();
}

}  // namespace zephra
