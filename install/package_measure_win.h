// The package measure: the room on disk that installing the package takes, for each language variant, so that the
// install form can show it before the player starts a run.
#pragma once

#include <cstdint>
#include <string>

namespace zephra {

class PackageFile;

// What a run of each language variant of `package` needs on disk beyond what its folder already holds, counted as
// the run counts it before it writes; false when its archive cannot be read. A run that leaves out the folder
// `left_out` (UTF-8, the package's voice files; empty for none) counts without its files, as that run does.
bool MeasurePackage(const PackageFile& package,
                    const std::string& left_out,
                    uint64_t* traditional,
                    uint64_t* simplified);

}  // namespace zephra
