// The install worker: one run per `startinstall`, on a thread of its own, reporting to the movie only through
// worker notifications, which the host window turns into invoke requests on the UI thread.
#include "install/install_worker.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "base/ansi_chars.h"
#include "base/ansi_chars_win.h"
#include "base/ansi_text_win.h"
#include "base/disk_space_win.h"
#include "base/owners_win.h"
#include "bridge/movie_variables.h"
#include "bridge/shockwave_flash.h"
#include "build_config.h"
#include "install/directory_tree.h"
#include "install/install_record.h"
#include "install/failure_cause.h"
#include "install/install_plan.h"
#include "install/install_rules.h"
#include "install/manifest.h"
#include "install/manifest_win.h"
#include "install/package_rules.h"
#include "install/progress_callback.h"
#include "install/shortcut.h"
#include "install/uninstaller_copy_win.h"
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
};

// Paths longer than the ANSI file functions take: the system would refuse the file too, but only after the reader
// had made the directories on its way. Checked first, such an entry fails before anything of it is created.
bool FitsAnsiPathLimit(const std::string& path) {
    int units = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    return units >= 0 && static_cast<size_t>(units) <= kAnsiPathMax;
}

// The entry's target as the reader writes it, or CZipException when the worker cannot install it under its own
// name: a stored name too long for the name buffer, a cut that leaves no file name, a path past the limit.
CZipArchive::ExtractTarget CheckEntryTarget(const CZipArchive& zip,
                                            const std::string& directory,
                                            const std::string& stored,
                                            const std::string& name) {
    if (!EntryNameFits(stored, name, ActiveCodePage()))
        throw CZipException(CZipException::unsafePath, stored);
    // Raises for names it refuses.
    CZipArchive::ExtractTarget target = zip.MakeTarget(directory.c_str(), name);
    if (!FitsAnsiPathLimit(target.Path()))
        throw CZipException(CZipException::fileError, target.Path(), ERROR_FILENAME_EXCED_RANGE);
    return target;
}

// Before an entry is written: no level of its target below the install folder may be a link, which would carry
// the write wherever it points, and the manifest learns of the directories and the file before they exist. The
// target is looked for once, for both; its folders once in a run (`checked`).
void PrepareEntryTarget(ManifestWriter& manifest,
                        const std::string& base,
                        const std::string& target,
                        zipfs::CheckedLevels* checked) {
    if (target.size() <= base.size() + 1)
        throw CZipException(CZipException::fileError, target);
    if (zipfs::FoldersLeadThroughLink(base, target, checked))
        throw CZipException(CZipException::unsafePath, target);
    const zipfs::PathKind found = zipfs::LookAtPath(target);
    if (found == zipfs::PathKind::kLink)
        throw CZipException(CZipException::unsafePath, target);
    if (!manifest.RecordTarget(AnsiToWide(target.substr(base.size() + 1)), found != zipfs::PathKind::kNothing))
        throw CZipException(CZipException::fileError, target);
}

// Opens the package's archive for reading, or raises CZipException.
void OpenPackageArchive(CZipArchive& zip, const PackageFile& package) {
    // A package whose trailer could not be read has no known archive start: reading at a made-up offset could only
    // fail later or read the wrong bytes.
    if (!package.ArchiveSettled())
        throw CZipException(CZipException::cdirNotFound, package.Path());
    if (zip.IsClosed())
        zip.SetBytesBeforeZip(package.ArchiveBaseOffset());
    zip.Open(package.Path().c_str(), CZipArchive::zipOpenReadOnly, 0);
    zip.SetPassword(ZEPHRA_ARCHIVE_PASSWORD);
}

// Fails the run as a bad package with `cause`, or with "damaged" when the cause says nothing more.
int FailBad(FailureCause found, FailureCause* cause) {
    *cause = found == FailureCause::kNone ? FailureCause::kDamaged : found;
    return kInstallFailBad;
}

