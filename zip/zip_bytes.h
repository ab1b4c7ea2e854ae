// The ZIP records' signatures and sizes (zip_format.h), for the reader's record parsing.
#pragma once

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

}  // namespace zipbytes
}  // namespace zephra
