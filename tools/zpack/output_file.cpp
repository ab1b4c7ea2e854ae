/*
 * Opens, seeks and stats files by wide path on Windows and by byte path elsewhere, with 64-bit
 * offsets. It also provides two output sinks. MemorySink appends to a caller's string. FileSink
 * writes to "<target>.partial" and moves it onto the target only in Commit. A failed write, patch
 * or commit, or destroying a sink that was never committed, closes and removes the partial file,
 * so the target is changed only by the final rename.
 */
#include "tools/zpack/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace zephra {

namespace {

std::FILE* OpenFile(const std::filesystem::path& path, bool write) {
#ifdef _WIN32
    return _wfopen(path.c_str(), write ? L"wb" : L"rb");
#else
    return std::fopen(path.c_str(), write ? "wb" : "rb");
#endif
}

}  // namespace

std::FILE* OpenFileForReading(const std::filesystem::path& path) {
    return OpenFile(path, false);
}

bool SeekFile(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
    // A 64-bit seek, so offsets past 2 GiB can be reached.
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool StatFile(const std::filesystem::path& path, uint64_t* size, std::time_t* mtime) {
#ifdef _WIN32
    struct _stat64 st;
    if (_wstat64(path.c_str(), &st) != 0)
        return false;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
#endif
    *size = static_cast<uint64_t>(st.st_size);
    *mtime = st.st_mtime;
    return true;
}

std::string PathError(const std::filesystem::path& path) {
    // Reads errno, so it has to be called before anything else can change it.
    return path.string() + ": " + std::strerror(errno);
}

bool MemorySink::Write(const void* data, size_t size) {
    out_->append(static_cast<const char*>(data), size);
    position_ += size;
    return true;
}

bool MemorySink::Patch(uint64_t at, const void* data, size_t size) {
    // Overwrites bytes already appended and leaves position_ at the end of the string.
    std::memcpy(&(*out_)[at], data, size);
    return true;
}

FileSink::~FileSink() {
    Discard();
}

bool FileSink::Open(const std::filesystem::path& target) {
    target_ = target;
    partial_ = target;
    partial_ += ".partial";
    file_ = OpenFile(partial_, true);
    if (!file_) {
        error_ = "cannot write " + PathError(partial_);
        return false;
    }
    // Large writes: the archive is written in pieces of a few hundred kilobytes and many small headers.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    return true;
}

bool FileSink::Write(const void* data, size_t size) {
    if (!file_)
        return false;
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
        Fail();
        return false;
    }
    position_ += size;
    return true;
}

bool FileSink::Patch(uint64_t at, const void* data, size_t size) {
    if (!file_)
        return false;
    // The first flush gets buffered bytes out before the seek. The final seek back to position_
    // makes the next Write append at the end again.
    if (std::fflush(file_) != 0 || !SeekFile(file_, at) || std::fwrite(data, 1, size, file_) != size ||
        std::fflush(file_) != 0 || !SeekFile(file_, position_)) {
        Fail();
        return false;
    }
    return true;
}

bool FileSink::Commit() {
    if (!file_)
        return false;
    const int flushed = std::fflush(file_);
    // fclose may overwrite errno. The saved value lets the message name the flush's failure when
    // the flush failed first.
    const int saved = errno;
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (flushed != 0 || closed != 0) {
        errno = flushed != 0 ? saved : errno;
        error_ = "cannot write " + PathError(target_);
        Discard();
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(partial_, target_, ec);
    if (ec) {
        error_ = "cannot write " + target_.string() + ": " + ec.message();
        Discard();
        return false;
    }
    // Clearing partial_ keeps the destructor's Discard from removing the file, which now has the
    // target's name.
    partial_.clear();
    return true;
}

void FileSink::Fail() {
    // Only the first failure's message is kept. A later Discard or Commit does not replace it.
    if (error_.empty())
        error_ = "cannot write " + PathError(target_);
    Discard();
}

void FileSink::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!partial_.empty()) {
        std::error_code ec;
        std::filesystem::remove(partial_, ec);
        partial_.clear();
    }
}

}  // namespace zephra
