#include "zip/zip_crypto.h"

namespace zephra {

ZipCryptoKeys::ZipCryptoKeys(const char* password, size_t length) {
    for (size_t i = 0; i < length; ++i)
        Update(static_cast<uint8_t>(password[i]));
}

namespace {

constexpr uint32_t kKey1Multiplier = 134775813u;

// An empty asm that the compiler must assume changes `value`: it keeps (k1 * C + 1) + b * C from being
// folded back into (k1 + b) * C + 1, which would put the multiply after the byte's CRC lookup again.
inline void KeepApart(uint32_t& value) {
#if defined(__GNUC__)
    asm("" : "+r"(value));
#else
    (void)value;
#endif
}

}  // namespace

// Each byte depends on the one before through all three keys, so the loop is as fast as that chain is
// short. The keys stay in locals (stored through a uint8_t pointer, the data might alias the members);
// what does not depend on the byte before is computed beside the chain: key1's multiply, key0 ^ input,
// and key2's shifted byte; and the stream byte skips the 16-bit mask, which cannot change bits 8 to 15
// of the product.
template <bool kDecrypt>
void ZipCryptoKeys::Run(uint8_t* data, size_t size) {
    uint32_t k0 = key0_, k1 = key1_, k2 = key2_;
    for (size_t i = 0; i < size; ++i) {
        uint32_t in = data[i];
        uint32_t k1Next = k1 * kKey1Multiplier + 1;
        KeepApart(k1Next);
        uint32_t stream = (((k2 | 2) * ((k2 ^ 1) | 2)) >> 8) & 0xFF;
        data[i] = static_cast<uint8_t>(in ^ stream);
        uint32_t index = kDecrypt ? (k0 ^ in) ^ stream : k0 ^ in;
        k0 = kCrcTable[index & 0xFF] ^ (k0 >> 8);
        k1 = k1Next + (k0 & 0xFF) * kKey1Multiplier;
        k2 = kCrcTable[(k1 ^ (k2 << 24)) >> 24] ^ (k2 >> 8);
    }
    key0_ = k0;
    key1_ = k1;
    key2_ = k2;
}

void ZipCryptoKeys::Decrypt(uint8_t* data, size_t size) {
    Run<true>(data, size);
}

void ZipCryptoKeys::Encrypt(uint8_t* data, size_t size) {
    Run<false>(data, size);
}

}  // namespace zephra
