// The ZIP records' signatures and sizes, for the reader's record parsing.
#pragma once

#include <cstdint>

#include "base/le_bytes.h"

namespace zephra {
namespace zipbytes {

inline bool IsSignature(const unsigned char* p, unsigned char a, unsigned char b) {
    return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b;
}

// Record sizes and signatures (the two bytes after "PK").
constexpr unsigned kLocalHeaderSize = 30;
constexpr unsigned kCentralHeaderSize = 46;
constexpr unsigned kEndRecordSize = 22;
constexpr unsigned kZip64LocatorSize = 20;
constexpr unsigned kMaxCommentSize = 65535;

}  // namespace zipbytes
}  // namespace zephra
