#include "install/progress_callback.h"
#include "tests/support/zip_writer.h"
#include "zip/zip_archive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using zephra::CProgressCallback;

namespace {

struct Recorder : zephra::IProgressSink {
    void FilePercent(int p) override { file.push_back(p); }
    void TotalPercent(int p) override { total.push_back(p); }
    std::vector<int> file, total;
};

// Plays what the ZIP reader does for one entry: type, Init, SetTotal, one RequestCallback per chunk.
// Returns false when a chunk was answered with "stop".
bool PlayEntry(CProgressCallback& reporter, int type, uint32_t size, uint32_t chunk) {
    reporter.m_iType = type;
    reporter.Init("entry", "C:\\target\\entry");
    reporter.SetTotal(size);
    for (uint32_t done = 0; done < size;) {
        uint32_t n = size - done < chunk ? size - done : chunk;
        done += n;
        if (!reporter.RequestCallback(n))
            return false;
    }
    reporter.CallbackEnd();
    return true;
}

class Progress : public ::testing::Test {
  protected:
    Recorder sink;
    std::atomic<bool> cancel{false};
    CProgressCallback reporter{&sink, &cancel};
};

TEST_F(Progress, QuotientBeforeTheMultiplicationAndTruncated) {
    reporter.m_uGrandTotal = 100;
    reporter.m_iType = CZipActionCallback::cbExtract;
    reporter.Init("a", "b");
    reporter.SetTotal(100);
    reporter.RequestCallback(29);
    reporter.RequestCallback(28);
    // 29/100*100 is 28.999... in double precision, and 57/100*100 is 56.999...
    EXPECT_EQ((std::vector<int>{28, 56}), sink.file);
    EXPECT_EQ((std::vector<int>{28, 56}), sink.total);
}

TEST_F(Progress, LastPercentOfLargeEntriesFollowsTheThreshold) {
    struct Case {
        uint32_t size;
        int last_file_percent;
    };
    // Once the threshold has climbed to the entry's total, the last report no longer computes.
    const Case cases[] = {{10000000, 99}, {6553601, 100}, {65536, 100}, {1, 100}};
    for (const Case& c : cases) {
        Recorder r;
        CProgressCallback p{&r, &cancel};
        p.m_uGrandTotal = c.size;
        ASSERT_TRUE(PlayEntry(p, CZipActionCallback::cbExtract, c.size, 65536));
        ASSERT_FALSE(r.file.empty()) << c.size;
        EXPECT_EQ(c.last_file_percent, r.file.back()) << c.size;
        EXPECT_LE(r.file.size(), 101u) << c.size;
    }
}

TEST_F(Progress, AcrossEntriesTheOverallPercentGrowsAndIsResentAfterInit) {
    reporter.m_uGrandTotal = 300;
    PlayEntry(reporter, CZipActionCallback::cbExtract, 100, 50);
    reporter.m_uDone += 100;
    PlayEntry(reporter, CZipActionCallback::cbExtract, 0, 50);  // an empty entry reports nothing
    PlayEntry(reporter, CZipActionCallback::cbExtract, 100, 50);
    reporter.m_uDone += 100;
    // The skipped entry (another language's variant) stays counted in the grand total: never 100.
    EXPECT_EQ((std::vector<int>{50, 100, 50, 100}), sink.file);
    EXPECT_EQ((std::vector<int>{16, 33, 50, 66}), sink.total);
}

TEST_F(Progress, OtherOperationsReportNothing) {
    reporter.m_uGrandTotal = 100;
    for (int type : {int(CZipActionCallback::cbSave), int(CZipActionCallback::cbAdd), 0})
        EXPECT_TRUE(PlayEntry(reporter, type, 100, 10));
    EXPECT_TRUE(sink.file.empty());
    EXPECT_TRUE(sink.total.empty());
    EXPECT_TRUE(PlayEntry(reporter, CZipActionCallback::cbTest, 100, 10));  // testing reports like extracting
    EXPECT_FALSE(sink.file.empty());
}

TEST_F(Progress, CancelStopsAtTheNextReportWhateverTheOperation) {
    reporter.m_uGrandTotal = 1000;
    reporter.m_iType = CZipActionCallback::cbExtract;
    reporter.Init("a", "b");
    reporter.SetTotal(1000);
    EXPECT_TRUE(reporter.RequestCallback(100));
    cancel = true;
    EXPECT_FALSE(reporter.RequestCallback(100));
    EXPECT_FALSE(PlayEntry(reporter, CZipActionCallback::cbSave, 10, 10));
    // An empty entry makes no report, so it cannot notice the flag.
    EXPECT_TRUE(PlayEntry(reporter, CZipActionCallback::cbExtract, 0, 10));
}

TEST_F(Progress, ZeroTotalsGiveZeroInsteadOfUndefinedValues) {
    reporter.m_uGrandTotal = 0;
    reporter.m_iType = CZipActionCallback::cbExtract;
    reporter.Init("a", "b");
    reporter.SetTotal(0);
    EXPECT_TRUE(reporter.RequestCallback(10));
    EXPECT_TRUE(sink.file.empty());  // 0 is what was "sent last" already
    EXPECT_TRUE(sink.total.empty());
}

// Registered with the real reader: what it reports over a whole archive, and a stop taking effect.
TEST_F(Progress, WithTheArchiveReader) {
    ziptest::Archive zip;
    zip.entries = {{"big.bin", ziptest::GameLikeData(1000000, 1)}, {"empty.txt", ""}, {"small.txt", "hello"}};
    for (auto& e : zip.entries)
        e.encrypt = true;
    const std::string bytes = zip.Build();

    CZipArchive archive;
    archive.OpenFromMemory(bytes.data(), bytes.size());
    archive.SetPassword("quillbrook");
    reporter.m_uGrandTotal = 1000005;
    archive.SetCallback(&reporter, CZipActionCallback::cbAll);
    for (uint16_t i = 0; i < archive.GetCount(); ++i) {
        CZipFileHeader header;
        archive.GetFileInfo(header, i);
        archive.TestFile(i, 65536);
        reporter.m_uDone += header.m_uUncomprSize;
    }
    ASSERT_FALSE(sink.file.empty());
    EXPECT_EQ(100, sink.file.back());
    EXPECT_EQ(100, sink.total.back());
    EXPECT_LE(sink.file.size(), 2u * 101);  // at most one per hundredth of each entry with data

    cancel = true;
    EXPECT_THROW(archive.TestFile(0, 65536), CZipException);
    archive.Close(1);
}

}  // namespace
