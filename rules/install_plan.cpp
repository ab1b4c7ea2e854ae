#include "rules/install_plan.h"

#include "rules/install_rules.h"
#include "zip/zip_archive.h"

namespace zephra {

std::vector<uint32_t> InstallPlan::Order() const {
    std::vector<uint32_t> order;
    order.reserve(entries.size());
    for (const PlannedEntry& entry : entries)
        order.push_back(entry.index);
    return order;
}

uint64_t ClusterBytes(uint64_t bytes) {
    constexpr uint64_t kCluster = 4096;
    return (bytes + kCluster - 1) / kCluster * kCluster;
}

void SpaceNeed::AddReplacement(uint64_t bytes, uint64_t old_bytes) {
    const uint64_t now = ClusterBytes(bytes), before = ClusterBytes(old_bytes);
    // A file that shrinks frees its space only once it has taken its place, which may come after the moment
    // of the largest need: it is counted as no growth rather than as space given back.
    if (now > before)
        added_ += now - before;
    if (now > largest_replacement_)
        largest_replacement_ = now;
}

uint64_t InstallPlan::DiskBytes() const {
    uint64_t bytes = 0;
    for (const PlannedEntry& entry : entries)
        bytes += ClusterBytes(entry.size);
    return bytes;
}

InstallPlan PlanInstallation(const CZipArchive& archive, VariantChoice choice) {
    InstallPlan plan;
    CZipFileHeader header;
    for (uint32_t i = 0; i < archive.GetCount(); ++i) {
        archive.GetFileInfo(header, i);
        const uint64_t size = header.GetUncomprSize();
        plan.grand_total += size;
        if (header.IsDirectory())
            continue;  // directories come into being only as parents of files
        std::string name = header.GetFileName(true);
        if (choice != VariantChoice::kEveryEntry && !KeepForLanguage(name, choice == VariantChoice::kTraditional))
            continue;
        plan.entries.push_back({i, header.GetFileName(true), name, size});
    }
    return plan;
}

}  // namespace zephra
