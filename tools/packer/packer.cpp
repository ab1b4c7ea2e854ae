/*
 * Builds a package as a resource module holding the package strings, a trailer, then a ZIP archive
 * of the entries, or a plain ZIP on its own. ArchiveWriter first plans every entry (size, method,
 * encryption, pieces) and turns the pieces into tasks that a Pipeline compresses on worker
 * threads; it then writes the entries in plan order, waiting for each task, encrypting and
 * appending its output, and ends with the central directory and end records. All output goes
 * through an OutputSink: a FileSink that replaces the target only on Commit, or a MemorySink that
 * fills a string. Offsets inside the archive count from `offset_base`, which is the end of the
 * module and trailer unless `offsets_from_file_start` is set.
 */
#include "tools/packer/packer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>

#include "base/utf8.h"
#include "build_config.h"
#include "package/image_end.h"
#include "package/package_format.h"
#include "tools/packer/compress_pipeline.h"
#include "tools/packer/output_file.h"
#include "tools/packer/zip_records.h"
#include "zip/zip_crypto.h"

namespace zephra {

// Packs a DOS stamp, with the date in the high 16 bits and the time in the low 16. For example,
// 2000-03-15 12:30:45 gives date 20<<9|3<<5|15 = 10351 and time 12<<11|30<<5|22 = 25558; seconds
// are halved, so 45 is stored as 44. Years outside the 7-bit range 1980 to 2107 clamp to its first
// or last moment, and months and days are not checked.
uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980)
        return DosDateTime(1980, 1, 1, 0, 0, 0);
    if (year > 2107)
        return DosDateTime(2107, 12, 31, 23, 59, 58);
    const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(month) << 5 | uint32_t(day);
    const uint32_t time = uint32_t(hour) << 11 | uint32_t(minute) << 5 | uint32_t(second / 2);
    return date << 16 | time;
}

// Uses the local time zone; a time that cannot be converted becomes the earliest DOS stamp.
uint32_t DosDateTimeOf(std::time_t t) {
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
    // A directory's name always ends in '/', so an empty name becomes "/".
    if (e.name.empty() || e.name.back() != '/')
        e.name += '/';
    e.directory = true;
    e.attributes = kDosDirectory;
    return e;
}

namespace {

// A bound on an entry's stored bytes: Deflate's worst case (zlib's bound for each piece, with the few bytes of a
// sync flush) and the encryption header, with room to spare.
uint64_t StoredBound(const EntryPlan& p) {
    // For example, a 1 MiB Deflate entry in one piece is bounded by 1048576 + 512 + 64 bytes, plus
    // the encryption header when encrypted.
    const uint64_t header = p.encrypt ? kZipCryptoHeaderSize : 0;
    if (p.method != kMethodDeflate)
        return p.size + header;
    return p.size + p.size / 2048 + 64 * uint64_t(p.chunks) + header;
}

class ArchiveWriter {
  public:
    // An empty password option falls back to the build's ZEPHRA_ARCHIVE_PASSWORD.
    ArchiveWriter(OutputSink& sink, const PackOptions& o, uint64_t offset_base)
        : sink_(sink),
          o_(o),
          offset_base_(offset_base),
          password_(o.password.empty() ? ZEPHRA_ARCHIVE_PASSWORD : o.password) {}

    bool Write(const std::vector<PackEntry>& entries, std::string* error) {
        if (!Plan(entries, error))
            return false;
        // The thread count is the option, or else the hardware count (at least 1), capped by
        // kMaxThreads and by the number of tasks.
        unsigned threads = o_.threads ? o_.threads : std::max(1u, std::thread::hardware_concurrency());
        threads = static_cast<unsigned>(std::min<size_t>({threads, kMaxThreads, tasks_.size()}));
        Pipeline pipeline(tasks_, o_.level, threads);
        // Entries are written strictly in plan order, while the pipeline may run ahead on later
        // tasks.
        for (const EntryPlan& p : plans_) {
            if (!WriteEntry(p, pipeline, error))
                return false;
        }
        return WriteDirectory(error);
    }

