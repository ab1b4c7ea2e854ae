/*
 * Tests the SHA-256 hasher and the self-check stamp appended to a PE32 program. A stamp records a
 * length and a 64-character hex digest. LocateStamp finds the stamp along with the PE checksum and
 * certificate-table entry. HashCoveredBytes hashes the bytes ahead of the stamp except those two
 * fields. The tests stamp a built module, sign it, check that the digest survives signing but not
 * other changes, and check that malformed files are refused.
 */
#include "app/self_check.h"
#include "app/sha256.h"
#include "base/le_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "package/image_end.h"
#include "package/package_format.h"

namespace {

std::string Hex(const std::string& text) {
    zephra::Sha256 h;
    h.Update(text.data(), text.size());
    return h.FinishHex();
}

TEST(Sha256, KnownAnswers) {
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", Hex(""));
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", Hex("abc"));
    EXPECT_EQ("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
              Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"));
    // The same data fed in uneven pieces across block boundaries.
    std::string million(1000000, 'a');
    zephra::Sha256 h;
    // Piece sizes run 1, 4, 13, 40, 121, 364, 93 and on, so pieces start and end at shifting spots
    // within 64-byte blocks; min trims the last piece to what remains.
    for (size_t at = 0, step = 1; at < million.size(); at += step, step = step * 3 % 1000 + 1)
        h.Update(million.data() + at, std::min(step, million.size() - at));
    EXPECT_EQ("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", h.FinishHex());
}

TEST(SelfCheckStamp, RoundTripsAndRefusesDamage) {
    const std::string hash = Hex("program");
    const std::string stamp = zephra::MakeSelfCheckStamp(123456, hash);
    ASSERT_EQ(zephra::kSelfCheckStampSize, stamp.size());
    uint64_t length = 0;
    std::string parsed;
    ASSERT_TRUE(zephra::ParseSelfCheckStamp(stamp.data(), &length, &parsed));
    EXPECT_EQ(123456u, length);
    EXPECT_EQ(hash, parsed);

    // An 'X' at any of these positions must make parsing fail.
    const size_t damaged_at[] = {0, 16, 17, 26, 27, 28, 91, 92};
    for (size_t at : damaged_at) {
        std::string bad = stamp;
        bad[at] = 'X';
        EXPECT_FALSE(zephra::ParseSelfCheckStamp(bad.data(), &length, &parsed)) << at;
    }
}

// A stamped program as the build leaves it: a PE32 module, line feeds up to a multiple of 8 with the stamp, and
// the stamp over everything in front of it but the two fields that signing changes.
struct Program {
    std::string bytes;
    zephra::StampLayout layout;
};

uint32_t Le32(const std::string& s, size_t at) {
    return zephra::ReadLe32(reinterpret_cast<const unsigned char*>(s.data() + at));
}
void PutLe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> 8 * i);
}

bool Locate(const std::string& file, zephra::StampLayout* layout) {
    // The whole file is in memory, so its size is passed both as the bytes at hand and as the file
    // length.
    return zephra::LocateStamp(reinterpret_cast<const unsigned char*>(file.data()), file.size(), file.size(), layout);
}

// The stamp's hash of `file`, fed in pieces of `piece` bytes.
std::string CoveredHash(const std::string& file, const zephra::StampLayout& layout, size_t piece) {
    zephra::Sha256 h;
    for (size_t at = 0; at < layout.stamp_at; at += piece) {
        const size_t n = std::min<size_t>(piece, layout.stamp_at - at);
        // Passing the piece's file offset lets the covered-byte rule skip the checksum and
        // certificate entry even when a piece begins or ends inside one.
        zephra::HashCoveredBytes(h, reinterpret_cast<const unsigned char*>(file.data() + at), n, at, layout);
    }
    return h.FinishHex();
}

