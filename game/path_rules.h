// Text rules on install directories: the game folder that the folder dialog adds and cuts, and which recorded
// directories removegame may remove. Portable; paths are 8-bit texts in the system's ANSI code page.
#pragma once

#include <string>

namespace zephra {

// The game folder that the folder dialog adds to a chosen folder (the suffix), and the name of the game folder
// itself (the mark, with its leading '\').
struct GameFolder {
    std::string suffix;
    std::string mark;
};

// The game folder of a package whose default folder (package string 105) is `default_folder`: that folder itself
// as the suffix, its last name as the mark, found by the characters of `codepage`. Without a default folder, or
// one that names no folder, the stored pair "\Ondrel\Varsel_DVD" and "\Varsel_DVD".
GameFolder GameFolderOf(const std::string& default_folder, unsigned codepage);

// The folder that the folder dialog preselects for the movie's directory: the directory cut at the first
// game folder suffix, or only when there is none at the first game folder mark (260 bytes go from the match
// on, or all that remain), or unchanged. Both searches step by the characters of `codepage`.
std::string PreselectedFolder(const std::string& movie_directory, const GameFolder& game, unsigned codepage);

// The directory sent for a folder chosen in the dialog: the path unchanged when its last folder name (trailing
// separators aside) is the mark's name, in any case; else the path with the suffix appended, whatever its last
// character. A name that merely holds the mark's text is another folder: with the mark \Games, C:\Games\X and
// C:\MyGames get the suffix. The path is split by the characters of `codepage`, so that the second byte 0x5C of a
// character is no separator.
std::string ChosenDirectory(const std::string& chosen_path, const GameFolder& game, unsigned codepage);

// True when `directory` is a folder that removal may reach into, as no more than one installed game lives there:
// an absolute path that names a folder below a drive root (C:\Games\X) or below a share (\\server\share\X). False for
// an empty or relative directory (Games\X, C:Games), one rooted on the current drive (\Games), a root itself (C:\, \,
// \\server\share), one whose "." and ".." lead back to a root (C:\Games\..), and a device path (\\?\, \\.\),
// whose forms say nothing plain about where they lead. Both '\' and '/' separate, as they do for the system;
// the text is split by the characters of `codepage` (65001, UTF-8, splits by bytes: no byte of a multi-byte UTF-8
// character is a separator).
bool IsRemovableInstallDir(const std::string& directory, unsigned codepage);

}  // namespace zephra
