/*
 * Serves archive bytes from a caller's buffer: MakeMemorySource wraps the pointer and length,
 * uncopied, in a ZipSource whose ReadAt copies requested ranges out.
 */
#include "zip/zip_source.h"

#include <cstring>

namespace zephra {

namespace {

class MemorySource : public ZipSource {
  public:
    MemorySource(const void* data, size_t size) : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t size, int* systemError) override {
        *systemError = 0;
        // Subtracting avoids overflowing offset + size; size_ 10, offset 8, size 3 fails as 3 > 2.
        if (offset > size_ || size > size_ - offset)
            return false;
        if (size != 0)
            std::memcpy(buffer, data_ + offset, size);
        return true;
    }

  private:
    const unsigned char* data_;
    size_t size_;
};

}  // namespace

std::unique_ptr<ZipSource> MakeMemorySource(const void* data, size_t size) {
    return std::make_unique<MemorySource>(data, size);
}

}  // namespace zephra
