/*
 * Tests the packer: entry lists go to files or memory as bare archives or as packages, and the
 * results are checked three ways. The helper reader ReadArchive checks every byte, the installer's
 * CZipArchive reader extracts the entries, and the unzip and 7z tools test them. A package is the
 * image, then a trailer of kTrailerSize bytes, then the archive, so the tests find the archive's
 * start from ImageEndOffset plus kTrailerSize. Tests that compare bytes fix PackOptions::random,
 * because the encryption headers otherwise come from the system's random source.
 */
#include "tools/packer/packer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <map>

#include "build_config.h"
#include "package/image_end.h"
#include "package/package_format.h"
#include "tests/native/packer_test_util.h"
#include "zip/zip_archive.h"

namespace zephra {
namespace {

using test::GameLikeText;
using test::Le16;
using test::Le32;
using test::ReadArchive;
using test::ReadEntry;
using test::TempDir;
using ziptest::Noise;

// Four strings, so PackageLayout expects a table of size 4; the title is given as UTF-8 bytes and
// is expected back as UTF-16 from the string table.
const PackageStrings kStrings = {
    {IDS_WINDOW_TITLE, "\xE9\xB9\x85\xE6\xAF\x9B\xE7\xAC\x94\xE6\xBA\xAA Quillbrook"},
    {IDS_USER_KEY, "Software\\Quillbrook"},
    {IDS_GAME_EXE, "\\game\\game.exe"},
    {IDS_FONT_PATCH_OFFSET, "4096"},
};

// Entries of every kind the builder meets: a directory, an empty file, a small file, language variants,
// a file of many pieces (compressible) and one of a few pieces (incompressible).
std::vector<PackEntry> MixedEntries() {
    std::vector<PackEntry> e;
    e.push_back(DirectoryEntry("docs"));
    e.push_back(DataEntry("empty.txt", ""));
    e.push_back(DataEntry("game/game.exe", "MZ small"));
    e.push_back(DataEntry("lang/a.txt.chs", "simplified"));
    e.push_back(DataEntry("lang/a.txt.cht", "traditional"));
    // 1300 * 1024 + 17 is not a multiple of 1024, so the last piece is a partial one.
    e.push_back(DataEntry("data/big.dat", GameLikeText(1300 * 1024 + 17, 1)));
    e.push_back(DataEntry("data/noise.bin", Noise(600 * 1024, 2)));
    // Only the last entry, data/noise.bin, gets an explicit time; the others keep what DataEntry
    // gives them.
    e.back().dos_time = DosDateTime(2001, 2, 3, 4, 5, 6);
    return e;
}

// Compares by index, so the archive's central directory must list entries in the order given;
// every entry must also say it was made by host 0, version 20.
void ExpectSameContents(const std::vector<PackEntry>& written, const std::vector<ReadEntry>& read) {
    ASSERT_EQ(written.size(), read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(written[i].name, read[i].name);
        EXPECT_TRUE(written[i].data == read[i].data) << read[i].name;
        EXPECT_EQ(written[i].dos_time, read[i].dos_time) << read[i].name;
        EXPECT_EQ(written[i].attributes, read[i].attributes) << read[i].name;
        EXPECT_EQ(20u, read[i].made_by) << "MS-DOS host, APPNOTE 2.0";
        if (i > 0) {
            EXPECT_LT(read[i - 1].local_offset, read[i].local_offset) << "written in the order given";
        }
    }
}

TEST(Packer, PackageLayout) {
    const std::vector<PackEntry> entries = MixedEntries();
    std::string pkg, error;
    ASSERT_TRUE(WritePackageToMemory(kStrings, entries, PackOptions(), &pkg, &error)) << error;

    const auto* bytes = reinterpret_cast<const unsigned char*>(pkg.data());
    // The test takes 0 to mean that no image end was found.
    const uint32_t image_end = ImageEndOffset(bytes, pkg.size());
    ASSERT_NE(0u, image_end);
    StringTable table;
    ASSERT_TRUE(ReadStringTable(bytes, image_end, &table, &error)) << error;
    EXPECT_EQ(4u, table.size());
    EXPECT_EQ(u"\u9e45\u6bdb\u7b14\u6eaa Quillbrook", table[IDS_WINDOW_TITLE]);
    EXPECT_EQ(u"\\game\\game.exe", table[IDS_GAME_EXE]);

    // The archive starts right behind the trailer; the trailer's base offset field holds that
    // start and the first bytes there are a local header signature.
    const uint32_t start = image_end + kTrailerSize;
    EXPECT_EQ(start, ReadTrailerBaseOffset(bytes + image_end));
    EXPECT_EQ(0x04034b50u, Le32(pkg, start));
    ExpectSameContents(entries, ReadArchive(pkg, start, ZEPHRA_ARCHIVE_PASSWORD));
    // Reads the end record's central directory size (at +12) and offset (at +16): start + offset +
    // size + 22 must equal the file size, so the directory is followed only by a 22-byte end
    // record with no comment. Unsigned wrap still gives 0 only on equality.
    EXPECT_EQ(0u, Le32(pkg, pkg.size() - 22 + 16) + Le32(pkg, pkg.size() - 22 + 12) + start + 22 - pkg.size())
        << "the end record ends the file";
}

TEST(Packer, LayoutsForFixtures) {
    struct Case {
        bool trailer_zero, from_file_start;
        bool trailer_is_start, offsets_from_start;
    };
    // Default options store the start in the trailer and count offsets from the archive's start;
    // trailer_zero writes 0 there; offsets_from_file_start makes the only entry's offset equal
    // start instead of 0.
    const Case cases[] = {
        {false, false, true, true},
        {true, false, false, true},
        {false, true, true, false},
    };
    for (const Case& c : cases) {
        PackOptions o;
        o.trailer_zero = c.trailer_zero;
        o.offsets_from_file_start = c.from_file_start;
        std::string pkg, error;
        ASSERT_TRUE(WritePackageToMemory(kStrings, {DataEntry("a", "x")}, o, &pkg, &error)) << error;
        // Passes 1024 as the size, so the image end must be found within the package's first 1024
        // bytes.
        const uint32_t image_end = ImageEndOffset(reinterpret_cast<const unsigned char*>(pkg.data()), 1024);
        const uint32_t start = image_end + kTrailerSize;
        EXPECT_EQ(c.trailer_is_start ? start : 0, Le32(pkg, image_end + kTrailerBaseOffsetAt));
        // The file ends with a 22-byte end record after one 47-byte central record (46 fixed bytes
        // plus the name "a"); its local header offset sits 42 bytes in.
        const uint32_t local_offset = Le32(pkg, pkg.size() - 22 - 47 + 42);  // the one central record
        EXPECT_EQ(c.offsets_from_start ? 0 : start, local_offset);
    }
}

TEST(Packer, SameBytesWhateverTheThreads) {
    const std::vector<PackEntry> entries = MixedEntries();
    std::map<unsigned, std::string> outputs;
    // The same entries with 1, 3 and 0 threads must give identical bytes.
    for (unsigned threads : {1u, 3u, 0u}) {
        PackOptions o;
        o.threads = threads;
        o.random = [](unsigned char* b, size_t n) { std::fill(b, b + n, 0x5A); };  // comparable byte for byte
        std::string error;
        ASSERT_TRUE(WriteZipToMemory(entries, o, &outputs[threads], &error)) << error;
    }
    EXPECT_TRUE(outputs[1] == outputs[3]);
    EXPECT_TRUE(outputs[1] == outputs[0]);

    // The encryption headers come from the generator: with the system's random source they differ.
    std::string a, b, error;
    // Default options use the system's random source, so two archives of the same entry are
    // expected to differ.
    ASSERT_TRUE(WriteZipToMemory({DataEntry("a", "same")}, PackOptions(), &a, &error));
    ASSERT_TRUE(WriteZipToMemory({DataEntry("a", "same")}, PackOptions(), &b, &error));
    EXPECT_FALSE(a == b);
}

TEST(Packer, PerEntryMethodEncryptionAndDescriptor) {
    struct Case {
        int method, encrypt;
        DataDescriptor descriptor;
        size_t size;
        uint16_t flags;  // expected general purpose flags
    };
    // Flag bit 0 marks encryption and bit 3 a data descriptor, so 0x9 is both. With a descriptor,
    // the local header holds zero CRC and sizes, and ReadArchive expects the encryption check byte
    // from the time, not from the CRC.
    const Case cases[] = {
        {0, 0, DataDescriptor::kNone, 1000, 0x0},
        {0, 1, DataDescriptor::kNone, 1000, 0x1},
        {8, 0, DataDescriptor::kNone, 1000, 0x0},
        {8, 1, DataDescriptor::kWithSignature, 1000, 0x9},
        {8, 1, DataDescriptor::kWithoutSignature, 1000, 0x9},
        {0, 0, DataDescriptor::kWithSignature, 1000, 0x8},
        {0, 1, DataDescriptor::kNone, 700 * 1024, 0x1},           // stored, several pieces
        {8, 0, DataDescriptor::kNone, 700 * 1024, 0x0},           // CRC patched into the local header
        {8, 1, DataDescriptor::kWithSignature, 700 * 1024, 0x9},  // check byte from the time
    };
    std::vector<PackEntry> entries;
    for (const Case& c : cases) {
        PackEntry e = DataEntry("e" + std::to_string(entries.size()), GameLikeText(c.size, 7));
        e.method = c.method;
        e.encrypt = c.encrypt;
        e.descriptor = c.descriptor;
        // Each entry gets a different even second, 9, 11, 13 and so on; DOS time keeps seconds in
        // steps of two.
        e.dos_time = DosDateTime(2020, 5, 6, 7, 8, 9 + 2 * int(entries.size()));
        entries.push_back(e);
    }
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteZip(dir.path() / "e.zip", entries, PackOptions(), &error)) << error;
    const std::string zip = test::ReadFile(dir.path() / "e.zip");
    const std::vector<ReadEntry> read = ReadArchive(zip, 0, ZEPHRA_ARCHIVE_PASSWORD);
    ExpectSameContents(entries, read);
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(cases[i].method, read[i].method) << i;
        EXPECT_EQ(cases[i].flags, read[i].flags) << i;
        if (cases[i].descriptor != DataDescriptor::kNone) {
            // data_end points just past the stored data, where a descriptor with a signature
            // starts with 0x08074b50.
            EXPECT_EQ(cases[i].descriptor == DataDescriptor::kWithSignature, Le32(zip, read[i].data_end) == 0x08074b50)
                << i;
        }
    }

