// enumfonts and resetdefaultfont in the running host, raised by the movie, under the code page of the run
// (tests/CMakeLists.txt runs this under 950, 936 and 1252). The system's CJK font is WenQuanYi Micro Hei
// (Debian's fonts-wqy-microhei): in both Chinese code pages its two families have full names of 12 and 16
// bytes, each also in a vertical-writing variant whose name begins with '@'.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/requests.h"
#include "tests/win32/game_fixture.h"

namespace {

using namespace zephra;
using namespace zephra::test;

const char kTraditionalDefault950[] = "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9";  // 新細明體 in Big5
const char kSimplifiedDefault936[] = "\xCB\xCE\xCC\xE5";                   // 宋体 in GBK

// What the run's code page gives: the two default fonts, and the system font's names in this code page (empty
// where it has none that matter).
struct CodePageFonts {
    UINT code_page;
    const char* traditional_default;
    const char* simplified_default;
    const char* listed;    // 12 bytes
    const char* too_long;  // 16 bytes
};
const CodePageFonts kFonts[] = {
    {950, kTraditionalDefault950, "NSimSun", "\xA4\xE5\xAC\x75\xC5\xE6\xB7\x4C\xA6\xCC\xB6\xC2",  // 文泉驛微米黑
     "\xA4\xE5\xAC\x75\xC5\xE6\xB5\xA5\xBC\x65\xB7\x4C\xA6\xCC\xB6\xC2"},  // 文泉驛等寬微米黑
    {936, "PMingLiU", kSimplifiedDefault936, "\xCE\xC4\xC8\xAA\xE6\xE4\xCE\xA2\xC3\xD7\xBA\xDA",  // 文泉驿微米黑
     "\xCE\xC4\xC8\xAA\xE6\xE4\xB5\xC8\xBF\xED\xCE\xA2\xC3\xD7\xBA\xDA"},  // 文泉驿等宽微米黑
    {1252, "PMingLiU", "NSimSun", "", ""},
};

const CodePageFonts& FontsOfThisRun() {
    ExpectTheLocaleTookEffect();
    for (const CodePageFonts& fonts : kFonts) {
        if (fonts.code_page == GetACP())
            return fonts;
    }
    return kFonts[2];
}

int CALLBACK CollectFullName(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM names) {
    const auto* full = reinterpret_cast<const ENUMLOGFONTEXA*>(font)->elfFullName;
    reinterpret_cast<Requests*>(names)->push_back(reinterpret_cast<const char*>(full));
    return 1;
}

// Every full name that the system enumerates for `charset`, of any type, in the system's order.
Requests AllFullNames(BYTE charset) {
    Requests names;
    HDC dc = GetDC(nullptr);
    LOGFONTA all = {};
    all.lfCharSet = charset;
    EnumFontFamiliesExA(dc, &all, CollectFullName, reinterpret_cast<LPARAM>(&names), 0);
    ReleaseDC(nullptr, dc);
    return names;
}

class Fonts : public HostTest {
  protected:
    // Raises the command and returns what it sent: everything through its one setDefaultFont.
    Requests Raise(const std::string& command, const std::string& args) {
        movie_->ClearRequests();
        movie_->PostCommand(command, args);
        return RequestsThrough(*movie_, kSetDefaultFontHead);
    }
};

TEST_F(Fonts, ResetDefaultFontSendsTheDefaultOfTheCodePageAndVariant) {
    const CodePageFonts& fonts = FontsOfThisRun();
    EXPECT_EQ(Requests{requests::SetDefaultFont(fonts.traditional_default)}, Raise("resetdefaultfont", "1"));
    EXPECT_EQ(Requests{requests::SetDefaultFont(fonts.simplified_default)}, Raise("resetdefaultfont", "0"));
    EXPECT_EQ(Requests{requests::SetDefaultFont(fonts.simplified_default)}, Raise("resetdefaultfont", ""));
}

TEST_F(Fonts, EnumFontsListsShortTrueTypeNamesThenTheDefault) {
    const CodePageFonts& fonts = FontsOfThisRun();
    struct Case {
        const char* flag;
        BYTE charset;
        const char* default_font;
    };
    const Case cases[] = {
        {"1", CHINESEBIG5_CHARSET, fonts.traditional_default},
        {"0", GB2312_CHARSET, fonts.simplified_default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        const Requests sent = Raise("enumfonts", c.flag);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(requests::SetDefaultFont(c.default_font), sent.back());
        const Requests fonts_sent(sent.begin(), sent.end() - 1);

        // The system's names that are not listed are there to be left out.
        const Requests all = AllFullNames(c.charset);
        const auto has = [](const Requests& list, const std::string& item) {
            return std::find(list.begin(), list.end(), item) != list.end();
        };
        if (*fonts.listed) {
            ASSERT_TRUE(has(all, fonts.too_long));
            ASSERT_TRUE(has(all, std::string("@") + fonts.listed));
            EXPECT_TRUE(has(fonts_sent, requests::AddFont(fonts.listed)));
            EXPECT_FALSE(has(fonts_sent, requests::AddFont(fonts.too_long)));
            EXPECT_FALSE(has(fonts_sent, requests::AddFont(std::string("@") + fonts.listed)));
        }
        // Every addFont names one of the system's fonts, shorter than 14 bytes and not a vertical variant, in
        // the order of the enumeration.
        size_t next = 0;
        for (const std::string& request : fonts_sent) {
            const auto at = std::find_if(all.begin() + next, all.end(),
                                         [&](const std::string& name) { return requests::AddFont(name) == request; });
            ASSERT_NE(all.end(), at) << request;
            EXPECT_LT(at->size(), 14u) << request;
            EXPECT_NE('@', (*at)[0]) << request;
            next = static_cast<size_t>(at - all.begin()) + 1;
        }
    }
}

}  // namespace
