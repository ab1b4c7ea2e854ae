#include "zip/zip_read_ahead.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <utility>

#include "zip/zip_exception.h"

namespace zephra {

namespace {

// The caller released an entry that a thread was still decoding: the rest of it is not wanted.
struct Abandoned {};

std::atomic<uint64_t> started{0}, running{0};

}  // namespace

// As many decoders as the cores, and given two cores or more, one pump: a large entry at the head, which the budget
// leaves to one decoder while the others wait, is still decrypted and inflated side by side.
size_t ReadAhead::DecoderCount() {
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kDecoders);
}

size_t ReadAhead::ThreadCount() {
    return DecoderCount() + (std::thread::hardware_concurrency() >= 2 ? 1 : 0);
}

uint64_t ReadAhead::ThreadsStarted() {
    return started.load();
}

uint64_t ReadAhead::ThreadsRunning() {
    return running.load();
}

ReadAhead::ReadAhead(std::vector<uint32_t> order, Decode decode)
    : order_(std::move(order)), decode_(std::move(decode)), slots_(order_.size()) {
    if (ThreadCount() > DecoderCount() && !order_.empty()) {
        try {
            pump_ = std::make_unique<BlockPump>();
            ++started;
            ++running;
        } catch (const std::system_error&) {
            // No thread to be had: the decoders read their entries themselves.
        }
    }
    const size_t count = DecoderCount();
    for (size_t i = 0; i < count && i < order_.size(); ++i) {
        try {
            threads_.emplace_back(&ReadAhead::Work, this);
            ++started;
            ++running;
        } catch (const std::system_error&) {
            if (threads_.empty()) {
                if (pump_) {
                    pump_.reset();
                    --running;
                }
                throw;
            }
            break;  // fewer threads do the same work
        }
    }
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<Mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.NotifyAll();
    for (std::thread& t : threads_) {
        t.join();
        --running;
    }
    if (pump_) {  // every feed has let go of it by now
        pump_.reset();
        --running;
    }
}

bool ReadAhead::Fits(size_t slot, size_t cost) const {
    const size_t limit = slot == head_ ? kBudgetBytes : kBudgetBytes - kHeadReserveBytes;
    return used_ + cost <= limit;
}

void ReadAhead::Charge(size_t slot, size_t cost) {
    used_ += cost;
    slots_[slot].held += cost;
    if (used_ > highWater_)
        highWater_ = used_;
}

// No exception leaves this thread: each entry's failure is kept for its turn, and a stop ends the loop.
void ReadAhead::Work() {
    for (;;) {
        size_t slot;
        {
            std::unique_lock<Mutex> lock(mutex_);
            changed_.Wait(lock, [this] { return stop_ || next_ >= order_.size() || Fits(next_, kEntryCost); });
            if (stop_ || next_ >= order_.size())
                return;
            slot = next_++;
            Charge(slot, kEntryCost);
        }
        bool opened = false;
        Failure failure;
        // The pump goes to the entry at the head: entries further ahead soon wait for the budget anyway.
        PumpOffer offer;
        offer.pump = pump_.get();
        offer.mayUse = [this, slot] {
            std::lock_guard<Mutex> lock(mutex_);
            return slot == head_;
        };
        try {
            decode_(
                order_[slot],
                [&] {
                    opened = true;
                    {
                        std::lock_guard<Mutex> lock(mutex_);
                        slots_[slot].opened = true;
                    }
                    changed_.NotifyAll();
                },
                [&](const uint8_t* data, size_t size, bool last) { Put(slot, data, size, last); }, &offer);
        } catch (const Stopped&) {
            return;
        } catch (const Abandoned&) {
            continue;
        } catch (const CZipException& e) {
            failure.failed = true;
            failure.isZip = true;
            failure.cause = e.m_iCause;
            failure.systemError = e.m_iSystemError;
            failure.detail = e.m_szDetail;
        } catch (...) {
            failure.failed = true;
            failure.other = std::current_exception();
        }
        failure.beforeOpened = failure.failed && !opened;
        {
            std::lock_guard<Mutex> lock(mutex_);
            slots_[slot].failure = std::move(failure);
            slots_[slot].done = true;
        }
        changed_.NotifyAll();
    }
}

