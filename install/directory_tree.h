// Directory trees on 8-bit Windows paths: creating every missing level of the install directory, and removing
// an installed game's tree, whole or keeping the player's saved games (folders named save, in any case).
#pragma once

#include <string>
#include <vector>

namespace zephra {

// Longest path each operation accepts; longer ones are refused with the failure result and touch nothing.
constexpr int kMakeDirectoryPathMax = 258;
constexpr int kRemoveTreeDirectoryMax = 255;  // room for the search pattern "\*.*" in 259 characters
constexpr int kRemoveTreeEntryMax = 259;

// The levels that MakeDirectoryPath tests and creates, in order: c0 '\' c1 (c0 '\' alone when c1 is empty or
// there is no separator), then one more component at a time until there is none or it is empty (a trailing or
// doubled separator ends the walk). The path is split at '\' and '/' characters of `codepage`, as the system
// splits it, and the levels are joined with '\': the second byte of a double-byte character (功 is A5 5C in Big5)
// splits nothing. Portable.
std::vector<std::string> DirectoryLevels(const std::string& path, unsigned codepage);

// Walks the path level by level (DirectoryLevels in the system's code page), creating each level that does not
// exist; the part before the first separator, normally the drive, is never created or tested alone. Returns 1
// when the path exists afterwards; 0 when a missing level cannot be created (levels created before it stay) or
// the path does not exist at the end.
int MakeDirectoryPath(const char* path);

class HeldFolders;

// MakeDirectoryPath's walk, for the install folder, on handles: holds the folder `path` in `held` (its levels and the
// walk's rules as MakeDirectoryPath has them, each level as the system reads the path), each missing level created
// from the held handle of the one above (HeldFolders::OpenMaking), and gives the levels made, by how far above the
// folder they lie (0: the folder itself), nearest first. 0 (ERROR_SUCCESS) or the system's error:
// ERROR_FILENAME_EXCED_RANGE past MakeDirectoryPath's limit; a link at the folder itself is refused. On failure
// nothing that was made stays.
unsigned long MakeHeldDirectory(const char* path, HeldFolders* held, std::vector<int>* made);
// The same on a wide path, which may hold characters that the ANSI code page lacks.
unsigned long MakeHeldDirectoryW(const std::wstring& path, HeldFolders* held, std::vector<int>* made);

// Removes everything below `path` depth first, then `path` itself, and returns the result of removing `path`
// (nonzero on success). Names beginning with '.' are never touched, nor entered. With `bRemoveAll` false every
// folder named save, in any case (rules/save_folders.h), stays with its contents, at any depth. Failures are ignored:
// whatever cannot go stays, and so does every directory above it. A link (junction or symbolic link) is never entered:
// at most the link itself is removed, never what it points to. The walk lists names in wide text, so no name that the
// code page cannot hold turns into another one on the way.
int RemoveDirectoryTree(const char* path, bool bRemoveAll);
// The same on a wide path.
int RemoveDirectoryTreeW(const std::wstring& path, bool bRemoveAll);

}  // namespace zephra
