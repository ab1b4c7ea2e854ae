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
    uint32_t index;
    std::string stored_name;   // as the archive gives it
    std::string install_name;  // the stored name without the chosen variant's suffix
    uint64_t size;             // uncompressed, as the central directory says
};

struct InstallPlan {
    std::vector<PlannedEntry> entries;
    // The uncompressed sizes of every entry of the archive, directories and both variants included: what the
    // progress reporter counts the whole installation against.
    uint64_t grand_total = 0;

    // The indexes of the entries, for the reader to decode ahead of their turn.
    std::vector<uint32_t> Order() const;
    // What the entries take on disk, each file in whole clusters (ClusterBytes); the space an installation into an
    // empty folder needs for its files.
    uint64_t DiskBytes() const;
};

// What a file takes on disk: its size rounded up to whole clusters of 4 KB, the size NTFS gives most volumes.
uint64_t ClusterBytes(uint64_t bytes);

// The space a run needs beyond what its folder already holds. A new file takes its clusters. A file that replaces
// one of the same name grows the disk only by the difference, but is written whole beside the old one first: the
// largest such file is needed once more, at its moment, on top of the growth.
class SpaceNeed {
  public:
    void AddNew(uint64_t bytes) { added_ += ClusterBytes(bytes); }
    void AddReplacement(uint64_t bytes, uint64_t old_bytes);
    uint64_t Bytes() const { return added_ + largest_replacement_; }

  private:
    uint64_t added_ = 0, largest_replacement_ = 0;
};

// How the language choice applies: the installer's rule for one variant, or every entry under its stored name.
enum class VariantChoice { kTraditional, kSimplified, kEveryEntry };

InstallPlan PlanInstallation(const CZipArchive& archive, VariantChoice choice);

}  // namespace zephra
