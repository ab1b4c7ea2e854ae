// Reading entries ahead of their turn: every call does, writes, reports and raises exactly what it does without the
// read-ahead; a failure ahead waits for its entry's turn; a stop leaves nothing of the entries ahead on disk; the
// buffer stays within its budget.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"
#include "zip/zip_archive.h"
#include "zip/zip_read_ahead.h"

namespace {

namespace fs = std::filesystem;
using zephra::ReadAhead;
using ziptest::Archive;
using ziptest::Entry;

// Everything the archive tells its callback, in one sequence; says stop at chunk number `stopAt` (1-based) and runs
// `onChunk` at every chunk, while the entries ahead are being decoded.
struct Log : CZipActionCallback {
    std::vector<std::string> events;
    size_t chunks = 0, stopAt = 0;
    std::function<void()> onChunk;

    void Init(const char* inZip, const char* external) override {
        CZipActionCallback::Init(inZip, external);
        events.push_back("Init " + std::to_string(m_iType) + " " + m_szFileInZip + " > " + m_szExternalFile);
    }
    void SetTotal(uint64_t total) override {
        CZipActionCallback::SetTotal(total);
        events.push_back("SetTotal " + std::to_string(total));
    }
    void CallbackEnd() override { events.push_back("End"); }
    bool Callback(uint32_t chunk) override {
        events.push_back("chunk " + std::to_string(chunk) + " of " + std::to_string(m_uProcessed));
        if (onChunk)
            onChunk();
        return ++chunks != stopAt;
    }
};

// Many small entries, a large one, an empty one, both language variants of a name, a directory entry, stored,
// deflated and encrypted data. Entry 3 is where the faults go.
Archive Mixed() {
    Archive a;
    a.entries = {{"game/game.exe", ziptest::GameLikeData(70000, 1)},
                 {"docs/", ""},
                 {"a.txt.cht", std::string(250, 'T'), 0},
                 {"data/fault.bin", ziptest::GameLikeData(9000, 2)},
                 {"a.txt.chs", std::string(250, 'S')},
                 {"empty.txt", ""},
                 {"big/movie.bin", ziptest::Noise(1500000, 3)}};
    a.entries[1].external = 0x10;
    a.entries[3].encrypt = true;
    a.entries[6].encrypt = true;
    for (int i = 0; i < 40; ++i) {
        Entry e{"small/f" + std::to_string(i) + ".dat", ziptest::GameLikeData(static_cast<size_t>(i) * 97, 10u + i),
                i % 3 == 0 ? 0 : 8};
        e.encrypt = i % 2 == 0;
        a.entries.push_back(e);
    }
    return a;
}

using Patch = std::function<void(std::string&, const ziptest::Layout&)>;
// The data of entry 3 ("data/fault.bin", 14 bytes of name, encrypted): its encryption header, then its stream.
size_t FaultData(const ziptest::Layout& l) {
    return l.localOffsets[3] + 30 + 14;
}

// Extracts (or tests) every entry in index order, with or without announcing the order first, and returns what the
// callback saw, what each call returned or raised, and what is on disk afterwards.
std::vector<std::string> RunAll(const std::string& bytes,
                                bool readAhead,
                                uint32_t bufSize,
                                size_t stopAt,
                                bool toDisk) {
    CZipArchive archive;
    archive.OpenFromMemory(bytes.data(), bytes.size());
    archive.SetPassword("quillbrook");
    Log log;
    log.stopAt = stopAt;
    // The first chunk waits a little, so that the entries ahead are ready (or failed) before their turn comes.
    log.onChunk = [&log] {
        if (log.chunks == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    archive.SetCallback(&log);
    if (readAhead) {
        std::vector<uint32_t> order;
        CZipFileHeader h;
        for (uint16_t i = 0; i < archive.GetCount(); ++i) {
            if (archive.GetFileInfo(h, i) && !h.IsDirectory())
                order.push_back(i);
        }
        EXPECT_TRUE(archive.SetExtractionOrder(order, bufSize));
    }
    ziptest::TempDir tmp;
    for (uint16_t i = 0; i < archive.GetCount(); ++i) {
        try {
            bool done = toDisk ? archive.ExtractFile(i, tmp.str().c_str(), true, nullptr, bufSize)
                               : archive.TestFile(i, bufSize);
            log.events.push_back(done ? "true" : "false");
        } catch (const CZipException& e) {
            log.events.push_back("raised " + std::to_string(e.m_iCause) + " " + e.m_szFileName + " " +
                                 std::to_string(e.m_iSystemError));
            break;
        }
    }
    for (auto it = fs::recursive_directory_iterator(tmp.path()); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), tmp.path()).string();
        if (it->is_directory()) {
            log.events.push_back(name + "/");
        } else {
            const std::string data = ziptest::ReadFile(it->path());
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
            log.events.push_back(name + " " + std::to_string(data.size()) + " bytes, CRC " + std::to_string(crc));
        }
    }
    EXPECT_LE(archive.GetReadAheadHighWater(), ReadAhead::kBudgetBytes);
    for (std::string& event : log.events) {  // each run has a folder of its own
        for (size_t at; (at = event.find(tmp.str())) != std::string::npos;)
            event.replace(at, tmp.str().size(), "DIR");
    }
    return log.events;
}

TEST(ZipReadAhead, EveryCallDoesWhatItDoesWithoutIt) {
    struct Fault {
        const char* what;
        Patch patch;
        int cause;  // what extracting the faulty entry raises
    };
    const Fault faults[] = {
        {"none", nullptr, 0},
        {"wrong password for the entry (its check byte)",
         [](std::string& b, const ziptest::Layout& l) { b[FaultData(l) + 11] ^= 1; }, CZipException::badPassword},
        {"stream damaged", [](std::string& b, const ziptest::Layout& l) { b[FaultData(l) + 12] ^= 0x55; },
         CZipException::badZipFile},
        {"data that disagree with the CRC",
         [](std::string& b, const ziptest::Layout& l) {
             // The central record's CRC: the local header agrees only while the entry has no descriptor, so both.
             b[l.localOffsets[3] + 14] ^= 1;
             size_t central = l.centralOffset;
             for (int i = 0; i < 3; ++i)
                 central += 46 + static_cast<unsigned char>(b[central + 28]);
             b[central + 16] ^= 1;
         },
         CZipException::badCrc},
    };
    for (const Fault& f : faults) {
        ziptest::Layout layout;
        std::string bytes = Mixed().Build(&layout);
        if (f.patch)
            f.patch(bytes, layout);
        struct Way {
            uint32_t bufSize;
            size_t stopAt;
            bool toDisk;
        };
        for (const Way& w : {Way{65536, 0, true}, Way{4096, 0, true}, Way{1000, 0, false}, Way{65536, 3, true},
                             Way{65536, 40, true}, Way{4096, 60, false}}) {
            SCOPED_TRACE(std::string(f.what) + ", buffer " + std::to_string(w.bufSize) + ", stop at " +
                         std::to_string(w.stopAt) + (w.toDisk ? ", extracting" : ", testing"));
            const std::vector<std::string> plain = RunAll(bytes, false, w.bufSize, w.stopAt, w.toDisk);
            if (f.cause && w.stopAt == 0) {
                const std::string raised = "raised " + std::to_string(f.cause);
                EXPECT_TRUE(std::any_of(plain.begin(), plain.end(), [&](const std::string& e) {
                    return e.compare(0, raised.size(), raised) == 0;
                }));
            }
            EXPECT_EQ(plain, RunAll(bytes, true, w.bufSize, w.stopAt, w.toDisk));
        }
    }
}

// Entry 3 is damaged and entries 0 to 2 are small: the read-ahead meets the damage while the caller is still in
// entry 0, and says nothing of it until entry 3's turn, after 0 to 2 are written and reported.
TEST(ZipReadAhead, ADamagedEntryAheadFailsAtItsTurn) {
    Archive a;
    a.entries = {{"e0.txt", std::string(5000, '0')},
                 {"e1.txt", "one"},
                 {"e2.txt", "two"},
                 {"e3.txt", std::string(5000, '3')},
                 {"e4.txt", "four"}};
    ziptest::Layout layout;
    std::string bytes = a.Build(&layout);
    bytes[layout.localOffsets[3] + 30 + 6] = '\xff';  // no Deflate block of type 3
    CZipArchive archive;
    archive.OpenFromMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(archive.SetExtractionOrder({0, 1, 2, 3, 4}));
    Log log;
    log.onChunk = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    archive.SetCallback(&log);
    ziptest::TempDir tmp;
    for (uint16_t i = 0; i < 3; ++i)
        EXPECT_TRUE(archive.ExtractFile(i, tmp.str().c_str())) << i;
    EXPECT_EQ(3u, log.chunks);
    try {
        archive.ExtractFile(3, tmp.str().c_str());
        ADD_FAILURE() << "entry 3 was extracted";
    } catch (const CZipException& e) {
        EXPECT_EQ(CZipException::badZipFile, e.m_iCause);
        EXPECT_EQ((tmp.path() / "e3.txt").string(), e.m_szFileName);
    }
    EXPECT_EQ(a.entries[2].data, ziptest::ReadFile(tmp.path() / "e2.txt"));
    EXPECT_FALSE(fs::exists(tmp.path() / "e4.txt"));
}

// The caller stops in entry 1 while the entries behind it are decoded and waiting: none of them reaches the disk,
// and the archive goes on as if nothing had been announced.
TEST(ZipReadAhead, AStopWritesNothingOfTheEntriesAhead) {
    Archive a;
    for (int i = 0; i < 6; ++i)
        a.entries.push_back({"f" + std::to_string(i) + ".bin", ziptest::GameLikeData(30000, 20u + i)});
    const std::string bytes = a.Build();
    CZipArchive archive;
    archive.OpenFromMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(archive.SetExtractionOrder({0, 1, 2, 3, 4, 5}, 8192));
    Log log;
    log.stopAt = 6;  // entry 0 takes four chunks: the second of entry 1
    log.onChunk = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    archive.SetCallback(&log);
    ziptest::TempDir tmp;
    EXPECT_TRUE(archive.ExtractFile(0, tmp.str().c_str(), true, nullptr, 8192));
    try {
        archive.ExtractFile(1, tmp.str().c_str(), true, nullptr, 8192);
        ADD_FAILURE() << "entry 1 was not stopped";
    } catch (const CZipException& e) {
        EXPECT_EQ(CZipException::abortedAction, e.m_iCause);
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"f0.bin", "f1.bin"}), names);
    EXPECT_EQ(16384u, fs::file_size(tmp.path() / "f1.bin"));

    // Afterwards every entry is read at its own call, in any order.
    log.stopAt = 0;
    log.onChunk = nullptr;
    EXPECT_TRUE(archive.ExtractFile(5, tmp.str().c_str()));
    EXPECT_TRUE(archive.ExtractFile(1, tmp.str().c_str()));
    EXPECT_EQ(a.entries[1].data, ziptest::ReadFile(tmp.path() / "f1.bin"));
}

