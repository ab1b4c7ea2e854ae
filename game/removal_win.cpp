#include "game/removal_win.h"

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <set>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "base/owners_win.h"
#include "game/held_files_win.h"
#include "game/removal_list_win.h"
#include "install/directory_tree.h"
#include "install/install_record.h"
#include "install/manifest_win.h"
#include "install/package_strings_win.h"
#include "package/package_file_win.h"
#include "package/package_format.h"
#include "rules/package_rules.h"
#include "rules/save_folders.h"
#include "zip/zip_platform.h"

namespace zephra {

namespace {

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
            folders.push_back(NormalisedPath(path));
    }
    if (GetTempPathW(MAX_PATH, path))
        folders.push_back(NormalisedPath(path));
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

bool IsFileEntry(const ManifestEntry& entry) {
    return entry.kind == ManifestKind::kNewFile || entry.kind == ManifestKind::kOverwritten;
}

bool IsSaveDirectoryName(const std::string& name) {
    return IsSaveFolderName(NameComponents(name).back());
}

// Whose a listed file is: the game's (it goes), not the game's (it stays), or unknown, as it cannot be read.
enum class Owner { kTheGames, kNotTheGames, kUnknown };

// One removal: the installation, its list, and what has been found on the way.
// Every delete below the install folder goes through its held folders (base/held_folders_win.h): a listed name that
// is a link, or lies behind one, is left alone, never followed.
struct RemovalRun {
    const Installation& installation;
    ListedEntries& list;
    bool remove_all;
    RemovalReport* report;
    HeldFolders& held;
    std::set<int> levels_up;  // the levels above the install folder that the installations created (0: itself)
    Retirement retired;       // what of the running copy waits for the next start of the system

    std::wstring PathOf(const std::string& name) const { return installation.folder + L"\\" + Utf8ToWide(name); }

    // With the saved games kept, everything in a save folder (named save in any case) stays, and those folders.
    bool KeptForThePlayer(const ManifestEntry& entry) const {
        return !remove_all && (LiesInSaveDirectory(entry.name) ||
                               (entry.kind == ManifestKind::kDirectory && IsSaveDirectoryName(entry.name)));
    }

    // Whether the listed file `name` is the game's (ListedEntries::IsTheGames). `checked`, where given, keeps the
    // file open.
    Owner TheGames(const std::string& name, FileHandle* checked, DWORD* error) const {
        FileHandle file;
        bool ours = false;
        *error = list.IsTheGames(name, held, &file, &ours);
        if (*error != ERROR_SUCCESS)
            return Owner::kUnknown;
        if (checked)
            *checked = std::move(file);
        return ours ? Owner::kTheGames : Owner::kNotTheGames;
    }

    // Whether the listed `entry` is still there: seen from its held folder, or, for a name that the held folders'
    // checks cannot follow, by the system's own lookup.
    bool Remains(const ManifestEntry& entry) {
        const std::wstring relative = Utf8ToWide(entry.name);
        return held.Look(relative) != NameKind::kNothing || StaysAtItsName(held, relative);
    }

