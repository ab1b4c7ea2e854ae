/*
 * Walks the archive's entries in index order and adds every uncompressed size to the total. It
 * keeps each non-directory entry that the variant choice allows. Order and DiskBytes are then
 * derived from the kept entries alone.
 */
#include "install/install_plan.h"

#include "install/install_rules.h"
#include "zip/zip_archive.h"

namespace zephra {

std::vector<uint16_t> InstallPlan::Order() const {
    std::vector<uint16_t> order;
    order.reserve(entries.size());
    for (const PlannedEntry& entry : entries)
        order.push_back(entry.index);
    return order;
}

uint64_t InstallPlan::DiskBytes() const {
    constexpr uint64_t kCluster = 4096;
    uint64_t bytes = 0;
    for (const PlannedEntry& entry : entries)
        bytes += (uint64_t(entry.size) + kCluster - 1) / kCluster * kCluster;
    return bytes;
}

InstallPlan PlanInstallation(const CZipArchive& archive, VariantChoice choice) {
    InstallPlan plan;
    CZipFileHeader header;
    for (uint16_t i = 0; i < archive.GetCount(); ++i) {
        archive.GetFileInfo(header, i);
        // This is summed before the skips, so directories and dropped variants still count; the
        // 32-bit sum wraps on overflow.
        plan.grand_total += header.GetUncomprSize();
        if (header.IsDirectory())
            continue;  // directories come into being only as parents of files
        std::string name = header.GetFileName(true);
        if (choice != VariantChoice::kEveryEntry && !KeepForLanguage(name, choice == VariantChoice::kTraditional))
            continue;
        // The stored name is read again from the header, while `name`, as KeepForLanguage left it,
        // becomes the install name.
        plan.entries.push_back({i, header.GetFileName(true), name, header.GetUncomprSize()});
    }
    return plan;
}

}  // namespace zephra
