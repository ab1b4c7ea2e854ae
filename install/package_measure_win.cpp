// The package measure counts as a run counts (SpaceForRun), from the folder that a run would most likely write to,
// so that the figure the form shows is the one that the run checks against the free space.
#include "install/package_measure_win.h"

#include <string>

#include "base/ansi_text_win.h"
#include "base/own_path_win.h"
#include "install/install_record.h"
#include "install/install_run_win.h"
#include "install/manifest_win.h"
#include "install/uninstaller_copy_win.h"
#include "package/package_file_win.h"
#include "rules/install_plan.h"
#include "rules/voice_files.h"
#include "zip/zip_archive.h"

namespace zephra {

bool MeasurePackage(const PackageFile& package,
                    const std::string& left_out,
                    uint64_t* traditional,
                    uint64_t* simplified) {
    // The form opens on the recorded folder for a reinstallation, and on a new one otherwise. The movie is counted
    // as the launcher places it, beside the host; the installation itself counts the one it copies.
    RunSite site;
    const RecordKeys keys = RecordKeysOf(package);
    std::wstring recorded;
    const std::string directory = QueryDataDirW(keys, &recorded) ? WideToUtf8(recorded) : std::string();
    site.folder = TrimSeparators(recorded);
    site.made = directory.empty() || !WideExists(site.folder);
    site.user_key = WideToAnsi(keys.user);
    const int slot = site.made ? 0 : FindManifestSlot(site.folder, site.user_key);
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
            if (!left_out.empty())
                LeaveOutFolder(&plan, left_out, zip.PathCodePage());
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
