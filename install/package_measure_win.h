// The package measure: the room on disk that installing the package takes, for each language variant, so that the
// install form can show it before the player starts a run.
#pragma once

#include <cstdint>

namespace zephra {

class PackageFile;

// What a run of each language variant of `package` needs on disk beyond what its folder already holds, counted as
// the run counts it before it writes; false when its archive cannot be read.
bool MeasurePackage(const PackageFile& package, uint64_t* traditional, uint64_t* simplified);

}  // namespace zephra