// Opens the package's archive and extracts every entry that the language choice keeps, in index order, each one
// listed in the manifest before it is written. Returns the result code: complete (0), or failed (2) or cancelled
// (3) when the reader raised; `bytes` is what the extracted entries hold.
int ExtractArchive(HostState& state,
                   const InstallChoices& choices,
                   ManifestWriter& manifest,
                   uint64_t* bytes,
                   FailureCause* cause) {
    const std::string& directory = choices.directory;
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
        reporter.m_uGrandTotal = plan.grand_total;
        reporter.m_uDone = 0;
        if (g_install_read_ahead)
            zip.SetExtractionOrder(plan.Order(), kExtractBufferSize);
    } catch (const CZipException& e) {
        // Nothing was extracted yet, and a cancel before this point is forgotten: the archive is bad.
        zip.Close(1);
        return FailBad(CauseOfZipFailure(e.m_iCause, static_cast<uint32_t>(e.m_iSystemError)), cause);
    }
    // Refused before anything is written when the files cannot fit, rather than stopped by a full disk halfway.
    uint64_t free_bytes = 0;
    if (FreeSpaceFor(AnsiToWide(directory), &free_bytes) && free_bytes < plan.DiskBytes()) {
        zip.Close(1);
        return FailBad(FailureCause::kDiskFull, cause);
    }
    state.cancel_install = false;
    zip.SetCallback(&reporter, CZipActionCallback::cbAll);

    try {
        zipfs::CheckedLevels checked;
        for (const PlannedEntry& entry : plan.entries) {
            NotifyFileProgress(state.host_window, 0, entry.install_name.c_str());
            const CZipArchive::ExtractTarget target =
                CheckEntryTarget(zip, directory, entry.stored_name, entry.install_name);
            PrepareEntryTarget(manifest, target.Base(), target.Path(), &checked);
            zip.ExtractFile(entry.index, target, kExtractBufferSize);
            reporter.m_uDone += entry.size;
            *bytes += entry.size;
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
        if (!IsSafePackageString(id, package.Utf8String(id)))
            return false;
    }
    CZipArchive zip;
    bool reserved = false;
    try {
        OpenPackageArchive(zip, package);
        for (VariantChoice choice : {VariantChoice::kTraditional, VariantChoice::kSimplified}) {
            for (const PlannedEntry& entry : PlanInstallation(zip, choice).entries)
                reserved = reserved || IsReservedInstallerName(AnsiToUtf8(entry.install_name));
        }
    } catch (const CZipException&) {
        zip.Close(1);
        return true;
    }
    zip.Close(0);
    return !reserved;
}

// The levels of `directory` that do not exist yet, by how far above it they lie (0: the directory itself).
std::vector<int> MissingLevels(const std::wstring& directory) {
    std::vector<int> missing;
    std::wstring level = TrimSeparators(directory);
    for (int up = 0; !level.empty() && !WideExists(level); ++up) {
        missing.push_back(up);
        const size_t cut = level.find_last_of(L"\\/");
        if (cut == std::wstring::npos || cut < 3)
            break;
        level.erase(cut);
    }
    return missing;
}

// Removes the levels that this run created, innermost first, while they are empty.
void RemoveCreatedLevels(const std::wstring& directory, const std::vector<int>& missing) {
    std::wstring level = TrimSeparators(directory);
    for (int up = 0; !missing.empty() && up <= missing.back(); ++up) {
        RemoveDirectoryW(level.c_str());
        const size_t cut = level.find_last_of(L"\\/");
        if (cut == std::wstring::npos)
            break;
        level.erase(cut);
    }
}

