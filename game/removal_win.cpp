#include "game/removal_win.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "base/owners_win.h"
#include "game/path_rules.h"
#include "install/directory_tree.h"
#include "install/install_record.h"
#include "install/manifest_win.h"
#include "install/package_rules.h"
#include "package/package_file_win.h"
#include "package/package_format.h"

namespace zephra {

namespace {

// A package string as the table holds it, in wide text: no code page stands between it and the file system.
// Full, long, without trailing separators, upper case: two spellings of one folder compare equal.
std::wstring Normalised(const std::wstring& path) {
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    wchar_t long_form[MAX_PATH];
    length = GetLongPathNameW(full, long_form, MAX_PATH);
    std::wstring result = (length > 0 && length < MAX_PATH) ? long_form : full;
    result = TrimSeparators(result);
    if (!result.empty())
        CharUpperBuffW(&result[0], static_cast<DWORD>(result.size()));
    return result;
}

// The folders that the shell names, as CSIDLs: every one of them holds more than a game.
const int kShellFolders[] = {
    CSIDL_PROGRAM_FILES,
    CSIDL_PROGRAM_FILESX86,
    CSIDL_PROGRAM_FILES_COMMON,
    CSIDL_PROGRAM_FILES_COMMONX86,
    CSIDL_WINDOWS,
    CSIDL_SYSTEM,
    CSIDL_SYSTEMX86,
    CSIDL_FONTS,
    CSIDL_PROFILE,
    CSIDL_DESKTOPDIRECTORY,
    CSIDL_PERSONAL,
    CSIDL_MYMUSIC,
    CSIDL_MYPICTURES,
    CSIDL_MYVIDEO,
    CSIDL_APPDATA,
    CSIDL_LOCAL_APPDATA,
    CSIDL_FAVORITES,
    CSIDL_STARTMENU,
    CSIDL_PROGRAMS,
    CSIDL_STARTUP,
    CSIDL_TEMPLATES,
    CSIDL_SENDTO,
    CSIDL_RECENT,
    CSIDL_NETHOOD,
    CSIDL_PRINTHOOD,
    CSIDL_INTERNET_CACHE,
    CSIDL_COOKIES,
    CSIDL_HISTORY,
    CSIDL_ADMINTOOLS,
    CSIDL_CDBURN_AREA,
    CSIDL_COMMON_APPDATA,
    CSIDL_COMMON_DOCUMENTS,
    CSIDL_COMMON_DESKTOPDIRECTORY,
    CSIDL_COMMON_STARTMENU,
    CSIDL_COMMON_PROGRAMS,
    CSIDL_COMMON_STARTUP,
    CSIDL_COMMON_FAVORITES,
    CSIDL_COMMON_TEMPLATES,
    CSIDL_COMMON_MUSIC,
    CSIDL_COMMON_PICTURES,
    CSIDL_COMMON_VIDEO,
    CSIDL_COMMON_ADMINTOOLS,
    CSIDL_RESOURCES,
};

std::vector<std::wstring> ShellFolders() {
    std::vector<std::wstring> folders;
    wchar_t path[MAX_PATH];
    for (int csidl : kShellFolders) {
        if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0])
            folders.push_back(Normalised(path));
    }
    if (GetTempPathW(MAX_PATH, path))
        folders.push_back(Normalised(path));
    return folders;
}

// How many components lie below the root of a normalised path: 0 for C:\ or \\server\share.
int DepthBelowRoot(const std::wstring& path) {
    size_t at = 0;
    if (path.size() >= 2 && path[1] == L':') {
        at = 2;
    } else if (path.compare(0, 2, L"\\\\") == 0) {
        at = path.find(L'\\', 2);
        at = at == std::wstring::npos ? path.size() : path.find(L'\\', at + 1);
        if (at == std::wstring::npos)
            return 0;
    } else {
        return 0;
    }
    int depth = 0;
    for (; at < path.size(); ++at) {
        if (path[at] == L'\\' && at + 1 < path.size())
            ++depth;
    }
    return depth;
}

bool HoldsOrIs(const std::wstring& outer, const std::wstring& inner) {
    return inner.size() >= outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           (inner.size() == outer.size() || inner[outer.size()] == L'\\');
}

bool IsShellFolderOrHoldsOne(const std::wstring& normalised) {
    for (const std::wstring& shell : ShellFolders()) {
        if (!shell.empty() && HoldsOrIs(normalised, shell))
            return true;
    }
    return false;
}

