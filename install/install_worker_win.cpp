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

constexpr uint32_t kExtractBufferSize = 65536;

// One run at a time: set by `startinstall` when it starts a worker, cleared by the worker just before it reports
// its result, so that a new run can begin once the movie has heard how the last one ended.
std::atomic<bool> g_install_running{false};
// The result code of the last run that ended; -1 before any.
std::atomic<int> g_last_install_result{-1};

// The reporter's percentages go to the host window as worker notifications.
class NotifyingSink final : public IProgressSink {
  public:
    explicit NotifyingSink(HWND host) : host_(host) {}
    void FilePercent(int percent) override { NotifyHost(host_, WMU_FILE_PROGRESS, static_cast<WPARAM>(percent), 0); }
    void TotalPercent(int percent) override { NotifyHost(host_, WMU_TOTAL_PROGRESS, static_cast<WPARAM>(percent), 0); }

  private:
    HWND host_;
};

// What the player chose on the install form, each read from the movie once: the directory first, the font and
// the language once the directory exists (a run that cannot create it reads nothing more).
struct InstallChoices {
    std::string directory;
    std::string font;
    bool traditional = false;
    std::string left_out;  // the folder of voice files that the player leaves out (UTF-8), or empty
};

// The entry's target as the reader writes it, or CZipException when the worker cannot install it under its own
// name: a stored name too long for the name buffer, a cut that leaves no file name, a path past the limit. Names,
// the directory and the target are UTF-8, as the reader hands them out to the worker (OpenPackageArchive).
CZipArchive::ExtractTarget CheckEntryTarget(const CZipArchive& zip,
                                            const std::string& directory,
                                            const std::string& stored,
                                            const std::string& name) {
    if (!EntryNameFits(stored, name, kUtf8CodePage))
        throw CZipException(CZipException::unsafePath, stored);
    // Raises for names it refuses.
    CZipArchive::ExtractTarget target = zip.MakeTarget(directory.c_str(), name);
    // Paths longer than the file functions take without their long form: the system would refuse the file too, but
    // only after the reader had made the directories on its way. Checked first, such an entry fails before anything
    // is created.
    if (Utf8ToWide(target.Path()).size() >= MAX_PATH)
        throw CZipException(CZipException::fileError, target.Path(), ERROR_FILENAME_EXCED_RANGE);
    return target;
}

// A name (UTF-8) below a directory named exactly "save", where the player's saved games live: removal keeps such a
// directory, and an installation writes a file there only where the player has none.
bool IsSaveName(const std::string& name) {
    return LiesInSaveDirectory(name);
}

// Before an entry is written: its target is looked at from its held folder, where a link at its name or on its
// way ends the run (the reader would refuse it too, and nothing is written through it), and the manifest learns of
// the directories and the file before they exist. False when the entry is a saved game that the player already
// has (`players_save`): it stays as it is and is not listed. A file that this game's manifest lists as its own
// loses a read-only attribute that its entry gave it, which would refuse the replacement; a read-only file of
// anyone else's still does.
bool PrepareEntryTarget(ManifestWriter& manifest,
                        zipfs::TargetFolders& folders,
                        const std::string& base,
                        const std::string& target,
                        bool players_save) {
    if (target.size() <= base.size() + 1)
        throw CZipException(CZipException::fileError, target);
    const std::string relative = target.substr(base.size() + 1);
    const zipfs::PathKind found = folders.Look(relative);
    if (found == zipfs::PathKind::kLink)  // the folder's fault, not the package's: a file that cannot be written
        throw CZipException(CZipException::fileError, target, kErrorLinkInTheWay);
    if (players_save && found != zipfs::PathKind::kNothing)
        return false;
    const std::wstring wide = Utf8ToWide(relative);
    if (found == zipfs::PathKind::kOther && manifest.ListsAsOwn(wide))
        folders.Held().ClearReadOnly(wide);
    if (!manifest.RecordTarget(wide, found != zipfs::PathKind::kNothing))
        throw CZipException(CZipException::fileError, target);
    return true;
}

// Opens the package's archive for reading, or raises CZipException. Its names come out in UTF-8, those flagged as
// UTF-8 as they are and the others from the system's code page, so that a name the code page lacks is still
// installed under its own characters; every target is UTF-8 too.
void OpenPackageArchive(CZipArchive& zip, const PackageFile& package) {
    // A package whose trailer could not be read has no known archive start: reading at a made-up offset could only
    // fail later or read the wrong bytes.
    if (!package.ArchiveSettled())
        throw CZipException(CZipException::cdirNotFound, package.Path());
    if (zip.IsClosed()) {
        zip.SetBytesBeforeZip(package.ArchiveBaseOffset());
        zip.SetUtf8Names(true);
    }
    zip.Open(package.Path().c_str(), CZipArchive::zipOpenReadOnly, 0);
    zip.SetPassword(ZEPHRA_ARCHIVE_PASSWORD);
}