// Holds the caller in its first report until the read-ahead has stopped growing, then tests every entry; returns
// the buffer's high-water mark.
size_t FillAndDrain(const Archive& a) {
    const std::string bytes = a.Build();
    CZipArchive archive;
    archive.OpenFromMemory(bytes.data(), bytes.size());
    std::vector<uint32_t> order;
    for (uint16_t i = 0; i < archive.GetCount(); ++i)
        order.push_back(i);
    EXPECT_TRUE(archive.SetExtractionOrder(order));
    Log log;
    log.onChunk = [&] {
        if (log.chunks != 0)
            return;
        size_t last = 0;
        int steady = 0;
        for (int i = 0; i < 1000 && steady < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const size_t now = archive.GetReadAheadHighWater();
            steady = now == last ? steady + 1 : 0;
            last = now;
        }
    };
    archive.SetCallback(&log, CZipActionCallback::cbTest);
    for (uint16_t i = 0; i < archive.GetCount(); ++i)
        EXPECT_TRUE(archive.TestFile(i)) << i;
    log.events.clear();  // the events are long; the chunk count tells what is needed
    return archive.GetReadAheadHighWater();
}

TEST(ZipReadAhead, TheBufferStaysWithinItsBudget) {
    Archive large;
    large.entries = {{"large.bin", std::string(64u << 20, 'L'), 0}};
    const size_t oneEntry = FillAndDrain(large);
    EXPECT_LE(oneEntry, ReadAhead::kBudgetBytes);
    // The entry at the head may use the whole budget.
    EXPECT_GE(oneEntry, ReadAhead::kBudgetBytes - 2 * (65536 + ReadAhead::kChunkCost));

    Archive tiny;
    for (int i = 0; i < 3000; ++i)
        tiny.entries.push_back({"t/" + std::to_string(i), ziptest::GameLikeData(1500, static_cast<uint32_t>(i))});
    const size_t manyEntries = FillAndDrain(tiny);
    EXPECT_LE(manyEntries, ReadAhead::kBudgetBytes);
    // Entries behind the first stop short of the reserve that the first may still use.
    EXPECT_GE(manyEntries, ReadAhead::kBudgetBytes - ReadAhead::kHeadReserveBytes - 2 * 2000);
}

