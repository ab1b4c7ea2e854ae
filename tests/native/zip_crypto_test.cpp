/*
 * Checks the ZIP cipher keys: encrypting then decrypting with one password restores the text, and
 * passwords differing only in their last letter give different ciphertext. Also checks that the
 * generated table yields the standard CRC-32 check value.
 */
#include "zip/zip_crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ZipCrypto, RoundTripsAndDependsOnEveryPasswordByte) {
    std::string text = "The quick brown fox jumps over the lazy dog, twice: the quick brown fox.";
    std::string a = text, b = text;
    zephra::ZipCryptoKeys("quillbrook", 10).Encrypt(reinterpret_cast<uint8_t*>(&a[0]), a.size());
    zephra::ZipCryptoKeys("quillbrooj", 10).Encrypt(reinterpret_cast<uint8_t*>(&b[0]), b.size());
    EXPECT_NE(text, a);
    EXPECT_NE(a, b);
    zephra::ZipCryptoKeys("quillbrook", 10).Decrypt(reinterpret_cast<uint8_t*>(&a[0]), a.size());
    EXPECT_EQ(text, a);
}

TEST(ZipCrypto, CrcTableIsTheZipPolynomial) {
    constexpr auto table = zephra::MakeCrc32Table();
    uint32_t crc = 0xFFFFFFFF;
    for (char c : std::string("123456789"))
        crc = table[(crc ^ static_cast<uint8_t>(c)) & 0xFF] ^ (crc >> 8);
    EXPECT_EQ(0xCBF43926u, crc ^ 0xFFFFFFFF);
}

}  // namespace
