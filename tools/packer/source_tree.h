// The entries of `zpack build`: every file below a directory, by name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/packer/packer.h"

namespace zephra {

// The longest entry name the installer takes: characters (UTF-16 units) of a UTF-8 name, bytes of a name in a code
// page (its path buffers hold 260 units with the terminator).
constexpr size_t kMaxEntryName = 259;

// Lists every file below `dir`, recursively (following directory links), as entries named by their path
// relative to `dir` with '/' separators, with their modification times; empty directories become directory
// entries. Sorted by the names' bytes, so the archive's order is stable. With `codepage` 0 names are stored in
// UTF-8, those that are not ASCII flagged as such (general-purpose bit 11), which every installing system reads
// alike; with 950 or 936 they are stored in that code page without the flag, for readers that take names byte for
// byte (`source_name` keeps the UTF-8 form), and a character it cannot hold is refused. No name holds a character
// that Windows forbids in names, and none is longer than kMaxEntryName. False with one line in `error` otherwise.
bool ListSourceTree(const std::filesystem::path& dir,
                    unsigned codepage,
                    std::vector<PackEntry>* entries,
                    std::string* error);

}  // namespace zephra
