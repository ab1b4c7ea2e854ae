#include "install/uninstaller_copy_win.h"

#include <algorithm>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "base/own_path_win.h"
#include "base/owners_win.h"
#include "install/manifest_win.h"
#include "package/image_end_win.h"
#include "package/package_format.h"
#include "rules/install_plan.h"

namespace zephra {

const wchar_t kLauncherName[] = L"setup.exe";
const wchar_t kHostName[] = L"zephra.exe";
const wchar_t kMovieName[] = L"zephra.movie";
const wchar_t kPackageName[] = L"game.pkg";

namespace {

const wchar_t kReplacementSuffix[] = L".zephra-new";

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SizeOf(const std::wstring& path, uint64_t* size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool ReadWhole(HANDLE file, std::vector<unsigned char>* bytes) {
    LARGE_INTEGER size;
    // The copies are a program, a movie and a string table: megabytes. Anything larger is not compared.
    if (!GetFileSizeEx(file, &size) || size.QuadPart > (64 << 20))
        return false;
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    return bytes->empty() ||
           (ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) && read == bytes->size());
}

bool ReadWhole(const std::wstring& path, std::vector<unsigned char>* bytes) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return file && ReadWhole(file.Get(), bytes);
}

// The package's module part (its image) and a trailer whose archive base offset is 0 and behind which no archive
// follows: the strings load as from the package, and an installation from it ends with installFailBad.
bool StringsOnlyPackage(const std::wstring& package, std::vector<unsigned char>* bytes) {
    FileHandle in(CreateFileW(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!in)
        return false;
    const uint32_t end = ImageEndOffsetOfFile(in.Get());
    LARGE_INTEGER size, start = {};
    if (end == 0 || !GetFileSizeEx(in.Get(), &size) || static_cast<uint64_t>(size.QuadPart) < end ||
        !SetFilePointerEx(in.Get(), start, nullptr, FILE_BEGIN))
        return false;
    bytes->resize(end + kTrailerSize);
    DWORD read = 0;
    if (!ReadFile(in.Get(), bytes->data(), end, &read, nullptr) || read != end)
        return false;
    WriteTrailer(bytes->data() + end, 0);
    return true;
}

// The bytes a copy is made of: the source file's, or the strings-only package made from the package.
bool CopyBytes(const std::wstring& source, bool strings_only, std::vector<unsigned char>* bytes) {
    return strings_only ? StringsOnlyPackage(source, bytes) : ReadWhole(source, bytes);
}

struct Copy {
    const std::wstring* source;
    const wchar_t* name;
    bool strings_only;
};

std::vector<Copy> CopiesOf(const UninstallerSources& sources) {
    return {{&sources.launcher, kLauncherName, false},
            {&sources.host, kHostName, false},
            {&sources.movie, kMovieName, false},
            {&sources.package, kPackageName, true}};
}

bool WriteAll(HANDLE file, const std::vector<unsigned char>& bytes, DWORD* error) {
    for (size_t done = 0; done < bytes.size();) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, want, &written, nullptr) || written == 0) {
            *error = written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
            return false;
        }
        done += written;
    }
    if (!FlushFileBuffers(file)) {
        *error = GetLastError();
        return false;
    }
    return true;
}

// Whether the plain file `relative` holds exactly `bytes`.
bool HoldsAlready(HeldFolders& held, const std::wstring& relative, const std::vector<unsigned char>& bytes) {
    FileHandle file;
    std::vector<unsigned char> old;
    return held.OpenFile(relative, GENERIC_READ, FILE_SHARE_READ, &file) == ERROR_SUCCESS &&
           ReadWhole(file.Get(), &old) && old == bytes;
}

