/*
 * Writes ZIP archives, either alone or after a resource module and trailer as a package, to a file
 * or to memory. ArchiveWriter plans each entry's size, method, encryption and 256 KiB pieces, and
 * turns them into one ordered task list. Pipeline runs those tasks on worker threads, each with
 * its own Compressor, into a bounded ring of results. The calling thread takes the results in task
 * order, encrypts them and writes local headers and data, then the central directory and end
 * record. CRCs and sizes that are known only after the last piece are patched into the local
 * header or written in a data descriptor.
 */
#include "tools/zpack/packer.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "app/image_end.h"
#include "build_config.h"
#include "install/package_format.h"
#include "tools/zpack/output_file.h"
#include "tools/zpack/zip_records.h"
#include "zip/zip_crypto.h"

namespace zephra {

// The date takes the year minus 1980 in bits 9–15, the month in 5–8 and the day in 0–4. The time
// takes the hour in 11–15, the minute in 5–10 and the second halved in 0–4, so 59 seconds is
// stored as 29. Years before 1980 or after 2107 are clamped to the first or last representable
// moment.
uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980)
        return DosDateTime(1980, 1, 1, 0, 0, 0);
    if (year > 2107)
        return DosDateTime(2107, 12, 31, 23, 59, 58);
    const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(month) << 5 | uint32_t(day);
    const uint32_t time = uint32_t(hour) << 11 | uint32_t(minute) << 5 | uint32_t(second / 2);
    return date << 16 | time;
}

uint32_t DosDateTimeOf(std::time_t t) {
    // If the time cannot be converted to local time, the earliest DOS time is used.
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &t) != 0)
        return DosDateTime(1980, 1, 1, 0, 0, 0);
#else
    if (!localtime_r(&t, &local))
        return DosDateTime(1980, 1, 1, 0, 0, 0);
#endif
    return DosDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec);
}

PackEntry FileEntry(std::string name, std::filesystem::path path, uint32_t dos_time) {
    PackEntry e;
    e.name = std::move(name);
    e.path = std::move(path);
    e.dos_time = dos_time;
    return e;
}

PackEntry DataEntry(std::string name, std::string_view data) {
    PackEntry e;
    e.name = std::move(name);
    e.data = std::string(data);
    return e;
}

PackEntry DirectoryEntry(std::string name) {
    PackEntry e;
    e.name = std::move(name);
    // A trailing '/' marks a directory in ZIP names, so "maps" becomes "maps/", while "maps/"
    // stays as it is.
    if (e.name.empty() || e.name.back() != '/')
        e.name += '/';
    e.directory = true;
    e.attributes = kDosDirectory;
    return e;
}

