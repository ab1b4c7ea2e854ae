#include "rules/save_folders.h"

namespace zephra {

bool IsSaveFolderName(std::string_view part) {
    constexpr std::string_view kSave = "save";
    if (part.size() != kSave.size())
        return false;
    for (size_t i = 0; i < kSave.size(); ++i) {
        const char c = part[i] >= 'A' && part[i] <= 'Z' ? static_cast<char>(part[i] - 'A' + 'a') : part[i];
        if (c != kSave[i])
            return false;
    }
    return true;
}

bool LiesInSaveDirectory(std::string_view name) {
    // Every part but the last: the one after the last separator is the file's own name.
    size_t start = 0;
    for (size_t at = name.find_first_of("\\/"); at != std::string_view::npos; at = name.find_first_of("\\/", start)) {
        if (IsSaveFolderName(name.substr(start, at - start)))
            return true;
        start = at + 1;
    }
    return false;
}

}  // namespace zephra
