// Traditional PKWARE encryption ("ZipCrypto"): the three-key stream cipher of the ZIP format.
// Shared by the archive reader (decryption) and the package builder (encryption). Portable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zephra {

// The CRC-32 table of the ZIP format (polynomial 0xEDB88320), built at compile time.
constexpr std::array<uint32_t, 256> MakeCrc32Table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

// Every encrypted entry's data begin with this many bytes of encryption header.
constexpr size_t kZipCryptoHeaderSize = 12;

class ZipCryptoKeys {
  public:
    // Keys initialised from the password's bytes as they are (no code page conversion, no terminator).
    ZipCryptoKeys(const char* password, size_t length);

    uint8_t DecryptByte(uint8_t cipher) {
        uint8_t plain = cipher ^ StreamByte();
        Update(plain);
        return plain;
    }
    uint8_t EncryptByte(uint8_t plain) {
        uint8_t cipher = plain ^ StreamByte();
        Update(plain);
        return cipher;
    }
    void Decrypt(uint8_t* data, size_t size);
    void Encrypt(uint8_t* data, size_t size);

  private:
    template <bool kDecrypt>
    void Run(uint8_t* data, size_t size);
    uint8_t StreamByte() const {
        uint32_t t = (key2_ & 0xFFFF) | 2;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
    void Update(uint8_t plain) {
        key0_ = Crc32Byte(key0_, plain);
        key1_ = (key1_ + (key0_ & 0xFF)) * 134775813u + 1;
        key2_ = Crc32Byte(key2_, static_cast<uint8_t>(key1_ >> 24));
    }
    static uint32_t Crc32Byte(uint32_t crc, uint8_t b) { return kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8); }

    static constexpr std::array<uint32_t, 256> kCrcTable = MakeCrc32Table();
    uint32_t key0_ = 0x12345678;
    uint32_t key1_ = 0x23456789;
    uint32_t key2_ = 0x34567890;
};

}  // namespace zephra