  private:
    bool Plan(const std::vector<PackEntry>& entries, std::string* error) {
        // The level and the comment are refused before any entry is looked at.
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
            // A directory keeps this plan: stored, unencrypted, size 0 and no pieces, so it adds
            // no task.
            EntryPlan p{&e, 0, kMethodStored, false, 0, false, 0};
            if (!e.directory) {
                p.size = e.data.size();
                std::time_t mtime;
                if (!e.path.empty() && !StatFile(e.path, &p.size, &mtime)) {
                    *error = "cannot read " + PathError(e.path);
                    return false;
                }
                // An entry's own method of -1 or above overrides the level. Any method other than
                // Deflate is stored.
                const int method = e.method >= 0 ? e.method : o_.level > 0 ? kMethodDeflate : kMethodStored;
                p.method = method == kMethodDeflate ? kMethodDeflate : kMethodStored;
                // An entry's `encrypt` below 0 means it follows the archive-wide option.
                p.encrypt = e.encrypt >= 0 ? e.encrypt != 0 : o_.encrypt;
                // The piece count is the size divided by kChunkSize, rounded up. It is at least 1,
                // so an empty file still gets one task that gives its CRC.
                p.chunks = static_cast<uint32_t>(std::max<uint64_t>(1, (p.size + kChunkSize - 1) / kChunkSize));
                // The encryption header's check byte is the CRC's high byte, needed before the first byte of
                // data; for an entry of several pieces it comes from a pass of its own.
                p.crc_first = p.encrypt && e.descriptor == DataDescriptor::kNone && p.chunks > 1;
            }
            total_ += p.size;
            plans_.push_back(p);
        }
        // Tasks hold pointers into plans_, so they are made only once plans_ is complete and will
        // not grow. Each entry's tasks lie together: its optional CRC pass, then its pieces in
        // order, starting at first_task.
        for (EntryPlan& p : plans_) {
            p.first_task = tasks_.size();
            if (p.crc_first)
                tasks_.push_back({&p, true, 0});
            for (uint32_t k = 0; k < p.chunks; ++k)
                tasks_.push_back({&p, false, k});
        }
        return true;
    }

    bool Put(const void* data, size_t size, std::string* error) {
        if (!sink_.Write(data, size)) {
            *error = sink_.Error();
            return false;
        }
        return true;
    }
    bool Put(const std::string& s, std::string* error) { return Put(s.data(), s.size(), error); }

    // Without a caller's generator, each 32-bit draw fills up to four bytes, low byte first. For
    // example, 11 bytes take three draws, and the last draw fills only 3 bytes.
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
        r.size = p.size;
        const bool descriptor = !e.directory && e.descriptor != DataDescriptor::kNone;
        r.flags = (p.encrypt ? kFlagEncrypted : 0) | (descriptor ? kFlagDescriptor : 0) |
                  (p.method == kMethodDeflate ? DeflateOptionFlags(o_.level) : 0) | (e.utf8_name ? kFlagUtf8 : 0);
        // The offset is taken before the header is written and is kept for the later Patch. Zip64
        // is used once it passes the configured classic limit.
        const uint64_t local_at = sink_.Position();
        r.local_offset = local_at - offset_base_;
        r.zip64_offset = r.local_offset > o_.classic.offset;
        if (e.directory) {
            records_.push_back(r);
            return Put(LocalHeader(r), error);
        }

        size_t t = p.first_task;
        std::optional<uint32_t> pass_crc;
        // The CRC pass is released before any piece is awaited, and its result goes into the
        // header written below.
        if (p.crc_first) {
            TaskResult& res = pipeline.Wait(t);
            if (!res.error.empty()) {
                *error = res.error;
                return false;
            }
            pass_crc = res.crc;
            pipeline.Release(t++);
        }
        const size_t header = p.encrypt ? kZipCryptoHeaderSize : 0;
        if (p.chunks == 1) {
            // One piece: its result gives the header's final values before anything is written.
            TaskResult& res = pipeline.Wait(t);
            if (!res.error.empty()) {
                *error = res.error;
                return false;
            }
            r.crc = res.crc;
            r.compressed_size = res.output.size() + header;
        } else {
            r.crc = pass_crc.value_or(0);
        }
        // The local header's length is fixed here: Zip64 sizes where the size, or the stored bytes (exact for
        // one piece, else their bound), pass the classic field.
        r.zip64_sizes = std::max(p.size, p.chunks == 1 ? r.compressed_size : StoredBound(p)) > o_.classic.size;
        if (!Put(LocalHeader(r), error))
            return false;

