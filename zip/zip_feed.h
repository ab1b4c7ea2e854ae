// One entry's stored data, decrypted, handed to the inflater block by block and in order.
// Threaded, a second thread reads and decrypts ahead through a small bounded queue of blocks, so that
// decryption (serial and the slower step) overlaps inflation on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/sync.h"
#include "zip/zip_crypto.h"
#include "zip/zip_source.h"

namespace zephra {

class EntryFeed {
  public:
    // Blocks are a quarter of the data within these bounds, so that even a small entry is decrypted
    // and inflated side by side; at most 4 x 64 KB are in flight (more would cost memory, not speed: a block of
    // 64 KB already takes longer to decrypt than to hand over).
    static constexpr size_t kMinBlockSize = 16 * 1024;
    static constexpr size_t kMaxBlockSize = 64 * 1024;
    static constexpr size_t kQueueDepth = 4;

    enum Status { kData, kEnd, kError };

    // `length` bytes from `offset`; decrypted with `keys` when there are keys. `threaded` only pays for
    // data longer than one block.
    EntryFeed(ZipSource& source, uint64_t offset, uint64_t length, std::optional<ZipCryptoKeys> keys, bool threaded);
    ~EntryFeed();
    EntryFeed(const EntryFeed&) = delete;
    EntryFeed& operator=(const EntryFeed&) = delete;

    // The next block, valid until the next call. kError when a read failed, with the system's code in
    // *systemError; every block before the failure is delivered first.
    Status Next(const uint8_t** data, size_t* size, int* systemError);

  private:
    bool ReadBlock(size_t index, size_t size, int* systemError);
    void ReadAhead();

    ZipSource& source_;
    uint64_t position_;
    uint64_t remaining_;
    size_t blockSize_;
    std::optional<ZipCryptoKeys> keys_;
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    std::vector<size_t> sizes_;

    // Threaded state, guarded by mutex_.
    std::thread reader_;
    Mutex mutex_;
    Condition changed_;
    std::deque<size_t> filled_, free_;
    bool stop_ = false, done_ = false, failed_ = false;
    int error_ = 0;
    size_t current_ = SIZE_MAX;  // the block the caller holds
};

}  // namespace zephra
