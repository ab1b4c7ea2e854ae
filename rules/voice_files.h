// The game's voice files: a package may name the folder that holds them (string 112), and the player may leave
// them out of the installation with the install form's voice box. Portable.
#pragma once

#include <string>

#include "rules/install_plan.h"

namespace zephra {

// Whether an installed name (relative, its parts separated by '\' or '/') lies below `folder`, a relative folder
// of the same form (leading and trailing separators allowed). Both are walked by the characters of `codepage`, so
// that a second byte 0x5C is no separator; names compare as Windows compares them: ASCII letters in any case, the
// other characters as they are. An empty folder holds nothing.
bool LiesInFolder(const std::string& name, const std::string& folder, unsigned codepage);

// Takes out of the plan every entry whose installed name lies below `folder`.
void LeaveOutFolder(InstallPlan* plan, const std::string& folder, unsigned codepage);

}  // namespace zephra
