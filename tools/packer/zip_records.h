// The records of a ZIP archive as the packer writes them (PKWARE's APPNOTE, no Zip64, no extra fields).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zip/zip_format.h"

namespace zephra {

// The format's values, from the one header that the reader reads with.
using zipformat::kFlagDescriptor;
using zipformat::kFlagEncrypted;
using zipformat::kFlagUtf8;
using zipformat::kLocalHeaderSize;
using zipformat::kMethodDeflate;
using zipformat::kMethodStored;

constexpr size_t kLocalHeaderCrcAt = 14;      // CRC-32, compressed size, uncompressed size follow one another
constexpr size_t kMaxEntries = 65534;         // 65535 and more entries need Zip64
constexpr uint64_t kMaxOffset = 0xFFFFFFFEu;  // sizes and offsets of 0xFFFFFFFF and more need Zip64

struct ZipRecord {
    std::string name;
    uint16_t method = kMethodStored;
    uint16_t flags = 0;
    uint32_t dos_time = 0;
    uint32_t crc = 0;
    uint32_t compressed_size = 0;
    uint32_t size = 0;
    uint32_t attributes = 0;  // external attributes
    uint8_t host = 0;
    uint32_t local_offset = 0;
};

// The local header. With the data descriptor flag its CRC-32 and sizes are written as zeros.
std::string LocalHeader(const ZipRecord& r);
std::string CentralHeader(const ZipRecord& r);
std::string DataDescriptorRecord(const ZipRecord& r, bool with_signature);
std::string EndRecord(uint32_t entries, uint32_t directory_size, uint32_t directory_offset, const std::string& comment);

// The three little-endian values at kLocalHeaderCrcAt, for patching a local header once they are known.
std::string CrcAndSizes(const ZipRecord& r);

// General purpose bits 1-2 for Deflate: the compression option the level corresponds to.
uint16_t DeflateOptionFlags(int level);

}  // namespace zephra