    // A file of the uninstaller copy that is running this removal.
    bool InRunningCopy(const std::string& name) const {
        if (!installation.own_copy)
            return false;
        const std::string folder = UninstallerFolderName(installation.slot) + "\\";
        return name.size() > folder.size() &&
               CompareStringOrdinal(Utf8ToWide(name.substr(0, folder.size())).c_str(), -1, Utf8ToWide(folder).c_str(),
                                    -1, TRUE) == CSTR_EQUAL;
    }
};

// Before anything is deleted: every listed file that is to go can go now. The first that cannot (a running game,
// a program that holds it open, no access) is reported, and nothing is deleted.
bool EveryListedFileCanGo(RemovalRun& run) {
    ManifestEntry entry;
    if (!run.list.Rewind())
        return false;
    while (run.list.Next(&entry)) {
        if (entry.kind == ManifestKind::kUp) {
            run.levels_up.insert(std::stoi(entry.name));
            continue;
        }
        if (!IsFileEntry(entry) || run.KeptForThePlayer(entry) || run.InRunningCopy(entry.name))
            continue;
        const std::wstring path = run.PathOf(entry.name);
        DWORD error = ERROR_SUCCESS;
        switch (run.TheGames(entry.name, nullptr, &error)) {
            case Owner::kNotTheGames:
                continue;  // it stays: whatever holds it
            case Owner::kUnknown:
                run.report->file = path;
                run.report->error = error;
                run.report->program = ProgramHoldingFile(path);
                return false;
            case Owner::kTheGames:
                break;
        }
        if (run.held.ProbeDelete(Utf8ToWide(entry.name), &error) == DeleteResult::kFailed) {
            run.report->file = path;
            run.report->error = error;
            run.report->program = ProgramHoldingFile(path);
            return false;
        }
    }
    return true;
}

// Deletes the listed files; the first that fails after all, or that is still at its name after its delete, is
// reported. What is left on purpose (a link at the name or on its way, a file with another hard link, a folder where
// a file was listed) does not count. The whole new file that an interrupted reinstallation left beside a listed one
// goes with it.
bool DeleteListedFiles(RemovalRun& run) {
    bool all = true;
    ManifestEntry entry;
    if (!run.list.Rewind())
        return false;
    while (run.list.Next(&entry)) {
        if (!IsFileEntry(entry) || run.KeptForThePlayer(entry))
            continue;
        const std::wstring path = run.PathOf(entry.name), relative = Utf8ToWide(entry.name);
        DWORD error = ERROR_SUCCESS;
        if (run.InRunningCopy(entry.name)) {
            if (run.held.DeleteFile(relative, &error) == DeleteResult::kFailed)
                run.retired.RetireFile(run.held, relative);
            continue;
        }
        FileHandle checked;
        const Owner owner = run.TheGames(entry.name, &checked, &error);
        if (owner == Owner::kNotTheGames) {
            run.report->kept.push_back(path);
            continue;
        }
        DeleteResult deleted = DeleteResult::kFailed;  // a file that cannot be read stays
        if (owner == Owner::kTheGames && checked)
            deleted = run.held.DeleteOpenedFile(relative, std::move(checked), &error);  // the very file checked
        else if (owner == Owner::kTheGames)
            deleted = run.held.DeleteFile(relative, &error);
        // Whatever the delete said of it (gone, nothing there, a link there), the file itself still at its name is
        // not removed. A folder where the file was listed is left alone.
        const bool stays = deleted == DeleteResult::kFailed ||
                           (deleted != DeleteResult::kNotPlain && StaysAtItsName(run.held, relative));
        if (stays && all) {
            all = false;
            run.report->file = path;
            run.report->error = deleted == DeleteResult::kFailed ? error : static_cast<DWORD>(ERROR_ACCESS_DENIED);
        }
        run.held.DeleteFile(relative + Utf8ToWide(zipfs::kReplacementSuffix), &error);
    }
    return all;
}

// With everything to go, the saved games go whole: a save directory that the game made inside one of the
// installation's directories, or in the install folder when the installation made that folder.
void RemoveSaveTrees(RemovalRun& run) {
    std::vector<std::string> saves;
    if (run.levels_up.count(0))
        saves.push_back("save");
    ManifestEntry entry;
    for (bool more = run.list.Rewind(); more && run.list.Next(&entry);) {
        if (entry.kind == ManifestKind::kDirectory)
            saves.push_back(IsSaveDirectoryName(entry.name) ? entry.name : entry.name + "\\save");
    }
    for (const std::string& save : saves) {
        if (run.held.Look(Utf8ToWide(save)) == NameKind::kDirectory)
            run.held.RemoveTree(Utf8ToWide(save));
    }
}

// The listed directories that are empty now, deepest first: a pass removes those whose contents the passes
// before removed, and the walk ends when one removes nothing. A directory that holds anything of the player's
// stays.
void RemoveListedDirectories(RemovalRun& run) {
    constexpr int kDeepest = 128;
    for (int pass = 0; pass < kDeepest; ++pass) {
        bool removed = false;
        ManifestEntry entry;
        for (bool more = run.list.Rewind(); more && run.list.Next(&entry);) {
            if (entry.kind != ManifestKind::kDirectory || run.KeptForThePlayer(entry))
                continue;
            DWORD error = ERROR_SUCCESS;
            removed = run.held.RemoveEmptyFolder(Utf8ToWide(entry.name), &error) == DeleteResult::kDeleted || removed;
        }
        if (!removed)
            break;
    }
    // The running copy's folder, which its retired files kept from going: moved away by its own handle, and deleted
    // at the next start of the system where no link put on its way meanwhile can lead that delete elsewhere. Then,
    // with nothing more to move, everything retired is registered under the name it will have at that start.
    if (run.installation.own_copy)
        run.retired.RetireFolder(run.held, Utf8ToWide(UninstallerFolderName(run.installation.slot)));
    run.retired.DeleteAtRestart();
}

// The list keeps what stays (saved games, and whatever could not go) so that a later installation into the same
// folder, and its removal, still know them as the game's own; a directory that stays only for the player's things
// in it is no longer the game's. With nothing left, the list goes. Written whole beside the list, then put in its
// place.
void RewriteList(RemovalRun& run, const std::string& user_key, bool all_gone) {
    if (run.installation.manifest.empty())
        return;
    const std::wstring name = Utf8ToWide(ManifestFileName(run.installation.slot));
    const std::wstring fresh = name + Utf8ToWide(zipfs::kReplacementSuffix);
    DWORD error = ERROR_SUCCESS;
    run.held.DeleteFile(fresh, &error);
    FileHandle file;
    run.held.CreateNewFile(fresh, GENERIC_WRITE | DELETE, FILE_ATTRIBUTE_NORMAL, &file);
    std::string text = ManifestHeader(user_key) + ManifestRunLine();
    bool kept = false, written = static_cast<bool>(file);
    auto flush = [&](size_t at_least) {
        DWORD count = 0;
        if (written && text.size() >= at_least && !text.empty()) {
            written = WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &count, nullptr) &&
                      count == text.size();
            text.clear();
        }
    };
    ManifestEntry entry;
    for (bool more = run.list.Rewind(); more && run.list.Next(&entry);) {
        if (entry.kind == ManifestKind::kUp) {
            text += ManifestLine(entry.kind, entry.name);
        } else if ((IsFileEntry(entry) || run.KeptForThePlayer(entry) || !all_gone) && run.Remains(entry)) {
            text += ManifestLine(entry.kind, entry.name);
            kept = true;
        }
        flush(64 * 1024);
    }
    flush(1);
    run.list.Close();
    if (kept && written && run.held.MoveInPlace(file.Get(), name) == ERROR_SUCCESS)
        return;
    if (file) {
        FILE_DISPOSITION_INFO disposition = {TRUE};
        SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition);
    }
    file.Reset();
    if (!kept)
        run.held.DeleteFile(name, &error);
}