// Whatever the number and the size of the entries, an extraction in an announced order starts its threads once, no
// more than the cores and one; a run that stops in the middle, or meets a damaged entry, has joined them all by the
// time its call has raised.
TEST(ZipReadAhead, AnOrderStartsItsThreadsOnceAndJoinsThem) {
    Archive small, large;
    for (int i = 0; i < 3000; ++i) {  // one in a hundred larger than a block, as a game's small files go
        const size_t size = i % 100 == 0 ? 40000 : 600 + i % 900;
        small.entries.push_back({"s/" + std::to_string(i), ziptest::GameLikeData(size, 7u + i)});
    }
    for (int i = 0; i < 50; ++i) {
        Entry e{"l/" + std::to_string(i), ziptest::GameLikeData(150000, 90u + i), i % 4 == 0 ? 0 : 8};
        e.encrypt = i % 2 == 0;
        large.entries.push_back(e);
    }
    struct Case {
        const char* name;
        const Archive& archive;
        size_t stopAt;     // the chunk the callback says stop at (0: never); a large entry takes three
        int damagedEntry;  // a deflated entry, not encrypted, whose stream is spoilt (-1: none)
        uint32_t written;  // the entries extracted whole
    };
    const Case cases[] = {{"3,000 small entries", small, 0, -1, 3000},
                          {"50 entries larger than a block", large, 0, -1, 50},
                          {"stopped in the middle", large, 3 * 20 + 2, -1, 20},
                          {"a damaged entry", large, 0, 21, 21}};
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    ASSERT_LE(ReadAhead::ThreadCount(), cores + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ziptest::Layout layout;
        std::string bytes = c.archive.Build(&layout);
        if (c.damagedEntry >= 0)  // the stream's first byte: no Deflate block of type 3
            bytes[layout.localOffsets[c.damagedEntry] + 30 + 4] = '\xff';
        CZipArchive archive;
        archive.OpenFromMemory(bytes.data(), bytes.size());
        archive.SetPassword("quillbrook");
        Log log;
        log.stopAt = c.stopAt;
        archive.SetCallback(&log);
        std::vector<uint32_t> order;
        for (uint32_t i = 0; i < archive.GetCount(); ++i)
            order.push_back(i);
        const uint64_t before = ReadAhead::ThreadsStarted();
        ASSERT_TRUE(archive.SetExtractionOrder(order));
        ziptest::TempDir tmp;
        const bool raises = c.written < c.archive.entries.size();
        uint32_t written = 0;
        try {
            for (; written < archive.GetCount(); ++written)
                ASSERT_TRUE(archive.ExtractFile(written, tmp.str().c_str()));
            EXPECT_FALSE(raises);
        } catch (const CZipException& e) {
            EXPECT_TRUE(raises) << e.m_iCause;
            EXPECT_EQ(0u, ReadAhead::ThreadsRunning());
        }
        EXPECT_EQ(c.written, written);
        EXPECT_LE(ReadAhead::ThreadsStarted() - before, ReadAhead::ThreadCount());
        EXPECT_GE(ReadAhead::ThreadsStarted() - before, 1u);
        archive.Close();
        EXPECT_EQ(0u, ReadAhead::ThreadsRunning());
    }
}

}  // namespace
