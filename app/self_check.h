// The program's self-check: its own file must be exactly as the build stamped it.
//
// The build appends a stamp to the finished, stripped executable (cmake/stamp_selfcheck.cmake):
//   "ZEPHRA-SELFCHECK " + the stamped length (10 decimal digits) + " " + SHA-256 of the first
//   `length` bytes (64 lower-case hex digits) + "\n"
// The stamp lies behind everything the loader maps, so it changes nothing the system reads. The check passes
// when the stamp is the file's last bytes, covers everything in front of it, and the hash matches; any altered,
// added or removed byte fails it, and so does a file that cannot be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zephra {

constexpr size_t kSelfCheckStampSize = 93;

// Parses a stamp (exactly kSelfCheckStampSize bytes). Returns false when it is not one.
bool ParseSelfCheckStamp(const char* stamp, uint64_t* covered_length, std::string* sha256_hex);

// The stamp text for a file of `length` bytes whose SHA-256 is `sha256_hex`.
std::string MakeSelfCheckStamp(uint64_t length, const std::string& sha256_hex);

}  // namespace zephra