namespace {

// Each entry is compressed in pieces of this size, each piece by whichever thread is free. A piece starts
// from the 32 KiB before it as its dictionary and all but the last end with a sync flush (byte-aligned, not
// final), so the pieces joined are one valid Deflate stream. The split depends only on the sizes, so the
// archive is the same whatever the number of threads.
constexpr size_t kChunkSize = 256 * 1024;
// 32 KiB is Deflate's largest back-reference distance. A piece primed with these bytes can match
// into them as if the stream had not been split.
constexpr size_t kDictionarySize = 32 * 1024;
// Bounds on threads and on pieces compressed ahead of the writer: together they keep memory small
// (a piece's output and a thread's buffers and Deflate state are each a few hundred kilobytes).
constexpr unsigned kMaxThreads = 32;
// The ring has min(48, 4 × threads + 4) slots; for example, 4 threads get 20.
constexpr size_t kMaxAhead = 48;

struct EntryPlan {
    const PackEntry* entry;
    uint64_t size;
    uint16_t method;
    bool encrypt;
    uint32_t chunks;  // 0 for a directory
    bool crc_first;   // a CRC pass comes before the pieces
    // Index in the task list of this entry's first task (its CRC pass, if any, otherwise its first
    // piece).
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

std::string ChangedError(const PackEntry& e) {
    return e.path.string() + " changed while it was being packed";
}

// Reads `length` bytes of the entry's contents from `offset` into `buf`. With `at_end` it also checks that
// nothing follows them, so a file that grew or shrank since it was measured is caught.
bool ReadContents(const PackEntry& e,
                  uint64_t offset,
                  size_t length,
                  bool at_end,
                  std::string* buf,
                  std::string* error) {
    buf->resize(length);
    // An empty path means the contents are in e.data, and the range comes from the plan, which
    // measured that string.
    if (e.path.empty()) {
        std::memcpy(buf->data(), e.data.data() + offset, length);
        return true;
    }
    // The file is opened again for each call, so several threads can read pieces of the same file
    // at once.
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
    // A short read shows a shrunken file, and any byte past the last piece shows a grown one.
    if (got != length || (at_end && std::fgetc(f.get()) != EOF)) {
        *error = std::ferror(f.get()) ? "cannot read " + PathError(e.path) : ChangedError(e);
        return false;
    }
    return true;
}

// Each worker thread owns one Compressor. It keeps one raw Deflate stream and one input buffer
// across tasks, and starts the stream only when the first Deflate piece arrives.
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
        // p.size was measured by StatFile when the entry was planned.
        if (size != p.size) {
            r->error = ChangedError(e);
            return;
        }
        r->crc = crc;
        r->size = size;
    }

    void Chunk(const EntryPlan& p, uint32_t k, TaskResult* r) {
        const uint64_t start = uint64_t(k) * kChunkSize;
        // For a 600 KiB entry, chunks is 3, and piece 2 starts at 512 KiB with a length of 88 KiB.
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kChunkSize, p.size - start));
        const bool last = k + 1 == p.chunks;
        // The first piece and stored pieces need no dictionary.
        const size_t dict = p.method == kMethodDeflate && k > 0 ? kDictionarySize : 0;
        // One read brings the dictionary and the piece together into in_: `dict` bytes followed by
        // `length` bytes.
        if (!ReadContents(*p.entry, start - dict, dict + length, last, &in_, &r->error))
            return;
        const Bytef* data = reinterpret_cast<const Bytef*>(in_.data()) + dict;
        // This is the CRC of the piece alone. The writer joins the pieces' CRCs in order.
        r->crc = crc32(0, data, static_cast<uInt>(length));
        r->size = length;
        if (p.method == kMethodStored) {
            r->output.assign(in_, dict, length);
            return;
        }
        if (!ready_) {
            // Negative windowBits gives raw Deflate, without the zlib header and checksum that a
            // ZIP entry does not hold.
            if (deflateInit2(&z_, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                r->error = "out of memory";
                return;
            }
            ready_ = true;
        }
        // Each piece starts a fresh Deflate run, primed only by its dictionary.
        deflateReset(&z_);
        if (dict)
            deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(in_.data()), static_cast<uInt>(dict));
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(length);
        // Only the last piece ends with a final block. The others end byte-aligned, so the next
        // piece's output can follow them directly.
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        // deflateBound holds for Z_FINISH; a sync flush adds a few bytes, so the loop grows the buffer if needed.
        r->output.resize(deflateBound(&z_, static_cast<uLong>(length)) + 16);
        size_t have = 0;
        for (;;) {
            z_.next_out = reinterpret_cast<Bytef*>(&r->output[have]);
            z_.avail_out = static_cast<uInt>(r->output.size() - have);
            const int rc = deflate(&z_, flush);
            have = r->output.size() - z_.avail_out;
            // The last piece is done at Z_STREAM_END. Any other piece is done when deflate left
            // output space unused, which means the sync flush completed.
            if (last ? rc == Z_STREAM_END : z_.avail_out != 0)
                break;
            // Z_OK or Z_BUF_ERROR here means the output space ran out, so the buffer is doubled
            // and deflate continues where it stopped.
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

// Worker threads run the tasks in order, at most `ahead` beyond the last one the writer has released; the
// writer takes the results in order on the calling thread.
class Pipeline {
  public:
    Pipeline(const std::vector<Task>& tasks, int level, unsigned threads)
        : tasks_(tasks), level_(level), ring_(std::min<size_t>(kMaxAhead, 4 * size_t(threads) + 4)) {
        for (unsigned i = 0; i < threads; ++i)
            workers_.emplace_back([this] { WorkerMain(); });
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    // A worker in the middle of a task finishes it first. Tasks not yet started are dropped, which
    // is what happens when the writer returns early on an error.
    ~Pipeline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        work_cv_.notify_all();
        for (std::thread& t : workers_)
            t.join();
    }

    // Task i's result lives in slot i % size. The writer asks for tasks strictly in order, and
    // workers stay inside the released window, so the slot belongs to this task.
    TaskResult& Wait(size_t task) {
        std::unique_lock<std::mutex> lock(mutex_);
        TaskResult& r = ring_[task % ring_.size()];
        done_cv_.wait(lock, [&] { return r.done; });
        return r;
    }

    // Tasks are released in order, each once the writer is done with its result.
    void Release(size_t task) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Emptying the slot frees it for the task ring-size places later.
            ring_[task % ring_.size()] = TaskResult();
            ++released_;
        }
        work_cv_.notify_all();
    }

  private:
    void WorkerMain() {
        Compressor compressor(level_);
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_cv_.wait(lock,
                              [&] { return stop_ || next_ == tasks_.size() || next_ < released_ + ring_.size(); });
                if (stop_ || next_ == tasks_.size())
                    return;
                i = next_++;
            }
            TaskResult r;
            try {
                compressor.Run(tasks_[i], &r);
            } catch (const std::bad_alloc&) {
                r.error = "out of memory";
            }
            // The whole result is moved into its slot under the lock, so Wait never sees `done`
            // set on a partly stored result.
            r.done = true;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ring_[i % ring_.size()] = std::move(r);
            }
            done_cv_.notify_all();
        }
    }

    // Held by reference: the writer's task list has to stay unchanged for the Pipeline's whole
    // life.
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

