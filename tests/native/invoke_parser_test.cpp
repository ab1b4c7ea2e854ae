#include "movie/invoke_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"
#include "bridge/requests.h"

namespace {

using zephra::InvokeArgument;
using zephra::InvokeRequest;
using zephra::ParseInvokeRequest;

// The parser takes wide text, so a request that is not valid UTF-8 fails the test here instead of
// reaching the parser.
std::wstring Wide(const std::string& utf8) {
    std::wstring out;
    EXPECT_TRUE(zephra::DecodeUtf8(utf8, &out));
    return out;
}

TEST(InvokeParser, ReadsEveryRequestTheProgramComposes) {
    namespace rq = zephra::requests;
    struct Case {
        std::string request;
        const wchar_t* name;
        int arguments;  // 0, or 1 with the kind and text below
        InvokeArgument::Kind kind;
        const wchar_t* text;
    };
    // The kind and text of rows without arguments are never read.
    const auto S = InvokeArgument::Kind::kString;
    const auto N = InvokeArgument::Kind::kNumber;
    // Every request must come back with return type "xml". SetInstalled(true) is expected as the
    // string "1" and SetLanguage(936) as a number whose text is "0", so these rows pin the
    // builders' output as well as the parser.
    const Case cases[] = {
        {rq::SetLanguage(936), L"setLanguage", 1, N, L"0"},
        {rq::SetInstalled(true), L"setInstalled", 1, S, L"1"},
        {rq::AddFont("SimSun"), L"addFont", 1, S, L"SimSun"},
        {rq::SetDefaultFont("NSimSun"), L"setDefaultFont", 1, S, L"NSimSun"},
        {rq::SetDirectory("C:\\A&B <x>\\Varsel"), L"setDirectory", 1, S, L"C:\\A&B <x>\\Varsel"},
        {rq::SetInstallFile("data\\a.txt"), L"setInstallFile", 1, S, L"data\\a.txt"},
        {rq::SetInstallSinglePb(100), L"setInstallSinglePb", 1, N, L"100"},
        {rq::SetInstallTotalPb(-7), L"setInstallTotalPb", 1, N, L"-7"},
        {rq::kShowInstallDialog, L"showInstallDialog", 0, S, L""},
        {rq::kInstallFailCancel, L"installFailCancel", 0, S, L""},
    };
    for (const Case& c : cases) {
        InvokeRequest request;
        ASSERT_TRUE(ParseInvokeRequest(Wide(c.request), &request)) << c.request;
        EXPECT_EQ(c.name, request.name);
        EXPECT_EQ(L"xml", request.return_type);
        // An ASSERT ends the whole test, so arguments[0] is never read from a list of the wrong
        // length.
        ASSERT_EQ(static_cast<size_t>(c.arguments), request.arguments.size()) << c.request;
        if (c.arguments) {
            EXPECT_EQ(c.kind, request.arguments[0].kind) << c.request;
            EXPECT_EQ(c.text, request.arguments[0].text) << c.request;
        }
    }
}

TEST(InvokeParser, DecodesCharacterReferences) {
    const struct {
        std::string xml_text;
        std::string decoded;
    } cases[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&#65;&#x42;&#x4e2d;&#25991;", "AB中文"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},  // beyond 16 bits: a surrogate pair where wchar_t is 16 bits
        {"C:\\Program Files\\游戏", "C:\\Program Files\\游戏"},
        {"a > b", "a > b"},
    };
    for (const auto& c : cases) {
        // Each text is wrapped as the only string argument. Named, decimal and hexadecimal
        // references are decoded, and a code point past U+FFFF comes back whole through EncodeUtf8
        // even where it is stored as two 16-bit units.
        std::string xml =
            "<invoke name=\"f\" returntype=\"xml\"><arguments><string>" + c.xml_text + "</string></arguments></invoke>";
        InvokeRequest request;
        ASSERT_TRUE(ParseInvokeRequest(Wide(xml), &request)) << xml;
        ASSERT_EQ(1u, request.arguments.size());
        EXPECT_EQ(c.decoded, zephra::EncodeUtf8(request.arguments[0].text)) << xml;
    }
}

// Accepted here: surrounding whitespace and line breaks, single-quoted values holding references,
// and attributes in either order or without returntype. So are an empty <arguments/> yielding no
// arguments, a self-closing <string/> counting as one empty argument, and mixed number and string
// arguments.
TEST(InvokeParser, AcceptsTheLibertiesOfWellFormedXml) {
    const struct {
        const wchar_t* xml;
        const wchar_t* name;
        size_t arguments;
    } cases[] = {
        {L"  <invoke  name='a&amp;b'  returntype=\"xml\" >\r\n <arguments>\n<string/> </arguments>\n</invoke>\n",
         L"a&b", 1},
        {L"<invoke returntype=\"xml\" name=\"f\"><arguments/></invoke>", L"f", 0},
        {L"<invoke name=\"f\"><arguments></arguments></invoke>", L"f", 0},
        {L"<invoke name=\"f\"><arguments><number>1.5</number><string>x</string></arguments></invoke>", L"f", 2},
    };
    for (const auto& c : cases) {
        InvokeRequest request;
        ASSERT_TRUE(ParseInvokeRequest(c.xml, &request)) << c.xml;
        EXPECT_EQ(c.name, request.name);
        EXPECT_EQ(c.arguments, request.arguments.size()) << c.xml;
    }
}

TEST(InvokeParser, RejectsMalformedRequests) {
    // Rejected here: a missing, empty, repeated or unquoted name, and unclosed or trailing
    // documents. So are mismatched tags, a raw '<' or '&', unknown, unterminated or out-of-range
    // references, and malformed number text. Element kinds other than string and number are
    // refused, as are loose text or attributes inside arguments and a second root element.
    const wchar_t* cases[] = {
        L"",
        L"setDirectory",
        L"<invoke name=\"f\" returntype=\"xml\"><arguments></arguments>",                   // not closed
        L"<invoke name=\"f\" returntype=\"xml\"><arguments></arguments></invoke>x",         // trailing text
        L"<invoke returntype=\"xml\"><arguments></arguments></invoke>",                     // no name
        L"<invoke name=\"\"><arguments></arguments></invoke>",                              // empty name
        L"<invoke name=\"f\" name=\"g\"><arguments></arguments></invoke>",                  // name twice
        L"<invoke name=f><arguments></arguments></invoke>",                                 // unquoted
        L"<invoke name=\"f\"returntype=\"xml\"><arguments></arguments></invoke>",           // no space between
        L"<invoke name=\"f\"></invoke>",                                                    // no arguments
        L"<invoke name=\"f\"><arguments><string>a</number></arguments></invoke>",           // mismatched
        L"<invoke name=\"f\"><arguments><string>a<b</string></arguments></invoke>",         // raw <
        L"<invoke name=\"f\"><arguments><string>a & b</string></arguments></invoke>",       // raw &
        L"<invoke name=\"f\"><arguments><string>&nbsp;</string></arguments></invoke>",      // unknown entity
        L"<invoke name=\"f\"><arguments><string>&#0;</string></arguments></invoke>",        // no character 0
        L"<invoke name=\"f\"><arguments><string>&#xD800;</string></arguments></invoke>",    // a surrogate
        L"<invoke name=\"f\"><arguments><string>&#x110000;</string></arguments></invoke>",  // beyond Unicode
        L"<invoke name=\"f\"><arguments><string>&#x;</string></arguments></invoke>",
        L"<invoke name=\"f\"><arguments><string>&amp</string></arguments></invoke>",
        L"<invoke name=\"f\"><arguments><number>12a</number></arguments></invoke>",
        L"<invoke name=\"f\"><arguments><number></number></arguments></invoke>",
        L"<invoke name=\"f\"><arguments><number> 1</number></arguments></invoke>",
        L"<invoke name=\"f\"><arguments><true/></arguments></invoke>",  // kinds not used
        L"<invoke name=\"f\"><arguments>text<string>a</string></arguments></invoke>",
        L"<invoke name=\"f\"><arguments><string a=\"1\">a</string></arguments></invoke>",
        L"<call name=\"f\"><arguments></arguments></call>",
        L"<invoke name=\"f\"><arguments></arguments></invoke><invoke name=\"g\"><arguments></arguments></invoke>",
    };
    for (const wchar_t* xml : cases) {
        InvokeRequest request;
        EXPECT_FALSE(ParseInvokeRequest(xml, &request)) << zephra::EncodeUtf8(xml);
    }
}

// A fraction is cut toward zero, so 42.9 gives 42 and -0.5 gives 0. Values are clamped to the int
// range, so 99999999999 gives 2147483647. An exponent, a leading '+', a trailing '.' or a lone '-'
// is refused.
TEST(InvokeParser, NumberTextToInt) {
    const struct {
        const wchar_t* text;
        bool ok;
        int value;
    } cases[] = {
        {L"0", true, 0},
        {L"100", true, 100},
        {L"-7", true, -7},
        {L"42.9", true, 42},
        {L"-0.5", true, 0},
        {L"99999999999", true, 2147483647},
        {L"-2147483648", true, -2147483647 - 1},
        {L"-99999999999", true, -2147483647 - 1},
        {L"", false, 0},
        {L"abc", false, 0},
        {L"1e3", false, 0},
        {L"+1", false, 0},
        {L"1.", false, 0},
        {L"-", false, 0},
    };
    for (const auto& c : cases) {
        // 12345 marks the value before the call. It is compared only when the text is accepted, so
        // the value left after a refusal is not checked.
        int value = 12345;
        EXPECT_EQ(c.ok, zephra::InvokeTextToInt(c.text, &value)) << zephra::EncodeUtf8(c.text);
        if (c.ok) {
            EXPECT_EQ(c.value, value) << zephra::EncodeUtf8(c.text);
        }
    }
}

}  // namespace
