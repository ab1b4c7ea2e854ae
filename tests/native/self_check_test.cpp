#include "app/self_check.h"
#include "app/sha256.h"

#include <gtest/gtest.h>

#include <string>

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

    const size_t damaged_at[] = {0, 16, 17, 26, 27, 28, 91, 92};
    for (size_t at : damaged_at) {
        std::string bad = stamp;
        bad[at] = 'X';
        EXPECT_FALSE(zephra::ParseSelfCheckStamp(bad.data(), &length, &parsed)) << at;
    }
}

}  // namespace