// Writes `bytes` as a new file beside `relative` (a leftover of that name deleted first, by its handle), then
// puts them in its place by the new file's own handle. ERROR_SUCCESS, or the error that stopped it; the file beside
// is gone then, and `relative` as it was. A read-only file there is replaced only when it is the game's own
// (`own`: an earlier copy), as Windows refuses to replace it and a player's file must stay.
DWORD WriteInPlaceOf(HeldFolders& held,
                     const std::wstring& relative,
                     const std::vector<unsigned char>& bytes,
                     bool own) {
    DWORD attributes = 0;
    const NameKind found = held.Look(relative, &attributes);
    if (found == NameKind::kLink)
        return kErrorLinkInTheWay;
    if (found == NameKind::kDirectory || (found == NameKind::kFile && (attributes & FILE_ATTRIBUTE_READONLY) && !own))
        return ERROR_ACCESS_DENIED;
    FileHandle out;
    DWORD error = held.CreateReplacement(relative + kReplacementSuffix, GENERIC_WRITE | DELETE, &out);
    if (error != ERROR_SUCCESS)
        return error;
    if (WriteAll(out.Get(), bytes, &error)) {
        if (found == NameKind::kFile && (attributes & FILE_ATTRIBUTE_READONLY))
            held.ClearReadOnly(relative);
        error = held.MoveInPlace(out.Get(), relative);
    }
    if (error != ERROR_SUCCESS) {
        FILE_DISPOSITION_INFO disposition = {TRUE};
        SetFileInformationByHandle(out.Get(), FileDispositionInfo, &disposition, sizeof disposition);
    }
    return error;
}

}  // namespace

bool FindUninstallerSources(const std::string& package_path,
                            const std::string& movie_path,
                            UninstallerSources* sources) {
    sources->host = OwnPathW();
    const size_t cut = sources->host.find_last_of(L'\\');
    if (sources->host.empty() || cut == std::wstring::npos)
        return false;
    sources->launcher = sources->host.substr(0, cut + 1) + kLauncherName;
    sources->movie = AnsiToWide(movie_path);
    sources->package = AnsiToWide(package_path);
    return IsFile(sources->launcher) && IsFile(sources->movie) && IsFile(sources->package);
}

void CountUninstallerCopy(const UninstallerSources& sources, const std::wstring& folder, SpaceNeed* need) {
    for (const Copy& copy : CopiesOf(sources)) {
        const std::wstring target = folder + L"\\" + copy.name;
        uint64_t size = 0, old_size = 0;
        std::vector<unsigned char> bytes, old_bytes;
        if (copy.strings_only) {
            if (StringsOnlyPackage(*copy.source, &bytes))
                size = bytes.size();
        } else {
            SizeOf(*copy.source, &size);
        }
        if (!SizeOf(target, &old_size)) {
            need->AddNew(size);
            continue;
        }
        // Only a copy of the same size can be the same; only then are the bytes read.
        if (old_size == size && CopyBytes(*copy.source, copy.strings_only, &bytes) && ReadWhole(target, &old_bytes) &&
            bytes == old_bytes)
            continue;
        need->AddReplacement(size, old_size);
    }
}

DWORD CopyUninstaller(ManifestWriter& writer,
                      const UninstallerSources& sources,
                      std::wstring* launcher,
                      uint64_t* bytes) {
    HeldFolders& held = writer.Held();
    const std::wstring folder_name = AnsiToWide(UninstallerFolderName(writer.Slot()));
    for (const Copy& copy : CopiesOf(sources)) {
        std::vector<unsigned char> content;
        if (!CopyBytes(*copy.source, copy.strings_only, &content))
            return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
        const std::wstring relative = folder_name + L"\\" + copy.name;
        const bool own = writer.ListsAsOwn(relative);
        if (!writer.RecordTarget(relative))
            return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
        // The copy's folder is held like every other: one that is a link is refused, never written through.
        HANDLE folder = nullptr;
        const DWORD made = held.Folder(folder_name, true, &folder);
        if (made != ERROR_SUCCESS)
            return made;
        // A reinstallation from the same medium finds its copy as it would write it: nothing to replace.
        if (!HoldsAlready(held, relative, content)) {
            const DWORD error = WriteInPlaceOf(held, relative, content, own);
            if (error != ERROR_SUCCESS)
                return error;
        }
        *bytes += content.size();
    }
    *launcher = writer.Folder() + L"\\" + folder_name + L"\\" + kLauncherName;
    return ERROR_SUCCESS;
}

}  // namespace zephra
