// Zip64 archives, built small with the Zip64 records and fields forced: read as their classic twins, and refused as
// damaged wherever the Zip64 values and the classic ones disagree. Sizes and offsets past 4 GiB are read through
// holes of zeros that no test holds (ziptest::HoledSource).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"
#include "zip/zip_archive.h"

namespace {

using ziptest::Archive;
using ziptest::Entry;
using ziptest::Hole;
using ziptest::Layout;

constexpr uint64_t k4GiB = uint64_t(1) << 32;

void Open(CZipArchive& archive, const std::string& bytes, const std::vector<Hole>& holes) {
    archive.OpenFrom(std::make_unique<ziptest::HoledSource>(bytes, holes), "(test)");
}

// Opens `bytes` and tests every entry: the cause of the first failure, or 0.
int ReadCause(const std::string& bytes, uint64_t base = 0, const std::vector<Hole>& holes = {}) {
    CZipArchive archive;
    archive.SetBytesBeforeZip(base);
    try {
        Open(archive, bytes, holes);
        archive.SetPassword("quillbrook");
        for (uint32_t i = 0; i < archive.GetCount(); ++i)
            archive.TestFile(i);
    } catch (const CZipException& e) {
        return e.m_iCause;
    }
    return 0;
}

// What a reader hands out of an archive: every entry's name, sizes and data.
std::vector<std::string> Contents(const std::string& bytes, uint64_t base = 0, const std::vector<Hole>& holes = {}) {
    CZipArchive archive;
    archive.SetBytesBeforeZip(base);
    Open(archive, bytes, holes);
    archive.SetPassword("quillbrook");
    std::vector<std::string> out;
    for (uint32_t i = 0; i < archive.GetCount(); ++i) {
        CZipFileHeader h;
        archive.GetFileInfo(h, i);
        std::string data;
        archive.ReadEntry(i, [&data](const uint8_t* p, size_t n) { data.append(reinterpret_cast<const char*>(p), n); });
        out.push_back(h.GetFileName() + " " + std::to_string(h.GetUncomprSize()) + " " +
                      std::to_string(h.GetComprSize()) + " " + data);
    }
    return out;
}

// Three entries of every kind: deflated, stored, encrypted behind a data descriptor, an empty one.
Archive Mixed(bool zip64) {
    Archive a;
    a.entries = {{"a.txt", std::string(5000, 'a')},
                 {"b.dat", ziptest::GameLikeData(20000, 7), 0},
                 {"c.bin", ziptest::GameLikeData(3000, 9)},
                 {"empty", ""}};
    a.entries[2].encrypt = true;
    a.entries[2].descriptor = true;
    a.zip64 = zip64;
    for (Entry& e : a.entries)
        e.zip64 = zip64;
    return a;
}

TEST(Zip64, ReadsAsItsClassicTwin) {
    const std::vector<std::string> classic = Contents(Mixed(false).Build());
    ASSERT_EQ(4u, classic.size());
    EXPECT_EQ(classic, Contents(Mixed(true).Build()));
    // The end record marking only the directory's offset, as Info-ZIP writes it.
    Archive offsetOnly = Mixed(true);
    offsetOnly.zip64OffsetOnly = true;
    EXPECT_EQ(classic, Contents(offsetOnly.Build()));
    // Zip64 entries without the Zip64 end record, and the reverse.
    Archive entriesOnly = Mixed(true);
    entriesOnly.zip64 = false;
    EXPECT_EQ(classic, Contents(entriesOnly.Build()));
    Archive recordOnly = Mixed(false);
    recordOnly.zip64 = true;
    EXPECT_EQ(classic, Contents(recordOnly.Build()));
    // Behind a package's module: the base derived, and given.
    Archive behind = Mixed(true);
    behind.prefix = std::string(777, 'm');
    const std::string bytes = behind.Build();
    EXPECT_EQ(classic, Contents(bytes));
    EXPECT_EQ(classic, Contents(bytes, 777));
    // Behind a module past 4 GiB.
    Archive far = Mixed(true);
    far.prefix = "MZ";
    far.prefixZeros = k4GiB + 3;
    Layout layout;
    const std::string farBytes = far.Build(&layout);
    EXPECT_EQ(classic, Contents(farBytes, 0, layout.holes));
    EXPECT_EQ(classic, Contents(farBytes, k4GiB + 5, layout.holes));
}

// Patches the little-endian field of `size` bytes at `at`.
void Put(std::string& bytes, size_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Adds `delta` to the 64-bit field at `at`.
void Add64(std::string& bytes, size_t at, uint64_t delta) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    Put(bytes, at, value + delta, 8);
}

TEST(Zip64, InconsistentArchivesAreDamaged) {
    // Offsets into Mixed(true): the first central record's Zip64 field (behind its 46 bytes and name) holds the
    // uncompressed size, the compressed size and the offset; the first local header's (behind its 30 bytes and
    // name) both sizes. The second record (b.dat, stored) follows the first's 46 + 5 + 28 bytes.
    const size_t central = 46 + 5 + 4, local = 30 + 5 + 4, second = 46 + 5 + 28;
    using Patch = std::function<void(std::string&, const Layout&)>;
    struct Case {
        const char* what;
        Patch patch;
        int cause;
    } cases[] = {
        {"locator pointing outside the file",
         [](std::string& b, const Layout& l) { Put(b, l.locatorOffset + 8, 1u << 30, 8); }, CZipException::badZipFile},
        {"locator pointing before the Zip64 end record",
         [](std::string& b, const Layout& l) { Put(b, l.locatorOffset + 8, l.zip64EndOffset - 1, 8); },
         CZipException::badZipFile},
        {"locator pointing at no Zip64 end record",
         [](std::string& b, const Layout& l) { b[l.zip64EndOffset + 3] = 5; }, CZipException::badZipFile},
        {"Zip64 end record's size field wrong",
         [](std::string& b, const Layout& l) { Put(b, l.zip64EndOffset + 4, 52, 8); }, CZipException::badZipFile},
        {"locator on a second disk", [](std::string& b, const Layout& l) { Put(b, l.locatorOffset + 4, 1, 4); },
         CZipException::unsupported},
        {"Zip64 entry count disagreeing with the records",
         [](std::string& b, const Layout& l) {
             Put(b, l.zip64EndOffset + 24, 3, 8);
             Put(b, l.zip64EndOffset + 32, 3, 8);
         },
         CZipException::badZipFile},
        {"Zip64 counts disagreeing with each other",
         [](std::string& b, const Layout& l) { Put(b, l.zip64EndOffset + 24, 3, 8); }, CZipException::unsupported},
        {"end record's count disagreeing with the Zip64 count",
         [](std::string& b, const Layout& l) {
             Put(b, l.endOffset + 8, 3, 2);
             Put(b, l.endOffset + 10, 3, 2);
         },
         CZipException::badZipFile},
        {"end record's directory size disagreeing with the Zip64 one",
         [](std::string& b, const Layout& l) { Put(b, l.endOffset + 12, 100, 4); }, CZipException::badZipFile},
        {"Zip64 directory running into the Zip64 end record",
         [](std::string& b, const Layout& l) {
             Put(b, l.zip64EndOffset + 40, l.zip64EndOffset - l.centralOffset + 1, 8);
             Put(b, l.zip64EndOffset + 48, l.centralOffset - 1, 8);
         },
         CZipException::badZipFile},
        {"Zip64 directory size past the file",
         [](std::string& b, const Layout& l) { Put(b, l.zip64EndOffset + 40, uint64_t(1) << 40, 8); },
         CZipException::badZipFile},
        {"the marked end record without a locator",
         [](std::string& b, const Layout& l) { b.erase(l.zip64EndOffset, l.endOffset - l.zip64EndOffset); },
         CZipException::badZipFile},
        {"central Zip64 field missing a marked value",
         [central](std::string& b, const Layout& l) { Put(b, l.centralOffset + central - 2, 16, 2); },
         CZipException::badZipFile},
        {"central Zip64 field where no value is marked",
         [](std::string& b, const Layout& l) {
             Put(b, l.centralOffset + 20, 1, 4);  // sizes and offset unmarked
             Put(b, l.centralOffset + 24, 5000, 4);
             Put(b, l.centralOffset + 42, 0, 4);
         },
         CZipException::badZipFile},
        {"central Zip64 offset pointing at no local header",
         [central](std::string& b, const Layout& l) { Put(b, l.centralOffset + central + 16, 1, 8); },
         CZipException::badZipFile},
        {"central Zip64 compressed size running over the next entries, past the file",
         [central](std::string& b, const Layout& l) { Put(b, l.centralOffset + central + 8, 0x7FFFFFFF, 8); },
         CZipException::badZipFile},
        // Values past 4 GiB that the data do not bear out: damage, found without reading that far.
        {"Zip64 uncompressed size past 4 GiB in both headers, the Deflate stream ending short of it",
         [central, local](std::string& b, const Layout& l) {
             Add64(b, l.centralOffset + central, k4GiB);
             Add64(b, l.localOffsets[0] + local, k4GiB);
         },
         CZipException::badZipFile},
        {"Zip64 compressed size past 4 GiB in both headers, past the file",
         [central, local](std::string& b, const Layout& l) {
             Add64(b, l.centralOffset + central + 8, k4GiB);
             Add64(b, l.localOffsets[0] + local + 8, k4GiB);
         },
         CZipException::badZipFile},
        {"stored entry's Zip64 sizes past 4 GiB in both headers, past the file",
         [central, local, second](std::string& b, const Layout& l) {
             for (size_t at : {l.centralOffset + second + central, l.centralOffset + second + central + 8,
                               l.localOffsets[1] + local, l.localOffsets[1] + local + 8})
                 Add64(b, at, k4GiB);
         },
         CZipException::badZipFile},
        {"Zip64 sizes of the largest 64-bit value in both headers",
         [central, local](std::string& b, const Layout& l) {
             for (size_t at : {l.centralOffset + central, l.centralOffset + central + 8, l.localOffsets[0] + local,
                               l.localOffsets[0] + local + 8})
                 Put(b, at, UINT64_MAX, 8);
         },
         CZipException::badZipFile},
        {"Zip64 offset past 4 GiB",
         [central](std::string& b, const Layout& l) { Add64(b, l.centralOffset + central + 16, k4GiB); },
         CZipException::badZipFile},
        {"local Zip64 size disagreeing with the central one",
         [local](std::string& b, const Layout& l) { Put(b, l.localOffsets[0] + local, 4999, 8); },
         CZipException::badZipFile},
        {"local size marked without a Zip64 field",
         [local](std::string& b, const Layout& l) { b[l.localOffsets[0] + local - 4] = 9; }, CZipException::badZipFile},
        {"local Zip64 field where no size is marked",
         [](std::string& b, const Layout& l) {
             Put(b, l.localOffsets[0] + 18, 1, 4);
             Put(b, l.localOffsets[0] + 22, 5000, 4);
         },
         CZipException::badZipFile},
        {"local Zip64 field holding one size only",
         [local](std::string& b, const Layout& l) {
             Put(b, l.localOffsets[0] + local - 2, 8, 2);
             Put(b, l.localOffsets[0] + local + 8, 0x00049999, 4);  // the rest: a field of its own
         },
         CZipException::badZipFile},
        {"descriptor of 32-bit sizes behind a local Zip64 field",
         [](std::string& b, const Layout& l) {
             size_t descriptor = l.localOffsets[3] - 24;  // before the empty entry's header
             b.erase(descriptor + 12, 4);                 // the sizes' high halves: sizes of 4 bytes...
             b.erase(descriptor + 16, 4);
             b.insert(descriptor + 16, std::string(8, 'x'));  // ...and padding that keeps every offset
         },
         CZipException::badZipFile},
    };
    for (const Case& c : cases) {
        Layout layout;
        std::string bytes = Mixed(true).Build(&layout);
        ASSERT_EQ(0, ReadCause(bytes));
        c.patch(bytes, layout);
        EXPECT_EQ(c.cause, ReadCause(bytes)) << c.what;
    }
    // With the base given, the locator alone places the Zip64 end record: pointing outside, it is damage too.
    Archive behind = Mixed(true);
    behind.prefix = std::string(100, 'm');
    Layout layout;
    std::string bytes = behind.Build(&layout);
    ASSERT_EQ(0, ReadCause(bytes, 100));
    Put(bytes, layout.locatorOffset + 8, uint64_t(1) << 40, 8);
    EXPECT_EQ(CZipException::badZipFile, ReadCause(bytes, 100));
}

// An offset that would wrap around 64 bits past the base points before the archive, here at a copy of the first
// entry in the module ahead of it: damage, never a second reading of data outside the archive.
TEST(Zip64, AnOffsetWrappingPastTheBaseIsDamage) {
    Layout plain;
    const std::string first = Mixed(true).Build(&plain).substr(0, plain.localOffsets[1]);
    Archive behind = Mixed(true);
    behind.prefix = first;  // the module holds the first entry's header and data at file position 0
    Layout layout;
    std::string bytes = behind.Build(&layout);
    ASSERT_EQ(0, ReadCause(bytes));
    Put(bytes, layout.centralOffset + 46 + 5 + 4 + 16, 0 - uint64_t(first.size()), 8);  // base + offset = 2^64
    for (uint64_t base : {uint64_t(0), uint64_t(first.size())}) {
        CZipArchive archive;
        archive.SetBytesBeforeZip(base);
        archive.OpenFromMemory(bytes.data(), bytes.size());
        archive.SetPassword("quillbrook");
        // That entry is damaged; the others read, the one before it too, whose end is bound by the directory.
        for (uint32_t i = 0; i < archive.GetCount(); ++i) {
            CZipFileHeader h;
            archive.GetFileInfo(h, i);
            int cause = 0;
            try {
                archive.TestFile(i);
            } catch (const CZipException& e) {
                cause = e.m_iCause;
            }
            EXPECT_EQ(h.GetFileName() == "a.txt" ? CZipException::badZipFile : 0, cause) << h.GetFileName();
        }
    }
}

// An entry past 4 GiB and one behind it, at an offset past 4 GiB: listed with their 64-bit values and read; sizes
// that reach one byte into the next entry are damage.
TEST(Zip64, SizesAndOffsetsPast4GiB) {
    Archive a;
    a.entries = {{"big.bin", ""}, {"after.txt", "behind four gigabytes"}};
    a.entries[0].zeros = k4GiB + 12345;
    a.entries[0].zip64 = true;
    a.entries[1].zip64 = true;
    a.zip64 = true;
    Layout layout;
    std::string bytes = a.Build(&layout);
    {
        CZipArchive archive;
        Open(archive, bytes, layout.holes);
        ASSERT_EQ(2u, archive.GetCount());
        CZipFileHeader h;
        archive.GetFileInfo(h, 0);
        EXPECT_EQ(k4GiB + 12345, h.GetUncomprSize());
        EXPECT_EQ(k4GiB + 12345, h.GetComprSize());
        archive.GetFileInfo(h, 1);
        EXPECT_EQ(layout.localOffsets[1] + k4GiB + 12345, h.m_uOffset);
        std::string data;
        archive.ReadEntry(1, [&data](const uint8_t* p, size_t n) { data.append(reinterpret_cast<const char*>(p), n); });
        EXPECT_EQ("behind four gigabytes", data);
    }
    // The first entry's sizes one more, in both headers: its data would run into the second entry's header.
    const size_t central = 46 + 7 + 4, local = 30 + 7 + 4;
    for (size_t at : {layout.centralOffset + central, layout.centralOffset + central + 8, local, local + 8})
        Add64(bytes, at, 1);
    CZipArchive archive;
    Open(archive, bytes, layout.holes);
    try {
        archive.TestFile(0);
        ADD_FAILURE() << "an entry running into the next one was read";
    } catch (const CZipException& e) {
        EXPECT_EQ(CZipException::badZipFile, e.m_iCause);
    }
}

// A Zip64 end record counts past 65,535 entries: each one is read and extracted under its own index (an index cut
// to 16 bits would hand out entry 0 for 65,536), in a time that leaves the suite fast.
TEST(Zip64, MoreEntriesThanTheClassicLimit) {
    const auto start = std::chrono::steady_clock::now();
    Archive a;
    a.zip64 = true;
    a.entries.resize(65537);
    for (size_t i = 0; i < a.entries.size(); ++i)
        a.entries[i] = {std::to_string(i), "#" + std::to_string(i), 0};
    const std::string bytes = a.Build();
    CZipArchive archive;
    archive.OpenFromMemory(bytes.data(), bytes.size());
    ASSERT_EQ(65537u, archive.GetCount());
    std::vector<uint32_t> order(archive.GetCount());
    std::iota(order.begin(), order.end(), 0u);
    ASSERT_TRUE(archive.SetExtractionOrder(order));  // the way zpack test reads them
    for (uint32_t i = 0; i < archive.GetCount(); ++i)
        ASSERT_TRUE(archive.TestFile(i)) << i;
    ziptest::TempDir tmp;
    for (uint32_t i : {65534u, 65535u, 65536u}) {
        CZipFileHeader h;
        archive.GetFileInfo(h, i);
        EXPECT_EQ(std::to_string(i), h.GetFileName());
        EXPECT_TRUE(archive.ExtractFile(i, tmp.str().c_str()));
        EXPECT_EQ("#" + std::to_string(i), ziptest::ReadFile(tmp.path() / std::to_string(i)));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
