// The portable character stepping agrees with the system's own on every byte of each double-byte code page.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/ansi_chars.h"

namespace {

TEST(AnsiCharsWin, LeadBytesAgreeWithTheSystem) {
    for (unsigned codepage : {932u, 936u, 949u, 950u, 1361u, 1252u}) {
        if (!IsValidCodePage(codepage))
            continue;
        for (unsigned byte = 0; byte < 256; ++byte) {
            EXPECT_EQ(IsDBCSLeadByteEx(codepage, static_cast<BYTE>(byte)) != FALSE,
                      zephra::IsLeadByte(codepage, static_cast<unsigned char>(byte)))
                << "code page " << codepage << ", byte " << byte;
        }
    }
}

}  // namespace