void ReadAhead::Put(size_t slot, const uint8_t* data, size_t size, bool last) {
    const size_t cost = size + kChunkCost;
    {
        // Charged before the bytes are taken, so that the budget bounds what is allocated.
        std::unique_lock<Mutex> lock(mutex_);
        changed_.Wait(lock, [&] { return stop_ || slot < head_ || Fits(slot, cost); });
        if (stop_)
            throw Stopped();
        if (slot < head_)
            throw Abandoned();
        Charge(slot, cost);
    }
    Chunk chunk{std::unique_ptr<uint8_t[]>(new uint8_t[size ? size : 1]), size, last};
    if (size)
        std::memcpy(chunk.bytes.get(), data, size);
    {
        std::lock_guard<Mutex> lock(mutex_);
        slots_[slot].chunks.push_back(std::move(chunk));
    }
    changed_.NotifyAll();
}

std::unique_ptr<ReadAhead::Entry> ReadAhead::Take(uint32_t index) {
    std::lock_guard<Mutex> lock(mutex_);
    if (head_ >= order_.size() || order_[head_] != index)
        return nullptr;
    return std::unique_ptr<Entry>(new Entry(*this, head_));
}

bool ReadAhead::HeadIs(uint32_t index) {
    std::lock_guard<Mutex> lock(mutex_);
    return head_ < order_.size() && order_[head_] == index;
}

size_t ReadAhead::HighWater() {
    std::lock_guard<Mutex> lock(mutex_);
    return highWater_;
}

void ReadAhead::Release(size_t slot) {
    {
        std::lock_guard<Mutex> lock(mutex_);
        Slot& s = slots_[slot];
        used_ -= s.held;
        s.held = 0;
        std::vector<Chunk>().swap(s.chunks);
        s.failure.other = nullptr;
        head_ = slot + 1;
    }
    changed_.NotifyAll();
}

ReadAhead::Entry::~Entry() {
    owner_.Release(slot_);
}

const ReadAhead::Failure* ReadAhead::Entry::WaitOpened() {
    std::unique_lock<Mutex> lock(owner_.mutex_);
    Slot& s = owner_.slots_[slot_];
    owner_.changed_.Wait(lock, [&s] { return s.opened || s.done; });
    return s.done && s.failure.beforeOpened ? &s.failure : nullptr;
}

bool ReadAhead::Entry::Next(const uint8_t** data, size_t* size, bool* last) {
    bool freed = false;
    std::unique_lock<Mutex> lock(owner_.mutex_);
    Slot& s = owner_.slots_[slot_];
    if (s.taken > 0) {  // the chunk handed out last time is written and reported by now
        Chunk& previous = s.chunks[s.taken - 1];
        const size_t cost = previous.size + kChunkCost;
        owner_.used_ -= cost;
        s.held -= cost;
        previous.bytes.reset();
        freed = true;
        if (s.taken == s.chunks.size()) {
            s.chunks.clear();
            s.taken = 0;
        }
    }
    if (freed) {
        lock.unlock();
        owner_.changed_.NotifyAll();
        lock.lock();
    }
    owner_.changed_.Wait(lock, [&s] { return s.taken < s.chunks.size() || s.done; });
    if (s.taken == s.chunks.size())
        return false;
    const Chunk& chunk = s.chunks[s.taken++];
    *data = chunk.bytes.get();
    *size = chunk.size;
    *last = chunk.last;
    return true;
}

const ReadAhead::Failure& ReadAhead::Entry::Outcome() {
    std::unique_lock<Mutex> lock(owner_.mutex_);
    Slot& s = owner_.slots_[slot_];
    owner_.changed_.Wait(lock, [&s] { return s.done; });
    return s.failure;
}

}  // namespace zephra