std::string Quoted(const std::wstring& path) {
    return "\"" + WideToAnsi(path) + "\"";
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
    const std::vector<int> missing = MissingLevels(wide_directory);
    if (!MakeDirectoryPath(directory.c_str())) {
        *cause = CauseOfSystemError(GetLastError());
        RemoveCreatedLevels(wide_directory, missing);
        return kInstallFailMkdir;
    }
    ManifestWriter manifest;
    bool listed = manifest.Begin(wide_directory, state.keys.user);
    for (int up : missing)
        listed = listed && manifest.RecordUp(up);
    if (!listed) {
        // The folder is there, but cannot hold the list, so it could not hold the game's files either: the run
        // fails as one whose first file cannot be written does.
        const FailureCause found = CauseOfSystemError(GetLastError());
        manifest.RollBack();
        RemoveCreatedLevels(wide_directory, missing);
        NotifyHost(state.host_window, WMU_SHOW_INSTALL);
        return FailBad(found, cause);
    }
    choices.font = read(kMovieVarFont);
    choices.traditional = IsTraditionalChoice(read(kMovieVarLanguage));
    NotifyHost(state.host_window, WMU_SHOW_INSTALL);

    uint64_t bytes = 0;
    const int extracted = ExtractArchive(state, choices, manifest, &bytes, cause);
    if (extracted != kInstallComplete) {
        manifest.RollBack();
        return extracted;
    }

    // From here on the cancel flag changes nothing, and no failure is reported: the files are in place.
    const std::string game_exe = package.String(IDS_GAME_EXE);
    const std::string executable = directory + game_exe;
    PatchFontName(executable, package.String(IDS_FONT_PATCH_OFFSET).c_str(), choices.font);

    UninstallEntry entry;
    const std::wstring launcher = CopyUninstaller(manifest, package.Path(), state.movie_path, &bytes);
    if (!launcher.empty()) {
        entry.uninstall = Quoted(launcher) + " --remove";
        entry.quiet_uninstall = Quoted(launcher) + " --remove-quiet";
    }
    if (!game_exe.empty())
        entry.display_icon = executable;
    entry.display_version = package.String(IDS_DISPLAY_VERSION);
    entry.publisher = package.String(IDS_PUBLISHER);
    entry.install_location = directory;
    entry.estimated_kb = static_cast<uint32_t>(std::min<uint64_t>((bytes + 1023) / 1024, 0xFFFFFFFFu));
    entry.manifest = WideToAnsi(manifest.Path());
    manifest.Finish();

    // The display name keeps what no file name may hold; the shortcut's file name has it replaced.
    const std::string shortcut_name = package.String(IDS_SHORTCUT_NAME);
    CShortcut shortcut;
    if (!shortcut_name.empty()) {
        const std::string file_name = WideToAnsi(Utf8ToWide(ShortcutFileName(package.Utf8String(IDS_SHORTCUT_NAME))));
        shortcut.Create(executable, file_name, CSIDL_PROGRAMS, shortcut_name, "", 0);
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
    CZipArchive zip;
    try {
        OpenPackageArchive(zip, package);
        *traditional = PlanInstallation(zip, VariantChoice::kTraditional).DiskBytes();
        *simplified = PlanInstallation(zip, VariantChoice::kSimplified).DiskBytes();
    } catch (const CZipException&) {
        zip.Close(1);
        return false;
    }
    zip.Close(0);
    return true;
}

bool PatchFontName(const std::string& executable, const char* offset_text, const std::string& font) {
    uint32_t offset = 0;
    if (!ParseFontPatchOffset(offset_text, &offset) || font.size() > kFontNameMax)
        return false;
    // FILE_READ_ATTRIBUTES beside write access, to learn the file's size on the same handle.
    FileHandle file(
        CreateFileA(executable.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.Get(), &size) ||
        !FontPatchFits(offset, font.size(), static_cast<uint64_t>(size.QuadPart)))
        return false;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN))
        return false;
    DWORD written = 0;
    const DWORD length = static_cast<DWORD>(font.size() + 1);  // the name and its terminator
    return WriteFile(file.Get(), font.c_str(), length, &written, nullptr) && written == length;
}

}  // namespace zephra
