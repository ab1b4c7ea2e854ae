#include "game/path_rules.h"

#include <cstring>
#include <vector>

namespace zephra {

const char kGameFolderSuffix[] = "\\Ondrel\\Varsel_DVD";
const char kGameFolderMark[] = "\\Varsel_DVD";

const char* NextByte(const char* at) {
    return *at ? at + 1 : at;
}

namespace {

// The offset of the first occurrence of `needle` that starts at a character boundary, or npos.
size_t FindByCharacters(const std::string& text, const char* needle, NextCharFn next) {
    const size_t needle_size = std::strlen(needle);
    const char* begin = text.c_str();
    for (const char* at = begin; *at; at = next(at)) {
        const size_t offset = static_cast<size_t>(at - begin);
        if (text.compare(offset, needle_size, needle) == 0)
            return offset;
    }
    return std::string::npos;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The components of `text` between separators, split at character boundaries only; empty ones included.
std::vector<std::string> SplitAtSeparators(const std::string& text, NextCharFn next) {
    std::vector<std::string> parts(1);
    const char* at = text.c_str();
    while (*at) {
        const char* after = next(at);
        if (after == at)
            break;  // a stepper that does not move would loop for ever
        if (after == at + 1 && IsSeparator(*at))
            parts.emplace_back();
        else
            parts.back().append(at, after);
        at = after;
    }
    return parts;
}

bool IsDriveLetter(const std::string& part) {
    return part.size() == 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

}  // namespace

std::string PreselectedFolder(const std::string& movie_directory, NextCharFn next) {
    std::string folder = movie_directory;
    size_t at = FindByCharacters(folder, kGameFolderSuffix, next);
    if (at == std::string::npos)
        at = FindByCharacters(folder, kGameFolderMark, next);
    if (at != std::string::npos)
        folder.erase(at, 260);
    return folder;
}

std::string ChosenDirectory(const std::string& chosen_path) {
    if (chosen_path.find(kGameFolderMark) != std::string::npos)
        return chosen_path;
    return chosen_path + kGameFolderSuffix;
}

bool IsRemovableInstallDir(const std::string& directory, NextCharFn next) {
    const std::vector<std::string> parts = SplitAtSeparators(directory, next);
    size_t below;  // the first component below the root
    if (parts.size() >= 4 && parts[0].empty() && parts[1].empty()) {
        // \\server\share\...; \\?\ and \\.\ open the device namespace instead.
        if (parts[2].empty() || parts[2] == "?" || parts[2] == "." || parts[3].empty())
            return false;
        below = 4;
    } else if (parts.size() >= 2 && IsDriveLetter(parts[0])) {
        below = 1;
    } else {
        return false;
    }
    // "." stays and ".." climbs, but never above the root, as the system resolves them.
    int depth = 0;
    for (size_t i = below; i < parts.size(); ++i) {
        if (parts[i].empty() || parts[i] == ".")
            continue;
        if (parts[i] == "..")
            depth = depth > 0 ? depth - 1 : 0;
        else
            ++depth;
    }
    return depth > 0;
}

}  // namespace zephra