// Fails the run as a bad package with `cause`, or with "damaged" when the cause says nothing more.
int FailBad(FailureCause found, FailureCause* cause) {
    *cause = found == FailureCause::kNone ? FailureCause::kDamaged : found;
    return kInstallFailBad;
}

// Where a run writes and what it finds there: the install folder (wide, without trailing separators), whether
// the run made it (then nothing is there yet), the uninstaller's sources when a copy is to be made, and the
// manifest's slot and game.
struct RunSite {
    std::wstring folder;
    bool made = false;
    const UninstallerSources* sources = nullptr;
    int slot = 1;
    std::string user_key;
};

// The target of an entry as the reader will write it, or the empty text for a name that the run will refuse when
// it comes to it.
std::string TargetOf(const CZipArchive& zip, const std::string& directory, const PlannedEntry& entry) {
    try {
        return zip.MakeTarget(directory.c_str(), entry.install_name).Path();
    } catch (const CZipException&) {
        return std::string();
    }
}

// Leaves out of the plan the saved games that the player already has, so that the reader decodes ahead only what
// is written and the space check counts only that. The entry loop looks again as it writes.
void LeavePlayersSaves(const CZipArchive& zip, const std::string& directory, const RunSite& site, InstallPlan* plan) {
    if (site.made)
        return;
    std::vector<PlannedEntry> kept;
    for (PlannedEntry& entry : plan->entries) {
        const std::string target = IsSaveName(entry.install_name) ? TargetOf(zip, directory, entry) : std::string();
        if (target.empty() || !WideExists(Utf8ToWide(target)))
            kept.push_back(std::move(entry));
    }
    plan->entries = std::move(kept);
}

// A reinstallation replaces the files that are there. While the game, or any program, holds one of them, the run
// writes nothing, rather than leave a game half old and half new: true, with the system's error, for the first
// such file.
bool AFileToReplaceIsHeld(const CZipArchive& zip,
                          const std::string& directory,
                          const RunSite& site,
                          const InstallPlan& plan,
                          HeldFolders& held,
                          DWORD* error) {
    if (site.made)
        return false;
    for (const PlannedEntry& entry : plan.entries) {
        std::wstring relative;
        try {
            const CZipArchive::ExtractTarget target = zip.MakeTarget(directory.c_str(), entry.install_name);
            relative = Utf8ToWide(target.Path().substr(target.Base().size() + 1));
        } catch (const CZipException&) {
            continue;  // a name that the run refuses when it comes to it
        }
        if (held.ProbeDelete(relative, error) == DeleteResult::kFailed)
            return true;
    }
    return false;
}

// What a run of `plan` needs beyond what the folder already holds: its files against those at the same names, the
// uninstaller's copy, and the manifest's lines.
uint64_t SpaceForRun(const CZipArchive& zip,
                     const std::string& directory,
                     const RunSite& site,
                     const InstallPlan& plan) {
    SpaceNeed need;
    std::vector<std::string> names;
    // A folder found missing holds nothing below it: one look answers for all its files.
    std::unordered_set<std::wstring> missing_folders;
    for (const PlannedEntry& entry : plan.entries) {
        names.push_back(entry.install_name);
        WIN32_FILE_ATTRIBUTE_DATA data;
        const std::wstring target = site.made ? std::wstring() : Utf8ToWide(TargetOf(zip, directory, entry));
        const std::wstring parent = target.substr(0, target.find_last_of(L'\\'));
        if (target.empty() || missing_folders.count(parent)) {
            need.AddNew(entry.size);
        } else if (GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data)) {
            need.AddReplacement(entry.size, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        } else {
            if (GetLastError() == ERROR_PATH_NOT_FOUND)
                missing_folders.insert(parent);
            need.AddNew(entry.size);
        }
    }
    if (site.sources) {
        const std::wstring uninstaller = site.folder + L"\\" + AnsiToWide(UninstallerFolderName(site.slot));
        CountUninstallerCopy(*site.sources, uninstaller, &need);
        for (const wchar_t* name : {kLauncherName, kHostName, kMovieName, kPackageName})
            names.push_back(UninstallerFolderName(site.slot) + "\\" + WideToUtf8(name));
    }
    // The manifest only grows, by its lines: clusters of its own in the worst case.
    need.AddNew(ManifestRunBytes(names, site.user_key));
    return need.Bytes();
}

