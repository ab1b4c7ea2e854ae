// The entries of `zpack build`: every file below a directory, by name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/zpack/packer.h"

namespace zephra {

// The longest entry name the installer takes (its path buffers hold 260 bytes with the terminator).
constexpr size_t kMaxEntryName = 259;

// Lists every file below `dir`, recursively (following directory links), as entries named by their path
// relative to `dir` with '/' separators, with their modification times; empty directories become directory
// entries. Sorted by the names' bytes, so the archive's order is stable. Names must be printable ASCII without
// the characters Windows forbids in names, because the installer reads them in the installing system's code
// page, and at most kMaxEntryName bytes long. False with one line in `error` otherwise.
bool ListSourceTree(const std::filesystem::path& dir, std::vector<PackEntry>* entries, std::string* error);

}  // namespace zephra
