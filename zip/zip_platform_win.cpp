// Extraction's file system on Win32: ANSI paths, OEM names converted to the ANSI code page.
#include <windows.h>

#include "base/ansi_text_win.h"
#include "zip/zip_platform.h"

namespace zephra {
namespace zipfs {

const char kReplacementSuffix[] = ".zephra-new";

bool OutputFile::Create(const std::string& path, int* error) {
    // CREATE_NEW first: a new file costs one look-up of its name, which under Wine reads the whole folder for a name
    // not there yet.
    replaced_.clear();
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        // Windows refuses to replace a read-only file; Wine running as root would not, so refuse it here. A file
        // that a running program holds open is refused by its sharing when it is opened for writing.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            *error = kLinkRefused;
            return false;
        }
        HANDLE old = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)
                         ? INVALID_HANDLE_VALUE
                         : CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (old == INVALID_HANDLE_VALUE) {
            *error = static_cast<int>(attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_ACCESS_DENIED);
            return false;
        }
        CloseHandle(old);
        replaced_ = path;
        file = CreateFileA((path + kReplacementSuffix).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        *error = static_cast<int>(GetLastError());
        replaced_.clear();
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    return true;
}

bool OutputFile::Write(const void* data, size_t size, int* error) {
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, p, want, &written, nullptr) || written == 0) {
            DWORD e = GetLastError();
            *error = static_cast<int>(e ? e : ERROR_DISK_FULL);
            return false;
        }
        p += written;
        size -= written;
    }
    return true;
}

bool OutputFile::SetTimeAndAttributes(uint16_t dosDate, uint16_t dosTime, const FileAttributes& attributes) {
    FILE_BASIC_INFO info = {};  // times of 0 are left as they are
    FILETIME local, utc;
    const bool timed = DosDateTimeToFileTime(dosDate, dosTime, &local) && LocalFileTimeToFileTime(&local, &utc);
    if (timed) {
        info.LastWriteTime.LowPart = utc.dwLowDateTime;
        info.LastWriteTime.HighPart = static_cast<LONG>(utc.dwHighDateTime);
    }
    const DWORD kept = attributes.dos & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                         FILE_ATTRIBUTE_ARCHIVE);
    info.FileAttributes = kept ? kept : FILE_ATTRIBUTE_NORMAL;
    const bool set =
        SetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), FileBasicInfo, &info, sizeof info) != 0;
    return timed && set;
}

bool OutputFile::Close(int* error) {
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = kNoHandle;
    const std::string replaced = replaced_, replacement = replaced_ + kReplacementSuffix;
    replaced_.clear();
    if (!CloseHandle(file)) {
        *error = static_cast<int>(GetLastError());
        if (!replaced.empty())
            DeleteFileA(replacement.c_str());
        return false;
    }
    if (!replaced.empty() && !MoveFileExA(replacement.c_str(), replaced.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        *error = static_cast<int>(GetLastError());
        DeleteFileA(replacement.c_str());
        return false;
    }
    return true;
}

void OutputFile::Abandon() {
    if (!IsOpen())
        return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNoHandle;
    if (!replaced_.empty())
        DeleteFileA((replaced_ + kReplacementSuffix).c_str());
    replaced_.clear();
}

unsigned SystemCodePage() {
    return GetACP();
}

bool MakeDirectory(const std::string& path, int* error) {
    if (CreateDirectoryA(path.c_str(), nullptr))
        return true;
    *error = static_cast<int>(GetLastError());
    return DirectoryExists(path);
}

bool DirectoryExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

PathKind LookAtPath(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::kNothing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return PathKind::kLink;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::kDirectory : PathKind::kOther;
}

std::string ConvertOemName(const std::string& oem) {
    const std::wstring text = ToWide(oem, CP_OEMCP);
    const std::string ansi = FromWide(text, CP_ACP);
    return text.empty() || ansi.empty() ? oem : ansi;
}

}  // namespace zipfs
}  // namespace zephra