const char kZip64Error[] = "the archive would need Zip64 (4 GiB or more), which packages do not support";

class ArchiveWriter {
  public:
    // An empty password falls back to the build's password.
    ArchiveWriter(OutputSink& sink, const PackOptions& o, uint64_t offset_base)
        : sink_(sink),
          o_(o),
          offset_base_(offset_base),
          password_(o.password.empty() ? ZEPHRA_ARCHIVE_PASSWORD : o.password) {}

    bool Write(const std::vector<PackEntry>& entries, std::string* error) {
        if (!Plan(entries, error))
            return false;
        // Zero threads means one per core, and at least one if the core count is unknown. The
        // count is then capped at 32 and at the number of tasks, so 3 tasks on 16 cores start 3
        // threads.
        unsigned threads = o_.threads ? o_.threads : std::max(1u, std::thread::hardware_concurrency());
        threads = static_cast<unsigned>(std::min<size_t>({threads, kMaxThreads, tasks_.size()}));
        Pipeline pipeline(tasks_, o_.level, threads);
        // Entries are written in plan order, which is also the order of their tasks.
        for (const EntryPlan& p : plans_) {
            if (!WriteEntry(p, pipeline, error))
                return false;
        }
        return WriteDirectory(error);
    }

  private:
    bool Plan(const std::vector<PackEntry>& entries, std::string* error) {
        if (entries.size() > kMaxEntries) {
            *error = std::to_string(entries.size()) + " entries: " + kZip64Error;
            return false;
        }
        if (o_.level < 0 || o_.level > 9 || o_.comment.size() > 0xFFFF) {
            *error = o_.comment.size() > 0xFFFF ? "the archive comment is longer than 65535 bytes"
                                                : "the compression level must be 0 to 9";
            return false;
        }
        plans_.reserve(entries.size());
        for (const PackEntry& e : entries) {
            if (e.name.empty() || e.name.size() > 0xFFFF) {
                *error = "an entry name must be 1 to 65535 bytes long";
                return false;
            }
            // A directory keeps these values: stored, not encrypted, and no tasks. For data held
            // in memory, the size is that of e.data.
            EntryPlan p{&e, e.data.size(), kMethodStored, false, 0, false, 0};
            if (!e.directory) {
                std::time_t mtime;
                if (!e.path.empty() && !StatFile(e.path, &p.size, &mtime)) {
                    *error = "cannot read " + PathError(e.path);
                    return false;
                }
                if (p.size > kMaxOffset) {
                    *error = e.name + ": " + kZip64Error;
                    return false;
                }
                // A negative per-entry method lets the level decide. Any method other than Deflate
                // is written as stored.
                const int method = e.method >= 0 ? e.method : o_.level > 0 ? kMethodDeflate : kMethodStored;
                p.method = method == kMethodDeflate ? kMethodDeflate : kMethodStored;
                // A negative per-entry setting follows the options.
                p.encrypt = e.encrypt >= 0 ? e.encrypt != 0 : o_.encrypt;
                // An empty file still gets one piece, so it has a task and a CRC of 0.
                p.chunks = static_cast<uint32_t>(std::max<uint64_t>(1, (p.size + kChunkSize - 1) / kChunkSize));
                // The encryption header's check byte is the CRC's high byte, needed before the first byte of
                // data; for an entry of several pieces it comes from a pass of its own.
                p.crc_first = p.encrypt && e.descriptor == DataDescriptor::kNone && p.chunks > 1;
            }
            total_ += p.size;
            plans_.push_back(p);
        }
        // Tasks point into plans_. They are added only after plans_ has stopped growing, so those
        // pointers stay valid.
        for (EntryPlan& p : plans_) {
            p.first_task = tasks_.size();
            if (p.crc_first)
                tasks_.push_back({&p, true, 0});
            for (uint32_t k = 0; k < p.chunks; ++k)
                tasks_.push_back({&p, false, k});
        }
        return true;
    }

