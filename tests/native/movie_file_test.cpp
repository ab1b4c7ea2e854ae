/*
 * Tests ParseMovieFile, which reads a UTF-8 text of [zh-cn] and [zh-tw] sections holding "key =
 * text" lines into a FaceTexts. It starts from the built-in texts and replaces only the keys the
 * file gives. Each problem found is appended as one message to the vector passed in. The tests
 * cover a complete file, keys left out, text escapes, faulty lines that are skipped and reported,
 * bytes that are not UTF-8 text, and the file shipped beside the program.
 */
#include "movie/movie_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace {

using zephra::FaceLanguage;
using zephra::FaceTexts;
using zephra::TextId;

const FaceLanguage kCn = FaceLanguage::kSimplified;
const FaceLanguage kTw = FaceLanguage::kTraditional;

// Get returns wide text, so it is turned into UTF-8 before being compared with the narrow literals
// here.
std::string Utf8(const std::wstring& wide) {
    return zephra::EncodeUtf8(wide);
}

// A file that gives every key in both sections, each text "<section> <key>".
std::string CompleteFile() {
    std::string file;
    for (const char* section : {"zh-cn", "zh-tw"}) {
        file += std::string("[") + section + "]\n";
        for (int i = 0; i < zephra::kTextCount; ++i) {
            const char* key = zephra::TextKey(static_cast<TextId>(i));
            // Each text names its own section and key, for example "zh-tw result.back", so a
            // result shows which line it came from.
            file += std::string(key) + " = " + section + " " + key + "\n";
        }
    }
    return file;
}