// Opens the package's archive and extracts every entry that the language choice keeps, in index order, each one
// listed in the manifest before it is written; a saved game that the player has is left as it is. Returns the
// result code: complete (0), or failed (2) or cancelled (3) when the reader raised; `bytes` is what the extracted
// entries hold.
int ExtractArchive(HostState& state,
                   const InstallChoices& choices,
                   const RunSite& site,
                   ManifestWriter& manifest,
                   zipfs::TargetFolders& folders,
                   uint64_t* bytes,
                   FailureCause* cause) {
    const std::string directory = AnsiToUtf8(choices.directory);
    const bool traditional = choices.traditional;
    // The archive is declared after the reporter, so it is closed and gone before the reporter goes.
    NotifyingSink sink(state.host_window);
    CProgressCallback reporter(&sink, &state.cancel_install);
    CZipArchive zip;
    const PackageFile& package = state.package;
    InstallPlan plan;
    try {
        OpenPackageArchive(zip, package);
        plan = PlanInstallation(zip, traditional ? VariantChoice::kTraditional : VariantChoice::kSimplified);
        LeavePlayersSaves(zip, directory, site, &plan);
        if (!choices.left_out.empty())
            LeaveOutFolder(&plan, choices.left_out, zip.PathCodePage());
        reporter.m_uGrandTotal = plan.grand_total;
        reporter.m_uDone = 0;
        if (g_install_read_ahead)
            zip.SetExtractionOrder(plan.Order(), kExtractBufferSize);
    } catch (const CZipException& e) {
        // Nothing was extracted yet, and a cancel before this point is forgotten: the archive is bad.
        zip.Close(1);
        return FailBad(CauseOfZipFailure(e.m_iCause, static_cast<uint32_t>(e.m_iSystemError)), cause);
    }
    // Refused before anything is written when the run cannot fit, rather than stopped by a full disk halfway.
    uint64_t free_bytes = 0;
    if (FreeSpaceFor(site.folder, &free_bytes) && free_bytes < SpaceForRun(zip, directory, site, plan)) {
        zip.Close(1);
        return FailBad(FailureCause::kDiskFull, cause);
    }
    DWORD held_error = ERROR_SUCCESS;
    if (AFileToReplaceIsHeld(zip, directory, site, plan, folders.Held(), &held_error)) {
        zip.Close(1);
        const FailureCause found = CauseOfSystemError(held_error);
        return FailBad(found == FailureCause::kNone ? FailureCause::kAccessDenied : found, cause);
    }
    state.cancel_install = false;
    zip.SetCallback(&reporter, CZipActionCallback::cbAll);
    zip.SetTargetFolders(&folders);

    try {
        for (const PlannedEntry& entry : plan.entries) {
            NotifyFileProgress(state.host_window, 0, entry.install_name.c_str());
            const CZipArchive::ExtractTarget target =
                CheckEntryTarget(zip, directory, entry.stored_name, entry.install_name);
            if (PrepareEntryTarget(manifest, folders, target.Base(), target.Path(), IsSaveName(entry.install_name))) {
                zip.ExtractFile(entry.index, target, kExtractBufferSize);
                *bytes += entry.size;
            }
            reporter.m_uDone += entry.size;
        }
    } catch (const CZipException& e) {
        // The result is told apart only by the cancel flag: a stop after `terminstall` and a failure that
        // happened while it was set both count as cancelled.
        zip.Close(1);
        if (state.cancel_install)
            return kInstallFailCancel;
        return FailBad(CauseOfZipFailure(e.m_iCause, static_cast<uint32_t>(e.m_iSystemError)), cause);
    }
    zip.Close(0);
    return kInstallComplete;
}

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

std::atomic<bool> g_install_read_ahead{true};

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

bool MeasurePackage(const PackageFile& package, uint64_t* traditional, uint64_t* simplified) {
    // The form opens on the recorded folder for a reinstallation, and on a new one otherwise. The movie is counted
    // as the launcher places it, beside the host; the installation itself counts the one it copies.
    RunSite site;
    const RecordKeys keys = RecordKeysOf(package);
    std::wstring recorded;
    const std::string directory = QueryDataDirW(keys, &recorded) ? WideToUtf8(recorded) : std::string();
    site.folder = TrimSeparators(recorded);
    site.made = directory.empty() || !WideExists(site.folder);
    site.user_key = keys.user;
    const int slot = site.made ? 0 : FindManifestSlot(site.folder, keys.user);
    site.slot = slot == 0 ? 1 : slot;
    UninstallerSources sources;
    const std::wstring host = OwnPathW();
    const std::string movie = WideToAnsi(host.substr(0, host.find_last_of(L'\\') + 1) + kMovieName);
    if (FindUninstallerSources(package.Path(), movie, &sources))
        site.sources = &sources;

    CZipArchive zip;
    try {
        OpenPackageArchive(zip, package);
        for (bool variant : {true, false}) {
            InstallPlan plan =
                PlanInstallation(zip, variant ? VariantChoice::kTraditional : VariantChoice::kSimplified);
            LeavePlayersSaves(zip, directory, site, &plan);
            *(variant ? traditional : simplified) = SpaceForRun(zip, directory, site, plan);
        }
    } catch (const CZipException&) {
        zip.Close(1);
        return false;
    }
    zip.Close(0);
    return true;
}

}  // namespace zephra
