#include "tools/packer/zip_records.h"

namespace zephra {

namespace {

void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}

void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// 2.0 is what Deflate, the traditional encryption and directories need; 1.0 suffices for stored, clear files.
uint16_t VersionNeeded(const ZipRecord& r) {
    const bool directory = !r.name.empty() && r.name.back() == '/';
    return r.method == kMethodDeflate || (r.flags & kFlagEncrypted) || directory ? 20 : 10;
}

}  // namespace

std::string LocalHeader(const ZipRecord& r) {
    std::string s;
    Put32(s, zipformat::kLocalHeaderSignature);
    Put16(s, VersionNeeded(r));
    Put16(s, r.flags);
    Put16(s, r.method);
    Put32(s, r.dos_time);
    if (r.flags & kFlagDescriptor) {
        Put32(s, 0);
        Put32(s, 0);
        Put32(s, 0);
    } else {
        s += CrcAndSizes(r);
    }
    Put16(s, static_cast<uint32_t>(r.name.size()));
    Put16(s, 0);  // no extra field
    s += r.name;
    return s;
}

std::string CentralHeader(const ZipRecord& r) {
    std::string s;
    Put32(s, zipformat::kCentralHeaderSignature);
    Put16(s, uint32_t(r.host) << 8 | 20);  // made by: host system, APPNOTE 2.0
    Put16(s, VersionNeeded(r));
    Put16(s, r.flags);
    Put16(s, r.method);
    Put32(s, r.dos_time);
    s += CrcAndSizes(r);
    Put16(s, static_cast<uint32_t>(r.name.size()));
    Put16(s, 0);  // extra field
    Put16(s, 0);  // comment
    Put16(s, 0);  // disk number start
    Put16(s, 0);  // internal attributes
    Put32(s, r.attributes);
    Put32(s, r.local_offset);
    s += r.name;
    return s;
}

std::string DataDescriptorRecord(const ZipRecord& r, bool with_signature) {
    std::string s;
    if (with_signature)
        Put32(s, zipformat::kDataDescriptorSignature);
    s += CrcAndSizes(r);
    return s;
}

std::string EndRecord(uint32_t entries,
                      uint32_t directory_size,
                      uint32_t directory_offset,
                      const std::string& comment) {
    std::string s;
    Put32(s, zipformat::kEndRecordSignature);
    Put16(s, 0);  // this disk
    Put16(s, 0);  // disk of the central directory
    Put16(s, entries);
    Put16(s, entries);
    Put32(s, directory_size);
    Put32(s, directory_offset);
    Put16(s, static_cast<uint32_t>(comment.size()));
    s += comment;
    return s;
}

std::string CrcAndSizes(const ZipRecord& r) {
    std::string s;
    Put32(s, r.crc);
    Put32(s, r.compressed_size);
    Put32(s, r.size);
    return s;
}

uint16_t DeflateOptionFlags(int level) {
    if (level >= 8)
        return 0x2;  // maximum
    if (level == 2)
        return 0x4;  // fast
    if (level == 1)
        return 0x6;  // super fast
    return 0;        // normal
}

}  // namespace zephra