TEST(MovieFile, ACompleteFileReplacesEveryText) {
    std::vector<std::string> problems;
    FaceTexts texts = zephra::ParseMovieFile(CompleteFile(), &problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ("zh-cn title", Utf8(texts.Get(kCn, TextId::kTitle)));
    // The key of kBackToStart is "result.back": expectations follow TextKey, not the enum names.
    EXPECT_EQ("zh-tw result.back", Utf8(texts.Get(kTw, TextId::kBackToStart)));
    EXPECT_EQ("zh-tw form.lang.zh-cn", Utf8(texts.Get(kTw, TextId::kLangSimplified)));
}

TEST(MovieFile, KeysAreDistinct) {
    for (int i = 0; i < zephra::kTextCount; ++i) {
        for (int j = i + 1; j < zephra::kTextCount; ++j)
            EXPECT_STRNE(zephra::TextKey(static_cast<TextId>(i)), zephra::TextKey(static_cast<TextId>(j)));
    }
}

TEST(MovieFile, MissingKeysKeepTheirBuiltInTextsAndAreReported) {
    std::vector<std::string> problems;
    // A BOM, CRLF line ends, '#' and ';' comment lines, blank lines and blanks around key and text
    // are all accepted. Only the zh-tw title is given.
    FaceTexts texts = zephra::ParseMovieFile(
        "\xEF\xBB\xBF# the game's own title only\r\n[zh-tw]\r\n  title =  遊戲 \r\n\r\n[zh-cn]\n; nothing\n",
        &problems);
    EXPECT_EQ("遊戲", Utf8(texts.Get(kTw, TextId::kTitle)));
    EXPECT_EQ(zephra::BuiltInTexts().Get(kTw, TextId::kInstall), texts.Get(kTw, TextId::kInstall));
    EXPECT_EQ(zephra::BuiltInTexts().Get(kCn, TextId::kTitle), texts.Get(kCn, TextId::kTitle));
    // The title is the movie's to give or leave: only given, it stands for the package's own.
    EXPECT_TRUE(texts.title_given[static_cast<int>(kTw)]);
    EXPECT_FALSE(texts.title_given[static_cast<int>(kCn)]);
    // There is one message per section, with [zh-cn] first even though it stands last in the file.
    // Both begin at start.heading, even for zh-cn, whose title is also missing, so a missing title
    // is not reported.
    ASSERT_EQ(2u, problems.size());
    EXPECT_EQ(0u, problems[0].find("[zh-cn] lacks start.heading, "));
    EXPECT_EQ(0u, problems[1].find("[zh-tw] lacks start.heading, "));
    const std::string last_key = zephra::TextKey(static_cast<TextId>(zephra::kTextCount - 1));
    // The list of missing keys runs to the last key and then names the fallback.
    EXPECT_NE(std::string::npos, problems[1].find(last_key + ": built-in texts used"));
}

TEST(MovieFile, TextEscapes) {
    std::vector<std::string> problems;
    FaceTexts texts = zephra::ParseMovieFile(
        "[zh-cn]\nstart.text.new = one\\ntwo \\\\ C:\\Games\\x = y # not a comment\n", &problems);
    EXPECT_EQ("one\ntwo \\ C:\\Games\\x = y # not a comment", Utf8(texts.Get(kCn, TextId::kStartTextNew)));
}

TEST(MovieFile, FaultyLinesAreReportedAndSkipped) {
    const struct {
        const char* file;
        const char* problem;
    } cases[] = {
        {"title = x\n[zh-cn]\n", "line 1: \"title\" stands before any [zh-cn] or [zh-tw] section"},
        {"[zh-cn]\njust words\n", "line 2: expected key = text"},
        {"[zh-cn]\nstart.instal = x\n", "line 2: unknown key \"start.instal\""},
        {"[zh-cn\n", "line 1: a section header must end with ]"},
        {"[en]\ntitle = English\nnot even a key\n", "line 1: unknown section [en], its lines are ignored"},
        {"[zh-cn]\ntitle = a\ntitle = b\n", "line 3: \"title\" is given twice, the later text counts"},
    };
    // Each case fails on exactly one line, whose message carries its line number. The lines of an
    // unknown section like [en] are ignored without further reports.
    for (const auto& c : cases) {
        std::vector<std::string> problems;
        FaceTexts texts = zephra::ParseMovieFile(c.file, &problems);
        ASSERT_FALSE(problems.empty()) << c.file;
        EXPECT_EQ(c.problem, problems[0]) << c.file;
        // Only the two "lacks" lines follow: a skipped line produces nothing further.
        EXPECT_EQ(3u, problems.size()) << c.file;
        std::wstring title = texts.Get(kCn, TextId::kTitle);
        // The duplicate case ends with "b" because the later text counts. The other cases leave
        // the built-in title.
        EXPECT_TRUE(title == zephra::BuiltInTexts().Get(kCn, TextId::kTitle) || title == L"b") << c.file;
    }
}

TEST(MovieFile, ANonTextFileGivesTheBuiltInTexts) {
    // The three inputs are binary bytes, an embedded NUL (the explicit length 18 keeps the "\0b"
    // in the string) and the overlong sequence C0 AF. Any of them discards the whole file, even
    // the valid lines before the fault.
    for (std::string bytes : {std::string("FWS\x0a\xff\xfe binary"), std::string("[zh-cn]\ntitle = a\0b\n", 18),
                              std::string("[zh-cn]\ntitle = \xC0\xAF\n")}) {
        std::vector<std::string> problems;
        FaceTexts texts = zephra::ParseMovieFile(bytes, &problems);
        ASSERT_EQ(1u, problems.size());
        EXPECT_EQ("not a UTF-8 text file: built-in texts used", problems[0]);
        EXPECT_EQ(zephra::BuiltInTexts().Get(kCn, TextId::kTitle), texts.Get(kCn, TextId::kTitle));
    }
}

// The file that ships beside the program (copied into the build's bin/ folder) gives every text.
TEST(MovieFile, TheShippedFileIsComplete) {
    // The path is relative to the working directory, so this test needs to run where the build's
    // bin/ folder sits.
    std::ifstream in("bin/zephra.movie", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::vector<std::string> problems;
    FaceTexts texts = zephra::ParseMovieFile(bytes.str(), &problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_FALSE(texts.Get(kTw, TextId::kTitle).empty());
}

}  // namespace
