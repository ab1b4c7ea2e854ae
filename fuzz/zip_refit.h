// Makes a mutated archive's checksums and sizes fit its data again, so that a mutation of an entry's data that
// still inflates reaches the readers' inflaters rather than failing on the CRC-32 alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zipfuzz {

// For every entry whose data (decrypted under the archive password when encrypted) are stored, or are a Deflate
// stream that ends within a few MB of output: writes the data's CRC-32 and size into its central record, and
// into its local header or its data descriptor; an encrypted entry's check byte follows its new CRC-32.
// Everything else is left as it is; bytes that are no archive stay untouched.
// With a non-zero `mutation`, one entry's data (chosen and changed by that number) are first changed in place,
// in the clear, by a few bytes: the structure stays whole while the data, a Deflate stream above all, vary.
void RefitChecksums(uint8_t* data, size_t size, unsigned int mutation = 0);

}  // namespace zipfuzz