    std::string out;
    // The password macro joins the command by literal concatenation; both tools must exit with
    // status 0.
    EXPECT_EQ(0, test::Shell("unzip -tq -P " ZEPHRA_ARCHIVE_PASSWORD " " + test::Quote(dir.path() / "e.zip"), &out))
        << out;
    EXPECT_EQ(0, test::Shell("7z t -p" ZEPHRA_ARCHIVE_PASSWORD " " + test::Quote(dir.path() / "e.zip"), &out)) << out;
}

// The installer's reader takes every package the packer writes: at the trailer's base offset or deriving it
// (trailer 0), and as a bare archive; every entry comes out with its bytes, in the order written.
TEST(Packer, ZipReaderExtractsWhatThePackerWrote) {
    std::vector<PackEntry> entries = MixedEntries();
    // Adds a stored, unencrypted entry and a descriptor without signature to the mixed entries.
    entries.push_back(DataEntry("clear/stored.txt", GameLikeText(400 * 1024, 5)));
    entries.back().method = 0;
    entries.back().encrypt = 0;
    entries.push_back(DataEntry("descriptor.dat", GameLikeText(300 * 1024, 6)));
    entries.back().descriptor = DataDescriptor::kWithoutSignature;
    struct Case {
        const char* what;
        bool package, trailer_zero;
    };
    const Case cases[] = {{"package", true, false}, {"package, trailer 0", true, true}, {"bare archive", false, false}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::filesystem::path file = dir.path() / "p.pkg";
        PackOptions o;
        o.trailer_zero = c.trailer_zero;
        std::string error;
        ASSERT_TRUE(c.package ? WritePackage(file, kStrings, entries, o, &error) : WriteZip(file, entries, o, &error))
            << error;
        const std::string bytes = test::ReadFile(file);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        // With trailer_zero the trailer holds 0, so the reader is given base 0 and must derive the
        // start itself; a bare archive starts at 0.
        const uint32_t base = c.package ? ReadTrailerBaseOffset(p + ImageEndOffset(p, bytes.size())) : 0;

        CZipArchive zip;
        try {
            // The base is set before Open, since Open reads the directory at offsets shifted by
            // it.
            zip.SetBytesBeforeZip(base);
            zip.Open(file.string().c_str());
            zip.SetPassword(ZEPHRA_ARCHIVE_PASSWORD);
            ASSERT_EQ(entries.size(), zip.GetCount()) << c.what;
            for (uint16_t i = 0; i < zip.GetCount(); ++i) {
                CZipFileHeader h;
                zip.GetFileInfo(h, i);
                std::string name = entries[i].name;
                // The reader reports names with backslashes.
                std::replace(name.begin(), name.end(), '/', '\\');
                EXPECT_EQ(name, h.GetFileName()) << c.what;
                EXPECT_EQ(entries[i].directory, h.IsDirectory()) << c.what << " " << name;
                zip.ExtractFile(i, (dir.path() / "out").string().c_str());
                // Directories are checked only through IsDirectory; their extraction is not
                // compared.
                if (!entries[i].directory) {
                    EXPECT_TRUE(test::ReadFile(dir.path() / "out" / entries[i].name) == entries[i].data)
                        << c.what << " " << name;
                }
            }
            zip.Close();
        } catch (const CZipException& x) {
            ADD_FAILURE() << c.what << ": CZipException " << x.m_iCause;
        }
    }
}

