// The extraction of a run: the package's archive opened, its plan checked against the install folder before
// anything is written (the player's saved games, the free space, files that a running program holds), and the
// entry loop, which looks at each entry's target from its held folder and lists it in the manifest before the
// reader writes it.
#include <windows.h>

#include <atomic>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/ansi_chars.h"
#include "base/ansi_text_win.h"
#include "base/disk_space_win.h"
#include "base/held_folders_win.h"
#include "build_config.h"
#include "install/font_patch_win.h"
#include "install/install_run_win.h"
#include "install/manifest.h"
#include "install/manifest_win.h"
#include "install/progress_callback.h"
#include "install/uninstaller_copy_win.h"
#include "install/worker_notify.h"
#include "package/package_file_win.h"
#include "package/package_format.h"
#include "rules/install_plan.h"
#include "rules/install_rules.h"
#include "rules/save_folders.h"
#include "rules/voice_files.h"
#include "zip/zip_archive.h"
#include "zip/zip_platform.h"

namespace zephra {

std::atomic<bool> g_install_read_ahead{true};

namespace {

constexpr uint32_t kExtractBufferSize = 65536;

// The reporter's percentages go to the host window as worker notifications.
class NotifyingSink final : public IProgressSink {
  public:
    explicit NotifyingSink(HWND host) : host_(host) {}
    void FilePercent(int percent) override { NotifyHost(host_, WMU_FILE_PROGRESS, static_cast<WPARAM>(percent), 0); }
    void TotalPercent(int percent) override { NotifyHost(host_, WMU_TOTAL_PROGRESS, static_cast<WPARAM>(percent), 0); }

  private:
    HWND host_;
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

// A name (UTF-8) below a save folder (named save in any case), where the player's saved games live: removal keeps such
// a directory, and an installation writes a file there only where the player has none. Judged as the file is created,
// each part as Windows names it ("save /1.sav" lands in save\1.sav).
bool IsSaveName(const std::string& name) {
    try {
        return LiesInSaveDirectory(CZipArchive::TargetPath("", name, kUtf8CodePage));
    } catch (const CZipException&) {
        return false;  // a name that the run refuses when it comes to it
    }
}

// Before an entry is written: its target is looked at from its held folder, where a link at its name or on its
// way ends the run (the reader would refuse it too, and nothing is written through it), and the manifest learns of
// the directories and the file before they exist. False for a saved game (`save_entry`, below a save folder) that
// the player already has, or whose way passes a link (a save folder that a sync program keeps elsewhere, say): the
// player's saves stay as they are, nothing is written through the link, the entry is not listed and the run goes
// on. A file that this game's manifest lists as its own loses a read-only attribute that its entry gave it, which
// would refuse the replacement; a read-only file of anyone else's still does.
bool PrepareEntryTarget(ManifestWriter& manifest,
                        zipfs::TargetFolders& folders,
                        const std::string& base,
                        const std::string& target,
                        bool save_entry) {
    if (target.size() <= base.size() + 1)
        throw CZipException(CZipException::fileError, target);
    const std::string relative = target.substr(base.size() + 1);
    const zipfs::PathKind found = folders.Look(relative);
    if (save_entry && found != zipfs::PathKind::kNothing)
        return false;
    if (found == zipfs::PathKind::kLink)  // the folder's fault, not the package's: a file that cannot be written
        throw CZipException(CZipException::fileError, target, kErrorLinkInTheWay);
    const std::wstring wide = Utf8ToWide(relative);
    if (found == zipfs::PathKind::kOther && manifest.ListsAsOwn(wide))
        folders.Held().ClearReadOnly(wide);
    if (!manifest.RecordTarget(wide, found != zipfs::PathKind::kNothing))
        throw CZipException(CZipException::fileError, target);
    return true;
}

// The target of an entry as the reader will write it, or the empty text for a name that the run will refuse when
// it comes to it.
std::string TargetOf(const CZipArchive& zip, const std::string& directory, const PlannedEntry& entry) {
    try {
        return zip.MakeTarget(directory.c_str(), entry.install_name).Path();
    } catch (const CZipException&) {
        return std::string();
    }
}

// A reinstallation replaces the files that are there. While the game, or any program, holds one of them, the run
// writes nothing, rather than leave a game half old and half new: true, with the file's path and the system's error,
// for the first such file.
bool AFileToReplaceIsHeld(const CZipArchive& zip,
                          const std::string& directory,
                          const RunSite& site,
                          const InstallPlan& plan,
                          HeldFolders& held,
                          std::wstring* file,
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
        if (held.ProbeDelete(relative, error) == DeleteResult::kFailed) {
            *file = site.folder + L"\\" + relative;
            return true;
        }
    }
    return false;
}

}  // namespace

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

int ExtractArchive(HostState& state,
                   const InstallChoices& choices,
                   const RunSite& site,
                   ManifestWriter& manifest,
                   zipfs::TargetFolders& folders,
                   uint64_t* bytes,
                   FailureCause* cause) {
    const std::string directory = WideToUtf8(choices.folder);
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
    std::wstring held_file;
    bool held = AFileToReplaceIsHeld(zip, directory, site, plan, folders.Held(), &held_file, &held_error);
    while (held && state.file_held && state.file_held(held_file))
        held = AFileToReplaceIsHeld(zip, directory, site, plan, folders.Held(), &held_file, &held_error);
    if (held) {
        zip.Close(1);
        const FailureCause found = CauseOfSystemError(held_error);
        return FailBad(found == FailureCause::kNone ? FailureCause::kAccessDenied : found, cause);
    }
    state.cancel_install = false;
    zip.SetCallback(&reporter, CZipActionCallback::cbAll);
    zip.SetTargetFolders(&folders);
    // The game's executable gets the player's font through the handle that writes it, before it takes its place.
    const std::wstring executable = ExecutableKey(package.WideString(IDS_GAME_EXE));
    const std::string offset_text = package.String(IDS_FONT_PATCH_OFFSET);
    // A package made with an offset that names no font field installs the executable as packed; the log says why.
    std::string skipped;
    const CZipArchive::FileWritten patch = [&](intptr_t file) {
        PatchFontName(reinterpret_cast<HANDLE>(file), offset_text.c_str(), choices.font, &skipped);
    };

    try {
        for (const PlannedEntry& entry : plan.entries) {
            NotifyFileProgress(state.host_window, 0, entry.install_name.c_str());
            const CZipArchive::ExtractTarget target =
                CheckEntryTarget(zip, directory, entry.stored_name, entry.install_name);
            if (PrepareEntryTarget(manifest, folders, target.Base(), target.Path(), IsSaveName(entry.install_name))) {
                const bool is_executable =
                    !executable.empty() &&
                    ComparableName(Utf8ToWide(target.Path().substr(target.Base().size() + 1))) == executable;
                skipped.clear();
                zip.ExtractFile(entry.index, target, kExtractBufferSize,
                                is_executable ? patch : CZipArchive::FileWritten());
                if (!skipped.empty()) {
                    const std::string note = "font not written into " + entry.install_name + ": " + skipped;
                    NotifyHost(state.host_window, WMU_INSTALL_NOTE, 0, reinterpret_cast<LPARAM>(note.c_str()));
                }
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

}  // namespace zephra
