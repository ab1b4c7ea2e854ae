#include "game/path_rules.h"

#include <vector>

#include "base/ansi_chars.h"

namespace zephra {

namespace {

// The game folder of a package that names none.
const char kGameFolderSuffix[] = "\\Ondrel\\Varsel_DVD";
const char kGameFolderMark[] = "\\Varsel_DVD";

// The offset of the first occurrence of `needle` that starts at a character boundary, or npos.
size_t FindByCharacters(const std::string& text, const std::string& needle, unsigned codepage) {
    const size_t needle_size = needle.size();
    for (size_t at = 0; at < text.size(); at = NextCharIndex(codepage, text, at)) {
        if (text.compare(at, needle_size, needle) == 0)
            return at;
    }
    return std::string::npos;
}

bool IsDriveLetter(const std::string& part) {
    return part.size() == 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

// `text` with the ASCII letters among its characters in lower case: the second byte of a double-byte character
// stays as it is, since it is no letter of its own.
std::string FoldedAsciiCase(const std::string& text, unsigned codepage) {
    std::string folded = text;
    for (size_t at = 0; at < folded.size();) {
        const size_t next = NextCharIndex(codepage, folded, at);
        if (next == at + 1 && folded[at] >= 'A' && folded[at] <= 'Z')
            folded[at] = static_cast<char>(folded[at] - 'A' + 'a');
        at = next;
    }
    return folded;
}

// Whether the last folder name of `path`, trailing separators aside, is the name of `mark`, in any case as the
// file system compares names: C:\Games\Varsel_DVD and C:\games\varsel_dvd\ are the game folder, C:\Varsel_DVD_old
// and C:\Varsel_DVD\save are not.
bool NamesTheGameFolder(const std::string& path, const std::string& mark, unsigned codepage) {
    std::string trimmed = path;
    while (EndsWithCharOf(codepage, trimmed, "\\/"))
        trimmed.erase(LastCharIndex(codepage, trimmed));
    const std::string name = LastComponent(codepage, mark);
    return !name.empty() &&
           FoldedAsciiCase(LastComponent(codepage, trimmed), codepage) == FoldedAsciiCase(name, codepage);
}

}  // namespace

GameFolder GameFolderOf(const std::string& default_folder, unsigned codepage) {
    std::string last;
    for (const std::string& part : SplitAtChars(codepage, default_folder, "\\/")) {
        if (!part.empty())
            last = part;
    }
    if (last.empty())
        return {kGameFolderSuffix, kGameFolderMark};
    return {default_folder, "\\" + last};
}

std::string PreselectedFolder(const std::string& movie_directory, const GameFolder& game, unsigned codepage) {
    std::string folder = movie_directory;
    size_t at = FindByCharacters(folder, game.suffix, codepage);
    if (at == std::string::npos)
        at = FindByCharacters(folder, game.mark, codepage);
    if (at != std::string::npos)
        folder.erase(at, 260);
    return folder;
}

std::string ChosenDirectory(const std::string& chosen_path, const GameFolder& game, unsigned codepage) {
    if (NamesTheGameFolder(chosen_path, game.mark, codepage))
        return chosen_path;
    return chosen_path + game.suffix;
}

bool IsRemovableInstallDir(const std::string& directory, unsigned codepage) {
    const std::vector<std::string> parts = SplitAtChars(codepage, directory, "\\/");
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
