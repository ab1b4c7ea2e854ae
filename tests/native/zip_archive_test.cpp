// Opening archives and checking entries, all in memory: where the archive lies, what is refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/zip_writer.h"
#include "zip/zip_archive.h"

namespace {

using ziptest::Archive;
using ziptest::Entry;

// Opens `bytes` (kept alive by the caller) and returns the cause code of the failure, or 0.
int OpenCause(CZipArchive& archive, const std::string& bytes, uint32_t base = 0) {
    // The base is set before opening because opening locates the directory with it; a base of 0
    // lets the archive derive the offset itself.
    archive.SetBytesBeforeZip(base);
    try {
        archive.OpenFromMemory(bytes.data(), bytes.size());
        // The password is set only after a successful open, so every archive these helpers open
        // can test the encrypted entries of TwoFiles without more setup.
        archive.SetPassword("quillbrook");
    } catch (const CZipException& e) {
        // Only CZipException is caught; any other exception escapes and fails the test.
        return e.m_iCause;
    }
    return 0;
}

// Tests every entry; the cause of the first failure, or 0.
int TestAllCause(CZipArchive& archive) {
    // The first throwing entry ends the loop, so entries behind it are never tested.
    try {
        for (uint16_t i = 0; i < archive.GetCount(); ++i)
            archive.TestFile(i);
    } catch (const CZipException& e) {
        return e.m_iCause;
    }
    return 0;
}

std::vector<std::string> Names(const CZipArchive& archive) {
    // One header object is reused for every index; GetFileInfo overwrites it each time.
    std::vector<std::string> names;
    CZipFileHeader h;
    for (uint16_t i = 0; i < archive.GetCount(); ++i) {
        archive.GetFileInfo(h, i);
        names.push_back(h.GetFileName());
    }
    return names;
}

Archive TwoFiles() {
    Archive a;
    // A 5000-byte run of one letter and 20000 bytes of game-like data, both encrypted, so every
    // test built on this fixture also exercises decryption.
    a.entries = {{"a.txt", std::string(5000, 'a')}, {"b.dat", ziptest::GameLikeData(20000, 7)}};
    for (Entry& e : a.entries)
        e.encrypt = true;
    return a;
}

TEST(ZipOpen, FindsTheArchiveAtItsBaseOffset) {
    struct Case {
        const char* what;
        bool offsetsFromFileStart;
        uint32_t base;
        int cause;
    } cases[] = {
        {"base 0, offsets from the archive: derived", false, 0, 0},
        {"exact base", false, 100, 0},
        {"base 0, offsets from the file's start: derived as 0", true, 0, 0},
        {"exact base but offsets from the file's start", true, 100, CZipException::badZipFile},
        {"wrong base", false, 60, CZipException::badZipFile},
    };
    for (const Case& c : cases) {
        Archive a = TwoFiles();
        // 100 bytes stand before the archive, so its first local header lies 100 bytes into the
        // buffer.
        a.prefix = std::string(100, 'M');
        // Chooses whether the written offsets count from the buffer's start (prefix included) or
        // from the archive's start. Counted from the buffer, base 100 adds the prefix a second
        // time and misses every record; base 60 misses by 40.
        a.offsetsFromFileStart = c.offsetsFromFileStart;
        std::string bytes = a.Build();
        CZipArchive archive;
        int cause = OpenCause(archive, bytes, c.base);
        // Entries are read only when the open succeeded, so a base that opens but points the local
        // headers wrong still fails here.
        if (cause == 0)
            cause = TestAllCause(archive);
        EXPECT_EQ(c.cause, cause) << c.what;
        if (c.cause == 0) {
            EXPECT_EQ((std::vector<std::string>{"a.txt", "b.dat"}), Names(archive)) << c.what;
        }
    }
}

TEST(ZipOpen, IndexesFollowTheDataAndNamesUseBackslashes) {
    Archive a;
    a.entries = {{"data/a.txt", "first"}, {"data/sub/b.txt", "second"}, {"c.txt", "third"}};
    // The central directory lists the records in reverse, yet Names must return them in data order
    // with '/' turned into '\\'.
    a.centralOrder = {2, 1, 0};
    std::string bytes = a.Build();
    CZipArchive archive;
    ASSERT_EQ(0, OpenCause(archive, bytes));
    EXPECT_EQ((std::vector<std::string>{"data\\a.txt", "data\\sub\\b.txt", "c.txt"}), Names(archive));
}

TEST(ZipOpen, EndRecordSearchCoversTheLongestCommentOnly) {
    struct Case {
        size_t comment;
        // The end record is 22 bytes and its comment at most 65535, so the record can begin at
        // most 65557 bytes before the end. With 65536 trailing bytes it begins 65558 before the
        // end and is out of reach.
        size_t trailing;  // bytes behind the end record that its comment does not count
        int cause;
    } cases[] = {
        {65535, 0, 0},
        {0, 65535, 0},  // the record starts exactly 65,557 bytes before the end
        {0, 65536, CZipException::cdirNotFound},
    };
    for (const Case& c : cases) {
        Archive a = TwoFiles();
        a.comment = std::string(c.comment, 'c');
        // Trailing bytes go after the built archive, so the end record's comment length does not
        // cover them.
        std::string bytes = a.Build() + std::string(c.trailing, 't');
        CZipArchive archive;
        EXPECT_EQ(c.cause, OpenCause(archive, bytes)) << c.comment << " " << c.trailing;
    }
}

TEST(ZipOpen, SignatureWhoseCommentRunsPastTheEndIsNotTheRecord) {
    Archive a = TwoFiles();
    // A comment that ends in what looks like an end record claiming a comment longer than the file has.
    a.comment = std::string("PK\x05\x06", 4) + std::string(16, '\0') + std::string("\xff\x00", 2);
    std::string bytes = a.Build();
    CZipArchive archive;
    EXPECT_EQ(0, OpenCause(archive, bytes));
    // Two entries show the real end record was used, not the zero counts of the fake.
    EXPECT_EQ(2, archive.GetCount());
}

// Patches the little-endian field of `size` bytes at `at` in an archive of TwoFiles.
using Patch = std::function<void(std::string&, const ziptest::Layout&)>;
// Writes value low byte first; bits above size * 8 are dropped, e.g. Put(b, at, 0xFFFF, 2) writes
// FF FF. The caller keeps at + size within bytes.
void Put(std::string& bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

TEST(ZipOpen, RefusesSplitAndInconsistentArchives) {
    // Patches use end-record fields at +4 (disk), +8 and +10 (entry counts), +12 (directory size),
    // +16 (directory offset), and central-record fields at +8 (flags), +10 (method), +24
    // (uncompressed size), +42 (local header offset).
    struct Case {
        const char* what;
        Patch patch;
        int cause;
    } cases[] = {
        {"entry count 0xFFFF without a Zip64 locator",
         [](std::string& b, const ziptest::Layout& l) { Put(b, l.endOffset + 10, 0xFFFF, 2); },
         CZipException::badZipFile},
        {"central offset 0xFFFFFFFF without a Zip64 locator",
         [](std::string& b, const ziptest::Layout& l) { Put(b, l.endOffset + 16, 0xFFFFFFFF, 4); },
         CZipException::badZipFile},
        {"Zip64 locator pointing at no Zip64 end record",
         [](std::string& b, const ziptest::Layout& l) {
             // Twenty bytes go in just before the end record, which moves twenty bytes later; the
             // zero fields point the locator at offset 0, where a local header lies.
             b.insert(l.endOffset, std::string("PK\x06\x07", 4) + std::string(16, '\0'));
         },
         CZipException::badZipFile},
        {"entry size 0xFFFFFFFF without a Zip64 field",
         [](std::string& b, const ziptest::Layout& l) { Put(b, l.centralOffset + 24, 0xFFFFFFFF, 4); },
         CZipException::badZipFile},
        {"second disk", [](std::string& b, const ziptest::Layout& l) { Put(b, l.endOffset + 4, 1, 2); },
         CZipException::unsupported},
        {"more entries counted than recorded",
         [](std::string& b, const ziptest::Layout& l) {
             // Both count fields must say 3 while the directory holds only two records.
             Put(b, l.endOffset + 8, 3, 2);
             Put(b, l.endOffset + 10, 3, 2);
         },
         CZipException::badZipFile},
        {"more records than counted",
         [](std::string& b, const ziptest::Layout& l) {
             // Both counts drop to 1 while the directory still holds two records.
             Put(b, l.endOffset + 8, 1, 2);
             Put(b, l.endOffset + 10, 1, 2);
         },
         CZipException::badZipFile},
        {"bytes behind the last record within the directory's size",
         [](std::string& b, const ziptest::Layout& l) {
             // A lone central signature goes after the last record and shifts the end record by 4,
             // hence the size field at endOffset + 4 + 12. The size grows by those 4 bytes to
             // cover them.
             b.insert(l.endOffset, "PK\x01\x02", 4);
             Put(b, l.endOffset + 4 + 12, static_cast<uint32_t>(l.endOffset - l.centralOffset + 4), 4);
         },
         CZipException::badZipFile},
        {"central directory running into the end record",
         [](std::string& b, const ziptest::Layout& l) {
             // Size one larger and offset one smaller: offset + size still equals endOffset, but
             // the directory's claimed start lies one byte before the first record.
             Put(b, l.endOffset + 12, static_cast<uint32_t>(l.endOffset - l.centralOffset + 1), 4);
             Put(b, l.endOffset + 16, static_cast<uint32_t>(l.centralOffset - 1), 4);
         },
         CZipException::badZipFile},
        {"two entries at one local header",
         [](std::string& b, const ziptest::Layout& l) {
             // 46 fixed bytes plus the 5-byte name "a.txt" reach the second record, given the
             // first has no extra field or comment.
             size_t second = l.centralOffset + 46 + 5;  // behind the first record and its name
             // The second record now names offset 0, the first entry's local header, since
             // TwoFiles has no prefix.
             Put(b, second + 42, 0, 4);
         },
         CZipException::badZipFile},
        {"central record signature damaged",
         [](std::string& b, const ziptest::Layout& l) { b[l.centralOffset + 2] = 9; }, CZipException::badZipFile},
    };
    for (const Case& c : cases) {
        ziptest::Layout layout;
        // Each case patches a freshly built archive, so one case's change never leaks into the
        // next.
        std::string bytes = TwoFiles().Build(&layout);
        c.patch(bytes, layout);
        CZipArchive archive;
        EXPECT_EQ(c.cause, OpenCause(archive, bytes)) << c.what;
        // A refused open must leave the archive closed, not half-open.
        EXPECT_TRUE(archive.IsClosed()) << c.what;
    }
}

// Three records whose directory size covers all three, but a count of two: other readers list the third
// file, so reading two would leave it silently uninstalled. The archive is refused, saying why.
TEST(ZipOpen, RecordsMustFillTheCentralDirectoryExactly) {
    Archive a;
    a.entries = {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}};
    ziptest::Layout layout;
    std::string bytes = a.Build(&layout);
    // Both count fields say 2 while the directory size still spans three records.
    Put(bytes, layout.endOffset + 8, 2, 2);
    Put(bytes, layout.endOffset + 10, 2, 2);
    CZipArchive archive;
    try {
        archive.OpenFromMemory(bytes.data(), bytes.size());
        ADD_FAILURE() << "opened with " << archive.GetCount() << " entries";
    } catch (const CZipException& e) {
        EXPECT_EQ(CZipException::badZipFile, e.m_iCause);
        EXPECT_EQ("the central directory holds more than the 2 records that the end record counts", e.m_szDetail);
        // The detail must also appear in what(), so a caller that logs only what() still sees the
        // reason.
        EXPECT_NE(std::string::npos, std::string(e.what()).find(e.m_szDetail));
    }
    // Checked outside the try, so it holds whether the open threw or not.
    EXPECT_TRUE(archive.IsClosed());
}

TEST(ZipEntries, LocalHeaderAndDescriptorMustAgreeWithTheCentralRecord) {
    struct Case {
        const char* what;
        bool descriptor;
        bool signature;
        Patch patch;
        int cause;
    } cases[] = {
        {"descriptor with signature", true, true, nullptr, 0},
        {"descriptor without signature", true, false, nullptr, 0},
        {"local method differs", false, true,
         [](std::string& b, const ziptest::Layout& l) { b[l.localOffsets[0] + 8] = 0; }, CZipException::badZipFile},
        {"local flags differ", false, true,
         [](std::string& b, const ziptest::Layout& l) { b[l.localOffsets[0] + 6] ^= 0x2; }, CZipException::badZipFile},
        {"local CRC differs", false, true,
         [](std::string& b, const ziptest::Layout& l) { b[l.localOffsets[0] + 14] ^= 1; }, CZipException::badZipFile},
        {"local size differs", false, true,
         [](std::string& b, const ziptest::Layout& l) { b[l.localOffsets[0] + 22] ^= 1; }, CZipException::badZipFile},
        {"local signature damaged", false, true,
         [](std::string& b, const ziptest::Layout& l) { b[l.localOffsets[0] + 3] = 9; }, CZipException::badZipFile},
        {"descriptor CRC differs", true, true,
         [](std::string& b, const ziptest::Layout& l) { b[l.localOffsets[1] - 12] ^= 1; }, CZipException::badZipFile},
        {"compression method 12", false, true,
         [](std::string& b, const ziptest::Layout& l) {
             // Local and central method are set alike, so the entry passes the agreement check and
             // reaches the unsupported-method refusal.
             b[l.localOffsets[0] + 8] = 12;
             b[l.centralOffset + 10] = 12;
         },
         CZipException::unsupported},
        {"strong encryption", false, true,
         [](std::string& b, const ziptest::Layout& l) {
             // Flag bit 0x40 is set in both the local and the central record, again so only the
             // strong-encryption check can refuse it.
             b[l.localOffsets[0] + 6] |= 0x40;
             b[l.centralOffset + 8] |= 0x40;
         },
         CZipException::unsupported},
    };
    for (const Case& c : cases) {
        Archive a = TwoFiles();
        for (Entry& e : a.entries) {
            e.descriptor = c.descriptor;
            e.descriptorSignature = c.signature;
        }
        ziptest::Layout layout;
        std::string bytes = a.Build(&layout);
        // The two descriptor cases have no patch and serve as controls that must read cleanly.
        if (c.patch)
            c.patch(bytes, layout);
        CZipArchive archive;
        // Every case must open: these mismatches surface only when an entry is read, not when the
        // directory is loaded.
        ASSERT_EQ(0, OpenCause(archive, bytes)) << c.what;
        EXPECT_EQ(c.cause, TestAllCause(archive)) << c.what;
    }
}

TEST(ZipEntries, DataFaultsAreRefused) {
    struct Case {
        const char* what;
        int method;
        Patch patch;
        int cause;
    } cases[] = {
        {"stored data changed", 0,
         [](std::string& b, const ziptest::Layout& l) { b[l.localOffsets[0] + 30 + 5 + 9] ^= 1; },
         CZipException::badCrc},
        {"deflated data inflate beyond the declared size", 8,
         [](std::string& b, const ziptest::Layout& l) {
             // Declaring 4999 while 5000 bytes inflate: the extra byte must raise tooBigSize, not
             // be cut off.
             Put(b, l.localOffsets[0] + 22, 4999, 4);
             Put(b, l.centralOffset + 24, 4999, 4);
         },
         CZipException::tooBigSize},
        {"declared size beyond the data", 8,
         [](std::string& b, const ziptest::Layout& l) {
             // 0xFFFFFFF0 is below the 0xFFFFFFFF Zip64 marker, so it is read as a real size the
             // data cannot supply.
             Put(b, l.localOffsets[0] + 22, 0xFFFFFFF0, 4);
             Put(b, l.centralOffset + 24, 0xFFFFFFF0, 4);
         },
         CZipException::badZipFile},
        {"packed size reaching into the next entry", 8,
         [](std::string& b, const ziptest::Layout& l) {
             // The distance between the two local headers, less header and name, is the first
             // entry's packed data; one more reaches a byte into the second header.
             uint32_t packed = static_cast<uint32_t>(l.localOffsets[1] - l.localOffsets[0] - 30 - 5 + 1);
             Put(b, l.localOffsets[0] + 18, packed, 4);
             Put(b, l.centralOffset + 20, packed, 4);
         },
         CZipException::badZipFile},
        {"deflate stream damaged", 8,
         [](std::string& b, const ziptest::Layout& l) { b[l.localOffsets[0] + 30 + 5] = '\xff'; },
         CZipException::badZipFile},
    };
    for (const Case& c : cases) {
        Archive a;
        // The third member is the compression method: 0 stores, 8 deflates.
        a.entries = {{"a.txt", std::string(5000, 'a'), c.method}, {"b.txt", "bbb", 0}};
        ziptest::Layout layout;
        std::string bytes = a.Build(&layout);
        c.patch(bytes, layout);
        CZipArchive archive;
        ASSERT_EQ(0, OpenCause(archive, bytes)) << c.what;
        EXPECT_EQ(c.cause, TestAllCause(archive)) << c.what;
    }
}

// Output bytes that zlib still owes when it has pulled the last byte of data's Deflate stream, asked for one
// byte at a time: the rest of the last match, whose end-of-block code already lies in the bits it holds.
size_t OwedAfterTheLastByte(const std::string& data) {
    std::string packed = Archive::Deflate(data);
    z_stream zs = {};
    // A negative window size selects raw Deflate with no zlib header or trailer.
    inflateInit2(&zs, -MAX_WBITS);
    zs.next_in = reinterpret_cast<Bytef*>(&packed[0]);
    zs.avail_in = static_cast<uInt>(packed.size());
    size_t produced = 0;
    unsigned char byte;
    int result = Z_OK;
    // Output is asked for one byte per call; the loop stops when all input is consumed or inflate
    // returns anything but Z_OK, such as Z_STREAM_END.
    while (zs.avail_in > 0 && result == Z_OK) {
        zs.next_out = &byte;
        zs.avail_out = 1;
        result = inflate(&zs, Z_NO_FLUSH);
        produced += 1 - zs.avail_out;
    }
    inflateEnd(&zs);
    // Z_OK with no input left means zlib still owes output from held bits; reaching the stream's
    // end first gives 0.
    return result == Z_OK ? data.size() - produced : 0;
}

// A stream whose last byte completes both its last match and the end-of-block code: once zlib has pulled that
// byte, the input is used up while output is still owed, and zlib finishes from the bits it holds. Wherever
// the buffer size cuts the output, with or without a data descriptor, in the clear or encrypted, it reads.
TEST(ZipEntries, StreamWhoseLastBitsAreHeldReadsInEveryChunking) {
    const std::string run(380, 'a');
    // More than 100 bytes owed after the last input byte proves this 380-byte run still exercises
    // the held-bits path.
    ASSERT_GT(OwedAfterTheLastByte(run), 100u) << "the fixture no longer ends in held bits";
    for (bool descriptor : {false, true}) {
        for (bool encrypt : {false, true}) {
            Archive a;
            a.entries = {{"run.txt", run}};
            a.entries[0].descriptor = descriptor;
            a.entries[0].encrypt = encrypt;
            std::string bytes = a.Build();
            CZipArchive archive;
            ASSERT_EQ(0, OpenCause(archive, bytes));
            // Every buffer size from 1 to one past the data's length, so each possible cut of the
            // output is tried.
            for (uint32_t buffer = 1; buffer <= run.size() + 1; ++buffer) {
                int cause = 0;
                try {
                    archive.TestFile(0, buffer);
                } catch (const CZipException& e) {
                    cause = e.m_iCause;
                }
                ASSERT_EQ(0, cause) << "buffer " << buffer << " descriptor " << descriptor << " encrypt " << encrypt;
            }
        }
    }

    // The kind a streaming writer made in the field: 262,304 bytes from a few hundred, read in 64 KB chunks.
    Archive big;
    big.entries = {{"streamed.bin", std::string(262304, '\0')}};
    big.entries[0].descriptor = true;
    big.entries[0].descriptorSignature = false;
    std::string bytes = big.Build();
    CZipArchive archive;
    ASSERT_EQ(0, OpenCause(archive, bytes));
    // Read with the default buffer size, since TestAllCause passes none.
    EXPECT_EQ(0, TestAllCause(archive));
}

TEST(ZipEntries, PasswordRules) {
    Archive a = TwoFiles();
    // The added third entry is not encrypted, so the archive mixes encrypted and clear entries.
    a.entries.push_back({"clear.txt", "in the clear"});
    std::string encrypted = a.Build();
    Archive clear;
    clear.entries = {{"x.txt", "plain"}, {"y.txt", std::string(3000, 'y'), 0}};
    std::string allClear = clear.Build();

    CZipArchive archive;
    ASSERT_EQ(0, OpenCause(archive, allClear));
    EXPECT_EQ(0, TestAllCause(archive)) << "clear entries ignore the password";
    // Closing first lets the same object open the second archive.
    archive.Close();

    ASSERT_EQ(0, OpenCause(archive, encrypted));
    // A password differing only in its last letter must still fail the check.
    archive.SetPassword("quillbrooj");
    EXPECT_EQ(CZipException::badPassword, TestAllCause(archive));
    // No password at all is refused the same way for encrypted entries.
    archive.SetPassword(nullptr);
    EXPECT_EQ(CZipException::badPassword, TestAllCause(archive));
    archive.SetPassword("quillbrook");
    EXPECT_EQ(0, TestAllCause(archive));

    // About one wrong password in 256 passes the check byte; its data must still fail.
    int passed = 0;
    // At about one in 256, 4000 tries expect some 15 passes; stopping after three keeps the loop
    // short. The passwords are fixed, so every run gives the same outcome.
    for (int i = 0; i < 4000 && passed < 3; ++i) {
        std::string wrong = "wrong" + std::to_string(i);
        archive.SetPassword(wrong.c_str());
        int cause = 0;
        try {
            // Entry 1 is the 20000-byte game-like entry, whose garbled decryption must fail in the
            // stream, the CRC or the size.
            archive.TestFile(1);
        } catch (const CZipException& e) {
            cause = e.m_iCause;
        }
        if (cause == CZipException::badPassword)
            continue;
        ++passed;
        // A wrong key that slips past the check byte must still fail on the stream, the CRC or the
        // size, never succeed.
        EXPECT_TRUE(cause == CZipException::badZipFile || cause == CZipException::badCrc ||
                    cause == CZipException::tooBigSize)
            << wrong << " gave " << cause;
    }
    // At least one wrong password must have slipped past the check byte, or the data-stage
    // assertions above never ran.
    EXPECT_GT(passed, 0);
}

TEST(ZipEntries, DirectoryByHostAttributesOrTrailingSeparator) {
    struct Case {
        // Host values as the case comments name them: 0 MS-DOS, 3 Unix, 6 OS/2, 7 Macintosh, 10
        // NTFS, 11 unknown.
        uint8_t host;
        // For Unix-style hosts the mode sits in the upper 16 bits, hence the << 16.
        uint32_t external;
        const char* name;
        bool directory;
    } cases[] = {
        {0, 0x10, "dir", true},   // MS-DOS directory attribute
        {0, 0x20, "dir/", true},  // attributes say file: a name ending in a separator is a directory all the same
        {0, 0, "dir/", true},     // no attributes: the separator counts
        {0, 0, "dir\\", true},
        {3, 040755u << 16, "dir", true},  // Unix mode S_IFDIR
        {3, 0100644u << 16, "dir/", true},
        {3, 0755u << 16, "dir2/", true},  // permission bits without type bits, as some Unix writers store them
        {3, 0755u << 16, "file", false},
        {3, 0x10, "dir", true},           // Unix host that stored MS-DOS attributes only
        {6, 0x10, "dir", true},           // OS/2
        {7, 040755u << 16, "dir", true},  // Macintosh
        {10, 0x10, "dir", true},          // NTFS
        {10, 0x20, "file", false},
        {11, 0x10, "dir", false},  // unknown host: attributes mean nothing
        {11, 0x20, "dir/", true},
    };
    Archive a;
    for (const Case& c : cases) {
        // Every entry is empty and stored, so only host, attributes and name decide.
        Entry e{c.name, ""};
        e.host = c.host;
        e.external = c.external;
        e.method = 0;
        a.entries.push_back(e);
    }
    std::string bytes = a.Build();
    CZipArchive archive;
    ASSERT_EQ(0, OpenCause(archive, bytes));
    CZipFileHeader h;
    for (size_t i = 0; i < a.entries.size(); ++i) {
        // Index i matches cases[i] because indexes follow data order, as
        // IndexesFollowTheDataAndNamesUseBackslashes shows.
        archive.GetFileInfo(h, static_cast<uint16_t>(i));
        EXPECT_EQ(cases[i].directory, h.IsDirectory()) << int(cases[i].host) << " " << cases[i].name;
    }
}

TEST(ZipEntries, MsDosNamesAreConvertedFromTheOemCodePage) {
    Archive a;
    a.entries = {{"caf\x82.txt", "x"}, {"caf\x82.bin", "y"}};
    // Only the first entry, left at the default host, is converted; the host-3 name keeps its raw
    // bytes.
    a.entries[1].host = 3;  // a Unix name keeps its bytes
    std::string bytes = a.Build();
    CZipArchive archive;
    ASSERT_EQ(0, OpenCause(archive, bytes));
    // Only the first name changes: its single byte becomes a two-byte sequence, while the host-3
    // name keeps the byte as stored.
    EXPECT_EQ((std::vector<std::string>{"caf\xc3\xa9.txt", "caf\x82.bin"}), Names(archive));
}

}  // namespace
