// Deleting by the object's own handle, for a file outside any held folder (base/held_folders_win.h), such as the
// Start-menu shortcut: the name is opened once without following a link
// (FILE_FLAG_OPEN_REPARSE_POINT), the handle is checked to be what the caller expects, and the delete is asked of
// that same handle. A link planted where a listed file was is left alone, never followed.
#pragma once

#include <windows.h>

#include <string>

#include "base/held_folders_win.h"

namespace zephra {

// Whether the file at `path` could be deleted now, leaving it as it is: opened for delete beside whoever holds it,
// and its delete asked for and taken back on the same handle, which the system refuses for a file that another
// program holds without sharing it or runs as its program. kDeleted stands for "deletable" here.
DeleteResult ProbeFileDelete(const std::wstring& path, DWORD* error);

// Deletes the plain file at `path`, clearing its read-only attribute (an entry stored read-only is still ours).
DeleteResult DeleteFileByHandle(const std::wstring& path, DWORD* error);

// Removes the directory at `path` when it is empty and no link.
DeleteResult RemoveEmptyDirectoryByHandle(const std::wstring& path, DWORD* error);

}  // namespace zephra
