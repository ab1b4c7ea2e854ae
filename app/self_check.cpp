#include "app/self_check.h"

#include <cstdio>
#include <cstring>

namespace zephra {

namespace {

const char kMagic[] = "ZEPHRA-SELFCHECK ";  // 17 bytes

bool IsDigits(const char* p, size_t n, const char* alphabet) {
    for (size_t i = 0; i < n; ++i) {
        if (!p[i] || !std::strchr(alphabet, p[i]))
            return false;
    }
    return true;
}

}  // namespace

bool ParseSelfCheckStamp(const char* stamp, uint64_t* covered_length, std::string* sha256_hex) {
    const size_t magic = sizeof kMagic - 1;
    if (std::memcmp(stamp, kMagic, magic) != 0)
        return false;
    const char* length = stamp + magic;
    const char* hash = length + 11;
    if (!IsDigits(length, 10, "0123456789") || length[10] != ' ' || !IsDigits(hash, 64, "0123456789abcdef") ||
        hash[64] != '\n')
        return false;
    uint64_t value = 0;
    for (int i = 0; i < 10; ++i)
        value = value * 10 + uint64_t(length[i] - '0');
    *covered_length = value;
    sha256_hex->assign(hash, 64);
    return true;
}

std::string MakeSelfCheckStamp(uint64_t length, const std::string& sha256_hex) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(length));
    return kMagic + std::string(digits) + " " + sha256_hex + "\n";
}

}  // namespace zephra
