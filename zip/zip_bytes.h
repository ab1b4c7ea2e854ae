// Little-endian field access for the ZIP reader's record parsing.
#pragma once

#include <cstdint>

namespace zephra {
namespace zipbytes {

inline uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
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