Program StampedProgram() {
    std::vector<unsigned char> module;
    std::string error;
    EXPECT_TRUE(zephra::BuildResourceModule({{102, u"Zephra"}}, &module, &error)) << error;
    Program p;
    p.bytes.assign(module.begin(), module.end());
    // 0x3C holds the PE header's offset; 24 bytes on, past the signature and file header, the
    // optional header begins, and its checksum sits 64 bytes in.
    PutLe32(p.bytes, Le32(p.bytes, 0x3C) + 24 + 64, 0x1234567);  // a checksum, as the linker writes one
    // Padding to a multiple of 8 means a certificate table appended behind the stamp needs no
    // padding of its own.
    while ((p.bytes.size() + zephra::kSelfCheckStampSize) % 8 != 0)
        p.bytes += '\n';
    // A placeholder stamp gives the file its final size so LocateStamp can find the layout; only
    // bytes before stamp_at are hashed, so the placeholder never enters the real digest.
    const std::string placeholder = zephra::MakeSelfCheckStamp(p.bytes.size(), std::string(64, '0'));
    EXPECT_TRUE(Locate(p.bytes + placeholder, &p.layout));
    p.bytes += zephra::MakeSelfCheckStamp(p.bytes.size(), CoveredHash(p.bytes + placeholder, p.layout, 1 << 20));
    return p;
}

// What Authenticode signing does: a new checksum, the certificate table's entry, the table appended.
std::string Signed(const std::string& file, size_t table_size) {
    std::string s = file;
    const size_t optional = Le32(s, 0x3C) + 24;
    PutLe32(s, optional + 64, 0xABCDEF);
    // The certificate entry is 32 bytes into the data directories, which start 96 bytes into the
    // optional header; its offset is the current size because the table goes right behind the
    // stamp.
    PutLe32(s, optional + 96 + 32, static_cast<uint32_t>(s.size()));
    PutLe32(s, optional + 96 + 36, static_cast<uint32_t>(table_size));
    return s + std::string(table_size, '\x30');
}

TEST(SelfCheckLayout, FindsTheFieldsAndTheStampSignedOrNot) {
    const Program p = StampedProgram();
    const size_t optional = Le32(p.bytes, 0x3C) + 24;
    EXPECT_EQ(optional + 64, p.layout.checksum_at);
    EXPECT_EQ(optional + 96 + 32, p.layout.cert_entry_at);
    EXPECT_EQ(p.bytes.size() - zephra::kSelfCheckStampSize, p.layout.stamp_at);
    EXPECT_EQ(0u, p.bytes.size() % 8) << "a signer needs no padding behind the stamp";

    zephra::StampLayout signed_layout;
    const std::string signed_file = Signed(p.bytes, 1200);
    ASSERT_TRUE(Locate(signed_file, &signed_layout));
    EXPECT_EQ(p.layout.stamp_at, signed_layout.stamp_at);
    EXPECT_EQ(p.layout.cert_entry_at, signed_layout.cert_entry_at);
    // Signing leaves the stamp's hash as it was, whatever the pieces the file is read in.
    const std::string stamped_hash = p.bytes.substr(p.bytes.size() - 65, 64);
    for (size_t piece : {1, 7, 64, 4096, 1 << 20})
        EXPECT_EQ(stamped_hash, CoveredHash(signed_file, signed_layout, piece)) << piece;

    // Every other byte counts: one in the headers, in the module, in the padding.
    for (size_t at :
         {size_t(0x3C), p.layout.checksum_at - 1, p.layout.cert_entry_at + 8, size_t(0x200), p.layout.stamp_at - 1}) {
        std::string altered = signed_file;
        altered[at] ^= 1;
        zephra::StampLayout l;
        if (Locate(altered, &l)) {
            EXPECT_NE(stamped_hash, CoveredHash(altered, l, 4096)) << at;
        }
    }
}

TEST(SelfCheckLayout, RefusesLayoutsNoStampedFileHas) {
    const Program p = StampedProgram();
    const std::string signed_file = Signed(p.bytes, 1200);
    // Cut 100 bytes into the optional header, before the certificate entry at 96 + 32 is complete.
    std::string cut_headers = p.bytes.substr(0, Le32(p.bytes, 0x3C) + 24 + 100);
    std::string not_pe = p.bytes;
    not_pe[Le32(p.bytes, 0x3C)] = 'X';
    std::string half_entry = signed_file;
    PutLe32(half_entry, p.layout.cert_entry_at + 4, 0);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"bytes behind the certificate table", signed_file + "x"},
        {"a certificate table cut short", signed_file.substr(0, signed_file.size() - 1)},
        {"an entry with an offset but no size", half_entry},
        {"no PE signature", not_pe},
        {"headers cut short", cut_headers},
        {"no MZ", "ZM" + p.bytes.substr(2)},
    };
    for (const auto& c : cases) {
        zephra::StampLayout l;
        EXPECT_FALSE(Locate(c.file, &l)) << c.what;
    }
}

}  // namespace
