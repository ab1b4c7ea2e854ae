// The compression of a packer run: every entry cut into pieces that worker threads compress while the
// writer, on the calling thread, takes the results in archive order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/packer/packer.h"

namespace zephra {

// Each entry is compressed in pieces of this size, each piece by whichever thread is free. A piece starts
// from the 32 KiB before it as its dictionary and all but the last end with a sync flush (byte-aligned, not
// final), so the pieces joined are one valid Deflate stream. The split depends only on the sizes, so the
// archive is the same whatever the number of threads.
constexpr size_t kChunkSize = 256 * 1024;
// A bound on threads; with the bound on pieces compressed ahead of the writer it keeps memory small
// (a piece's output and a thread's buffers and Deflate state are each a few hundred kilobytes).
constexpr unsigned kMaxThreads = 32;

// What the writer decided for one entry.
struct EntryPlan {
    const PackEntry* entry;
    uint64_t size;
    uint16_t method;
    bool encrypt;
    uint32_t chunks;  // 0 for a directory
    bool crc_first;   // a CRC pass comes before the pieces
    size_t first_task;
};

// A CRC pass over a whole entry, or the compression of one piece of it.
struct Task {
    const EntryPlan* plan;
    bool crc_pass;
    uint32_t chunk;
};

struct TaskResult {
    bool done = false;
    std::string error;
    std::string output;
    uint32_t crc = 0;
    uint64_t size = 0;  // input bytes covered
};

// The error for a file whose size or contents changed between planning and reading.
std::string ChangedError(const PackEntry& e);

// Worker threads run the tasks in order, at most a few dozen beyond the last one the writer has released;
// the writer takes the results in order on its own thread.
class Pipeline {
  public:
    Pipeline(const std::vector<Task>& tasks, int level, unsigned threads);
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    ~Pipeline();

    // The result of a task, once it is done. It stays the writer's until the task is released.
    TaskResult& Wait(size_t task);
    // Tasks are released in order, each once the writer is done with its result.
    void Release(size_t task);

  private:
    void WorkerMain();

    const std::vector<Task>& tasks_;
    const int level_;
    std::mutex mutex_;
    std::condition_variable work_cv_;
    std::condition_variable done_cv_;
    std::vector<TaskResult> ring_;
    size_t next_ = 0;
    size_t released_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace zephra
