// One entry's stored data, decrypted, handed to the inflater block by block and in order, on the caller's thread:
// entries are decoded side by side by the read-ahead's threads (zip_read_ahead.h), never by a thread of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "zip/zip_crypto.h"
#include "zip/zip_source.h"

namespace zephra {

class EntryFeed {
  public:
    // One block holds at most this much: the entry's data when smaller.
    static constexpr size_t kMaxBlockSize = 64 * 1024;

    enum Status { kData, kEnd, kError };

    // `length` bytes from `offset`; decrypted with `keys` when there are keys.
    EntryFeed(ZipSource& source, uint64_t offset, uint64_t length, std::optional<ZipCryptoKeys> keys);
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
};

}  // namespace zephra
