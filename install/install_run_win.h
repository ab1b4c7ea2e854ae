// What the pieces of an installation run share, and no more: the player's choices, where the run writes, the
// archive's opening and the extraction (extract_archive_win.cpp), the space a run needs, which the package measure
// counts as the run itself does (package_measure_win.cpp), and the run's steps (install_run_win.cpp), which the
// worker's thread runs. Only these files and the worker's own include it.
#pragma once

#include <cstdint>
#include <string>

#include "install/failure_cause.h"
#include "install/host_state_win.h"
#include "install/install_worker.h"
#include "install/worker_notify.h"

class CZipArchive;

namespace zephra {

class ManifestWriter;
class PackageFile;
struct InstallPlan;
struct UninstallerSources;
namespace zipfs {
class TargetFolders;
}

// What the player chose on the install form, each read from the movie once: the directory first, the font and
// the language once the directory exists (a run that cannot create it reads nothing more).
struct InstallChoices {
    std::string directory;  // as the movie gives it, in the ANSI code page
    std::wstring folder;    // the folder it names (InstallFolderOf)
    std::string font;
    bool traditional = false;
    std::string left_out;  // the folder of voice files that the player leaves out (UTF-8), or empty
};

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

// Fails the run as a bad package with `cause`, or with "damaged" when the cause says nothing more.
inline int FailBad(FailureCause found, FailureCause* cause) {
    *cause = found == FailureCause::kNone ? FailureCause::kDamaged : found;
    return kInstallFailBad;
}

// Opens the package's archive for reading, or raises CZipException. Its names come out in UTF-8, those flagged as
// UTF-8 as they are and the others from the system's code page, so that a name the code page lacks is still
// installed under its own characters; every target is UTF-8 too.
void OpenPackageArchive(CZipArchive& zip, const PackageFile& package);

// Leaves out of the plan the saved games that the player already has, so that the reader decodes ahead only what
// is written and the space check counts only that. The entry loop looks again as it writes.
void LeavePlayersSaves(const CZipArchive& zip, const std::string& directory, const RunSite& site, InstallPlan* plan);

// What a run of `plan` needs beyond what the folder already holds: its files against those at the same names, the
// uninstaller's copy, and the manifest's lines.
uint64_t SpaceForRun(const CZipArchive& zip,
                     const std::string& directory,
                     const RunSite& site,
                     const InstallPlan& plan);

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
                   FailureCause* cause);

// One run; returns the result code to report. A run that does not complete takes back what it wrote.
int RunInstallation(HostState& state, const ChoiceReader& read, const WideChoiceReader& read_wide, FailureCause* cause);

}  // namespace zephra