// The folders that the installations created, innermost first, while they are empty; never a shell folder. Each by
// a handle opened from the held level above it, and only while the levels still lead to the folder held.
void RemoveCreatedLevels(RemovalRun& run) {
    std::vector<int> levels;
    std::wstring level = run.installation.folder;
    for (int up = 0; !run.levels_up.empty() && up <= *run.levels_up.rbegin(); ++up) {
        const std::wstring normalised = NormalisedPath(level);
        if (run.levels_up.count(up) && DepthBelowRoot(normalised) > 0 && !IsShellFolderOrHoldsOne(normalised))
            levels.push_back(up);
        const size_t cut = level.find_last_of(L'\\');
        if (cut == std::wstring::npos)
            break;
        level.erase(cut);
    }
    if (!levels.empty() && run.held.MarkLevelsToRemove(levels) == ERROR_SUCCESS)
        run.held.ReleaseRemovingMade();
    run.held.Release();
}

// Where a shell link points, or empty when it cannot be read.
std::wstring ShortcutTarget(const std::wstring& link) {
    ComInit com;
    ComPtr<IShellLinkW> shell_link;
    ComPtr<IPersistFile> file;
    wchar_t target[32768] = {};
    if (FAILED(
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shell_link.PutVoid())) ||
        FAILED(shell_link->QueryInterface(IID_IPersistFile, file.PutVoid())) ||
        FAILED(file->Load(link.c_str(), STGM_READ)) ||
        FAILED(shell_link->GetPath(target, 32768, nullptr, SLGP_RAWPATH)))
        return std::wstring();
    return target;
}

// The Start-menu shortcut that the installation made (package string 107, or 114 where this system shows that form,
// as a file name, ".lnk"), when it points into `folder`: a shortcut of another installation of the game stays. The
// installation puts it among every account's programs; one among the running account's own programs is an earlier
// version's, and goes the same way, as does one by the file name that earlier versions gave it ('_' for what no
// file name holds).
void DeleteGameShortcut(const PackageFile& package, const std::wstring& folder) {
    const unsigned name_id = ShownFormId(package, IDS_SHORTCUT_NAME);
    const std::wstring display_name = package.WideString(name_id);
    if (display_name.empty() || !IsUsablePackageString(package, name_id))
        return;
    std::vector<std::wstring> names = {ShortcutFileName(display_name)};
    if (EarlierShortcutFileName(display_name) != names[0])
        names.push_back(EarlierShortcutFileName(display_name));
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
        wchar_t programs[MAX_PATH];
        if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, programs)))
            continue;
        for (const std::wstring& name : names) {
            const std::wstring link = std::wstring(programs) + L"\\" + name + L".lnk";
            const std::wstring target = ShortcutTarget(link);
            const std::wstring inside = NormalisedPath(folder) + L"\\";
            if (!target.empty() && NormalisedPath(target).compare(0, inside.size(), inside) == 0) {
                // From the held Programs folder: a link at the shortcut's name is left alone, never deleted through.
                HeldFolders held;
                DWORD error = ERROR_SUCCESS;
                if (held.Open(programs) == ERROR_SUCCESS)
                    held.DeleteFile(name + L".lnk", &error);
            }
        }
    }
}

