/*
 * Delivers an entry's bytes, decrypted when keys are given, block by block. EntryFeed reads each
 * block itself on the caller's thread unless an offered BlockPump accepts the rest of the entry.
 * The pump's thread then reads ahead into kQueueDepth fixed buffers while the caller takes filled
 * ones through Next. Both sides share index queues and flags under one mutex, and one condition
 * variable wakes either side on every change.
 */
#include "zip/zip_feed.h"

#include <algorithm>

namespace zephra {

// Each buffer gets the largest block size, so any block size later passed to TryBegin fits; the
// thread starts last, once the buffers it writes exist.
BlockPump::BlockPump() {
    for (auto& block : blocks_)
        block.reset(new uint8_t[kMaxBlockSize]);
    thread_ = std::thread(&BlockPump::Run, this);
}

// stop_ is set under the lock so the thread cannot miss it between testing and waiting; both of
// its waits test it.
BlockPump::~BlockPump() {
    {
        std::lock_guard<Mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.NotifyAll();
    thread_.join();
}

bool BlockPump::TryBegin(ZipSource& source,
                         uint64_t offset,
                         uint64_t length,
                         const std::optional<ZipCryptoKeys>& keys,
                         size_t blockSize) {
    {
        std::lock_guard<Mutex> lock(mutex_);
        // While another feed holds the pump this refuses, and the caller reads its entry itself.
        if (owned_)
            return false;
        owned_ = true;
        source_ = &source;
        position_ = offset;
        remaining_ = length;
        keys_ = keys;
        blockSize_ = blockSize;
        filled_.clear();
        free_.clear();
        for (size_t i = 0; i < kQueueDepth; ++i)
            free_.push_back(i);
        current_ = SIZE_MAX;
        abandon_ = done_ = failed_ = false;
        error_ = 0;
        posted_ = true;
    }
    changed_.NotifyAll();
    return true;
}

void BlockPump::End() {
    std::unique_lock<Mutex> lock(mutex_);
    abandon_ = true;
    changed_.NotifyAll();
    // Waits until the thread has taken the post and finished its loop; abandon_ breaks it out even
    // while it waits for a free buffer. Only then may TryBegin change the entry's fields.
    changed_.Wait(lock, [this] { return !posted_ && !busy_; });
    owned_ = false;
}

// Reads the posted entry's blocks while there is room in the queue; no exception leaves this thread.
void BlockPump::Run() {
    for (;;) {
        {
            std::unique_lock<Mutex> lock(mutex_);
            changed_.Wait(lock, [this] { return stop_ || posted_; });
            if (stop_)
                return;
            posted_ = false;
            busy_ = true;
        }
        // The entry's fields are read here without the lock: TryBegin writes them only while the
        // pump is unowned, and End keeps it owned until busy_ is false.
        bool ended = false;
        while (remaining_ > 0 && !ended) {
            size_t index;
            {
                std::unique_lock<Mutex> lock(mutex_);
                changed_.Wait(lock, [this] { return stop_ || abandon_ || !free_.empty(); });
                if (stop_ || abandon_)
                    break;
                index = free_.front();
                free_.pop_front();
            }
            // The last block takes what is left: 10 bytes with a block size of 4 go as 4, 4 and 2.
            const size_t size = static_cast<size_t>(std::min<uint64_t>(remaining_, blockSize_));
            int error = 0;
            const bool ok = source_->ReadAt(position_, blocks_[index].get(), size, &error);
            if (ok && keys_)
                keys_->Decrypt(blocks_[index].get(), size);
            position_ += size;
            remaining_ -= size;
            {
                std::lock_guard<Mutex> lock(mutex_);
                if (ok) {
                    sizes_[index] = size;
                    filled_.push_back(index);
                } else {
                    // A failed read ends the entry, yet blocks queued before it still go out
                    // first, because Next serves filled_ before failed_.
                    failed_ = true;
                    error_ = error;
                }
            }
            changed_.NotifyAll();
            ended = !ok;
        }
        {
            std::lock_guard<Mutex> lock(mutex_);
            done_ = true;
            busy_ = false;
        }
        changed_.NotifyAll();
    }
}

BlockPump::Status BlockPump::Next(const uint8_t** data, size_t* size, int* systemError) {
    std::unique_lock<Mutex> lock(mutex_);
    // The block handed out by the previous call returns to the free queue now, so a caller may use
    // a block only until its next call.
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

EntryFeed::EntryFeed(ZipSource& source,
                     uint64_t offset,
                     uint64_t length,
                     std::optional<ZipCryptoKeys> keys,
                     const PumpOffer* offer)
    : source_(source), position_(offset), remaining_(length), keys_(keys), offer_(offer) {
    // A zero-length entry still gets one byte of buffer, and Next then returns kEnd at once.
    blockSize_ = static_cast<size_t>(std::min<uint64_t>(length, BlockPump::kMaxBlockSize));
    block_.reset(new uint8_t[blockSize_ ? blockSize_ : 1]);
}

EntryFeed::~EntryFeed() {
    if (pump_)
        pump_->End();
}

EntryFeed::Status EntryFeed::Next(const uint8_t** data, size_t* size, int* systemError) {
    *systemError = 0;
    if (!pump_ && offer_ && offer_->pump) {
        // What is left goes to the pump when it is more than one of the pump's blocks.
        const size_t pumped = static_cast<size_t>(std::clamp<uint64_t>(
            remaining_ / BlockPump::kQueueDepth, BlockPump::kMinBlockSize, BlockPump::kMaxBlockSize));
        // Without a mayUse test the pump may always be tried; once it is taken, remaining_ drops
        // to 0 and every later block comes from the pump.
        if (remaining_ > pumped && (!offer_->mayUse || offer_->mayUse()) &&
            offer_->pump->TryBegin(source_, position_, remaining_, keys_, pumped)) {
            pump_ = offer_->pump;
            remaining_ = 0;
        }
    }
    if (pump_) {
        switch (pump_->Next(data, size, systemError)) {
            case BlockPump::kData:
                return kData;
            case BlockPump::kEnd:
                return kEnd;
            default:
                return kError;
        }
    }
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
