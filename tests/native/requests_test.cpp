/*
 * Pins the exact bytes of every request the bridge builds: an XML invoke element naming a
 * function, returntype xml, and number or string arguments. Fixed texts and builder results are
 * compared whole. Lengths, the one-character difference between the setInstalled texts, and the
 * escaping of string arguments are then checked on their own.
 */
#include "bridge/requests.h"

#include <gtest/gtest.h>

#include <string>

namespace rq = zephra::requests;

namespace {

// setLanguage sends 0 for code page 936 and 1 for any other, 950 and 1252 alike; setInstalled
// sends its flag as a string, while progress values go as signed numbers.
TEST(Requests, EveryRequestByteForByte) {
    struct Case {
        std::string actual;
        const char* expected;
    };
    const Case cases[] = {
        {rq::SetLanguage(936),
         "<invoke name=\"setLanguage\" returntype=\"xml\"><arguments><number>0</number></arguments></invoke>"},
        {rq::SetLanguage(950),
         "<invoke name=\"setLanguage\" returntype=\"xml\"><arguments><number>1</number></arguments></invoke>"},
        {rq::SetLanguage(1252),
         "<invoke name=\"setLanguage\" returntype=\"xml\"><arguments><number>1</number></arguments></invoke>"},
        {rq::SetInstalled(false),
         "<invoke name=\"setInstalled\" returntype=\"xml\"><arguments><string>0</string></arguments></invoke>"},
        {rq::SetInstalled(true),
         "<invoke name=\"setInstalled\" returntype=\"xml\"><arguments><string>1</string></arguments></invoke>"},
        {rq::AddFont("SimSun"),
         "<invoke name=\"addFont\" returntype=\"xml\"><arguments><string>SimSun</string></arguments></invoke>"},
        {rq::SetDefaultFont("NSimSun"),
         "<invoke name=\"setDefaultFont\" returntype=\"xml\"><arguments><string>NSimSun</string></arguments></invoke>"},
        {rq::SetDirectory("C:\\Games\\X"),
         "<invoke name=\"setDirectory\" "
         "returntype=\"xml\"><arguments><string>C:\\Games\\X</string></arguments></invoke>"},
        {rq::SetInstallFile("data\\a.txt"),
         "<invoke name=\"setInstallFile\" "
         "returntype=\"xml\"><arguments><string>data\\a.txt</string></arguments></invoke>"},
        {rq::SetInstallSinglePb(0),
         "<invoke name=\"setInstallSinglePb\" returntype=\"xml\"><arguments><number>0</number></arguments></invoke>"},
        {rq::SetInstallSinglePb(100),
         "<invoke name=\"setInstallSinglePb\" returntype=\"xml\"><arguments><number>100</number></arguments></invoke>"},
        {rq::SetInstallTotalPb(-7),
         "<invoke name=\"setInstallTotalPb\" returntype=\"xml\"><arguments><number>-7</number></arguments></invoke>"},
        {rq::kRemoveComplete, "<invoke name=\"removeComplete\" returntype=\"xml\"><arguments></arguments></invoke>"},
        {rq::kShowInstallDialog,
         "<invoke name=\"showInstallDialog\" returntype=\"xml\"><arguments></arguments></invoke>"},
        {rq::kInstallComplete, "<invoke name=\"installComplete\" returntype=\"xml\"><arguments></arguments></invoke>"},
        {rq::kInstallFailMkdir,
         "<invoke name=\"installFailMkdir\" returntype=\"xml\"><arguments></arguments></invoke>"},
        {rq::kInstallFailBad, "<invoke name=\"installFailBad\" returntype=\"xml\"><arguments></arguments></invoke>"},
        {rq::kInstallFailCancel,
         "<invoke name=\"installFailCancel\" returntype=\"xml\"><arguments></arguments></invoke>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual);
}

TEST(Requests, LengthsOfTheFixedRequests) {
    // Every request is 82 bytes of markup plus the function name and argument: setLanguage has 11
    // letters and one digit, so 82 + 11 + 1 = 94.
    EXPECT_EQ(94u, rq::SetLanguage(936).size());
    EXPECT_EQ(95u, rq::SetInstalled(true).size());
    // 96 bytes around the entry name, 94 around a directory path.
    EXPECT_EQ(96u + 163, rq::SetInstallFile(std::string(163, 'n')).size());
    EXPECT_EQ(94u + 425, rq::SetDirectory(std::string(425, 'd')).size());
    // The int minimum is written this way because 2147483648 alone is not an int; it prints as 11
    // characters, so 82 + 18 + 11 = 111.
    EXPECT_EQ(111u, rq::SetInstallSinglePb(-2147483647 - 1).size());
}

// Sizes are asserted equal first so the byte loop stays in bounds; only the flag's digit may then
// differ.
TEST(Requests, SetInstalledDiffersFromTheStoredTextInOneCharacterAtMost) {
    std::string off = rq::SetInstalled(false), on = rq::SetInstalled(true);
    ASSERT_EQ(off.size(), on.size());
    int differences = 0;
    for (size_t i = 0; i < off.size(); ++i)
        differences += off[i] != on[i];
    EXPECT_EQ(1, differences);
}

// '&', '<' and '>' become entities while backslashes stay, a 300-byte name comes back uncut, and
// bytes that are not UTF-8 are copied as they are.
TEST(Requests, StringArgumentsAreEscapedAndLongOnesKeptWhole) {
    EXPECT_EQ(
        "<invoke name=\"setDirectory\" returntype=\"xml\"><arguments><string>C:\\Tom &amp; "
        "Jerry\\&lt;x&gt;</string></arguments></invoke>",
        rq::SetDirectory("C:\\Tom & Jerry\\<x>"));
    std::string name(300, 'x');
    EXPECT_NE(std::string::npos, rq::SetInstallFile(name).find(name));
    // Bytes of double-byte code pages, including 0x5C as a second byte, pass unchanged.
    std::string big5 = "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9\xA5\x5C";
    EXPECT_NE(std::string::npos, rq::AddFont(big5).find(big5));
}

}  // namespace
