#include "tools/packer/zip_records.h"

namespace zephra {

namespace {

using zipformat::kZip64Marker;
using zipformat::kZip64Marker16;

void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}

void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

void Put64(std::string& s, uint64_t v) {
    Put32(s, static_cast<uint32_t>(v));
    Put32(s, static_cast<uint32_t>(v >> 32));
}

// 2.0 is what Deflate, the traditional encryption and directories need; 1.0 suffices for stored, clear files;
// 4.5 for Zip64's fields.
uint16_t VersionNeeded(const ZipRecord& r) {
    if (r.zip64_sizes || r.zip64_offset)
        return 45;
    const bool directory = !r.name.empty() && r.name.back() == '/';
    return r.method == kMethodDeflate || (r.flags & kFlagEncrypted) || directory ? 20 : 10;
}

// The Zip64 extra field: its tag and size, then the values in the format's order.
std::string Zip64Field(std::initializer_list<uint64_t> values) {
    std::string s;
    Put16(s, zipformat::kZip64ExtraId);
    Put16(s, static_cast<uint32_t>(8 * values.size()));
    for (uint64_t v : values)
        Put64(s, v);
    return s;
}

}  // namespace

std::string LocalHeader(const ZipRecord& r) {
    const bool descriptor = (r.flags & kFlagDescriptor) != 0;
    const std::string extra =
        r.zip64_sizes ? Zip64Field({descriptor ? 0 : r.size, descriptor ? 0 : r.compressed_size}) : std::string();
    std::string s;
    Put32(s, zipformat::kLocalHeaderSignature);
    Put16(s, VersionNeeded(r));
    Put16(s, r.flags);
    Put16(s, r.method);
    Put32(s, r.dos_time);
    Put32(s, descriptor ? 0 : r.crc);
    if (r.zip64_sizes) {
        Put32(s, kZip64Marker);
        Put32(s, kZip64Marker);
    } else {
        Put32(s, descriptor ? 0 : static_cast<uint32_t>(r.compressed_size));
        Put32(s, descriptor ? 0 : static_cast<uint32_t>(r.size));
    }
    Put16(s, static_cast<uint32_t>(r.name.size()));
    Put16(s, static_cast<uint32_t>(extra.size()));
    s += r.name;
    s += extra;
    return s;
}

std::string CentralHeader(const ZipRecord& r) {
    std::string extra;
    if (r.zip64_sizes && r.zip64_offset)
        extra = Zip64Field({r.size, r.compressed_size, r.local_offset});
    else if (r.zip64_sizes)
        extra = Zip64Field({r.size, r.compressed_size});
    else if (r.zip64_offset)
        extra = Zip64Field({r.local_offset});
    std::string s;
    Put32(s, zipformat::kCentralHeaderSignature);
    // Made by: the host system, APPNOTE 2.0 as ever; an entry with Zip64's fields needs 4.5 to be read (Info-ZIP's
    // zip, made by 3.0, writes the same pair).
    Put16(s, uint32_t(r.host) << 8 | 20);
    Put16(s, VersionNeeded(r));
    Put16(s, r.flags);
    Put16(s, r.method);
    Put32(s, r.dos_time);
    Put32(s, r.crc);
    Put32(s, r.zip64_sizes ? kZip64Marker : static_cast<uint32_t>(r.compressed_size));
    Put32(s, r.zip64_sizes ? kZip64Marker : static_cast<uint32_t>(r.size));
    Put16(s, static_cast<uint32_t>(r.name.size()));
    Put16(s, static_cast<uint32_t>(extra.size()));
    Put16(s, 0);  // comment
    Put16(s, 0);  // disk number start
    Put16(s, 0);  // internal attributes
    Put32(s, r.attributes);
    Put32(s, r.zip64_offset ? kZip64Marker : static_cast<uint32_t>(r.local_offset));
    s += r.name;
    s += extra;
    return s;
}

std::string DataDescriptorRecord(const ZipRecord& r, bool with_signature) {
    std::string s;
    if (with_signature)
        Put32(s, zipformat::kDataDescriptorSignature);
    Put32(s, r.crc);
    if (r.zip64_sizes) {
        Put64(s, r.compressed_size);
        Put64(s, r.size);
    } else {
        Put32(s, static_cast<uint32_t>(r.compressed_size));
        Put32(s, static_cast<uint32_t>(r.size));
    }
    return s;
}

std::string EndRecords(const DirectoryEnd& d,
                       uint64_t classic_max,
                       uint64_t classic_max_entries,
                       const std::string& comment) {
    std::string s;
    if (d.zip64) {
        Put32(s, zipformat::kZip64EndRecordSignature);
        Put64(s, zipformat::kZip64EndRecordSize - 12);  // the record's size, without its signature and this field
        Put16(s, 45);                                   // made by: MS-DOS, APPNOTE 4.5
        Put16(s, 45);                                   // needed
        Put32(s, 0);                                    // this disk
        Put32(s, 0);                                    // disk of the central directory
        Put64(s, d.entries);
        Put64(s, d.entries);
        Put64(s, d.size);
        Put64(s, d.offset);
        Put32(s, zipformat::kZip64LocatorSignature);
        Put32(s, 0);  // disk of the Zip64 end record
        Put64(s, d.record_offset);
        Put32(s, 1);  // disks in all
    }
    const bool many = d.zip64 && d.entries > classic_max_entries;
    Put32(s, zipformat::kEndRecordSignature);
    Put16(s, 0);  // this disk
    Put16(s, 0);  // disk of the central directory
    Put16(s, many ? kZip64Marker16 : static_cast<uint32_t>(d.entries));
    Put16(s, many ? kZip64Marker16 : static_cast<uint32_t>(d.entries));
    Put32(s, d.zip64 && d.size > classic_max ? kZip64Marker : static_cast<uint32_t>(d.size));
    Put32(s, d.zip64 && d.offset > classic_max ? kZip64Marker : static_cast<uint32_t>(d.offset));
    Put16(s, static_cast<uint32_t>(comment.size()));
    s += comment;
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
