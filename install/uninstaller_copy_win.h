// The uninstaller's copy in the install folder: what removal needs once the setup medium is gone. The launcher, the
// host and the movie, and the package's module with its strings but without its archive, in a folder of their
// own beside the manifest, each listed in the manifest so that removal takes them as well.
#pragma once

#include <cstdint>
#include <string>

namespace zephra {

class ManifestWriter;

// Names of the copies inside the uninstaller's folder: the launcher's defaults, so that it runs without options.
extern const wchar_t kLauncherName[];  // setup.exe
extern const wchar_t kHostName[];      // zephra.exe
extern const wchar_t kMovieName[];     // zephra.movie
extern const wchar_t kPackageName[];   // game.pkg

// Copies the four files from beside the running host (the launcher), the host itself, the movie at `movie_path`
// and the package at `package_path` into the manifest's uninstaller folder. Returns the launcher copy's path, or
// the empty text when a file is missing or cannot be written; `bytes` grows by what was written.
std::wstring CopyUninstaller(ManifestWriter& writer,
                             const std::string& package_path,
                             const std::string& movie_path,
                             uint64_t* bytes);

}  // namespace zephra
