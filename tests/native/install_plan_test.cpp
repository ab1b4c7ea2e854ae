// The installation's plan: which entries go, in which order, under which names, and what the progress counts.
#include "rules/install_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/zip_writer.h"
#include "zip/zip_archive.h"

namespace {

using namespace zephra;

const std::string kGong950 = "\xA5\x5C";  // 功: its second byte is '\'

struct Planned {
    uint32_t index;
    std::string name;
    bool operator==(const Planned& other) const { return index == other.index && name == other.name; }
};

std::vector<Planned> Names(const InstallPlan& plan) {
    std::vector<Planned> names;
    for (const PlannedEntry& entry : plan.entries)
        names.push_back({entry.index, entry.install_name});
    return names;
}

TEST(InstallPlan, VariantsDirectoriesAndEveryEntryCounted) {
    ziptest::Archive archive;
    archive.entries = {
        {"data/", ""},                        // 0: a directory: counted, never extracted
        {"game.exe.cht", "traditional exe"},  // 1
        {"game.exe.chs", "simplified"},       // 2
        {"readme.txt", "both"},               // 3
        {"voice.CHT", "no variant: upper case"},
        {kGong950 + "\\save.chs", "s"},  // 5: a Big5 folder whose name ends in the byte 0x5C
    };
    archive.entries[5].host = 10;  // Windows: the name's bytes are the code page's, not the OEM one's
    const std::string bytes = archive.Build();
    CZipArchive zip;
    zip.SetNameCodePage(950);
    ASSERT_TRUE(zip.OpenFromMemory(bytes.data(), bytes.size()));
    zip.SetPassword("quillbrook");

    struct Case {
        VariantChoice choice;
        std::vector<Planned> expected;
    };
    const Case cases[] = {
        {VariantChoice::kTraditional, {{1, "game.exe"}, {3, "readme.txt"}, {4, "voice.CHT"}}},
        {VariantChoice::kSimplified, {{2, "game.exe"}, {3, "readme.txt"}, {4, "voice.CHT"}, {5, kGong950 + "\\save"}}},
        {VariantChoice::kEveryEntry,
         {{1, "game.exe.cht"}, {2, "game.exe.chs"}, {3, "readme.txt"}, {4, "voice.CHT"}, {5, kGong950 + "\\save.chs"}}},
    };
    for (const Case& c : cases) {
        const InstallPlan plan = PlanInstallation(zip, c.choice);
        EXPECT_EQ(c.expected, Names(plan)) << static_cast<int>(c.choice);
        EXPECT_EQ(15u + 10 + 4 + 22 + 1, plan.grand_total);  // both variants and the directory included
        std::vector<uint32_t> order;
        for (const Planned& p : c.expected)
            order.push_back(p.index);
        EXPECT_EQ(order, plan.Order());
        EXPECT_EQ(4096u * c.expected.size(), plan.DiskBytes());  // every file under one cluster
    }
}

}  // namespace

namespace {

// What a run needs beyond what its folder holds: new files whole, replaced ones by their growth, and the largest
// replacement once more, as it is written beside its old file before taking its place.
TEST(SpaceNeed, NewFilesWholeReplacementsByGrowthPlusTheLargest) {
    struct File {
        uint64_t size;
        bool replaces;
        uint64_t old_size;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        uint64_t bytes;
    };
    const uint64_t k = 4096;
    const Case cases[] = {
        {"nothing", {}, 0},
        {"new files in whole clusters", {{1, false, 0}, {k, false, 0}, {k + 1, false, 0}}, 4 * k},
        {"the same files again: only the largest, written beside its old self",
         {{3 * k, true, 3 * k}, {k, true, k}},
         3 * k},
        {"a grown file: the growth and the file", {{5 * k, true, 2 * k}}, 3 * k + 5 * k},
        {"a shrunk file gives nothing back", {{k, true, 4 * k}, {2 * k, false, 0}}, 2 * k + k},
        {"the largest replacement, not the largest growth", {{10 * k, true, 10 * k}, {2 * k, true, k}}, k + 10 * k},
        {"files past 4 GiB",
         {{(5ull << 30) + 1, true, 4ull << 30}, {6ull << 30, false, 0}},
         ((1ull << 30) + k) + ((5ull << 30) + k) + (6ull << 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpaceNeed need;
        for (const File& file : c.files) {
            if (file.replaces)
                need.AddReplacement(file.size, file.old_size);
            else
                need.AddNew(file.size);
        }
        EXPECT_EQ(c.bytes, need.Bytes());
    }
}

// Sets the uncompressed size that the central directory and the local header give entry `index` of `bytes`, as a
// writer would declare it; the data stay as they are (the plan reads the directory alone).
void DeclareSize(std::string& bytes, const ziptest::Layout& layout, size_t index, uint32_t size) {
    auto le16 = [&](size_t p) { return static_cast<size_t>(uint8_t(bytes[p]) | uint8_t(bytes[p + 1]) << 8); };
    size_t at = layout.centralOffset;
    for (size_t i = 0; i < index; ++i)
        at += 46 + le16(at + 28) + le16(at + 30) + le16(at + 32);
    for (size_t field : {layout.localOffsets[index] + 22, at + 24}) {
        for (int b = 0; b < 4; ++b)
            bytes[field + b] = static_cast<char>(size >> (8 * b));
    }
}

// Entries whose sizes sum past 4 GiB: the total that the progress counts against, and the space, hold the whole sum.
TEST(InstallPlan, SizesPastFourGibSumWhole) {
    ziptest::Archive archive;
    archive.entries = {{"a.bin", "a"}, {"b.bin.chs", "b"}, {"b.bin.cht", "b"}};
    ziptest::Layout layout;
    std::string bytes = archive.Build(&layout);
    const uint32_t sizes[] = {4000000000u, 3000000000u, 2000000000u};
    for (size_t i = 0; i < 3; ++i)
        DeclareSize(bytes, layout, i, sizes[i]);
    CZipArchive zip;
    ASSERT_TRUE(zip.OpenFromMemory(bytes.data(), bytes.size()));
    const InstallPlan plan = PlanInstallation(zip, VariantChoice::kTraditional);
    EXPECT_EQ(9000000000u, plan.grand_total);
    ASSERT_EQ(2u, plan.entries.size());
    EXPECT_EQ(ClusterBytes(4000000000u) + ClusterBytes(2000000000u), plan.DiskBytes());
}

}  // namespace