    // Every write is checked against kMaxOffset, so an archive that outgrows 32-bit offsets fails
    // with the Zip64 message.
    bool Put(const void* data, size_t size, std::string* error) {
        if (!sink_.Write(data, size)) {
            *error = sink_.Error();
            return false;
        }
        if (sink_.Position() > kMaxOffset) {
            *error = kZip64Error;
            return false;
        }
        return true;
    }
    bool Put(const std::string& s, std::string* error) { return Put(s.data(), s.size(), error); }

    // The caller's generator is used when one is given. Otherwise each std::random_device draw
    // gives 4 bytes, lowest byte first.
    void RandomBytes(unsigned char* bytes, size_t size) {
        if (o_.random) {
            o_.random(bytes, size);
            return;
        }
        for (size_t i = 0; i < size; i += 4) {
            const uint32_t v = random_();
            for (size_t k = i; k < size && k < i + 4; ++k)
                bytes[k] = static_cast<unsigned char>(v >> 8 * (k - i));
        }
    }

    bool WriteEntry(const EntryPlan& p, Pipeline& pipeline, std::string* error) {
        const PackEntry& e = *p.entry;
        ZipRecord r;
        r.name = e.name;
        r.dos_time = e.dos_time;
        r.attributes = e.attributes;
        r.host = e.host;
        r.method = p.method;
        r.size = static_cast<uint32_t>(p.size);
        const bool descriptor = !e.directory && e.descriptor != DataDescriptor::kNone;
        r.flags = (p.encrypt ? kFlagEncrypted : 0) | (descriptor ? kFlagDescriptor : 0) |
                  (p.method == kMethodDeflate ? DeflateOptionFlags(o_.level) : 0);
        const uint64_t local_at = sink_.Position();
        // Offsets count from offset_base_: the start of the archive inside the package, or 0.
        r.local_offset = static_cast<uint32_t>(local_at - offset_base_);
        // A directory is only a local header, with no data.
        if (e.directory) {
            records_.push_back(r);
            return Put(LocalHeader(r), error);
        }

        size_t t = p.first_task;
        std::optional<uint32_t> pass_crc;
        if (p.crc_first) {
            TaskResult& res = pipeline.Wait(t);
            if (!res.error.empty()) {
                *error = res.error;
                return false;
            }
            // The pass's CRC goes into the header and the encryption check byte, and later
            // confirms that the pieces read the same contents.
            pass_crc = res.crc;
            pipeline.Release(t++);
        }
        const size_t header = p.encrypt ? kZipCryptoHeaderSize : 0;
        // With a single piece, waiting before the header lets the header carry the final CRC and
        // compressed size, encryption header included.
        if (p.chunks == 1) {
            // One piece: its result gives the header's final values before anything is written.
            TaskResult& res = pipeline.Wait(t);
            if (!res.error.empty()) {
                *error = res.error;
                return false;
            }
            r.crc = res.crc;
            r.compressed_size = static_cast<uint32_t>(res.output.size() + header);
        } else {
            // With several pieces, the sizes are still unknown here. They are patched later or
            // written in the data descriptor.
            r.crc = pass_crc.value_or(0);
        }
        if (!Put(LocalHeader(r), error))
            return false;

        std::optional<ZipCryptoKeys> keys;
        uint64_t compressed = 0;
        if (p.encrypt) {
            keys.emplace(password_.data(), password_.size());
            unsigned char head[kZipCryptoHeaderSize];
            RandomBytes(head, sizeof head - 1);
            // With a data descriptor the check byte is bits 8–15 of dos_time, because the CRC is
            // not known yet. Otherwise it is the CRC's high byte.
            head[sizeof head - 1] = static_cast<unsigned char>(descriptor ? r.dos_time >> 8 : r.crc >> 24);
            // The keys change with every byte they encrypt. They are applied to the header and
            // then to the data in exactly the order written.
            keys->Encrypt(head, sizeof head);
            if (!Put(head, sizeof head, error))
                return false;
            compressed += sizeof head;
        }
        uint32_t crc = 0;
        uint64_t read = 0;
        for (uint32_t k = 0; k < p.chunks; ++k, ++t) {
            TaskResult& res = pipeline.Wait(t);
            if (!res.error.empty()) {
                *error = res.error;
                return false;
            }
            // crc32_combine appends one piece's CRC to the running CRC, using that piece's length.
            crc = static_cast<uint32_t>(crc32_combine(crc, res.crc, static_cast<z_off_t>(res.size)));
            read += res.size;
            if (keys)
                keys->Encrypt(reinterpret_cast<uint8_t*>(res.output.data()), res.output.size());
            if (!Put(res.output, error))
                return false;
            compressed += res.output.size();
            done_ += res.size;
            pipeline.Release(t);  // `res` belongs to the workers from here on
            if (o_.progress)
                o_.progress(done_, total_);
        }
        // A file that changed between the CRC pass and its pieces, or between pieces, shows up
        // here.
        if (read != p.size || (pass_crc && *pass_crc != crc)) {
            *error = ChangedError(e);
            return false;
        }
        r.crc = crc;
        r.compressed_size = static_cast<uint32_t>(compressed);
        if (descriptor) {
            if (!Put(DataDescriptorRecord(r, e.descriptor == DataDescriptor::kWithSignature), error))
                return false;
        } else if (p.chunks > 1) {
            // Writes the CRC and sizes into the local header already written at local_at.
            const std::string values = CrcAndSizes(r);
            if (!sink_.Patch(local_at + kLocalHeaderCrcAt, values.data(), values.size())) {
                *error = sink_.Error();
                return false;
            }
        }
        records_.push_back(std::move(r));
        return true;
    }