TEST(Packer, DosDateTime) {
    struct Case {
        int y, mo, d, h, mi, s;
        uint32_t expected;
    };
    // Date in the high half: (year - 1980) << 9 | month << 5 | day; time in the low half: hour <<
    // 11 | minute << 5 | second / 2. For 2024-01-01 12:00:01 that is 44 << 9 | 32 | 1 = 0x5821 and
    // 12 << 11 | 0 = 0x6000. Years before 1980 give the first value and years after 2107 give the
    // last.
    const Case cases[] = {
        {1980, 1, 1, 0, 0, 0, 0x00210000},      {2024, 1, 1, 12, 0, 1, 0x58216000},  // odd seconds round down
        {2107, 12, 31, 23, 59, 58, 0xFF9FBF7D}, {1970, 6, 1, 10, 0, 0, 0x00210000},  // before DOS time began
        {2200, 1, 1, 0, 0, 0, 0xFF9FBF7D},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, DosDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.y;
}

// The real limit of the count: 65,534 entries fit the end record, 65,535 take the Zip64 end record, which the
// installer's reader takes.
TEST(Packer, Zip64FromTheCountOf65535) {
    PackOptions o;
    o.level = 0;
    o.encrypt = false;
    // Every entry has the same name "x"; the writer is expected to accept duplicates.
    std::vector<PackEntry> many(65534, DataEntry("x", ""));
    std::string zip, error;
    ASSERT_TRUE(WriteZipToMemory(many, o, &zip, &error)) << error;
    // The end record's total entry count sits 10 bytes in.
    EXPECT_EQ(65534u, Le16(zip, zip.size() - 22 + 10));
    // A Zip64 locator would lie in the 20 bytes before the end record.
    EXPECT_NE(0x07064b50u, Le32(zip, zip.size() - 22 - 20)) << "no Zip64 locator";

    many.push_back(DataEntry("x", ""));
    TempDir dir;
    ASSERT_TRUE(WriteZip(dir.path() / "many.zip", many, o, &error)) << error;
    zip = test::ReadFile(dir.path() / "many.zip");
    // 0xFFFF in the classic count is the marker that sends readers to the Zip64 end record.
    EXPECT_EQ(0xFFFFu, Le16(zip, zip.size() - 22 + 10));
    ASSERT_EQ(0x07064b50u, Le32(zip, zip.size() - 22 - 20)) << "the Zip64 locator";
    // The Zip64 end record is 56 bytes long, right before the locator, and holds its total entry
    // count 32 bytes in.
    EXPECT_EQ(65535u, Le32(zip, zip.size() - 22 - 20 - 56 + 32)) << "the Zip64 end record's count";
    CZipArchive reader;
    try {
        reader.Open((dir.path() / "many.zip").string().c_str());
        EXPECT_EQ(65535u, reader.GetCount());
    } catch (const CZipException& x) {
        ADD_FAILURE() << x.what();
    }
}

TEST(Packer, FailuresLeaveNoPartialFileAndKeepThePreviousOne) {
    TempDir dir;
    const std::filesystem::path out = dir.path() / "p.pkg";
    test::WriteTreeFile(out, "previous");
    // 3 MiB of noise, more than the 1 MiB file size limit set in the child.
    test::WriteTreeFile(dir.path() / "big", Noise(3 << 20, 3));
    std::string error;

    // A missing source fails the write, and the error must name the missing path.
    EXPECT_FALSE(WritePackage(out, kStrings, {FileEntry("a", dir.path() / "missing")}, PackOptions(), &error));
    EXPECT_NE(std::string::npos, error.find("missing")) << error;
    EXPECT_FALSE(WritePackage(dir.path() / "no/such/dir/p.pkg", kStrings, {}, PackOptions(), &error));
    EXPECT_NE(std::string::npos, error.find("no/such/dir")) << error;

    // A full disk, as a file size limit: the write fails (EFBIG) instead of the process being stopped.
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        // Without ignoring SIGXFSZ, passing the size limit would kill the child instead of making
        // the write fail.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string e;
        const bool ok = WritePackage(out, kStrings, {FileEntry("big", dir.path() / "big")}, PackOptions(), &e);
        // _exit leaves the child without running the test framework's exit handlers; status 0
        // means the write failed and its error names p.pkg.
        _exit(!ok && e.find("p.pkg") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write failure is reported";

    // All three failures must leave the earlier file intact, and the folder holds only p.pkg and
    // big, with no temporary file.
    EXPECT_EQ("previous", test::ReadFile(out));
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir.path()), {})) << "no partial file is left";
}

}  // namespace
}  // namespace zephra
