// The package format's rules for its ZIP archive, checked on raw bytes, written apart from the reader in zip/ so
// that the differential fuzz target can tell a refusal that the format asks for from one that it forbids.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/le_bytes.h"

namespace zipfuzz {

// Whether `data` is an archive that the package format accepts (with the archive base offset left to be
// derived): null when it is, else the rule it breaks ("several volumes", "central Zip64 field", ...). Zip64
// records and fields are inside the format, held to the same rules as the classic values. Only the archive's
// structure is judged; whether its data inflate, decrypt and match their CRC-32 is for a reader to find out.
const char* BrokenPackageRule(const uint8_t* data, size_t size);

// The signature "PK" followed by `a` and `b`, as both of the fuzz target's own ZIP parsers read it; their numbers
// are read with base/le_bytes.h.
bool Signature(const uint8_t* p, uint8_t a, uint8_t b);

// The end record: searched backwards over the last 22 + 65,535 bytes, the nearest whose comment fits the file;
// its position, or SIZE_MAX when there is none.
size_t FindEndRecord(const uint8_t* data, size_t size);

// Where the central directory lies, by the end record at `end` and, where a Zip64 locator precedes it, the Zip64 end
// record: the values of the one that holds them, the base derived.
struct Directory {
    size_t end = 0;             // the end record's position
    uint64_t directoryEnd = 0;  // where the central directory ends: at the Zip64 end record, else the end record
    uint64_t entries = 0, centralSize = 0, centralOffset = 0;
    bool zip64 = false;
};
// Null when the records agree and place the directory inside the file before them, else the rule they break.
const char* FindDirectory(const uint8_t* data, size_t end, Directory* directory);

}  // namespace zipfuzz
