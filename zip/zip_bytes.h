// The ZIP records' signatures and sizes (zip_format.h), for the reader's record parsing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/le_bytes.h"
#include "zip/zip_format.h"

namespace zephra {
namespace zipbytes {

using namespace zipformat;

// The four bytes at `p` are the record signature `signature`.
inline bool IsSignature(const unsigned char* p, uint32_t signature) {
    return ReadLe32(p) == signature;
}

inline uint64_t ReadLe64(const unsigned char* p) {
    return ReadLe32(p) | uint64_t(ReadLe32(p + 4)) << 32;
}

// The extra field `id` among the `length` bytes of an extra field block: how many times it occurs, and the data and
// size of the first. Walking stops at a field that runs past the end: the rest is no field.
inline int FindExtraField(const unsigned char* extra,
                          size_t length,
                          uint16_t id,
                          const unsigned char** data,
                          size_t* size) {
    int count = 0;
    size_t at = 0;
    while (length - at >= kExtraHeaderSize) {
        const uint16_t fieldId = ReadLe16(extra + at), fieldSize = ReadLe16(extra + at + 2);
        at += kExtraHeaderSize;
        if (fieldSize > length - at)
            break;
        if (fieldId == id && count++ == 0) {
            *data = extra + at;
            *size = fieldSize;
        }
        at += fieldSize;
    }
    return count;
}

}  // namespace zipbytes
}  // namespace zephra
