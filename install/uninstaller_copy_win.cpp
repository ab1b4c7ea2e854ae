#include "install/uninstaller_copy_win.h"

#include <windows.h>

#include <vector>

#include "base/ansi_text_win.h"
#include "base/own_path_win.h"
#include "base/owners_win.h"
#include "install/manifest_win.h"
#include "package/image_end_win.h"
#include "package/package_format.h"

namespace zephra {

const wchar_t kLauncherName[] = L"setup.exe";
const wchar_t kHostName[] = L"zephra.exe";
const wchar_t kMovieName[] = L"zephra.movie";
const wchar_t kPackageName[] = L"game.pkg";

namespace {

uint64_t SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The package's module part (its image) and a trailer whose archive base offset is 0 and behind which no archive
// follows: the strings load as from the package, and an installation from it ends with installFailBad.
bool WriteStringsOnlyPackage(const std::wstring& package, const std::wstring& target) {
    FileHandle in(CreateFileW(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!in)
        return false;
    const uint32_t end = ImageEndOffsetOfFile(in.Get());
    LARGE_INTEGER size, start = {};
    if (end == 0 || !GetFileSizeEx(in.Get(), &size) || static_cast<uint64_t>(size.QuadPart) < end ||
        !SetFilePointerEx(in.Get(), start, nullptr, FILE_BEGIN))
        return false;
    std::vector<unsigned char> bytes(end + kTrailerSize);
    DWORD read = 0;
    if (!ReadFile(in.Get(), bytes.data(), end, &read, nullptr) || read != end)
        return false;
    WriteTrailer(bytes.data() + end, 0);
    FileHandle out(
        CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return out && WriteFile(out.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

}  // namespace

std::wstring CopyUninstaller(ManifestWriter& writer,
                             const std::string& package_path,
                             const std::string& movie_path,
                             uint64_t* bytes) {
    const std::wstring host = OwnPathW();
    const size_t cut = host.find_last_of(L'\\');
    if (host.empty() || cut == std::wstring::npos)
        return std::wstring();
    const std::wstring launcher = host.substr(0, cut + 1) + kLauncherName;
    const std::wstring movie = AnsiToWide(movie_path);
    const std::wstring package = AnsiToWide(package_path);
    for (const std::wstring* source : {&launcher, &movie, &package}) {
        const DWORD attributes = GetFileAttributesW(source->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return std::wstring();
    }

    const std::wstring folder_name = AnsiToWide(UninstallerFolderName(writer.Slot()));
    const std::wstring folder = writer.Folder() + L"\\" + folder_name;
    struct Copy {
        const std::wstring* source;
        const wchar_t* name;
    };
    const Copy copies[] = {{&launcher, kLauncherName}, {&host, kHostName}, {&movie, kMovieName}};
    for (const Copy& copy : copies) {
        const std::wstring relative = folder_name + L"\\" + copy.name;
        if (!writer.RecordTarget(relative))
            return std::wstring();
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring target = folder + L"\\" + copy.name;
        if (!CopyFileW(copy.source->c_str(), target.c_str(), FALSE))
            return std::wstring();
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        *bytes += SizeOf(target);
    }
    const std::wstring relative = folder_name + L"\\" + kPackageName;
    const std::wstring target = folder + L"\\" + kPackageName;
    if (!writer.RecordTarget(relative) || !WriteStringsOnlyPackage(package, target))
        return std::wstring();
    *bytes += SizeOf(target);
    return folder + L"\\" + kLauncherName;
}

}  // namespace zephra
