/*
 * Runs the tasks of a pack on worker threads and hands their results to the writer in task order.
 * Each worker owns a Compressor, which either sums a whole entry's CRC or reads one piece and
 * compresses it as raw Deflate, using the 32 KiB before the piece as its dictionary. Results go
 * into a ring of slots indexed by task number modulo the ring's size. A worker takes task next_
 * only while it is less than released_ plus the ring size, so no slot is written before the writer
 * has released the task that last used it. Wait blocks until a slot's done flag is set; Release
 * clears the slot and wakes the workers.
 */
#include "tools/packer/compress_pipeline.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/packer/output_file.h"
#include "tools/packer/zip_records.h"

namespace zephra {

namespace {

// The size of the Deflate window. Every piece after the first begins with this many bytes of the
// preceding contents as its dictionary, so back-references can still reach across the seam.
constexpr size_t kDictionarySize = 32 * 1024;
// Pieces compressed ahead of the writer, at most.
constexpr size_t kMaxAhead = 48;

// Reads `length` bytes of the entry's contents from `offset` into `buf`. With `at_end` it also checks that
// nothing follows them, so a file that grew or shrank since it was measured is caught.
bool ReadContents(const PackEntry& e,
                  uint64_t offset,
                  size_t length,
                  bool at_end,
                  std::string* buf,
                  std::string* error) {
    // The in-memory branch copies without a bounds check, so offset + length must lie within
    // e.data.
    buf->resize(length);
    if (e.path.empty()) {
        std::memcpy(buf->data(), e.data.data() + offset, length);
        return true;
    }
    // Each call opens the file afresh, so any thread can read any piece without sharing a stream.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenFileForReading(e.path), std::fclose);
    if (!f) {
        *error = "cannot read " + PathError(e.path);
        return false;
    }
    if (!SeekFile(f.get(), offset)) {
        *error = "cannot read " + PathError(e.path);
        return false;
    }
    const size_t got = std::fread(buf->data(), 1, length, f.get());
    // A short read, or a byte left after the last piece, means the size changed. A read error is
    // reported as a read error instead.
    if (got != length || (at_end && std::fgetc(f.get()) != EOF)) {
        *error = std::ferror(f.get()) ? "cannot read " + PathError(e.path) : ChangedError(e);
        return false;
    }
    return true;
}

// Per-thread state. The z_stream is set up on the first Deflate piece and reused after that
// through deflateReset. in_ is kept between tasks so its buffer is not reallocated for each one.
class Compressor {
  public:
    explicit Compressor(int level) : level_(level) {}
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() {
        if (ready_)
            deflateEnd(&z_);
    }

    void Run(const Task& task, TaskResult* r) {
        const EntryPlan& p = *task.plan;
        if (task.crc_pass)
            CrcPass(p, r);
        else
            Chunk(p, task.chunk, r);
    }