    bool WriteDirectory(std::string* error) {
        const uint64_t start = sink_.Position();
        for (const ZipRecord& r : records_) {
            if (!Put(CentralHeader(r), error))
                return false;
        }
        const uint64_t size = sink_.Position() - start;
        // The end record gives the central directory's entry count, its size, and its start
        // relative to offset_base_.
        return Put(EndRecord(static_cast<uint32_t>(records_.size()), static_cast<uint32_t>(size),
                             static_cast<uint32_t>(start - offset_base_), o_.comment),
                   error);
    }

    OutputSink& sink_;
    const PackOptions& o_;
    const uint64_t offset_base_;
    const std::string password_;
    std::random_device random_;
    std::vector<EntryPlan> plans_;
    std::vector<Task> tasks_;
    std::vector<ZipRecord> records_;
    uint64_t total_ = 0;
    uint64_t done_ = 0;
};

// Nothing throws out of the packer: running out of memory or threads becomes an error line.
template <typename F>
bool Guarded(std::string* error, F&& f) {
    // Exceptions from the writer or the Pipeline become an error string and a false return.
    try {
        return f();
    } catch (const std::exception& x) {
        *error = std::string("cannot pack: ") + x.what();
        return false;
    }
}

bool WritePackageTo(OutputSink& sink,
                    const PackageStrings& strings,
                    const std::vector<PackEntry>& entries,
                    const PackOptions& o,
                    std::string* error) {
    StringTable table;
    for (const auto& [id, text] : strings) {
        // Ids above 0xFFFF cannot be table keys. Each text is converted to UTF-16 straight into
        // the table.
        if (id > 0xFFFF || !Utf8ToUtf16(text, &table[static_cast<uint16_t>(id)])) {
            *error = "string " + std::to_string(id) + (id > 0xFFFF ? " is no string id" : " is not valid UTF-8");
            return false;
        }
    }
    std::vector<unsigned char> module;
    if (!BuildResourceModule(table, &module, error))
        return false;
    // The archive begins right after the module and trailer. The trailer records that position,
    // unless trailer_zero writes 0.
    const uint32_t start = static_cast<uint32_t>(module.size() + kTrailerSize);
    unsigned char trailer[kTrailerSize];
    WriteTrailer(trailer, o.trailer_zero ? 0 : start);
    if (!sink.Write(module.data(), module.size()) || !sink.Write(trailer, sizeof trailer)) {
        *error = sink.Error();
        return false;
    }
    return Guarded(error,
                   [&] { return ArchiveWriter(sink, o, o.offsets_from_file_start ? 0 : start).Write(entries, error); });
}

}  // namespace

