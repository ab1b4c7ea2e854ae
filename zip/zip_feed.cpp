#include "zip/zip_feed.h"

#include <algorithm>
#include <system_error>

namespace zephra {

EntryFeed::EntryFeed(ZipSource& source,
                     uint64_t offset,
                     uint64_t length,
                     std::optional<ZipCryptoKeys> keys,
                     bool threaded)
    : source_(source), position_(offset), remaining_(length), keys_(keys) {
    blockSize_ = static_cast<size_t>(std::clamp<uint64_t>(length / kQueueDepth, kMinBlockSize, kMaxBlockSize));
    threaded = threaded && length > blockSize_;
    if (!threaded)
        blockSize_ = static_cast<size_t>(std::min<uint64_t>(length, kMaxBlockSize));
    size_t count = threaded ? kQueueDepth : 1;
    for (size_t i = 0; i < count; ++i) {
        blocks_.emplace_back(new uint8_t[blockSize_ ? blockSize_ : 1]);
        sizes_.push_back(0);
        free_.push_back(i);
    }
    if (threaded) {
        try {
            reader_ = std::thread(&EntryFeed::ReadAhead, this);
        } catch (const std::system_error&) {
            // No thread to be had: the same blocks, read and decrypted on the caller's thread.
        }
    }
}

EntryFeed::~EntryFeed() {
    if (reader_.joinable()) {
        {
            std::lock_guard<Mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.NotifyAll();
        reader_.join();
    }
}

bool EntryFeed::ReadBlock(size_t index, size_t size, int* systemError) {
    if (!source_.ReadAt(position_, blocks_[index].get(), size, systemError))
        return false;
    if (keys_)
        keys_->Decrypt(blocks_[index].get(), size);
    sizes_[index] = size;
    position_ += size;
    remaining_ -= size;
    return true;
}

void EntryFeed::ReadAhead() {
    while (remaining_ > 0) {
        size_t index;
        {
            std::unique_lock<Mutex> lock(mutex_);
            changed_.Wait(lock, [this] { return stop_ || !free_.empty(); });
            if (stop_)
                return;
            index = free_.front();
            free_.pop_front();
        }
        int error = 0;
        bool ok = ReadBlock(index, static_cast<size_t>(std::min<uint64_t>(remaining_, blockSize_)), &error);
        {
            std::lock_guard<Mutex> lock(mutex_);
            if (ok) {
                filled_.push_back(index);
            } else {
                failed_ = true;
                error_ = error;
            }
        }
        changed_.NotifyAll();
        if (!ok)
            return;
    }
    {
        std::lock_guard<Mutex> lock(mutex_);
        done_ = true;
    }
    changed_.NotifyAll();
}

EntryFeed::Status EntryFeed::Next(const uint8_t** data, size_t* size, int* systemError) {
    *systemError = 0;
    if (!reader_.joinable()) {
        if (remaining_ == 0)
            return kEnd;
        if (!ReadBlock(0, static_cast<size_t>(std::min<uint64_t>(remaining_, blockSize_)), systemError))
            return kError;
        *data = blocks_[0].get();
        *size = sizes_[0];
        return kData;
    }
    std::unique_lock<Mutex> lock(mutex_);
    if (current_ != SIZE_MAX) {
        free_.push_back(current_);
        current_ = SIZE_MAX;
        changed_.NotifyAll();
    }
    changed_.Wait(lock, [this] { return !filled_.empty() || failed_ || done_; });
    if (!filled_.empty()) {
        current_ = filled_.front();
        filled_.pop_front();
        *data = blocks_[current_].get();
        *size = sizes_[current_];
        return kData;
    }
    if (failed_) {
        *systemError = error_;
        return kError;
    }
    return kEnd;
}

}  // namespace zephra
