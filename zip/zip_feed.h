// One entry's stored data, decrypted, handed to the inflater block by block and in order, read on the calling thread.
// Offered a BlockPump (a thread of the read-ahead's set, started once for the whole order), the feed hands the rest
// of its data over to it whenever the pump is free and the offer allows, so that decryption (serial and the slower
// step) overlaps inflation on the calling thread. No thread is started for an entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/sync.h"
#include "zip/zip_crypto.h"
#include "zip/zip_source.h"

namespace zephra {

// A thread that reads and decrypts one entry's blocks at a time, for the one thread that inflates them.
class BlockPump {
  public:
    // Blocks are a quarter of the data within these bounds, so that even a small entry is decrypted
    // and inflated side by side; at most 4 x 64 KB are in flight (more would cost memory, not speed: a block of
    // 64 KB already takes longer to decrypt than to hand over).
    static constexpr size_t kMinBlockSize = 16 * 1024;
    static constexpr size_t kMaxBlockSize = 64 * 1024;
    static constexpr size_t kQueueDepth = 4;

    // Starts the thread. Throws std::system_error when none can be had.
    BlockPump();
    // Stops and joins the thread.
    ~BlockPump();
    BlockPump(const BlockPump&) = delete;
    BlockPump& operator=(const BlockPump&) = delete;

  private:
    friend class EntryFeed;
    enum Status { kData, kEnd, kError };
    // Takes the rest of an entry when no other entry holds the pump.
    bool TryBegin(ZipSource& source,
                  uint64_t offset,
                  uint64_t length,
                  const std::optional<ZipCryptoKeys>& keys,
                  size_t blockSize);
    Status Next(const uint8_t** data, size_t* size, int* systemError);
    // Drops the rest of the entry; returns once the thread has let go of it.
    void End();
    void Run();

    std::unique_ptr<uint8_t[]> blocks_[kQueueDepth];
    size_t sizes_[kQueueDepth] = {};

    // The entry's state; read by the thread once handed over under mutex_, until it is done with the entry.
    ZipSource* source_ = nullptr;
    uint64_t position_ = 0, remaining_ = 0;
    size_t blockSize_ = 0;
    std::optional<ZipCryptoKeys> keys_;

    std::thread thread_;
    Mutex mutex_;
    Condition changed_;
    std::deque<size_t> filled_, free_;
    bool owned_ = false;   // an entry holds the pump, from TryBegin to End
    bool posted_ = false;  // an entry waits for the thread
    bool busy_ = false;    // the thread is on an entry
    bool abandon_ = false, stop_ = false, done_ = false, failed_ = false;
    int error_ = 0;
    size_t current_ = SIZE_MAX;  // the block the caller holds
};

// A pump that a feed may use (none when null), and whether it may now (always when mayUse is empty).
struct PumpOffer {
    BlockPump* pump = nullptr;
    std::function<bool()> mayUse;
};

class EntryFeed {
  public:
    enum Status { kData, kEnd, kError };

    // `length` bytes from `offset`; decrypted with `keys` when there are keys. `offer` (may be null) stays valid
    // while the feed lives.
    EntryFeed(ZipSource& source,
              uint64_t offset,
              uint64_t length,
              std::optional<ZipCryptoKeys> keys,
              const PumpOffer* offer);
    ~EntryFeed();
    EntryFeed(const EntryFeed&) = delete;
    EntryFeed& operator=(const EntryFeed&) = delete;

    // The next block, valid until the next call. kError when a read failed, with the system's code in
    // *systemError; every block before the failure is delivered first.
    Status Next(const uint8_t** data, size_t* size, int* systemError);

  private:
    ZipSource& source_;
    uint64_t position_;
    uint64_t remaining_;
    size_t blockSize_;
    std::optional<ZipCryptoKeys> keys_;
    std::unique_ptr<uint8_t[]> block_;
    const PumpOffer* offer_;
    BlockPump* pump_ = nullptr;  // set once the pump serves this entry
};

}  // namespace zephra
