// Where the ZIP reader takes an archive's bytes from: a small seam with a file back-end per platform
// (zip_source_posix.cpp, zip_source_win.cpp) and a memory back-end for tests and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zephra {

class ZipSource {
  public:
    virtual ~ZipSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly `size` bytes from `offset`. False when they are not all there or the read fails,
    // with the system's error code (or 0) in *systemError. Reads may come from several threads at once.
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t size, int* systemError) = 0;
};

// Bytes held by the caller, who keeps them alive while the source is in use.
std::unique_ptr<ZipSource> MakeMemorySource(const void* data, size_t size);

// The file at `path`, opened for reading; others may read it meanwhile but not write it.
// Null when it cannot be opened, with the system's error code in *systemError.
std::unique_ptr<ZipSource> OpenFileSource(const char* path, int* systemError);

}  // namespace zephra
