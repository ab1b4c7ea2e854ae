// The file back-end of the ZIP reader's byte source on Win32.
#include <windows.h>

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
        char* out = static_cast<char*>(buffer);
        while (size > 0) {
            // A positioned read: the OVERLAPPED offset works on a synchronous handle too.
            OVERLAPPED at = {};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
            DWORD got = 0;
            if (!ReadFile(file_, out, want, &got, &at)) {
                *systemError = static_cast<int>(GetLastError());
                return false;
            }
            if (got == 0)
                return false;
            out += got;
            offset += got;
            size -= got;
        }
        return true;
    }

  private:
    HANDLE file_;
    uint64_t size_;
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
