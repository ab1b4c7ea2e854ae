// The file back-end of the ZIP reader's byte source on POSIX systems.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zip/zip_source.h"

namespace zephra {

namespace {

class FileSource : public ZipSource {
  public:
    FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    // Owns the descriptor: it is closed when the source is destroyed.
    ~FileSource() override { close(fd_); }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t size, int* systemError) override {
        *systemError = 0;
        if (offset > size_ || size > size_ - offset)
            return false;
        char* out = static_cast<char*>(buffer);
        while (size > 0) {
            // pread leaves the file offset untouched, so threads reading at once can share the one
            // descriptor without a lock.
            ssize_t n = pread(fd_, out, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes means the file ended before size_, as when it shrank after opening; that
            // fails with error 0.
            if (n <= 0) {
                *systemError = n < 0 ? errno : 0;
                return false;
            }
            out += n;
            // A short read loops for the rest; e.g. 100 bytes asked, 60 read, continues at offset
            // + 60 for 40.
            offset += static_cast<uint64_t>(n);
            size -= static_cast<size_t>(n);
        }
        return true;
    }

  private:
    int fd_;
    uint64_t size_;
};

}  // namespace

std::unique_ptr<ZipSource> OpenFileSource(const char* path, int* systemError) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *systemError = errno;
        return nullptr;
    }
    struct stat st;
    // Only regular files pass; size_ is fixed from this stat.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *systemError = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd);
        return nullptr;
    }
    return std::make_unique<FileSource>(fd, static_cast<uint64_t>(st.st_size));
}

}  // namespace zephra
