// The native calls that held folders are built on, shared by the files of base/ that make up HeldFolders
// (held_folders_win.cpp, held_levels_win.cpp) and the single file opened anew (held_file_win.cpp); nothing else
// includes this.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <string>

namespace zephra {
namespace held_nt {

constexpr ULONG kFileCreate = 2, kFileOpen = 1;
constexpr NTSTATUS kNameNotFound = static_cast<NTSTATUS>(0xC0000034L);   // STATUS_OBJECT_NAME_NOT_FOUND
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035L);  // STATUS_OBJECT_NAME_COLLISION
constexpr NTSTATUS kNameTooLong = static_cast<NTSTATUS>(0xC0000106L);    // STATUS_NAME_TOO_LONG
// The most characters a name given to the system can have: its length in bytes is a 16-bit count.
constexpr size_t kLongestName = 0xFFFE / sizeof(wchar_t);
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A held folder shares no delete access: nobody can rename or delete it, nor open it to do so, while it is held.
// It shares write access, which a folder's own handle needs for nothing but what a rename into the folder opens it
// for: without it, putting a replacement in its old file's place would be refused by our own hold.
constexpr DWORD kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

inline DWORD ErrorOf(NTSTATUS status) {
    return RtlNtStatusToDosError(status);
}

// Opens `name`, one part, from the open folder `folder`: the object itself, never what a link there points to. A
// name longer than the system takes (kLongestName) is refused with kNameTooLong, never cut to a shorter one.
NTSTATUS OpenFrom(HANDLE folder,
                  const std::wstring& name,
                  DWORD access,
                  DWORD share,
                  ULONG disposition,
                  ULONG options,
                  DWORD attributes,
                  HANDLE* out);

// Whether the opened `object` is what the listing of `folder` holds under `name`, and no link: ERROR_SUCCESS with
// its attributes, kErrorLinkInTheWay, or the system's error.
DWORD CheckOpened(HANDLE folder, const std::wstring& name, HANDLE object, DWORD* attributes);

// Whether the open file `object` has a name besides the one it was opened by (a hard link, found from the object
// itself): such a file is someone else's as well, never ours to write, delete or change. True where the system
// cannot tell.
bool HasOtherNames(HANDLE object);

// Marks the open `file` (opened with DELETE access) to go when its last handle closes, or takes that back.
bool SetDeleteOnClose(HANDLE file, bool on);

}  // namespace held_nt
}  // namespace zephra
