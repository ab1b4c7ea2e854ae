// The install worker: one run per `startinstall`, on a thread of its own, reporting to the movie only through
// worker notifications, which the host window turns into invoke requests on the UI thread.
#include "install/install_worker.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/ansi_chars.h"
#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "base/disk_space_win.h"
#include "base/held_folders_win.h"
#include "base/own_path_win.h"
#include "base/owners_win.h"
#include "bridge/movie_variables.h"
#include "bridge/shockwave_flash.h"
#include "build_config.h"
#include "install/directory_tree.h"
#include "install/install_record.h"
#include "install/failure_cause.h"
#include "install/font_patch_win.h"
#include "install/install_run_win.h"
#include "install/install_plan.h"
#include "install/install_rules.h"
#include "install/manifest.h"
#include "install/manifest_win.h"
#include "install/package_rules.h"
#include "install/package_strings_win.h"
#include "install/progress_callback.h"
#include "install/shortcut.h"
#include "install/uninstaller_copy_win.h"
#include "install/voice_files.h"
#include "install/worker_notify.h"
#include "package/package_file_win.h"
#include "package/package_format.h"
#include "zip/zip_archive.h"
#include "zip/zip_platform.h"

namespace zephra {

namespace {

// One run at a time: set by `startinstall` when it starts a worker, cleared by the worker just before it reports
// its result, so that a new run can begin once the movie has heard how the last one ended.
std::atomic<bool> g_install_running{false};
// The result code of the last run that ended; -1 before any.
std::atomic<int> g_last_install_result{-1};

// What the package would break, checked before anything is written: a package string that would place something
// out of its place (package_rules.h), or a file that would land on the installer's own list or uninstaller copy,
// with either language choice, ends the run as a bad package. Missing strings are no fault here: the steps that
// need them do nothing. An archive that cannot be read is left to the extraction, which says why.
bool PackageIsInstallable(const PackageFile& package) {
    for (unsigned id : {IDS_USER_KEY, IDS_MACHINE_KEY, IDS_GAME_EXE, IDS_SHORTCUT_NAME}) {
        if (!IsUsablePackageString(package, id))
            return false;
    }
    CZipArchive zip;
    bool reserved = false;
    try {
        OpenPackageArchive(zip, package);
        for (VariantChoice choice : {VariantChoice::kTraditional, VariantChoice::kSimplified}) {
            for (const PlannedEntry& entry : PlanInstallation(zip, choice).entries)
                reserved = reserved || IsReservedInstallerName(entry.install_name);
        }
    } catch (const CZipException&) {
        zip.Close(1);
        return true;
    }
    zip.Close(0);
    return !reserved;
}

std::wstring Quoted(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

// One run; returns the result code to report. A run that does not complete takes back what it wrote.
int RunInstallation(HostState& state, const ChoiceReader& read, FailureCause* cause) {
    const PackageFile& package = state.package;
    InstallChoices choices;
    choices.directory = read(kMovieVarInstallDir);
    const std::string& directory = choices.directory;
    if (!PackageIsInstallable(package)) {
        NotifyHost(state.host_window, WMU_SHOW_INSTALL);
        return FailBad(FailureCause::kDamaged, cause);
    }
    const std::wstring wide_directory = TrimSeparators(AnsiToWide(directory));
    // Every write and delete below the install folder goes through its held folders, from here to the end of the
    // run, and so do the making of the folder and of the levels above it, and their removal when the run fails.
    // Held by UTF-8 names, as the reader hands the entries' names out.
    zipfs::TargetFolders folders(true);
    std::vector<int> missing;
    const DWORD made = MakeHeldDirectory(directory.c_str(), &folders.Held(), &missing);
    if (made != ERROR_SUCCESS) {
        *cause = CauseOfSystemError(made);
        return kInstallFailMkdir;
    }
    ManifestWriter manifest;
    bool listed = manifest.Begin(folders.Held(), state.keys.user);
    for (int up : missing)
        listed = listed && manifest.RecordUp(up);
    if (!listed) {
        // The folder is there, but cannot hold the list, so it could not hold the game's files either: the run
        // fails as one whose first file cannot be written does.
        const FailureCause found = CauseOfSystemError(GetLastError());
        manifest.RollBack();
        NotifyHost(state.host_window, WMU_SHOW_INSTALL);
        return FailBad(found, cause);
    }
    choices.font = read(kMovieVarFont);
    choices.traditional = IsTraditionalChoice(read(kMovieVarLanguage));
    // Asked only of a package that names voice files: only then does the form offer the voice box.
    const std::string voice = package.Utf8String(IDS_VOICE_FOLDER);
    if (!voice.empty() && read(kMovieVarVoice) == "false")
        choices.left_out = voice;
    NotifyHost(state.host_window, WMU_SHOW_INSTALL);

    RunSite site;
    site.folder = wide_directory;
    site.made = !missing.empty() && missing.front() == 0;
    UninstallerSources sources;
    if (FindUninstallerSources(package.Path(), state.movie_path, &sources))
        site.sources = &sources;
    site.slot = manifest.Slot();
    site.user_key = state.keys.user;
    uint64_t bytes = 0;
    const int extracted = ExtractArchive(state, choices, site, manifest, folders, &bytes, cause);
    if (extracted != kInstallComplete) {
        manifest.RollBack();
        return extracted;
    }

    // Removal needs the uninstaller's copy once the medium is gone: a run that cannot write it whole fails and is
    // taken back, rather than recording a game that nothing can remove.
    UninstallEntry entry;
    if (site.sources) {
        std::wstring launcher;
        const DWORD error = CopyUninstaller(manifest, sources, &launcher, &bytes);
        if (error != ERROR_SUCCESS) {
            *cause = CauseOfSystemError(error);
            manifest.RollBack();
            return kInstallFailBad;
        }
        entry.uninstall = Quoted(launcher) + L" --remove";
        entry.quiet_uninstall = Quoted(launcher) + L" --remove-quiet";
    }

    // From here on the cancel flag changes nothing, and no failure is reported: the files are in place. The strings
    // that name files, links and the record are used as the package holds them, in UTF-16, so that a name the ANSI
    // code page lacks names the very file that its entry made.
    const std::wstring game_exe = package.WideString(IDS_GAME_EXE);
    const std::wstring executable = AnsiToWide(directory) + game_exe;
    if (game_exe.size() > 1 && game_exe[0] == L'\\')
        PatchFontName(folders.Held(), game_exe.substr(1), package.String(IDS_FONT_PATCH_OFFSET).c_str(), choices.font);

    if (!game_exe.empty())
        entry.display_icon = executable;
    entry.display_version = package.WideString(IDS_DISPLAY_VERSION);
    entry.publisher = package.WideString(IDS_PUBLISHER);
    entry.url_info_about = package.WideString(IDS_WEBSITE_URL);
    SYSTEMTIME today;
    GetLocalTime(&today);
    wchar_t date[16];
    wsprintfW(date, L"%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
    entry.install_date = date;
    entry.install_location = AnsiToWide(directory);
    entry.estimated_kb = static_cast<uint32_t>(std::min<uint64_t>((bytes + 1023) / 1024, 0xFFFFFFFFu));
    entry.manifest = manifest.Path();
    manifest.Finish();

    // The display name keeps what no file name may hold; the shortcut's file name has it replaced.
    const std::wstring shortcut_name = package.WideString(IDS_SHORTCUT_NAME);
    CShortcut shortcut;
    if (!shortcut_name.empty()) {
        const std::wstring file_name = Utf8ToWide(ShortcutFileName(package.Utf8String(IDS_SHORTCUT_NAME)));
        shortcut.Create(executable, file_name, CSIDL_PROGRAMS, shortcut_name, L"", 0);
    }

    WriteInstallRecord(state.keys, shortcut_name, directory, &entry);
    return kInstallComplete;
}

struct WorkerStart {
    HostState* state;
    CShockwaveflash1* movie;
};

DWORD WINAPI InstallWorkerProc(LPVOID parameter) {
    const WorkerStart start = *static_cast<WorkerStart*>(parameter);
    delete static_cast<WorkerStart*>(parameter);
    CShockwaveflash1* movie = start.movie;
    RunInstallationNow(*start.state, [movie](const char* variable) { return movie->GetVariable(variable); });
    return 0;
}

}  // namespace

// The result goes out last, once the archive is closed and the guard is clear: a startinstall that the movie
// raises on hearing it starts a fresh run.
int RunInstallationNow(HostState& state, const ChoiceReader& read) {
    int result = kInstallFailBad;
    FailureCause cause = FailureCause::kNone;
    try {
        result = RunInstallation(state, read, &cause);
    } catch (...) {
        // Out of memory or the like: the movie still hears that the run has ended.
    }
    g_last_install_result = result;
    g_install_running = false;
    NotifyHost(state.host_window, WMU_INSTALL_RESULT, static_cast<WPARAM>(result),
               result == kInstallComplete ? 0 : static_cast<LPARAM>(cause));
    return result;
}

int InstallExitCode() {
    if (g_install_running)
        return kExitCancelled;
    switch (g_last_install_result.load()) {
        case -1:
        case kInstallComplete:
            return kExitInstalled;
        case kInstallFailCancel:
            return kExitCancelled;
        default:
            return kExitFailed;
    }
}

void OnStartInstall(HostState& state, CShockwaveflash1& movie, bool) {
    bool idle = false;
    if (!g_install_running.compare_exchange_strong(idle, true))
        return;  // a run is under way; it alone drives the movie's progress display
    auto* start = new (std::nothrow) WorkerStart{&state, &movie};
    if (!start) {
        g_install_running = false;
        return;
    }
    HANDLE thread = CreateThread(nullptr, 0, InstallWorkerProc, start, 0, nullptr);
    if (!thread) {
        delete start;  // the thread never ran to take it
        g_install_running = false;
        return;
    }
    CloseHandle(thread);  // neither kept nor waited for
}

void OnTermInstall(HostState& state, CShockwaveflash1&, bool) {
    state.cancel_install = true;
}

}  // namespace zephra
