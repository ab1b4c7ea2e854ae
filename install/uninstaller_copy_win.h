// The uninstaller's copy in the install folder: what removal needs once the setup medium is gone. The launcher, the
// host and the movie, and the package's module with its strings but without its archive, in a folder of their
// own beside the manifest, each listed in the manifest so that removal takes them as well.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace zephra {

class ManifestWriter;
class SpaceNeed;

// Names of the copies inside the uninstaller's folder: the launcher's defaults, so that it runs without options.
extern const wchar_t kLauncherName[];  // setup.exe
extern const wchar_t kHostName[];      // zephra.exe
extern const wchar_t kMovieName[];     // zephra.movie
extern const wchar_t kPackageName[];   // game.pkg

// Where the copies come from: the launcher beside the running host, the host itself, the movie and the package.
struct UninstallerSources {
    std::wstring launcher, host, movie, package;
};
// False when one of them is not there (a host started by another program than its launcher): then no copy can be
// made, and the installation is recorded without an uninstall command.
bool FindUninstallerSources(const std::string& package_path,
                            const std::string& movie_path,
                            UninstallerSources* sources);

// What copying them into `folder` (the uninstaller's folder, which may hold an earlier copy) adds to `need`. A copy
// already there with the same bytes is left as it is and needs nothing.
void CountUninstallerCopy(const UninstallerSources& sources, const std::wstring& folder, SpaceNeed* need);

// Copies them into the manifest's uninstaller folder. Each copy is written whole beside its name before it takes
// that name, so that a copy that cannot be written leaves the earlier one as it was. Returns ERROR_SUCCESS with the
// launcher copy's path in `launcher`, or the system's error that stopped it; `bytes` grows by what the copies hold.
DWORD CopyUninstaller(ManifestWriter& writer,
                      const UninstallerSources& sources,
                      std::wstring* launcher,
                      uint64_t* bytes);

}  // namespace zephra
