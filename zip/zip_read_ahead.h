// Read-ahead across entries: while the caller writes one entry and waits in its callbacks, the entries it has
// announced next are checked, decrypted, inflated and CRC-checked into a bounded buffer by a fixed set of threads,
// started once for the whole order: decoders, as many as the cores, each taking the next entry in turn, and given two
// cores or more a BlockPump that reads and decrypts the entry at the head ahead of its inflater.
// The caller takes them in the announced order; what an entry ahead produced (its chunks, exactly as the inflater
// handed them out, and the failure that ended it, if any) is replayed at its turn, so nothing of an entry reaches
// the disk or a callback before then, and a damaged entry fails when its turn comes, not earlier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/sync.h"
#include "zip/zip_feed.h"

namespace zephra {

class ReadAhead {
  public:
    // Decoded bytes held at most, with a nominal cost for each entry's bookkeeping and each chunk counted in. The
    // heap holds more than what is live (under Wine about as much again), and the installer's whole working set
    // must stay small; the entries ahead still get a megabyte, a hundred small files or so.
    static constexpr size_t kBudgetBytes = 2u << 20;
    // The part of the budget that only the entry the caller is on (or takes next) may use, so that entries
    // further ahead can never fill the buffer while the caller waits for that one. At least one chunk.
    static constexpr size_t kHeadReserveBytes = (1u << 20) + 4096;
    static constexpr size_t kDecoders = 2;     // the most decoders, whatever the cores
    static constexpr size_t kEntryCost = 128;  // an entry's record and chunk list
    static constexpr size_t kChunkCost = 32;   // a chunk's record and allocation beside its bytes

    using Emit = std::function<void(const uint8_t* data, size_t size, bool last)>;
    // Decodes the entry at `index`: calls `opened` once its headers and password have passed, then `emit` for every
    // chunk in order, its data read through the pump `offer` makes when it may. Raises CZipException (or anything else)
    // on failure; must be callable from several threads.
    using Decode = std::function<
        void(uint32_t index, const std::function<void()>& opened, const Emit& emit, const PumpOffer* offer)>;

    // How many decoders a read-ahead starts on this machine, and how many threads in all (with the pump): at least
    // one, no more than the cores and one.
    static size_t DecoderCount();
    static size_t ThreadCount();
    // Threads started by every read-ahead so far, and those not yet joined: for the bench and the tests.
    static uint64_t ThreadsStarted();
    static uint64_t ThreadsRunning();

    // Starts the threads at once. Throws std::system_error when no thread can be had.
    ReadAhead(std::vector<uint32_t> order, Decode decode);
    // Stops and joins the threads; whatever is held is dropped.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // How a failure of an entry is to be raised at its turn: CZipException's cause, system error and detail, or,
    // for anything else, the exception itself.
    struct Failure {
        bool failed = false;
        bool beforeOpened = false;  // raised by the header checks: nothing of the entry may be created
        bool isZip = false;
        int cause = 0;
        int systemError = 0;
        std::string detail;
        std::exception_ptr other;
    };

    // One entry, taken at its turn. Valid until released (destroyed); the next entry becomes the head then.
    class Entry {
      public:
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        // Waits until the entry's headers have been checked; the failure that ended it there, if any.
        const Failure* WaitOpened();
        // The next chunk (valid until the next call) and whether it is the entry's last; false at the end, when
        // Outcome() says how the entry ended.
        bool Next(const uint8_t** data, size_t* size, bool* last);
        const Failure& Outcome();

      private:
        friend class ReadAhead;
        Entry(ReadAhead& owner, size_t slot) : owner_(owner), slot_(slot) {}
        ReadAhead& owner_;
        size_t slot_;
    };

    // The entry at the head when it is `index`; null otherwise (the caller has left the announced order and should
    // drop the read-ahead).
    std::unique_ptr<Entry> Take(uint32_t index);
    // Whether the head holds `index` (false when every announced entry has been taken).
    bool HeadIs(uint32_t index);

    // Test hook: the most that the buffer has held, in the budget's measure.
    size_t HighWater();

  private:
    struct Chunk {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size;
        bool last;
    };
    struct Slot {
        std::vector<Chunk> chunks;
        size_t taken = 0;  // chunks handed to the caller
        size_t held = 0;   // budget charged for this entry
        bool opened = false, done = false;
        Failure failure;
    };
    struct Stopped {};

    void Work();
    // Whether the entry at `slot` may be charged `cost` more; called with mutex_ held.
    bool Fits(size_t slot, size_t cost) const;
    void Charge(size_t slot, size_t cost);  // mutex_ held
    void Put(size_t slot, const uint8_t* data, size_t size, bool last);
    void Release(size_t slot);

    const std::vector<uint32_t> order_;
    const Decode decode_;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    std::unique_ptr<BlockPump> pump_;  // shared by the decoders, started first and joined last

    Mutex mutex_;
    Condition changed_;
    size_t next_ = 0;  // the next slot a thread takes up
    size_t head_ = 0;  // the slot the caller is on or takes next
    size_t used_ = 0;  // budget in use
    size_t highWater_ = 0;
    bool stop_ = false;
};

}  // namespace zephra