// The record's sides go where they name the removed installation: the user's record when it was the way to it or
// names its folder; the machine's entry when its InstallLocation names that folder, or, without one, with the
// user's record.
void ForgetInstallation(const RecordKeys& keys, const Installation& installation) {
    std::wstring recorded, location;
    const bool user_names_it =
        QueryDataDirW(keys, &recorded) && (!installation.own_copy || SameFolder(recorded, installation.folder));
    if (QueryInstallLocation(keys, &location) ? SameFolder(location, installation.folder) : user_names_it)
        DeleteMachineEntry(keys);
    if (user_names_it)
        DeleteUserRecord(keys);
}

// Removal may run from the uninstaller copy, whose working folder the launcher sets to the copy's own folder,
// which would keep that folder from going: it works from the temporary folder and goes back where it was.
class WorkingFolderAway {
  public:
    WorkingFolderAway() {
        const DWORD size = GetCurrentDirectoryW(0, nullptr);
        before_.resize(size);
        if (size == 0 || GetCurrentDirectoryW(size, &before_[0]) >= size)
            before_.clear();
        else
            before_.resize(size - 1);
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        if (length > 0 && length <= MAX_PATH)
            SetCurrentDirectoryW(temp);
    }
    ~WorkingFolderAway() {
        if (!before_.empty())
            SetCurrentDirectoryW(before_.c_str());
    }
    WorkingFolderAway(const WorkingFolderAway&) = delete;
    WorkingFolderAway& operator=(const WorkingFolderAway&) = delete;

  private:
    std::wstring before_;
};
}  // namespace

bool IsProtectedFolder(const std::wstring& path) {
    const std::wstring normalised = NormalisedPath(path);
    return normalised.empty() || DepthBelowRoot(normalised) <= 1 || IsShellFolderOrHoldsOne(normalised);
}

RemovalReport RemoveInstalledGame(const PackageFile& package, const RecordKeys& keys, bool remove_all) {
    WorkingFolderAway away;
    RemovalReport report;
    Installation installation;
    if (!FindOwnInstallation(keys, &installation) && !FindRecordedInstallation(keys, &installation) &&
        !FindMachineInstallation(keys, &installation))
        return report;
    report.folder = installation.folder;
    std::unique_ptr<ListedEntries> list = OpenListedEntries(installation, package);
    if (!list) {
        // Nothing says which files are the game's: every one stays, and the player is told where.
        DeleteGameShortcut(package, installation.folder);
        ForgetInstallation(keys, installation);
        report.outcome = installation.folder.empty() ? RemovalOutcome::kRemoved : RemovalOutcome::kFilesLeft;
        return report;
    }
    HeldFolders held;
    const DWORD opened = held.Open(installation.folder);
    if (opened != ERROR_SUCCESS && opened != ERROR_FILE_NOT_FOUND && opened != ERROR_PATH_NOT_FOUND) {
        // The folder itself cannot be held (a link now, no access): nothing is deleted, and removal can be asked
        // again.
        report.file = installation.folder;
        report.error = opened;
        report.outcome = RemovalOutcome::kIncomplete;
        return report;
    }
    RemovalRun run{installation, *list, remove_all, &report, held, {}, {}};
    if (!EveryListedFileCanGo(run)) {
        report.outcome = RemovalOutcome::kInUse;
        return report;
    }
    const bool all_gone = DeleteListedFiles(run);
    if (remove_all)
        RemoveSaveTrees(run);
    RemoveListedDirectories(run);
    RewriteList(run, WideToAnsi(keys.user), all_gone);
    if (!all_gone) {
        // What stays stays listed, and the record with it, so that removal can be asked again.
        report.outcome = RemovalOutcome::kIncomplete;
        return report;
    }
    RemoveCreatedLevels(run);  // lets the held folders go: holding the install folder would keep it
    DeleteGameShortcut(package, installation.folder);
    ForgetInstallation(keys, installation);
    report.outcome = RemovalOutcome::kRemoved;
    return report;
}

}  // namespace zephra