  private:
    // One sequential read of the whole entry; its size is checked too.
    void CrcPass(const EntryPlan& p, TaskResult* r) {
        const PackEntry& e = *p.entry;
        if (e.path.empty()) {
            r->crc = static_cast<uint32_t>(
                crc32_z(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<z_size_t>(e.data.size())));
            r->size = e.data.size();
            return;
        }
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenFileForReading(e.path), std::fclose);
        if (!f) {
            r->error = "cannot read " + PathError(e.path);
            return;
        }
        // Reads in kChunkSize blocks into the reused buffer. The loop stops at the first
        // zero-length read, whether that is end of file or an error, and ferror then tells the two
        // apart.
        in_.resize(kChunkSize);
        uint32_t crc = 0;
        uint64_t size = 0;
        while (size_t got = std::fread(in_.data(), 1, in_.size(), f.get())) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(in_.data()), static_cast<uInt>(got));
            size += got;
        }
        if (std::ferror(f.get())) {
            r->error = "cannot read " + PathError(e.path);
            return;
        }
        // The planned size must match what was read, so a file that grew or shrank since planning
        // is reported.
        if (size != p.size) {
            r->error = ChangedError(e);
            return;
        }
        r->crc = crc;
        r->size = size;
    }

    void Chunk(const EntryPlan& p, uint32_t k, TaskResult* r) {
        const uint64_t start = uint64_t(k) * kChunkSize;
        // The length of piece k is kChunkSize except for the last piece. For example, a 600 KiB
        // entry has pieces of 256, 256 and 88 KiB.
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kChunkSize, p.size - start));
        const bool last = k + 1 == p.chunks;
        // Stored pieces and the first piece need no dictionary. Otherwise the read starts dict
        // bytes early, so the dictionary and the piece come from one read.
        const size_t dict = p.method == kMethodDeflate && k > 0 ? kDictionarySize : 0;
        if (!ReadContents(*p.entry, start - dict, dict + length, last, &in_, &r->error))
            return;
        const Bytef* data = reinterpret_cast<const Bytef*>(in_.data()) + dict;
        // The CRC covers only the piece's own length bytes, not the dictionary in front of it.
        r->crc = crc32(0, data, static_cast<uInt>(length));
        r->size = length;
        if (p.method == kMethodStored) {
            r->output.assign(in_, dict, length);
            return;
        }
        if (!ready_) {
            // Window bits of -15 select raw Deflate, with no zlib header or trailer, which is the
            // form a zip entry stores.
            if (deflateInit2(&z_, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                r->error = "out of memory";
                return;
            }
            ready_ = true;
        }
        // Resetting for each piece makes its output independent of whatever this thread compressed
        // before, which is what lets any thread take any piece.
        deflateReset(&z_);
        if (dict)
            deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(in_.data()), static_cast<uInt>(dict));
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(length);
        // Only the last piece ends with a final block. Every other piece ends with a sync flush on
        // a byte boundary, so the next piece's output can be appended directly.
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        // deflateBound holds for Z_FINISH; a sync flush adds a few bytes, so the loop grows the buffer if needed.
        r->output.resize(deflateBound(&z_, static_cast<uLong>(length)) + 16);
        size_t have = 0;
        for (;;) {
            z_.next_out = reinterpret_cast<Bytef*>(&r->output[have]);
            z_.avail_out = static_cast<uInt>(r->output.size() - have);
            const int rc = deflate(&z_, flush);
            have = r->output.size() - z_.avail_out;
            // The last piece is done at Z_STREAM_END. Any other piece is done once deflate leaves
            // output space unused, because a sync flush that fills the buffer exactly may still
            // have output pending.
            if (last ? rc == Z_STREAM_END : z_.avail_out != 0)
                break;
            // Z_BUF_ERROR only means deflate could make no progress for lack of room, so the
            // buffer is doubled and deflate is called again.
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                r->error = "compression failed";
                return;
            }
            r->output.resize(r->output.size() * 2);
        }
        r->output.resize(have);
    }

    int level_;
    bool ready_ = false;
    z_stream z_{};
    std::string in_;
};

}  // namespace

std::string ChangedError(const PackEntry& e) {
    return e.path.string() + " changed while it was being packed";
}

Pipeline::Pipeline(const std::vector<Task>& tasks, int level, unsigned threads)
    : tasks_(tasks), level_(level), ring_(std::min<size_t>(kMaxAhead, 4 * size_t(threads) + 4)) {
    for (unsigned i = 0; i < threads; ++i)
        workers_.emplace_back([this] { WorkerMain(); });
}

// stop_ is set under the lock before the notify so that a waiting worker sees it. A worker that is
// running a task finishes it before it can be joined.
Pipeline::~Pipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_cv_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

TaskResult& Pipeline::Wait(size_t task) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The returned reference is used after the lock is dropped. No worker writes this slot again
    // until Release, because task + ring size is not taken before then.
    TaskResult& r = ring_[task % ring_.size()];
    done_cv_.wait(lock, [&] { return r.done; });
    return r;
}

void Pipeline::Release(size_t task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Clearing the slot frees its output and resets done, so a later Wait on this slot blocks
        // until the task that reuses it has been written.
        ring_[task % ring_.size()] = TaskResult();
        // released_ counts calls, not task numbers, so tasks must be released in order and each
        // only once for the window check in WorkerMain to hold.
        ++released_;
    }
    work_cv_.notify_all();
}

void Pipeline::WorkerMain() {
    Compressor compressor(level_);
    for (;;) {
        size_t i;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A worker proceeds once task next_ fits in the window. For example, with 20 slots and
            // 5 tasks released, tasks up to 24 may start.
            work_cv_.wait(lock, [&] { return stop_ || next_ == tasks_.size() || next_ < released_ + ring_.size(); });
            if (stop_ || next_ == tasks_.size())
                return;
            i = next_++;
        }
        TaskResult r;
        // A bad_alloc raised while buffers grow becomes the task's error, so it is not left to
        // escape the thread and end the process.
        try {
            compressor.Run(tasks_[i], &r);
        } catch (const std::bad_alloc&) {
            r.error = "out of memory";
        }
        r.done = true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The result is built outside the lock and only moved into its slot while the lock is
            // held.
            ring_[i % ring_.size()] = std::move(r);
        }
        done_cv_.notify_all();
    }
}

}  // namespace zephra
