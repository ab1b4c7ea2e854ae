// The packer's Zip64: written only where a value passes the classic fields, which tests lower so that small
// archives take every Zip64 path; a package that fits the classic format keeps the bytes it always had.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "build_config.h"
#include "package/package_format.h"
#include "tests/native/packer_test_util.h"
#include "tools/packer/packer.h"

namespace zephra {
namespace {

using test::GameLikeText;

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

}  // namespace
}  // namespace zephra
