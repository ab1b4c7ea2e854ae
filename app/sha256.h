// SHA-256 (FIPS 180-4), for the self-check. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zephra {

class Sha256 {
  public:
    Sha256();
    void Update(const void* data, size_t size);
    // The digest as 64 lower-case hex digits. The object is spent afterwards.
    std::string FinishHex();

  private:
    void Block(const uint8_t* p);

    uint32_t state_[8];
    uint8_t buffer_[64];
    size_t buffered_ = 0;
    uint64_t length_ = 0;
};

}  // namespace zephra
