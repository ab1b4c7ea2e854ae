// The ZIP format's records as PKWARE's APPNOTE lays them out: their signatures and fixed sizes, the compression
// methods and the general-purpose flags that this program reads and writes. Written once, for the reader (zip/)
// and for the packer that writes packages (zpack), so that the two cannot disagree on a value.
#pragma once

#include <cstdint>

namespace zephra {
namespace zipformat {

// Signatures, little-endian: "PK" and two bytes.
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;     // PK 3 4
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;   // PK 1 2
constexpr uint32_t kDataDescriptorSignature = 0x08074b50;  // PK 7 8
constexpr uint32_t kEndRecordSignature = 0x06054b50;       // PK 5 6
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;    // PK 6 7
constexpr uint32_t kZip64EndRecordSignature = 0x06064b50;  // PK 6 6

// Fixed sizes, without the name, extra field and comment that follow.
constexpr unsigned kLocalHeaderSize = 30;
constexpr unsigned kCentralHeaderSize = 46;
constexpr unsigned kEndRecordSize = 22;
constexpr unsigned kZip64LocatorSize = 20;
constexpr unsigned kZip64EndRecordSize = 56;  // its size field counts the 44 bytes behind it
constexpr unsigned kMaxCommentSize = 65535;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;

// General-purpose bits.
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDescriptor = 0x0008;  // CRC-32 and sizes follow the data
constexpr uint16_t kFlagStrongEncryption = 0x0040;
constexpr uint16_t kFlagUtf8 = 0x0800;  // name and comment are UTF-8

// Extra fields: a tag and a size of 16 bits each, then the data.
constexpr unsigned kExtraHeaderSize = 4;
// The Zip64 field: the 64-bit values of the header's fields that hold the marker 0xFFFFFFFF (0xFFFF for the disk),
// in the order uncompressed size, compressed size, local header offset, disk; a local header's holds both sizes.
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr uint16_t kZip64Marker16 = 0xFFFF;
// Info-ZIP's Unicode Path field: a version byte (kUnicodePathVersion), the CRC-32 of the header's name field, then
// the name in UTF-8. It stands for the header's name only while that CRC-32 matches: a tool that renamed the entry
// without knowing of the field left it stale.
constexpr uint16_t kUnicodePathExtraId = 0x7075;
constexpr uint8_t kUnicodePathVersion = 1;

}  // namespace zipformat
}  // namespace zephra
