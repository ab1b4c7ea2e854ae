// The file back-end of the ZIP reader's byte source on Win32.
#include <windows.h>

#include <mutex>

#include "base/file_read_win.h"
#include "base/sync.h"
#include "zip/zip_source.h"

namespace zephra {

namespace {

class FileSource : public ZipSource {
  public:
    FileSource(HANDLE file, uint64_t size) : file_(file), size_(size) {}
    ~FileSource() override { CloseHandle(file_); }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t size, int* systemError) override {
        *systemError = 0;
        if (offset > size_ || size > size_ - offset)
            return false;
        // Moving the file pointer and reading, under a lock, rather than a read at an OVERLAPPED's offset: after
        // each of those, Wine asks its server to queue a completion for the handle, even one with no port, a
        // round trip per read; the reads here are many and small, from the threads that read ahead.
        if (size > MAXDWORD)
            return false;
        std::lock_guard<Mutex> hold(mutex_);
        SetLastError(ERROR_SUCCESS);  // a short read sets no error
        if (!ReadFileAt(file_, offset, buffer, static_cast<DWORD>(size))) {
            *systemError = static_cast<int>(GetLastError());
            return false;
        }
        return true;
    }

  private:
    HANDLE file_;
    uint64_t size_;
    Mutex mutex_;
};

}  // namespace

std::unique_ptr<ZipSource> OpenFileSource(const char* path, int* systemError) {
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *systemError = static_cast<int>(GetLastError());
        return nullptr;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        *systemError = static_cast<int>(GetLastError());
        CloseHandle(file);
        return nullptr;
    }
    return std::make_unique<FileSource>(file, static_cast<uint64_t>(size.QuadPart));
}

}  // namespace zephra
