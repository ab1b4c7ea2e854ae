#include "zip/zip_crypto.h"

namespace zephra {

ZipCryptoKeys::ZipCryptoKeys(const char* password, size_t length) {
    for (size_t i = 0; i < length; ++i)
        Update(static_cast<uint8_t>(password[i]));
}

// The block loops keep the keys in locals: written through a uint8_t pointer, the data may alias the
// members as far as the compiler knows, which would reload and store all three keys at every byte.
// Each byte depends on the one before through all three keys, so the loop is as fast as that chain is
// short: key1's update is distributed, (k1 + b) * C + 1 = (k1 * C + 1) + b * C, so that the multiply of
// the old key1 runs beside the byte's CRC lookup instead of after it.
template <bool kDecrypt>
void ZipCryptoKeys::Run(uint8_t* data, size_t size) {
    uint32_t k0 = key0_, k1 = key1_, k2 = key2_;
    for (size_t i = 0; i < size; ++i) {
        uint32_t t = (k2 & 0xFFFF) | 2;
        uint8_t in = data[i];
        uint8_t out = static_cast<uint8_t>(in ^ ((t * (t ^ 1)) >> 8));
        data[i] = out;
        k0 = Crc32Byte(k0, kDecrypt ? out : in);
        k1 = (k1 * 134775813u + 1) + (k0 & 0xFF) * 134775813u;
        k2 = Crc32Byte(k2, static_cast<uint8_t>(k1 >> 24));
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
