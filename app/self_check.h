// The program's self-check: its own file must be exactly as the build stamped it, whether or not the publisher
// has signed it with Authenticode since.
//
// The build appends a stamp to the finished, stripped executable (cmake/stamp_selfcheck.cmake):
//   "ZEPHRA-SELFCHECK " + the covered length (10 decimal digits) + " " + SHA-256 of the first `length` bytes
//   (64 lower-case hex digits) + "\n"
// The stamp lies behind everything the loader maps, so it changes nothing the system reads; a few line feeds in
// front of it make the stamped file a multiple of 8 bytes long, so that a signer appends its certificate table
// right behind the stamp without padding.
//
// Signing changes three things and nothing else: the PE CheckSum field, the certificate table's entry in the
// data directory (both in the headers), and the certificate table, appended at the end of the file. The stamp's
// hash leaves out the two fields (their bytes are skipped), and the certificate table lies behind the stamp.
// The check passes when the stamp ends where the certificate table begins (or at the end of an unsigned file),
// covers everything in front of it, and the hash matches; any other altered, added or removed byte fails it,
// and so does a file that cannot be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zephra {

class Sha256;

constexpr size_t kSelfCheckStampSize = 93;
// The headers are read from the file's first bytes.
constexpr size_t kSelfCheckHeaderScan = 4096;

// Where the parts of a stamped file lie.
struct StampLayout {
    uint64_t checksum_at = 0;    // the PE CheckSum field, 4 bytes, left out of the hash
    uint64_t cert_entry_at = 0;  // the certificate table's data-directory entry, 8 bytes, left out of the hash
    uint64_t stamp_at = 0;       // where the stamp begins: the length it covers
};
constexpr size_t kChecksumFieldSize = 4;
constexpr size_t kCertEntrySize = 8;

// Finds the layout from the file's first bytes `head` (its headers, at most kSelfCheckHeaderScan are looked at)
// and its size. The stamp is the file's last bytes when the certificate table's entry is zero; otherwise it lies
// right in front of the certificate table, which must end the file. False when the headers are no PE32 or PE32+
// headers or the file cannot hold a stamp where it must lie.
bool LocateStamp(const unsigned char* head, size_t head_size, uint64_t file_size, StampLayout* layout);

// Feeds `hash` with the bytes `data` that lie at `offset` of the file, leaving out those of the two fields of
// `layout`. Feeding the covered part of a file piece by piece, in order, gives the stamp's hash.
void HashCoveredBytes(Sha256& hash, const unsigned char* data, size_t size, uint64_t offset, const StampLayout& layout);

// Parses a stamp (exactly kSelfCheckStampSize bytes). Returns false when it is not one.
bool ParseSelfCheckStamp(const char* stamp, uint64_t* covered_length, std::string* sha256_hex);

// The stamp text for a file of `length` bytes whose SHA-256 is `sha256_hex`.
std::string MakeSelfCheckStamp(uint64_t length, const std::string& sha256_hex);

}  // namespace zephra
