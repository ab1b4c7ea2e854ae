// The records of a ZIP archive as the packer writes them (PKWARE's APPNOTE): the classic records, and Zip64's
// where a value does not fit them (an entry's Zip64 extra field, the Zip64 end record and its locator).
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

struct ZipRecord {
    std::string name;
    uint16_t method = kMethodStored;
    uint16_t flags = 0;
    uint32_t dos_time = 0;
    uint32_t crc = 0;
    uint64_t compressed_size = 0;
    uint64_t size = 0;
    uint32_t attributes = 0;  // external attributes
    uint8_t host = 0;
    uint64_t local_offset = 0;
    // Zip64: both sizes in a Zip64 field of the local and the central header (the classic fields hold the marker,
    // a data descriptor's sizes are 64-bit), and the offset in the central header's field.
    bool zip64_sizes = false;
    bool zip64_offset = false;
};

// The local header. With the data descriptor flag its CRC-32 and sizes are written as zeros (a Zip64 field's
// too). Its length depends only on the name and on zip64_sizes, so it can be written again once the values are
// known.
std::string LocalHeader(const ZipRecord& r);
std::string CentralHeader(const ZipRecord& r);
std::string DataDescriptorRecord(const ZipRecord& r, bool with_signature);

// The end of the archive: the end record, behind a Zip64 end record and its locator where `zip64` (the values
// that pass `classic_max` hold the marker in the end record). `record_offset` is where the Zip64 end record
// starts, counted as the directory's offset is.
struct DirectoryEnd {
    uint64_t entries = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
    uint64_t record_offset = 0;
    bool zip64 = false;
};
std::string EndRecords(const DirectoryEnd& d,
                       uint64_t classic_max,
                       uint64_t classic_max_entries,
                       const std::string& comment);

// General purpose bits 1-2 for Deflate: the compression option the level corresponds to.
uint16_t DeflateOptionFlags(int level);

}  // namespace zephra