bool WritePackage(const std::filesystem::path& path,
                  const PackageStrings& strings,
                  const std::vector<PackEntry>& entries,
                  const PackOptions& options,
                  std::string* error) {
    // If any step below fails, the sink's destructor removes the partial file.
    FileSink sink;
    if (!sink.Open(path)) {
        *error = sink.Error();
        return false;
    }
    if (!WritePackageTo(sink, strings, entries, options, error))
        return false;
    if (!sink.Commit()) {
        *error = sink.Error();
        return false;
    }
    return true;
}

bool WriteZip(const std::filesystem::path& path,
              const std::vector<PackEntry>& entries,
              const PackOptions& options,
              std::string* error) {
    FileSink sink;
    if (!sink.Open(path)) {
        *error = sink.Error();
        return false;
    }
    if (!Guarded(error, [&] { return ArchiveWriter(sink, options, 0).Write(entries, error); }))
        return false;
    if (!sink.Commit()) {
        *error = sink.Error();
        return false;
    }
    return true;
}

bool WritePackageToMemory(const PackageStrings& strings,
                          const std::vector<PackEntry>& entries,
                          const PackOptions& options,
                          std::string* out,
                          std::string* error) {
    // The package is appended to `out` after anything it already holds.
    MemorySink sink(out);
    return WritePackageTo(sink, strings, entries, options, error);
}

bool WriteZipToMemory(const std::vector<PackEntry>& entries,
                      const PackOptions& options,
                      std::string* out,
                      std::string* error) {
    MemorySink sink(out);
    return Guarded(error, [&] { return ArchiveWriter(sink, options, 0).Write(entries, error); });
}

}  // namespace zephra
