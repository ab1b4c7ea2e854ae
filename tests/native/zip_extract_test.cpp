// Extracting to disk: targets, parents, times and modes, callbacks and stops, hostile names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ansi_chars.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"
#include "zip/zip_archive.h"
#include "zip/zip_source.h"

namespace {

namespace fs = std::filesystem;
using ziptest::Archive;
using ziptest::Entry;

// Records what the archive tells its callback; says stop at chunk number `stopAt` (1-based).
struct Recorder : CZipActionCallback {
    std::vector<std::string> events;
    std::vector<uint32_t> chunks;
    size_t stopAt = 0;

    void Init(const char* inZip, const char* external) override {
        CZipActionCallback::Init(inZip, external);
        events.push_back("Init " + std::to_string(m_iType) + " " + m_szFileInZip);
    }
    void SetTotal(uint64_t total) override {
        CZipActionCallback::SetTotal(total);
        events.push_back("SetTotal " + std::to_string(total));
    }
    void CallbackEnd() override { events.push_back("End"); }
    bool Callback(uint32_t chunk) override {
        chunks.push_back(chunk);
        return chunks.size() != stopAt;
    }
};

struct Opened {
    std::string bytes;
    CZipArchive archive;
    explicit Opened(const Archive& a) : bytes(a.Build()) {
        archive.OpenFromMemory(bytes.data(), bytes.size());
        archive.SetPassword("quillbrook");
    }
};

time_t DosToTime(uint16_t date, uint16_t time) {
    struct tm t = {};
    t.tm_year = 80 + (date >> 9);
    t.tm_mon = ((date >> 5) & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 63;
    t.tm_sec = (time & 31) * 2;
    t.tm_isdst = -1;
    return mktime(&t);
}

TEST(ZipExtract, CreatesParentsAndAppliesTimeAndAttributes) {
    Archive a;
    a.entries = {{"data/sub/tool.bin", ziptest::GameLikeData(70000, 1)},
                 {"readme.txt", "read me"},
                 {"docs/", ""},
                 {"locked.txt", "read only"},
                 {"badtime.txt", "no valid time"}};
    a.entries[0].host = 3;
    a.entries[0].external = 0100755u << 16;
    a.entries[0].encrypt = true;
    a.entries[1].time = 0x7BDD;  // 15:30:58
    a.entries[2].external = 0x10;
    a.entries[3].external = 0x21;  // MS-DOS read-only + archive
    a.entries[4].time = 0x7BDE;    // 15:30:60: no time to set, so the call says false
    Opened o(a);
    ziptest::TempDir tmp;
    const std::string install = (tmp.path() / "games" / "install").string();
    for (uint16_t i = 0; i < 4; ++i)
        EXPECT_TRUE(o.archive.ExtractFile(i, install.c_str())) << i;
    EXPECT_FALSE(o.archive.ExtractFile(4, install.c_str()));
    EXPECT_EQ("no valid time", ziptest::ReadFile(install + "/badtime.txt"));

    EXPECT_EQ(a.entries[0].data, ziptest::ReadFile(install + "/data/sub/tool.bin"));
    EXPECT_EQ("read me", ziptest::ReadFile(install + "/readme.txt"));
    EXPECT_TRUE(fs::is_directory(install + "/docs"));
    struct stat st;
    ASSERT_EQ(0, stat((install + "/data/sub/tool.bin").c_str(), &st));
    EXPECT_EQ(0755u, st.st_mode & 0777);
    ASSERT_EQ(0, stat((install + "/readme.txt").c_str(), &st));
    EXPECT_EQ(DosToTime(a.entries[1].date, a.entries[1].time), st.st_mtime);
    ASSERT_EQ(0, stat((install + "/locked.txt").c_str(), &st));
    EXPECT_EQ(0u, st.st_mode & 0222);
}

// A Unix writer that stores a directory entry with its permission bits and no type bits: the entry is still a
// directory, so the file below it has its folder rather than an empty file in the way.
TEST(ZipExtract, TrailingSlashEntryWithoutTypeBitsIsADirectory) {
    Archive a;
    a.entries = {{"dir2/", "", 0}, {"dir2/inside.txt", "below the directory"}};
    for (Entry& e : a.entries) {
        e.host = 3;
        e.external = 0755u << 16;
    }
    Opened o(a);
    ziptest::TempDir tmp;
    for (uint16_t i = 0; i < o.archive.GetCount(); ++i)
        EXPECT_TRUE(o.archive.ExtractFile(i, tmp.str().c_str())) << i;
    EXPECT_TRUE(fs::is_directory(tmp.path() / "dir2"));
    EXPECT_EQ("below the directory", ziptest::ReadFile(tmp.path() / "dir2" / "inside.txt"));
}

TEST(ZipExtract, OverwritesAFileButRefusesAReadOnlyOne) {
    Archive a;
    a.entries = {{"a.txt", "new"}, {"b.txt", "new"}};
    Opened o(a);
    ziptest::TempDir tmp;
    ziptest::WriteFile(tmp.path() / "a.txt", "an older and longer text");
    ziptest::WriteFile(tmp.path() / "b.txt", "kept");
    fs::permissions(tmp.path() / "b.txt", fs::perms::owner_read | fs::perms::group_read);

    EXPECT_TRUE(o.archive.ExtractFile(0, tmp.str().c_str()));
    EXPECT_EQ("new", ziptest::ReadFile(tmp.path() / "a.txt"));
    try {
        o.archive.ExtractFile(1, tmp.str().c_str());
        ADD_FAILURE() << "read-only target overwritten";
    } catch (const CZipException& e) {
        EXPECT_EQ(CZipException::fileError, e.m_iCause);
        EXPECT_EQ((tmp.path() / "b.txt").string(), e.m_szFileName);
    }
    EXPECT_EQ("kept", ziptest::ReadFile(tmp.path() / "b.txt"));
}

TEST(ZipExtract, CallbackSeesEveryChunkWithinTheBuffer) {
    struct Case {
        size_t size;
        int method;
        bool encrypt;
        uint32_t buffer;
    } cases[] = {
        {0, 8, true, 65536},      {0, 0, false, 65536},     {1, 8, true, 65536},       {65536, 0, true, 65536},
        {65537, 8, false, 65536}, {100000, 0, false, 4096}, {3000000, 8, true, 65536},  // several feed blocks: read and
                                                                                        // decrypted on the second
                                                                                        // thread
    };
    for (const Case& c : cases) {
        Archive a;
        a.entries = {{"dir/entry.bin", ziptest::GameLikeData(c.size, 3), c.method}};
        a.entries[0].encrypt = c.encrypt;
        a.entries[0].descriptor = c.encrypt;
        Opened o(a);
        Recorder r;
        o.archive.SetCallback(&r, CZipActionCallback::cbAll);
        ziptest::TempDir tmp;
        ASSERT_TRUE(o.archive.ExtractFile(0, tmp.str().c_str(), true, nullptr, c.buffer)) << c.size;
        EXPECT_EQ((std::vector<std::string>{"Init 8 dir\\entry.bin", "SetTotal " + std::to_string(c.size), "End"}),
                  r.events)
            << c.size;
        EXPECT_EQ((tmp.path() / "dir" / "entry.bin").string(), r.m_szExternalFile);
        size_t sum = 0;
        for (uint32_t chunk : r.chunks) {
            EXPECT_GT(chunk, 0u);
            EXPECT_LE(chunk, c.buffer);
            sum += chunk;
        }
        EXPECT_EQ(c.size, sum);
        EXPECT_EQ(c.size, r.m_uProcessed);
        EXPECT_EQ(a.entries[0].data, ziptest::ReadFile(tmp.path() / "dir" / "entry.bin")) << c.size;

        r.events.clear();
        r.chunks.clear();
        EXPECT_TRUE(o.archive.TestFile(0, c.buffer));
        EXPECT_EQ("Init 64 dir\\entry.bin", r.events.at(0));
        EXPECT_EQ("", r.m_szExternalFile);
        EXPECT_EQ(c.size, r.m_uProcessed);
    }
}

// ReadEntry hands out an entry's data as extraction writes them, in chunks within the buffer, and raises for data
// that do not match the entry's CRC-32.
TEST(ZipExtract, ReadEntryHandsOutTheDataAndChecksThem) {
    Archive a;
    a.entries = {{"a.bin", ziptest::GameLikeData(100000, 5), 8}, {"b.bin", ziptest::GameLikeData(3000, 6), 0}};
    a.entries[0].encrypt = true;
    ziptest::Layout layout;
    std::string bytes = a.Build(&layout);
    auto read = [&bytes](uint16_t index, std::string* data) {
        CZipArchive archive;
        archive.OpenFromMemory(bytes.data(), bytes.size());
        archive.SetPassword("quillbrook");
        archive.ReadEntry(
            index,
            [data](const uint8_t* chunk, size_t size) {
                EXPECT_LE(size, 4096u);
                data->append(reinterpret_cast<const char*>(chunk), size);
            },
            4096);
    };
    for (uint16_t i = 0; i < 2; ++i) {
        std::string data;
        read(i, &data);
        EXPECT_EQ(a.entries[i].data, data) << i;
    }
    bytes[layout.localOffsets[1] + 30 + a.entries[1].name.size() + 7] ^= 1;  // a byte of b.bin's stored data
    try {
        std::string data;
        read(1, &data);
        ADD_FAILURE() << "read a damaged entry";
    } catch (const CZipException& e) {
        EXPECT_EQ(CZipException::badCrc, e.m_iCause);
    }
}

// A new file stays as far as it was written, for the installer's list to take back. An existing one (an older
// version of the game's file) is replaced only by a whole file: a stop before the end leaves it as it was.
TEST(ZipExtract, StopLeavesThePartialFileAndTellsWhetherDataWereLeft) {
    const std::string old_version = "the version installed before";
    struct Case {
        int method;
        size_t stopAt;
        int cause;
        size_t written;
        bool existed;
    } cases[] = {
        {8, 1, CZipException::abortedAction, 65536, false},  {0, 1, CZipException::abortedAction, 65536, false},
        {8, 4, CZipException::abortedSafely, 200000, false}, {0, 4, CZipException::abortedSafely, 200000, false},
        {8, 1, CZipException::abortedAction, 0, true},       {8, 4, CZipException::abortedSafely, 200000, true},
    };
    for (const Case& c : cases) {
        Archive a;
        a.entries = {{"big.bin", ziptest::GameLikeData(200000, 5), c.method}};
        a.entries[0].encrypt = true;
        Opened o(a);
        Recorder r;
        r.stopAt = c.stopAt;
        o.archive.SetCallback(&r);
        ziptest::TempDir tmp;
        const fs::path target = tmp.path() / "big.bin";
        if (c.existed)
            ziptest::WriteFile(target, old_version);
        try {
            o.archive.ExtractFile(0, tmp.str().c_str());
            ADD_FAILURE() << "no stop";
        } catch (const CZipException& e) {
            EXPECT_EQ(c.cause, e.m_iCause);
            EXPECT_EQ(target.string(), e.m_szFileName);
        }
        EXPECT_EQ("End", r.events.back());
        const std::string expected = c.existed && c.written == 0 ? old_version : a.entries[0].data.substr(0, c.written);
        EXPECT_EQ(expected, ziptest::ReadFile(target)) << c.existed << " " << c.stopAt;
        std::vector<fs::path> left;  // no replacement left behind
        for (const auto& file : fs::directory_iterator(tmp.path()))
            left.push_back(file.path());
        EXPECT_EQ(std::vector<fs::path>{target}, left);
    }
}

// Archive bytes whose reads fail between `failFrom` and `failTo`, as a damaged disk would.
class FailingSource : public zephra::ZipSource {
  public:
    FailingSource(const std::string& bytes, uint64_t failFrom, uint64_t failTo)
        : bytes_(bytes), failFrom_(failFrom), failTo_(failTo) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(uint64_t offset, void* buffer, size_t size, int* systemError) override {
        *systemError = 0;
        if (offset + size > failFrom_ && offset < failTo_) {
            *systemError = 5;
            return false;
        }
        std::memcpy(buffer, bytes_.data() + offset, size);
        return true;
    }

  private:
    const std::string& bytes_;
    uint64_t failFrom_, failTo_;
};

TEST(ZipExtract, ReadFailureInTheMiddleOfAnEntryIsAFileError) {
    Archive a;
    a.entries = {{"big.bin", ziptest::GameLikeData(2000000, 11)}};
    a.entries[0].encrypt = true;
    ziptest::Layout layout;
    const std::string bytes = a.Build(&layout);
    CZipArchive archive;
    archive.OpenFrom(std::make_unique<FailingSource>(bytes, layout.centralOffset / 3, layout.centralOffset / 2),
                     "damaged");
    archive.SetPassword("quillbrook");
    ziptest::TempDir tmp;
    try {
        archive.ExtractFile(0, tmp.str().c_str());
        ADD_FAILURE() << "extracted from a failing source";
    } catch (const CZipException& e) {
        EXPECT_EQ(CZipException::fileError, e.m_iCause);
        EXPECT_EQ(5, e.m_iSystemError);
    }
    EXPECT_LT(fs::file_size(tmp.path() / "big.bin"), a.entries[0].data.size());
}

TEST(ZipExtract, HostileNamesAreRefusedBeforeAnythingIsCreated) {
    const std::string refused[] = {
        "../evil.txt",
        "a/../../evil.txt",
        "a\\..\\evil.txt",
        "..",
        "C:..\\evil.txt",
        "D:C:evil.txt",
        "file.txt:stream",
        "a/...",
        "a/.. /b.txt",
        "CON",
        "nul.txt",
        "a/Aux.dat",
        "com1",
        "LPT9.log",
        "x/prn .txt",
        "/",
        "C:",
        std::string("a\0b", 3),
    };
    for (const std::string& name : refused) {
        Archive a;
        a.entries = {{name, "x"}};
        Opened o(a);
        ziptest::TempDir tmp;
        const std::string install = (tmp.path() / "in").string();
        try {
            o.archive.ExtractFile(0, install.c_str());
            ADD_FAILURE() << name << " extracted";
        } catch (const CZipException& e) {
            EXPECT_EQ(CZipException::unsafePath, e.m_iCause) << name;
        }
        EXPECT_TRUE(fs::is_empty(tmp.path())) << name;
    }
}

// A folder swapped for a link after its first file: the folder was opened once and is held, and every later file
// of it is created from that held folder, so nothing lands where the link points.
TEST(ZipExtract, AFolderSwappedForALinkAfterItsFirstFileLeadsNowhere) {
    ziptest::TempDir tmp;
    const std::string in = (tmp.path() / "in").string(), outside = (tmp.path() / "outside").string();
    fs::create_directories(outside);
    Archive a;
    a.entries = {{"sub/first.txt", "first"}, {"sub/evil.dll", "package file"}, {"sub/deeper/x.txt", "x"}};
    Opened o(a);
    EXPECT_TRUE(o.archive.ExtractFile(0, in.c_str()));
    fs::rename(in + "/sub", in + "/moved");
    fs::create_directory_symlink(outside, in + "/sub");
    EXPECT_TRUE(o.archive.ExtractFile(1, in.c_str()));
    EXPECT_TRUE(o.archive.ExtractFile(2, in.c_str()));
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ("package file", ziptest::ReadFile(in + "/moved/evil.dll"));
    EXPECT_EQ("x", ziptest::ReadFile(in + "/moved/deeper/x.txt"));
}

// A link planted at the name of the replacement file (NAME.zephra-new) is taken away, never written through, and
// the existing file is replaced as ever.
TEST(ZipExtract, ALinkAtTheReplacementNameIsNeverFollowed) {
    ziptest::TempDir tmp;
    const std::string in = (tmp.path() / "in").string(), outside = (tmp.path() / "outside").string();
    fs::create_directories(in);
    fs::create_directories(outside);
    ziptest::WriteFile(outside + "/victim.txt", "keep");
    ziptest::WriteFile(in + "/t.txt", "old");
    fs::create_symlink(outside + "/victim.txt", in + "/t.txt.zephra-new");
    Archive a;
    a.entries = {{"t.txt", "new"}};
    Opened o(a);
    EXPECT_TRUE(o.archive.ExtractFile(0, in.c_str()));
    EXPECT_EQ("new", ziptest::ReadFile(in + "/t.txt"));
    EXPECT_EQ("keep", ziptest::ReadFile(outside + "/victim.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(in + "/t.txt.zephra-new")));
}

// A link already in the folder, as the file's own name or as a folder on its way, is never written through:
// the entry is refused as unsafe and what the link points at stays as it was.
TEST(ZipExtract, ALinkInTheFolderIsRefused) {
    for (const char* name : {"a/t.txt", "link/x.txt"}) {
        ziptest::TempDir tmp;
        const std::string in = (tmp.path() / "in").string(), outside = (tmp.path() / "outside").string();
        fs::create_directories(in + "/a");
        fs::create_directories(outside);
        ziptest::WriteFile(outside + "/victim.txt", "keep");
        fs::create_symlink(outside + "/victim.txt", in + "/a/t.txt");
        fs::create_directory_symlink(outside, in + "/link");
        Archive a;
        a.entries = {{"first.txt", "first"}, {name, "written through"}};
        Opened o(a);
        o.archive.ExtractFile(0, in.c_str());
        try {
            o.archive.ExtractFile(1, in.c_str());
            ADD_FAILURE() << name << " extracted";
        } catch (const CZipException& e) {
            EXPECT_EQ(CZipException::unsafePath, e.m_iCause) << name;
        }
        EXPECT_EQ("keep", ziptest::ReadFile(outside + "/victim.txt")) << name;
        EXPECT_FALSE(fs::exists(outside + "/x.txt")) << name;
    }
}

TEST(ZipExtract, TargetPathKeepsEveryNameInsideTheDirectory) {
    struct Case {
        const char* dir;
        const char* name;
        const char* target;
        unsigned codepage = zephra::kBytesCodePage;
    } cases[] = {
        {"inst", "a/b.txt", "inst/a/b.txt"},
        {"inst\\", "a\\b.txt", "inst/a/b.txt"},
        {"inst//", "/a//b.txt/", "inst/a/b.txt"},
        {"inst", "C:\\Windows\\x.dll", "inst/Windows/x.dll"},
        {"inst", "\\\\server\\share\\x", "inst/server/share/x"},
        {"inst", "./a/./b", "inst/./a/./b"},
        {"inst", "console.txt", "inst/console.txt"},
        {"inst", "COM0", "inst/COM0"},
        {"inst", "LPT10.txt", "inst/LPT10.txt"},
        {"/", "a.txt", "/a.txt"},
        // Each part as Windows' own calls name it: its trailing dots and blanks go.
        {"inst", "trail.txt.", "inst/trail.txt"},
        {"inst", "dir \\in.txt", "inst/dir/in.txt"},
        {"inst", "a. . /b .. /c", "inst/a/b/c"},
        {"inst", "\xA5\x5C. \\x.txt", "inst/\xA5\x5C/x.txt", 950},
        // Big5 功 (A5 5C), 成功 (A6 A8 A5 5C), 遊戲\武功; GBK 乗 (81 5C): a second byte 0x5C is part of its character.
        {"inst", "\xA5\x5C\\readme.txt", "inst/\xA5\x5C/readme.txt", 950},
        {"inst", "\xA6\xA8\xA5\x5C", "inst/\xA6\xA8\xA5\x5C", 950},
        {"inst", "\xA6\xA8\xA5\x5C\\", "inst/\xA6\xA8\xA5\x5C", 950},
        {"C:\\\xB9\x43\xC0\xB8\\\xAA\x5A\xA5\x5C", "varsel.exe", "C:/\xB9\x43\xC0\xB8/\xAA\x5A\xA5\x5C/varsel.exe",
         950},
        {"inst", "\x81\x5C\\a.txt", "inst/\x81\x5C/a.txt", 936},
        // Read as bytes, the same name loses its last byte: the fault that wrote 成功 as 成.
        {"inst", "\xA6\xA8\xA5\x5C", "inst/\xA6\xA8\xA5", zephra::kBytesCodePage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.target, CZipArchive::TargetPath(c.dir, c.name, c.codepage)) << c.dir << " + " << c.name;
}

// The folder a target begins with, as the link check and the installer's list take it: trailing separators cut
// by characters, so a folder that ends in 功 (A5 5C in Big5) keeps its last character.
TEST(ZipExtract, TargetBaseKeepsAFolderThatEndsInASecondByte0x5C) {
    CZipArchive closed;
    closed.SetNameCodePage(950);
    const struct {
        const char* dir;
        const char* base;
    } cases[] = {
        {"C:\\\xB9\x43\xC0\xB8\\\xAA\x5A\xA5\x5C", "C:\\\xB9\x43\xC0\xB8\\\xAA\x5A\xA5\x5C"},
        {"C:\\\xB9\x43\xC0\xB8\\\xAA\x5A\xA5\x5C\\", "C:\\\xB9\x43\xC0\xB8\\\xAA\x5A\xA5\x5C"},
        {"inst\\//", "inst"},
    };
    for (const auto& c : cases) {
        const CZipArchive::ExtractTarget target = closed.MakeTarget(c.dir, "a.txt");
        EXPECT_EQ(c.base, target.Base()) << c.dir;
        EXPECT_EQ(CZipArchive::TargetPath(c.dir, "a.txt", 950), target.Path()) << c.dir;
    }
}

// Entries of a Traditional Chinese game, extracted with the names' code page: directories where the names say,
// files under their whole names, and a name ending in a second byte 0x5C is a file, not a directory.
TEST(ZipExtract, DoubleByteNamesInTheirCodePage) {
    const std::string gong = "\xA5\x5C", cheng_gong = "\xA6\xA8\xA5\x5C";  // 功, 成功
    Archive a;
    a.entries = {{gong + "\\readme.txt", "readme"}, {cheng_gong, "success"}, {gong + "/" + cheng_gong + "/x", "x"}};
    for (Entry& e : a.entries)
        e.host = 10;  // NTFS: names are taken in the system's code page as they are
    const std::string bytes = a.Build();
    CZipArchive archive;
    archive.SetNameCodePage(950);
    archive.OpenFromMemory(bytes.data(), bytes.size());
    CZipFileHeader h;
    ASSERT_TRUE(archive.GetFileInfo(h, 1));
    EXPECT_FALSE(h.IsDirectory());
    ziptest::TempDir tmp;
    for (uint16_t i = 0; i < archive.GetCount(); ++i)
        EXPECT_TRUE(archive.ExtractFile(i, tmp.str().c_str())) << i;
    EXPECT_EQ("readme", ziptest::ReadFile(tmp.path() / gong / "readme.txt"));
    EXPECT_EQ("success", ziptest::ReadFile(tmp.path() / cheng_gong));
    EXPECT_EQ("x", ziptest::ReadFile(tmp.path() / gong / cheng_gong / "x"));
    size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(tmp.path()); it != fs::recursive_directory_iterator(); ++it)
        ++count;
    EXPECT_EQ(5u, count);  // 功, 功/readme.txt, 成功, 功/成功, 功/成功/x: nothing beside them

    // Read as bytes, the second entry's name ends in a separator: it would count as a directory.
    CZipArchive bytewise;
    bytewise.SetNameCodePage(zephra::kBytesCodePage);
    bytewise.OpenFromMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(bytewise.GetFileInfo(h, 1));
    EXPECT_TRUE(h.IsDirectory());
}

TEST(ZipExtract, NewNameAndFileNameOnly) {
    Archive a;
    a.entries = {{"data/game.exe.cht", "traditional"}};
    Opened o(a);
    ziptest::TempDir tmp;
    EXPECT_TRUE(o.archive.ExtractFile(0, tmp.str().c_str(), true, "data\\game.exe"));
    EXPECT_EQ("traditional", ziptest::ReadFile(tmp.path() / "data" / "game.exe"));
    EXPECT_TRUE(o.archive.ExtractFile(0, tmp.str().c_str(), false));
    EXPECT_EQ("traditional", ziptest::ReadFile(tmp.path() / "game.exe.cht"));
}

}  // namespace
