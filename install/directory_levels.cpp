// The level walk of MakeDirectoryPath, without the system.
#include "base/ansi_chars.h"
#include "install/directory_tree.h"

namespace zephra {

std::vector<std::string> DirectoryLevels(const std::string& path, unsigned codepage) {
    // '/' separates as '\\' does for the system: "C:/Games/X" is three levels, not one that is never made.
    const std::vector<std::string> parts = SplitAtChars(codepage, path, "\\/");
    std::vector<std::string> levels;
    std::string level = parts[0] + "\\";
    if (parts.size() > 1)
        level += parts[1];
    levels.push_back(level);
    // An empty c1 (C:\\Games) still goes on with c2: only the components after the first level end the walk.
    for (size_t i = 2; i < parts.size() && !parts[i].empty(); ++i) {
        level += "\\" + parts[i];
        levels.push_back(level);
    }
    return levels;
}

}  // namespace zephra
