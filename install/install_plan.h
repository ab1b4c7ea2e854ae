// What an installation extracts, decided once from the archive's directory: the entries that are no directory
// and that the language choice keeps, in index order, each under the name it is installed as. The install worker
// and `zpack extract` both follow it, so the publisher's tool installs exactly what the player's installer does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CZipArchive;

namespace zephra {

struct PlannedEntry {
    uint16_t index;
    std::string stored_name;   // as the archive gives it
    std::string install_name;  // the stored name without the chosen variant's suffix
    uint32_t size;             // uncompressed, as the central directory says
};

struct InstallPlan {
    std::vector<PlannedEntry> entries;
    // The uncompressed sizes of every entry of the archive, directories and both variants included: what the
    // progress reporter counts the whole installation against (an unsigned 32-bit sum, as it keeps it).
    uint32_t grand_total = 0;

    // The indexes of the entries, for the reader to decode ahead of their turn.
    std::vector<uint16_t> Order() const;
    // What the entries take on disk: each file rounded up to whole clusters of 4 KB, the size NTFS gives most
    // volumes; the space an installation needs.
    uint64_t DiskBytes() const;
};

// How the language choice applies: the installer's rule for one variant, or every entry under its stored name.
enum class VariantChoice { kTraditional, kSimplified, kEveryEntry };

InstallPlan PlanInstallation(const CZipArchive& archive, VariantChoice choice);

}  // namespace zephra
