/*
 * Builds byte streams by hand in little-endian order to test two readers. ParseMovieSettings reads
 * the signature "ZMP1", two 32-bit extents, a 16-bit property count and that many pairs of counted
 * name and value. FindControlRecord walks records of 16-bit id, 16-bit kind and 32-bit length
 * until a zero id, and yields the bytes of the record whose id and kind both match. Every damaged
 * input must fail and leave the output as it was.
 */
#include "bridge/movie_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void Put16(Bytes* out, unsigned value) {
    out->push_back(value & 0xFF);
    out->push_back(value >> 8 & 0xFF);
}

// The low half goes first, so 0x12345678 is written as 78 56 34 12.
void Put32(Bytes* out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutCounted(Bytes* out, const std::string& text) {
    Put16(out, static_cast<unsigned>(text.size()));
    out->insert(out->end(), text.begin(), text.end());
}

// The layout is signature at 0–3, width at 4–7, height at 8–11, count at 12–13 and properties from
// 14. Padding zeros beyond the last property must be ignored by the parser.
Bytes Stream(const std::vector<std::pair<std::string, std::string>>& properties, size_t pad_to = 0) {
    Bytes out = {'Z', 'M', 'P', '1'};
    Put32(&out, 10795);
    Put32(&out, 8625);
    Put16(&out, static_cast<unsigned>(properties.size()));
    for (const auto& property : properties) {
        PutCounted(&out, property.first);
        PutCounted(&out, property.second);
    }
    if (out.size() < pad_to)
        out.resize(pad_to, 0);
    return out;
}

// A record: 16-bit id, 16-bit kind, 32-bit length, the bytes.
void PutRecord(Bytes* out, unsigned id, unsigned kind, const Bytes& bytes) {
    Put16(out, id);
    Put16(out, kind);
    Put32(out, static_cast<uint32_t>(bytes.size()));
    out->insert(out->end(), bytes.begin(), bytes.end());
}

TEST(MovieSettings, ParsesPropertiesAndExtentPastThePadding) {
    // The stream is padded to 232 bytes, the length the record search below reports for it.
    Bytes stream = Stream({{"WMode", "Window"}, {"Quality", "High"}, {"Movie", ""}, {"Quality", "Low"}}, 232);
    zephra::MovieSettings settings;
    ASSERT_TRUE(zephra::ParseMovieSettings(stream.data(), stream.size(), &settings));
    EXPECT_EQ(10795u, settings.extent_cx);
    EXPECT_EQ(8625u, settings.extent_cy);
    EXPECT_EQ("Window", settings.Get("WMode"));
    EXPECT_EQ("Low", settings.Get("Quality"));  // a later property replaces an earlier one
    // An empty value is still stored. Its presence is checked with count because Get also gives ""
    // for absent names.
    EXPECT_EQ(1u, settings.properties.count("Movie"));
    // A name never given reads as an empty string.
    EXPECT_EQ("", settings.Get("Scale"));
}

TEST(MovieSettings, RefusesDamagedStreamsAndKeepsWhatItHad) {
    const Bytes good = Stream({{"WMode", "Window"}, {"Scale", "ShowAll"}});
    struct Case {
        const char* what;
        Bytes stream;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"header cut", Bytes(good.begin(), good.begin() + 13)},
        {"wrong signature", good},
        {"last value cut by one byte", Bytes(good.begin(), good.end() - 1)},
        {"count beyond the properties", good},
        {"name length beyond the end", Bytes(good.begin(), good.begin() + 16)},
    };
    // Byte 3 turns the signature into "ZMP2".
    cases[2].stream[3] = '2';
    // Byte 12 raises the count from 2 to 3 while only two properties follow.
    cases[4].stream[12] = 3;
    // Byte 14 makes the first name's length 0x00FF instead of 5, far past the 16 bytes kept.
    cases[5].stream[14] = 0xFF;
    for (const Case& c : cases) {
        zephra::MovieSettings settings;
        // The entry set beforehand shows that a failed parse neither clears nor partly fills the
        // settings.
        settings.properties["kept"] = "yes";
        EXPECT_FALSE(zephra::ParseMovieSettings(c.stream.data(), c.stream.size(), &settings)) << c.what;
        EXPECT_EQ("yes", settings.Get("kept")) << c.what;
    }
}

TEST(MovieSettings, FindsTheControlsRecordAmongOthers) {
    const Bytes stream = Stream({{"WMode", "Window"}}, 232);
    Bytes data;
    // The wanted record comes last, so a match must require both the id and the kind.
    PutRecord(&data, 1001, 0x0376, Bytes(5, 0xAA));  // another control
    PutRecord(&data, 1000, 0x0401, Bytes(3, 0xBB));  // our control, another kind
    PutRecord(&data, 1000, 0x0376, stream);
    Put16(&data, 0);

    const unsigned char* found = nullptr;
    size_t length = 0;
    ASSERT_TRUE(zephra::FindControlRecord(data.data(), data.size(), 1000, 0x0376, &found, &length));
    EXPECT_EQ(232u, length);
    EXPECT_EQ(0, memcmp(found, stream.data(), stream.size()));
    // Id 1002 appears nowhere, so the walk reaches the zero end mark and fails.
    EXPECT_FALSE(zephra::FindControlRecord(data.data(), data.size(), 1002, 0x0376, &found, &length));
}

TEST(MovieSettings, StopsAtTheEndMarkAndAtCutRecords) {
    Bytes data;
    Put16(&data, 0);  // the end mark before any record
    PutRecord(&data, 1000, 0x0376, Bytes(4, 1));
    const unsigned char* found = nullptr;
    size_t length = 0;
    EXPECT_FALSE(zephra::FindControlRecord(data.data(), data.size(), 1000, 0x0376, &found, &length));

    Bytes cut;
    PutRecord(&cut, 1000, 0x0376, Bytes(10, 1));
    // The header claims 10 bytes but only 9 follow.
    cut.resize(cut.size() - 1);  // the record claims one byte more than there is
    EXPECT_FALSE(zephra::FindControlRecord(cut.data(), cut.size(), 1000, 0x0376, &found, &length));
    // Six bytes hold the id, the kind and only half of the length field.
    Bytes header_only(cut.begin(), cut.begin() + 6);
    EXPECT_FALSE(zephra::FindControlRecord(header_only.data(), header_only.size(), 1000, 0x0376, &found, &length));
}

}  // namespace
