#include "zip/zip_crypto.h"

namespace zephra {

ZipCryptoKeys::ZipCryptoKeys(const char* password, size_t length) {
    for (size_t i = 0; i < length; ++i)
        Update(static_cast<uint8_t>(password[i]));
}

void ZipCryptoKeys::Decrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
        data[i] = DecryptByte(data[i]);
}

void ZipCryptoKeys::Encrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
        data[i] = EncryptByte(data[i]);
}

}  // namespace zephra
