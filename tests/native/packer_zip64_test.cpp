// The packer's Zip64: written only where a value passes the classic fields, which tests lower so that small
// archives take every Zip64 path; a package that fits the classic format keeps the bytes it always had.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "build_config.h"
#include "package/image_end.h"
#include "package/package_format.h"
#include "tests/native/packer_test_util.h"
#include "tools/packer/packer.h"
#include "zip/zip_archive.h"

namespace zephra {
namespace {

using test::GameLikeText;
using test::Le16;
using test::Le32;
using test::TempDir;
using ziptest::Noise;

const PackageStrings kStrings = {
    {IDS_WINDOW_TITLE, "Quillbrook"},
    {IDS_USER_KEY, "Software\\Quillbrook"},
    {IDS_GAME_EXE, "\\game\\game.exe"},
};

// Every kind of record the packer writes, with contents whose bytes do not depend on the Deflate library's
// version (stored pieces; Deflate only for a few bytes).
std::vector<PackEntry> ClassicEntries() {
    std::vector<PackEntry> e;
    e.push_back(DirectoryEntry("docs"));
    e.push_back(DataEntry("empty.txt", ""));
    e.push_back(DataEntry("game/game.exe", "MZ small"));
    e.push_back(DataEntry("data/big.dat", GameLikeText(700 * 1024 + 5, 1)));  // stored, several pieces
    e.back().method = 0;
    e.push_back(DataEntry("data/clear.dat", GameLikeText(600 * 1024, 2)));  // stored, clear, patched
    e.back().method = 0;
    e.back().encrypt = 0;
    e.push_back(DataEntry("data/desc.dat", GameLikeText(300 * 1024, 3)));
    e.back().method = 0;
    e.back().descriptor = DataDescriptor::kWithSignature;
    e.push_back(DataEntry("data/bare.dat", "abc"));
    e.back().descriptor = DataDescriptor::kWithoutSignature;
    e.push_back(DataEntry("\xE8\xB3\x87\xE6\x96\x99/\xE5\x9C\xB0\xE5\x9C\x96.bin", "map"));
    e.back().utf8_name = true;
    e.back().host = 10;
    return e;
}

PackOptions FixedOptions() {
    PackOptions o;
    o.threads = 2;
    o.comment = "comment";
    o.random = [](unsigned char* b, size_t n) { std::fill(b, b + n, 0x5A); };
    return o;
}

// A package that fits the classic format is written byte for byte as before Zip64 could be written. The
// values were taken from the packer of that time.
TEST(PackerZip64, ClassicPackageKeepsItsBytes) {
    std::string pkg, error;
    ASSERT_TRUE(WritePackageToMemory(kStrings, ClassicEntries(), FixedOptions(), &pkg, &error)) << error;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(pkg.data()), static_cast<uInt>(pkg.size()));
    EXPECT_EQ(1640396u, pkg.size());
    EXPECT_EQ(0x4EBB69ABu, crc);
}

uint64_t Le64(const std::string& s, size_t at) {
    return Le32(s, at) | uint64_t(Le32(s, at + 4)) << 32;
}

// Where an archive that ends `bytes` and counts its offsets from `base` uses Zip64: per entry '-' (nowhere), 's'
// (both sizes in the local and the central header's Zip64 field), 'o' (the offset in the central one's), 'b'
// (both); then whether the Zip64 end record is there, and which of the end record's values hold the marker.
struct Zip64Use {
    std::string entries;
    bool end_record = false;
    bool count_marked = false, size_marked = false, offset_marked = false;
};

Zip64Use Zip64UseOf(const std::string& bytes, size_t base) {
    Zip64Use u;
    const size_t eocd = bytes.rfind(std::string("PK\5\6", 4));
    uint64_t count = Le16(bytes, eocd + 10), cd_offset = Le32(bytes, eocd + 16);
    u.count_marked = count == 0xFFFF;
    u.size_marked = Le32(bytes, eocd + 12) == 0xFFFFFFFF;
    u.offset_marked = cd_offset == 0xFFFFFFFF;
    u.end_record = eocd >= 20 && Le32(bytes, eocd - 20) == 0x07064b50;
    if (u.end_record) {
        const size_t record = base + Le64(bytes, eocd - 20 + 8);
        EXPECT_EQ(0x06064b50u, Le32(bytes, record)) << "the locator points at the Zip64 end record";
        EXPECT_EQ(eocd - 20, record + 56) << "the Zip64 end record lies right before its locator";
        count = Le64(bytes, record + 32);
        EXPECT_EQ(record, base + Le64(bytes, record + 48) + Le64(bytes, record + 40))
            << "the Zip64 end record follows the central directory";
        cd_offset = Le64(bytes, record + 48);
    }
    size_t at = base + cd_offset;
    for (uint64_t i = 0; i < count; ++i) {
        EXPECT_EQ(0x02014b50u, Le32(bytes, at));
        const size_t name = Le16(bytes, at + 28), extra = Le16(bytes, at + 30);
        const bool sizes = Le32(bytes, at + 20) == 0xFFFFFFFF, offset = Le32(bytes, at + 42) == 0xFFFFFFFF;
        EXPECT_EQ((sizes ? 16u : 0u) + (offset ? 8u : 0u) + (sizes || offset ? 4u : 0u), extra) << i;
        EXPECT_EQ(20u, Le16(bytes, at + 4) & 0xFF) << i << ": made by";
        EXPECT_EQ(sizes || offset ? 45u : 20u, std::max(20u, Le16(bytes, at + 6))) << i << ": needed";
        const size_t local =
            base + (offset ? Le64(bytes, at + 46 + name + 4 + (sizes ? 16 : 0)) : Le32(bytes, at + 42));
        EXPECT_EQ(0x04034b50u, Le32(bytes, local)) << i;
        EXPECT_EQ(sizes ? 20u : 0u, Le16(bytes, local + 28)) << i << ": the local header's Zip64 field";
        EXPECT_EQ(sizes, Le32(bytes, local + 18) == 0xFFFFFFFF && Le32(bytes, local + 22) == 0xFFFFFFFF) << i;
        u.entries += sizes && offset ? 'b' : sizes ? 's' : offset ? 'o' : '-';
        at += 46 + name + extra + Le16(bytes, at + 32);
    }
    return u;
}

// Every kind of entry the packer writes, one per Zip64 path of its sizes.
std::vector<PackEntry> Zip64Entries() {
    std::vector<PackEntry> e;
    e.push_back(DirectoryEntry("docs"));
    e.push_back(DataEntry("small.txt", "abc"));
    e.push_back(DataEntry("data/big.dat", GameLikeText(700 * 1024, 1)));  // pieces; its CRC-32 comes first
    e.push_back(DataEntry("data/noise.bin", Noise(1000, 2)));             // its stored bytes pass its size
    e.push_back(DataEntry("data/desc.dat", GameLikeText(300 * 1024, 3)));
    e.back().descriptor = DataDescriptor::kWithSignature;
    e.push_back(DataEntry("data/bare.bin", Noise(3000, 4)));
    e.back().descriptor = DataDescriptor::kWithoutSignature;
    e.push_back(DataEntry("\xE8\xB3\x87\xE6\x96\x99/clear.dat", GameLikeText(400 * 1024, 5)));  // patched
    e.back().method = 0;
    e.back().encrypt = 0;
    e.back().utf8_name = true;
    return e;
}

// Our reader takes the archive at `base` (0: derived) and gives every entry's bytes back.
void ExpectOurReaderExtracts(const std::filesystem::path& file,
                             uint64_t base,
                             const std::vector<PackEntry>& entries,
                             const std::string& what) {
    TempDir out;
    CZipArchive zip;
    try {
        zip.SetBytesBeforeZip(base);
        zip.Open(file.string().c_str());
        zip.SetPassword(ZEPHRA_ARCHIVE_PASSWORD);
        ASSERT_EQ(entries.size(), zip.GetCount()) << what;
        for (uint16_t i = 0; i < zip.GetCount(); ++i) {
            ASSERT_TRUE(zip.ExtractFile(i, out.path().string().c_str())) << what << " " << entries[i].name;
            if (!entries[i].directory) {
                EXPECT_TRUE(test::ReadFile(out.path() / entries[i].name) == entries[i].data)
                    << what << " " << entries[i].name;
            }
        }
        zip.Close();
    } catch (const CZipException& x) {
        ADD_FAILURE() << what << ": CZipException " << x.m_iCause << " " << x.what();
    }
}

// The readers of other makers, each where the machine has it, test every entry of a bare archive.
void ExpectOtherReadersTest(const std::filesystem::path& zip, const std::string& what) {
    const std::string pw = ZEPHRA_ARCHIVE_PASSWORD, z = test::Quote(zip);
    const std::pair<const char*, std::string> readers[] = {
        {"unzip", "unzip -tq -P " + pw + " " + z},
        {"7z", "7z t -p" + pw + " " + z},
        {"bsdtar", "bsdtar -xOf " + z + " --passphrase " + pw + " >/dev/null"},
        {"python3", "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); z.setpassword(b\"" + pw +
                        "\"); sys.exit(z.testzip() is not None)' " + z},
    };
    for (const auto& [tool, command] : readers) {
        if (test::Shell(std::string("command -v ") + tool) != 0)
            continue;
        std::string output;
        const int status = test::Shell(command, &output);
        // Info-ZIP's unzip (6.0, Debian's) warns, and ends with 1, for a UTF-8 name of an MS-DOS entry whose
        // central record has an extra field: it reads the local name in the OEM code page. It goes on with the
        // central name, as 7-Zip's archives of Chinese names show; nothing else may be wrong.
        if (status == 1 && std::string(tool) == "unzip") {
            std::string rest;
            std::istringstream lines(output);
            for (std::string line; std::getline(lines, line);) {
                if (line.find("mismatching \"local\" filename") == std::string::npos &&
                    line.find("continuing with \"central\" filename") == std::string::npos &&
                    line.find("At least one warning-error was detected") == std::string::npos)
                    rest += line + "\n";
            }
            EXPECT_EQ("", rest) << what << ": unzip";
            continue;
        }
        EXPECT_EQ(0, status) << what << ": " << tool << "\n" << output;
    }
}

// Each Zip64 path, taken by lowering the classic limits below the values of a small archive: the Zip64 fields
// and records appear exactly where a value passes, and our reader and every other reader read the archive.
TEST(PackerZip64, WrittenWhereAValuePasses) {
    const std::vector<PackEntry> entries = Zip64Entries();
    TempDir dir;
    std::string error;

    // The classic layout, for the offsets that the limits are set between.
    std::string classic;
    ASSERT_TRUE(WriteZipToMemory(entries, PackOptions(), &classic, &error)) << error;
    const Zip64Use plain = Zip64UseOf(classic, 0);
    EXPECT_EQ("-------", plain.entries);
    EXPECT_FALSE(plain.end_record);
    const uint64_t directory = Le32(classic, classic.size() - 22 + 16);
    const std::vector<test::ReadEntry> read = test::ReadArchive(classic, 0, ZEPHRA_ARCHIVE_PASSWORD);
    ASSERT_EQ(entries.size(), read.size());

    struct Case {
        const char* what;
        PackOptions::ClassicLimits limits;
        const char* entries;
        bool end_record, count_marked, size_marked, offset_marked;
    };
    const uint64_t big = 0xFFFFFFFE;
    const Case cases[] = {
        {"sizes", {1000, big, 0xFFFE}, "--sssss", false, false, false, false},
        {"offsets", {big, read[4].local_offset - 1u, 0xFFFE}, "----ooo", true, false, false, true},
        {"directory offset", {big, directory - 1, 0xFFFE}, "-------", true, false, false, true},
        {"directory size", {big, read[1].local_offset, 0xFFFE}, "--ooooo", true, false, true, true},
        {"count", {big, big, 6}, "-------", true, true, false, false},
        {"everything", {0, 0, 0}, "-bbbbbb", true, true, true, true},
    };
    for (const Case& c : cases) {
        PackOptions o;
        o.classic = c.limits;
        const std::filesystem::path zip = dir.path() / (std::string(c.what) + ".zip");
        ASSERT_TRUE(WriteZip(zip, entries, o, &error)) << c.what << ": " << error;
        const Zip64Use u = Zip64UseOf(test::ReadFile(zip), 0);
        EXPECT_EQ(c.entries, u.entries) << c.what;
        EXPECT_EQ(c.end_record, u.end_record) << c.what;
        EXPECT_EQ(c.count_marked, u.count_marked) << c.what;
        EXPECT_EQ(c.size_marked, u.size_marked) << c.what;
        EXPECT_EQ(c.offset_marked, u.offset_marked) << c.what;
        ExpectOurReaderExtracts(zip, 0, entries, c.what);
        ExpectOtherReadersTest(zip, c.what);

        // Behind a package's module: offsets from the archive's start, at the trailer's base or derived.
        for (bool trailer_zero : {false, true}) {
            o.trailer_zero = trailer_zero;
            const std::filesystem::path pkg = dir.path() / (std::string(c.what) + ".pkg");
            ASSERT_TRUE(WritePackage(pkg, kStrings, entries, o, &error)) << c.what << ": " << error;
            const std::string bytes = test::ReadFile(pkg);
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
            const uint32_t start = ImageEndOffset(p, bytes.size()) + kTrailerSize;
            EXPECT_EQ(c.entries, Zip64UseOf(bytes, start).entries) << c.what << " package";
            ExpectOurReaderExtracts(pkg, trailer_zero ? 0 : start, entries, std::string(c.what) + " package");
        }
    }
}

}  // namespace
}  // namespace zephra
