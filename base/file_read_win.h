// Reading a stretch of an open file at a given offset (the file position moves).
#pragma once

#include <windows.h>

#include <cstdint>

namespace zephra {

// True when all `size` bytes at `offset` were read into `buffer`.
inline bool ReadFileAt(HANDLE file, uint64_t offset, void* buffer, DWORD size) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD read = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, buffer, size, &read, nullptr) &&
           read == size;
}

}  // namespace zephra
