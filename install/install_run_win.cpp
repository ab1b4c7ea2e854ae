// The steps of one installation run, in the order the player lives them: the form's directory, the package's own
// faults, the install folder and its manifest, the rest of the form, the extraction (the font patch with it), the
// uninstaller's copy, and, once the files are in place, the shortcut and the record.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ansi_text_win.h"
#include "base/held_folders_win.h"
#include "bridge/movie_variables.h"
#include "install/directory_tree.h"
#include "install/install_record.h"
#include "install/install_run_win.h"
#include "install/manifest_win.h"
#include "install/package_strings_win.h"
#include "install/shortcut.h"
#include "install/uninstaller_copy_win.h"
#include "package/package_file_win.h"
#include "package/package_format.h"
#include "rules/install_plan.h"
#include "rules/install_rules.h"
#include "rules/package_rules.h"
#include "zip/zip_archive.h"
#include "zip/zip_platform.h"

namespace zephra {

namespace {

// What the package would break, checked before anything is written: a package string that would place something
// out of its place (package_rules.h) ends the run as a bad package, and so do files that, with either language
// choice, take the names of every slot of the installer's own list and uninstaller copy. `taken` gets the slots
// whose names the package's files use, which the run leaves to them. Missing strings are no fault here: the steps
// that need them do nothing. An archive that cannot be read is left to the extraction, which says why.
bool PackageIsInstallable(const PackageFile& package, InstallerSlots* taken) {
    for (unsigned id : {IDS_USER_KEY, IDS_MACHINE_KEY, IDS_GAME_EXE, ShownFormId(package, IDS_SHORTCUT_NAME)}) {
        if (!IsUsablePackageString(package, id))
            return false;
    }
    CZipArchive zip;
    try {
        OpenPackageArchive(zip, package);
        for (VariantChoice choice : {VariantChoice::kTraditional, VariantChoice::kSimplified}) {
            for (const PlannedEntry& entry : PlanInstallation(zip, choice).entries)
                taken->set(InstallerSlotOf(entry.install_name));
        }
    } catch (const CZipException&) {
        zip.Close(1);
        return true;
    }
    zip.Close(0);
    return FreeInstallerSlot(*taken) != 0;
}

std::wstring Quoted(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

// Makes the install folder and the levels above it that are missing (`missing`, as MakeHeldDirectory gives them)
// and begins its manifest with them. Returns kInstallComplete when the folder can take the game's files, else the
// result to report.
int MakeInstallFolder(HostState& state,
                      const std::wstring& directory,
                      const InstallerSlots& taken,
                      zipfs::TargetFolders& folders,
                      ManifestWriter& manifest,
                      std::vector<int>* missing,
                      FailureCause* cause) {
    const DWORD made = MakeHeldDirectoryW(directory, &folders.Held(), missing);
    if (made != ERROR_SUCCESS) {
        *cause = CauseOfSystemError(made);
        return kInstallFailMkdir;
    }
    bool listed = manifest.Begin(folders.Held(), WideToAnsi(state.keys.user), taken);
    for (int up : *missing)
        listed = listed && manifest.RecordUp(up);
    if (!listed) {
        // The folder is there, but cannot hold the list, so it could not hold the game's files either: the run
        // fails as one whose first file cannot be written does.
        const FailureCause found = CauseOfSystemError(GetLastError());
        manifest.RollBack();
        NotifyHost(state.host_window, WMU_SHOW_INSTALL);
        return FailBad(found, cause);
    }
    return kInstallComplete;
}

// The rest of the form, read once the folder exists: the font, the language, and whether the voice files stay out.
void ReadLaterChoices(const PackageFile& package, const ChoiceReader& read, InstallChoices* choices) {
    choices->font = read(kMovieVarFont);
    choices->traditional = IsTraditionalChoice(read(kMovieVarLanguage));
    // Asked only of a package that names voice files: only then does the form offer the voice box.
    const std::string voice = package.Utf8String(IDS_VOICE_FOLDER);
    if (!voice.empty() && read(kMovieVarVoice) == "false")
        choices->left_out = voice;
}

// Where the run writes, once its folder and manifest exist; `sources` holds the uninstaller's sources for as long
// as the site names them.
RunSite SiteOf(const HostState& state,
               const std::wstring& directory,
               const std::vector<int>& missing,
               const ManifestWriter& manifest,
               UninstallerSources* sources) {
    RunSite site;
    site.folder = TrimSeparators(directory);
    site.made = !missing.empty() && missing.front() == 0;
    if (FindUninstallerSources(state.package.Path(), state.movie_path, sources))
        site.sources = sources;
    site.slot = manifest.Slot();
    site.user_key = WideToAnsi(state.keys.user);
    return site;
}

// Removal needs the uninstaller's copy once the medium is gone: a run that cannot write it whole fails, to be
// taken back, rather than record a game that nothing can remove. Returns kInstallComplete, with the record's
// commands for the copy, when it is written or none is to be made.
int CopyUninstallerFor(const RunSite& site,
                       ManifestWriter& manifest,
                       UninstallEntry* entry,
                       uint64_t* bytes,
                       FailureCause* cause) {
    if (!site.sources)
        return kInstallComplete;
    std::wstring launcher;
    const DWORD error = CopyUninstaller(manifest, *site.sources, &launcher, bytes);
    if (error != ERROR_SUCCESS) {
        *cause = CauseOfSystemError(error);
        return kInstallFailBad;
    }
    entry->uninstall = Quoted(launcher) + L" --remove";
    entry->quiet_uninstall = Quoted(launcher) + L" --remove-quiet";
    return kInstallComplete;
}

// The record's description of the installation: the package's version, publisher and website, today's date, the
// folder, what its files hold, and the manifest.
void DescribeInstallation(const PackageFile& package,
                          const std::wstring& directory,
                          uint64_t bytes,
                          const ManifestWriter& manifest,
                          UninstallEntry* entry) {
    entry->display_version = package.WideString(IDS_DISPLAY_VERSION);
    entry->publisher = package.WideString(IDS_PUBLISHER);
    entry->url_info_about = package.WideString(IDS_WEBSITE_URL);
    SYSTEMTIME today;
    GetLocalTime(&today);
    wchar_t date[16];
    wsprintfW(date, L"%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
    entry->install_date = date;
    entry->install_location = directory;
    entry->estimated_kb = static_cast<uint32_t>(std::min<uint64_t>((bytes + 1023) / 1024, 0xFFFFFFFFu));
    entry->manifest = manifest.Path();
}

// The shortcut to the game among every account's programs (the installation is the machine's, and runs elevated),
// when the package names one; returns its display name. The display name keeps what no file name may hold; the
// shortcut's file name, built from the same wide text, has it in fullwidth forms.
std::wstring MakeShortcut(const PackageFile& package, const std::wstring& executable) {
    const unsigned name_id = ShownFormId(package, IDS_SHORTCUT_NAME);
    const std::wstring shortcut_name = package.WideString(name_id);
    CShortcut shortcut;
    if (!shortcut_name.empty()) {
        shortcut.Create(executable, ShortcutFileName(shortcut_name), CSIDL_COMMON_PROGRAMS, shortcut_name, L"", 0);
    }
    return shortcut_name;
}

}  // namespace

int RunInstallation(HostState& state,
                    const ChoiceReader& read,
                    const WideChoiceReader& read_wide,
                    FailureCause* cause) {
    const PackageFile& package = state.package;
    InstallChoices choices;
    std::wstring typed;
    if (read_wide) {
        typed = read_wide(kMovieVarInstallDir);
        choices.directory = WideToAnsi(typed);
    } else {
        choices.directory = read(kMovieVarInstallDir);
    }
    choices.folder = InstallFolderOf(state, choices.directory, typed);
    const std::wstring& directory = choices.folder;
    InstallerSlots taken;
    if (!PackageIsInstallable(package, &taken)) {
        NotifyHost(state.host_window, WMU_SHOW_INSTALL);
        return FailBad(FailureCause::kDamaged, cause);
    }
    // Every write and delete below the install folder goes through its held folders, from here to the end of the
    // run, and so do the making of the folder and of the levels above it, and their removal when the run fails.
    // Held by UTF-8 names, as the reader hands the entries' names out.
    zipfs::TargetFolders folders(true);
    std::vector<int> missing;
    ManifestWriter manifest;
    const int ready = MakeInstallFolder(state, directory, taken, folders, manifest, &missing, cause);
    if (ready != kInstallComplete)
        return ready;
    ReadLaterChoices(package, read, &choices);
    NotifyHost(state.host_window, WMU_SHOW_INSTALL);

    UninstallerSources sources;
    const RunSite site = SiteOf(state, directory, missing, manifest, &sources);
    uint64_t bytes = 0;
    const int extracted = ExtractArchive(state, choices, site, manifest, folders, &bytes, cause);
    if (extracted != kInstallComplete) {
        manifest.RollBack();
        return extracted;
    }
    UninstallEntry entry;
    const int copied = CopyUninstallerFor(site, manifest, &entry, &bytes, cause);
    if (copied != kInstallComplete) {
        manifest.RollBack();
        return copied;
    }

    // From here on the cancel flag changes nothing, and no failure is reported: the files are in place. The strings
    // that name files, links and the record are used as the package holds them, in UTF-16, so that a name the ANSI
    // code page lacks names the very file that its entry made.
    const std::wstring game_exe = package.WideString(IDS_GAME_EXE);
    const std::wstring executable = directory + game_exe;
    if (!game_exe.empty())
        entry.display_icon = executable;
    DescribeInstallation(package, directory, bytes, manifest, &entry);
    manifest.Finish();
    const std::wstring shortcut_name = MakeShortcut(package, executable);
    WriteInstallRecord(state.keys, shortcut_name, directory, &entry);
    return kInstallComplete;
}

}  // namespace zephra