        std::optional<ZipCryptoKeys> keys;
        uint64_t compressed = 0;
        if (p.encrypt) {
            keys.emplace(password_.data(), password_.size());
            unsigned char head[kZipCryptoHeaderSize];
            RandomBytes(head, sizeof head - 1);
            // The last byte of the header is the check byte that readers compare after decryption.
            // It is bits 8-15 of the DOS stamp when a descriptor follows, since the CRC is not
            // known yet; otherwise it is the CRC's high byte.
            head[sizeof head - 1] = static_cast<unsigned char>(descriptor ? r.dos_time >> 8 : r.crc >> 24);
            // The key stream goes on from the header into the data, so the header must be
            // encrypted before the first piece.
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
            // Piece CRCs are chained in order; 0 is the CRC of nothing, so the first combine
            // yields the first piece's CRC.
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
        // A length that differs from the planned size, or a CRC that disagrees with the separate
        // pass, means the source changed while it was being packed.
        if (read != p.size || (pass_crc && *pass_crc != crc)) {
            *error = ChangedError(e);
            return false;
        }
        r.crc = crc;
        r.compressed_size = compressed;
        if (!r.zip64_sizes && compressed > o_.classic.size) {
            *error = e.name + ": the compressed data passed their bound";  // the bound is wrong, never the data
            return false;
        }
        // With a descriptor, the final CRC and sizes follow the data. Without one, a header of
        // several pieces is rewritten in place; a single piece's header was already final.
        if (descriptor) {
            if (!Put(DataDescriptorRecord(r, e.descriptor == DataDescriptor::kWithSignature), error))
                return false;
        } else if (p.chunks > 1) {
            const std::string header = LocalHeader(r);  // the same length, now with the CRC-32 and sizes
            if (!sink_.Patch(local_at, header.data(), header.size())) {
                *error = sink_.Error();
                return false;
            }
        }
        records_.push_back(std::move(r));
        return true;
    }

    // Central headers follow the entries' order. `record_offset` is where the Zip64 end record
    // would begin, right after the directory, measured from `offset_base_`.
    bool WriteDirectory(std::string* error) {
        const uint64_t start = sink_.Position();
        for (const ZipRecord& r : records_) {
            if (!Put(CentralHeader(r), error))
                return false;
        }
        DirectoryEnd d;
        d.entries = records_.size();
        d.size = sink_.Position() - start;
        d.offset = start - offset_base_;
        d.record_offset = d.offset + d.size;
        d.zip64 = d.entries > o_.classic.entries || d.size > o_.classic.offset || d.offset > o_.classic.offset;
        return Put(EndRecords(d, o_.classic.offset, o_.classic.entries, o_.comment), error);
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
    // Strings become UTF-16 in a table keyed by 16-bit id. An id above 0xFFFF or text that is not
    // valid UTF-8 stops the package before anything is written.
    StringTable table;
    for (const auto& [id, text] : strings) {
        if (id > 0xFFFF || !Utf8ToUtf16(text, &table[static_cast<uint16_t>(id)])) {
            *error = "string " + std::to_string(id) + (id > 0xFFFF ? " is no string id" : " is not valid UTF-8");
            return false;
        }
    }
    std::vector<unsigned char> module;
    if (!BuildResourceModule(table, &module, error))
        return false;
    // The archive begins right after the module and the trailer. The trailer records that start,
    // or 0 with `trailer_zero`.
    const uint32_t start = static_cast<uint32_t>(module.size() + kTrailerSize);
    unsigned char trailer[kTrailerSize];
    WriteTrailer(trailer, o.trailer_zero ? 0 : start);
    if (!sink.Write(module.data(), module.size()) || !sink.Write(trailer, sizeof trailer)) {
        *error = sink.Error();
        return false;
    }
    // Archive offsets count from the archive's start unless `offsets_from_file_start` asks for the
    // file's start.
    return Guarded(error,
                   [&] { return ArchiveWriter(sink, o, o.offsets_from_file_start ? 0 : start).Write(entries, error); });
}

}  // namespace

namespace {

// Writes through a file sink that replaces `path` only when `write` has succeeded.
template <typename F>
bool WriteFile(const std::filesystem::path& path, std::string* error, F&& write) {
    FileSink sink;
    // An error set by `write` is kept, and the sink's error is used only when there is none. A
    // sink that is not committed drops its partial file.
    if (!sink.Open(path) || !write(sink) || !sink.Commit()) {
        if (error->empty())
            *error = sink.Error();
        return false;
    }
    return true;
}

}  // namespace

bool WritePackage(const std::filesystem::path& path,
                  const PackageStrings& strings,
                  const std::vector<PackEntry>& entries,
                  const PackOptions& options,
                  std::string* error) {
    // The error is cleared so that WriteFile can tell whether the writer set one.
    error->clear();
    return WriteFile(path, error,
                     [&](OutputSink& sink) { return WritePackageTo(sink, strings, entries, options, error); });
}

bool WriteZip(const std::filesystem::path& path,
              const std::vector<PackEntry>& entries,
              const PackOptions& options,
              std::string* error) {
    error->clear();
    return WriteFile(path, error, [&](OutputSink& sink) {
        return Guarded(error, [&] { return ArchiveWriter(sink, options, 0).Write(entries, error); });
    });
}

bool WritePackageToMemory(const PackageStrings& strings,
                          const std::vector<PackEntry>& entries,
                          const PackOptions& options,
                          std::string* out,
                          std::string* error) {
    // The sink clears `out` first; after a failure, `out` keeps the bytes written up to that
    // point.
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
