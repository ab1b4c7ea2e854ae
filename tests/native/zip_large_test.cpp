// An entry past 4 GiB, extracted whole from a small archive (zeros deflate about 1000:1): streamed in chunks no
// larger than the buffer, its CRC-32 and progress counted over the whole, in memory that stays flat. Some seconds of
// inflating and checking, which the generated stream keeps from growing: the archive is built, not compressed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <string>

#include "tests/support/zip_writer.h"
#include "zip/zip_archive.h"
#include "zip/zip_read_ahead.h"

namespace {

using ziptest::Archive;
using ziptest::Entry;

// A raw Deflate stream of `size` zero bytes, made of one compressed block of a megabyte repeated: each ends on a
// full flush, so that it stands on its own, and a stream of the rest ends the whole.
std::string DeflatedZeros(uint64_t size) {
    const size_t kBlock = 1 << 20;
    const std::string zeros(kBlock, '\0');
    auto deflated = [&zeros](size_t length, int flush) {
        z_stream zs = {};
        deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&zs, static_cast<uLong>(length)) + 64, '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        zs.avail_in = static_cast<uInt>(length);
        zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
        zs.avail_out = static_cast<uInt>(out.size());
        deflate(&zs, flush);
        out.resize(zs.total_out);
        deflateEnd(&zs);
        return out;
    };
    const std::string block = deflated(kBlock, Z_FULL_FLUSH);
    std::string stream;
    stream.reserve(static_cast<size_t>(size / kBlock) * block.size() + kBlock);
    for (uint64_t i = 0; i < size / kBlock; ++i)
        stream += block;
    return stream + deflated(static_cast<size_t>(size % kBlock), Z_FINISH);
}

struct Counting : CZipActionCallback {
    bool Callback(uint32_t chunk) override {
        largest = std::max(largest, chunk);
        return true;
    }
    uint32_t largest = 0;
};

long PeakKilobytes() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(ZipLarge, AnEntryPast4GiBStreamsInBoundedChunks) {
    const uint64_t size = (uint64_t(1) << 32) + (200u << 20) + 7;
    Entry big;
    big.name = "movie.bik";
    big.size = size;
    big.crc = Archive::ZerosCrc(size);
    big.data = DeflatedZeros(size);
    big.encrypt = true;  // as a package's entries are: decrypted on the way
    big.zip64 = true;
    Archive a;
    a.entries = {big, {"after.txt", "after the large one"}};
    a.entries[1].encrypt = true;
    const std::string bytes = a.Build();
    big.data.clear();
    a.entries.clear();
    ASSERT_LT(bytes.size(), 8u << 20);

    CZipArchive archive;
    archive.OpenFromMemory(bytes.data(), bytes.size());
    archive.SetPassword("quillbrook");
    Counting counting;
    archive.SetCallback(&counting, CZipActionCallback::cbTest);
    ASSERT_TRUE(archive.SetExtractionOrder({0, 1}));
    const long before = PeakKilobytes();
    EXPECT_TRUE(archive.TestFile(0));
    EXPECT_EQ(size, counting.m_uTotalToProcess);
    EXPECT_EQ(size, counting.m_uProcessed);
    EXPECT_LE(counting.largest, uint32_t(CZipArchive::kDefaultBufferSize));
    EXPECT_TRUE(archive.TestFile(1));
    EXPECT_LE(archive.GetReadAheadHighWater(), size_t(zephra::ReadAhead::kBudgetBytes));
    // The read-ahead's budget, the feed's blocks and the inflater's window: a few megabytes, whatever the entry.
    EXPECT_LT(PeakKilobytes() - before, 16 * 1024) << "peak working set grew by KB";
}

}  // namespace
