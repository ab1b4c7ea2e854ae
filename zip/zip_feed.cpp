#include "zip/zip_feed.h"

#include <algorithm>

namespace zephra {

EntryFeed::EntryFeed(ZipSource& source, uint64_t offset, uint64_t length, std::optional<ZipCryptoKeys> keys)
    : source_(source), position_(offset), remaining_(length), keys_(keys) {
    blockSize_ = static_cast<size_t>(std::min<uint64_t>(length, kMaxBlockSize));
    block_.reset(new uint8_t[blockSize_ ? blockSize_ : 1]);
}

EntryFeed::Status EntryFeed::Next(const uint8_t** data, size_t* size, int* systemError) {
    *systemError = 0;
    if (remaining_ == 0)
        return kEnd;
    const size_t length = static_cast<size_t>(std::min<uint64_t>(remaining_, blockSize_));
    if (!source_.ReadAt(position_, block_.get(), length, systemError))
        return kError;
    if (keys_)
        keys_->Decrypt(block_.get(), length);
    position_ += length;
    remaining_ -= length;
    *data = block_.get();
    *size = length;
    return kData;
}

}  // namespace zephra
