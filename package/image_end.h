// The end of a Windows executable's image: the end of the raw data of its ".rsrc" section.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zephra {

// How many bytes from the start of a file the search looks at.
constexpr size_t kImageHeaderScan = 1024;

// Searches `data` (the first bytes of a file, at most kImageHeaderScan are looked at) for the first
// ".rsrc" followed by a zero byte and returns PointerToRawData + SizeOfRawData of that section header
// (little-endian, modulo 2^32). The search is a plain byte search, so an earlier occurrence anywhere wins.
// Returns 0 when there is no such header, or when its 24 bytes do not lie within the bytes searched.
uint32_t ImageEndOffset(const unsigned char* data, size_t size);

}  // namespace zephra
