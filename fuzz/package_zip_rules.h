// The package format's rules for its ZIP archive, checked on raw bytes, written apart from the reader in zip/ so
// that the differential fuzz target can tell a refusal that the format asks for from one that it forbids.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/le_bytes.h"

namespace zipfuzz {

// Whether `data` is an archive that the package format accepts (with the archive base offset left to be
// derived): null when it is, else the rule it breaks ("Zip64", "several volumes", ...). Only the archive's
// structure is judged; whether its data inflate, decrypt and match their CRC-32 is for a reader to find out.
const char* BrokenPackageRule(const uint8_t* data, size_t size);

// The signature "PK" followed by `a` and `b`, as both of the fuzz target's own ZIP parsers read it; their numbers
// are read with base/le_bytes.h.
bool Signature(const uint8_t* p, uint8_t a, uint8_t b);

// The end record: searched backwards over the last 22 + 65,535 bytes, the nearest whose comment fits the file;
// its position, or SIZE_MAX when there is none.
size_t FindEndRecord(const uint8_t* data, size_t size);

}  // namespace zipfuzz