// A file of the uninstaller's copy that is still in use (the running host, the launcher waiting for it, the
// package module it has mapped): moved out of the install folder into the temporary folder, and deleted from
// there at the next start of the system. Where it cannot move, it is deleted in place at that start.
void Retire(const std::wstring& path) {
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length > 0 && length < MAX_PATH - 40) {
        const std::wstring moved = std::wstring(temp) + L"zephra-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(++counter) + L".old";
        if (MoveFileExW(path.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            MoveFileExW(moved.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
            return;
        }
    }
    MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool DeleteListedFile(const std::wstring& path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // an entry stored read-only is still ours
    return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
           GetLastError() == ERROR_PATH_NOT_FOUND;
}

bool IsDirectoryNotLink(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool RewriteManifest(const std::wstring& path, const std::string& user_key, const std::string& lines) {
    FileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::string text = ManifestHeader(user_key) + ManifestRunLine() + lines;
    DWORD written = 0;
    return file && WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

// Removes what the manifest lists: its files, then its directories that are empty, deepest first, then the
// manifest and the levels above that the installer created.
void RemoveListed(const std::wstring& folder, const Manifest& manifest, int slot, bool remove_all) {
    const std::wstring own_copy = Utf8ToWide(UninstallerFolderName(slot));
    auto in_own_copy = [&](const std::string& name) {
        const std::wstring wide = Utf8ToWide(name);
        return wide.size() > own_copy.size() && wide.compare(0, own_copy.size(), own_copy) == 0 &&
               wide[own_copy.size()] == L'\\';
    };
    int up = -1;
    std::vector<std::string> directories;
    for (const ManifestEntry& entry : manifest.entries) {
        if (entry.kind == ManifestKind::kUp) {
            up = std::max(up, std::stoi(entry.name));
            continue;
        }
        if (entry.kind == ManifestKind::kDirectory) {
            directories.push_back(entry.name);
            continue;
        }
        const std::wstring relative = Utf8ToWide(entry.name);
        if ((!remove_all && LiesInSaveDirectory(entry.name)) || LeadsThroughLinkW(folder, relative))
            continue;
        const std::wstring path = folder + L"\\" + relative;
        if (!DeleteListedFile(path) && in_own_copy(entry.name))
            Retire(path);
    }

    // With everything to go, a save directory that the game made inside one of its directories goes whole.
    auto is_save = [](const std::string& name) {
        const std::vector<std::string> parts = NameComponents(name);
        return parts.back() == "save";
    };
    if (remove_all) {
        std::vector<std::wstring> saves;
        for (const std::string& name : directories) {
            const std::wstring relative = Utf8ToWide(name);
            saves.push_back(is_save(name) ? relative : relative + L"\\save");
        }
        if (up >= 0)
            saves.push_back(L"save");  // the install folder is the installer's own
        for (const std::wstring& save : saves) {
            if (!LeadsThroughLinkW(folder, save) && IsDirectoryNotLink(folder + L"\\" + save))
                RemoveDirectoryTreeW(folder + L"\\" + save, true);
        }
    }
    std::stable_sort(directories.begin(), directories.end(), [](const std::string& a, const std::string& b) {
        return NameComponents(a).size() > NameComponents(b).size();
    });
    for (const std::string& name : directories) {
        const std::wstring relative = Utf8ToWide(name);
        if ((!remove_all && (is_save(name) || LiesInSaveDirectory(name))) || LeadsThroughLinkW(folder, relative))
            continue;
        const std::wstring path = folder + L"\\" + relative;
        if (!RemoveDirectoryW(path.c_str()) && name == UninstallerFolderName(slot) && WideExists(path))
            MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    // What stays (saved games and the folders that hold them) stays listed, so that an installation into the same
    // folder later, and its removal, still know them as the game's own.
    const std::wstring manifest_path = folder + L"\\" + Utf8ToWide(ManifestFileName(slot));
    std::string kept, levels;
    for (const ManifestEntry& entry : manifest.entries) {
        if (entry.kind == ManifestKind::kUp)
            levels += ManifestLine(entry.kind, entry.name);
        else if (!remove_all && WideExists(folder + L"\\" + Utf8ToWide(entry.name)))
            kept += ManifestLine(entry.kind, entry.name);
    }
    if (kept.empty() || !RewriteManifest(manifest_path, manifest.user_key, levels + kept))
        DeleteFileW(manifest_path.c_str());

    // The folders that the installer created, innermost first, while they are empty; never a shell folder.
    std::wstring level = folder;
    for (int i = 0; i <= up; ++i) {
        const bool listed = std::any_of(manifest.entries.begin(), manifest.entries.end(), [i](const ManifestEntry& e) {
            return e.kind == ManifestKind::kUp && e.name == std::to_string(i);
        });
        const std::wstring normalised = Normalised(level);
        if (listed && DepthBelowRoot(normalised) > 0 && !IsShellFolderOrHoldsOne(normalised))
            RemoveDirectoryW(level.c_str());
        const size_t cut = level.find_last_of(L'\\');
        if (cut == std::wstring::npos)
            break;
        level.erase(cut);
    }
}

// The record from before manifests: the whole tree, where that takes no more than one game.
bool MayRemoveTree(const char* directory) {
    if (!IsRemovableInstallDir(directory, ActiveCodePage()))
        return false;
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(directory, sizeof full, full, nullptr);
    return length > 0 && length < sizeof full && IsRemovableInstallDir(full, ActiveCodePage()) &&
           !IsProtectedFolder(AnsiToWide(directory));
}

// The Start-menu shortcut that the installation made: the Programs folder, package string 107 as a file name, ".lnk".
void DeleteGameShortcut(const PackageFile& package) {
    const std::string display_name = package.Utf8String(IDS_SHORTCUT_NAME);
    const std::wstring name = Utf8ToWide(ShortcutFileName(display_name));
    wchar_t programs[MAX_PATH];
    if (display_name.empty() || !IsSafePackageString(IDS_SHORTCUT_NAME, display_name) ||
        FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs)))
        return;
    DeleteFileW((std::wstring(programs) + L"\\" + name + L".lnk").c_str());
}

}  // namespace

bool IsProtectedFolder(const std::wstring& path) {
    const std::wstring normalised = Normalised(path);
    return normalised.empty() || DepthBelowRoot(normalised) <= 1 || IsShellFolderOrHoldsOne(normalised);
}

bool LeadsThroughLinkW(const std::wstring& folder, const std::wstring& relative) {
    for (size_t at = relative.find_first_of(L"\\/");; at = relative.find_first_of(L"\\/", at + 1)) {
        const std::wstring level = folder + L"\\" + relative.substr(0, at);
        const DWORD attributes = GetFileAttributesW(level.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return true;
        if (at == std::wstring::npos)
            return false;
    }
}

bool RemoveInstalledGame(const PackageFile& package, const RecordKeys& keys, bool remove_all) {
    // The uninstaller's copy is started with its own folder as the working folder, which would keep that folder
    // from going.
    wchar_t temp[MAX_PATH];
    const DWORD temp_length = GetTempPathW(MAX_PATH, temp);
    if (temp_length > 0 && temp_length < MAX_PATH)
        SetCurrentDirectoryW(temp);
    // One byte more than the query fills: a value of 260 bytes without its own terminator still ends.
    char directory[kDataDirSize + 1] = {};
    if (QueryDataDir(keys, directory) == 0)
        return false;
    std::string manifest_path;
    if (QueryRecordedManifest(keys, &manifest_path)) {
        // Only the manifest of this game in the recorded folder itself counts: a value pointing elsewhere, or
        // at a list of another game, removes nothing.
        const std::wstring folder = TrimSeparators(AnsiToWide(directory));
        const int slot = FindManifestSlot(folder, keys.user);
        Manifest manifest;
        if (slot > 0 && IsRemovableInstallDir(directory, ActiveCodePage()) &&
            Normalised(AnsiToWide(manifest_path)) == Normalised(folder + L"\\" + Utf8ToWide(ManifestFileName(slot))) &&
            ReadManifestFile(folder + L"\\" + Utf8ToWide(ManifestFileName(slot)), &manifest))
            RemoveListed(folder, manifest, slot, remove_all);
    } else if (MayRemoveTree(directory)) {
        // An empty, relative, root or shell folder would take far more than the game with it: its tree stays,
        // and the record still goes, so that the movie and the system no longer count the game as installed.
        RemoveDirectoryTree(directory, remove_all);
    }
    DeleteGameShortcut(package);
    DeleteInstallRecord(keys);
    return true;
}

}  // namespace zephra
