// Extraction's file system on Win32: ANSI or UTF-8 paths, both through the wide calls; OEM names converted.
#include <windows.h>

#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "base/owners_win.h"
#include "zip/zip_platform.h"

namespace zephra {
namespace zipfs {

const char kReplacementSuffix[] = ".zephra-new";

struct TargetFolders::Impl {
    HeldFolders held;
    std::string base;
    unsigned codepage = CP_ACP;  // of the names
};

TargetFolders::TargetFolders(bool utf8) : impl_(new Impl) {
    impl_->codepage = utf8 ? CP_UTF8 : CP_ACP;
}
TargetFolders::~TargetFolders() = default;

namespace {

// The error a held folder gives, as extraction reports it: a link in the way keeps the system's own code for it
// (ERROR_STOPPED_ON_SYMLINK), a file that cannot be written, which the installer tells the player as such.
int ReportedError(DWORD error) {
    return static_cast<int>(error);
}

UINT PathCodePage(bool utf8) {
    return utf8 ? CP_UTF8 : CP_ACP;
}

}  // namespace

bool TargetFolders::Open(const std::string& base, int* error) {
    impl_->base.clear();
    const DWORD opened = impl_->held.Open(ToWide(base.empty() ? std::string(".") : base, impl_->codepage));
    if (opened != ERROR_SUCCESS) {
        *error = ReportedError(opened);
        return false;
    }
    impl_->base = base;
    return true;
}

bool TargetFolders::IsOpenOn(const std::string& base) const {
    return impl_->held.IsOpen() && impl_->base == base;
}

HeldFolders& TargetFolders::Held() {
    return impl_->held;
}

void TargetFolders::Close() {
    impl_->held.Release();
    impl_->base.clear();
}

PathKind TargetFolders::Look(const std::string& relative) {
    switch (impl_->held.Look(ToWide(relative, impl_->codepage))) {
        case NameKind::kNothing:
            return PathKind::kNothing;
        case NameKind::kLink:
            return PathKind::kLink;
        case NameKind::kDirectory:
            return PathKind::kDirectory;
        default:
            return PathKind::kOther;
    }
}

bool TargetFolders::MakeFolders(const std::string& relative, bool self, int* error) {
    std::wstring folder = ToWide(relative, impl_->codepage);
    if (!self) {
        const size_t cut = folder.find_last_of(L'\\');
        folder = cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut);
    }
    HANDLE handle = nullptr;
    const DWORD made = impl_->held.Folder(folder, true, &handle);
    if (made != ERROR_SUCCESS) {
        *error = ReportedError(made);
        return false;
    }
    return true;
}

bool OutputFile::Create(TargetFolders& folders, const std::string& relative, int* error) {
    replaced_.clear();
    folders_ = &folders;
    HeldFolders& held = folders.Platform().held;
    // Wide, so that the second byte of a double-byte character never passes for a separator.
    const std::wstring name = ToWide(relative, folders.Platform().codepage);
    FileHandle file;
    // A new file first: one create, refused wherever anything stands at the name. Readable too, so that what is
    // done to the file once written (the font patch) can look at its bytes on the same handle.
    DWORD created = held.CreateNewFile(name, GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, &file);
    if (created == ERROR_FILE_EXISTS || created == ERROR_ALREADY_EXISTS) {
        // Windows refuses to replace a read-only file; Wine running as root would not, so refuse it here. A file
        // that a running program holds open is refused by its sharing when it is opened for writing.
        DWORD attributes = 0;
        const NameKind kind = held.Look(name, &attributes);
        if (kind == NameKind::kLink) {
            *error = static_cast<int>(kErrorLinkInTheWay);
            return false;
        }
        if (kind != NameKind::kFile || (attributes & FILE_ATTRIBUTE_READONLY)) {
            *error = static_cast<int>(ERROR_ACCESS_DENIED);
            return false;
        }
        FileHandle old;
        const DWORD opened = held.OpenFile(name, GENERIC_WRITE, 0, &old);
        if (opened != ERROR_SUCCESS) {
            *error = ReportedError(opened);
            return false;
        }
        old.Reset();
        // A leftover of an interrupted run goes first, by its own handle; a link there stays, and the new file
        // is then refused as one that cannot be written.
        created = held.CreateReplacement(name + ToWide(kReplacementSuffix, CP_ACP),
                                         GENERIC_READ | GENERIC_WRITE | DELETE, &file);
        if (created == ERROR_SUCCESS)
            replaced_ = relative;
    }
    if (created != ERROR_SUCCESS) {
        *error = ReportedError(created);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(file.Detach());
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

namespace {

bool DeleteOnClose(HANDLE file) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

bool OutputFile::Close(int* error) {
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = kNoHandle;
    const std::string replaced = replaced_;
    replaced_.clear();
    if (!replaced.empty()) {
        // Renamed by its own handle, into the held folder it was made in.
        const DWORD moved =
            folders_->Platform().held.MoveInPlace(file, ToWide(replaced, folders_->Platform().codepage));
        if (moved != ERROR_SUCCESS) {
            DeleteOnClose(file);
            CloseHandle(file);
            *error = ReportedError(moved);
            return false;
        }
    }
    if (!CloseHandle(file)) {
        *error = static_cast<int>(GetLastError());
        return false;
    }
    return true;
}

void OutputFile::Abandon() {
    if (!IsOpen())
        return;
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    if (!replaced_.empty())
        DeleteOnClose(file);
    CloseHandle(file);
    handle_ = kNoHandle;
    replaced_.clear();
}

unsigned SystemCodePage() {
    return GetACP();
}

bool MakeDirectory(const std::string& path, bool utf8, int* error) {
    if (CreateDirectoryW(ToWide(path, PathCodePage(utf8)).c_str(), nullptr))
        return true;
    *error = static_cast<int>(GetLastError());
    return DirectoryExists(path, utf8);
}

bool DirectoryExists(const std::string& path, bool utf8) {
    DWORD attributes = GetFileAttributesW(ToWide(path, PathCodePage(utf8)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ConvertOemName(const std::string& oem) {
    const std::wstring text = ToWide(oem, CP_OEMCP);
    const std::string ansi = FromWide(text, CP_ACP);
    return text.empty() || ansi.empty() ? oem : ansi;
}

std::string StoredNameToUtf8(const std::string& stored, unsigned codepage) {
    static_assert(kOemCodePage == CP_OEMCP && kBytesCodePage == CP_ACP, "the system's code pages by Windows' ids");
    return WideToUtf8(ToWide(stored, codepage));
}

std::string Utf8ToCodePage(const std::string& utf8, unsigned codepage) {
    return FromWide(Utf8ToWide(utf8), codepage);
}

}  // namespace zipfs
}  // namespace zephra
