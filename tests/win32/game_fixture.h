// Shared by the Wine tests of the game commands, the install directory and the font list: the host in this
// process with the recording movie, and how a test learns what the movie commands raised so far have sent.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/host_harness.h"

namespace zephra {
namespace test {

using Requests = std::vector<std::string>;

// The requests sent so far, through the first one that begins with `head`, which is waited for up to 5 s;
// all that was sent, with a test failure, when it does not come.
inline Requests RequestsThrough(RecordingMovie& movie, const std::string& head) {
    for (size_t count = 1; movie.WaitForRequests(count, 5000); ++count) {
        Requests sent = movie.Requests();
        if (sent[count - 1].compare(0, head.size(), head) == 0) {
            sent.resize(count);
            return sent;
        }
    }
    ADD_FAILURE() << "no request begins with " << head;
    return movie.Requests();
}

// The beginning of every setDefaultFont request.
const char kSetDefaultFontHead[] = "<invoke name=\"setDefaultFont\"";

// What the movie has been sent once the commands raised before have been handled: resetdefaultfont, raised
// behind them, sends exactly one request, which marks the end and is left out. The requests are cleared.
inline Requests SentBeforeMark(RecordingMovie& movie) {
    movie.PostCommand("resetdefaultfont", "0");
    Requests sent = RequestsThrough(movie, kSetDefaultFontHead);
    if (!sent.empty())
        sent.pop_back();
    movie.ClearRequests();
    return sent;
}

// Set by the runs under a given locale (tests/CMakeLists.txt): the code page that the locale must give.
inline void ExpectTheLocaleTookEffect() {
    char expected[16];
    if (GetEnvironmentVariableA("ZEPHRA_EXPECT_ACP", expected, sizeof expected)) {
        EXPECT_EQ(static_cast<UINT>(atoi(expected)), GetACP()) << "the locale did not take effect";
    }
}

// A test with the host started on this program's copy of the minimal package, no requests recorded yet.
class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host_.Start());
        movie_ = host_.Movie();
        ASSERT_NE(nullptr, movie_);
        movie_->ClearRequests();
    }

    HostHarness host_;
    RecordingMovie* movie_ = nullptr;
};

}  // namespace test
}  // namespace zephra
