/*
 * Turns the movie file's bytes into FaceTexts. ParseMovieFile drops a byte-order mark, rejects
 * text that is not UTF-8 or holds a NUL, then splits the body into trimmed lines. Header lines set
 * the current language in a Reading. Entry lines write a text into that language's slot and mark
 * it given. ReportMissing then lists, per language, the keys that still hold built-in texts.
 * Because the Reading starts from BuiltInTexts, every slot the file leaves alone keeps its
 * built-in value, and faults go to the caller's problems list instead of stopping the reading.
 */
#include "movie/movie_file.h"

#include "base/utf8.h"

namespace zephra {

namespace {

// The UTF-8 byte-order mark, compared against the first three bytes only.
const char kBom[] = "\xEF\xBB\xBF";

// Drops spaces, tabs and carriage returns at both ends, so a Windows line ending disappears with
// the trailing \r; a text made only of these gives an empty string.
std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// \n and \\ in a text; any other backslash stays as it is, so Windows paths need no doubling.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A pair is consumed in one step, so a doubled backslash followed by n gives a backslash
        // and an n, not a line break; a lone backslash at the very end is copied unchanged.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Linear, case-sensitive search over all kTextCount keys, so the key must already be trimmed.
bool FindKey(const std::string& key, TextId* id) {
    for (int i = 0; i < kTextCount; ++i) {
        if (key == TextKey(static_cast<TextId>(i))) {
            *id = static_cast<TextId>(i);
            return true;
        }
    }
    return false;
}

struct Reading {
    FaceTexts texts = BuiltInTexts();
    // Set once a section gives that key; used to report duplicates and the keys a section lacks.
    bool given[kFaceLanguageCount][kTextCount] = {};
    int section = -1;               // the language of the lines that follow; -1 before a header
    bool skipping_section = false;  // inside an unknown section, whose lines were reported once
    std::vector<std::string>* problems;
};

void Problem(Reading* r, int line, const std::string& what) {
    r->problems->push_back("line " + std::to_string(line) + ": " + what);
}

void ReadHeader(Reading* r, int line_number, const std::string& line) {
    // The line is non-empty and starts with '[', so back() is safe; a header without ']' leaves
    // the previous section in force.
    if (line.back() != ']') {
        Problem(r, line_number, "a section header must end with ]");
        return;
    }
    // Spaces inside the brackets are trimmed away before the name is compared.
    std::string name = Trim(line.substr(1, line.size() - 2));
    for (int language = 0; language < kFaceLanguageCount; ++language) {
        if (name == LanguageSection(static_cast<FaceLanguage>(language))) {
            r->section = language;
            r->skipping_section = false;
            return;
        }
    }
    // Reported once here; section -1 together with skipping keeps every line of this section away
    // from ReadEntry until the next header.
    Problem(r, line_number, "unknown section [" + name + "], its lines are ignored");
    r->section = -1;
    r->skipping_section = true;
}

void ReadEntry(Reading* r, int line_number, const std::string& line) {
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
        Problem(r, line_number, "expected key = text");
        return;
    }
    std::string key = Trim(line.substr(0, equals));
    TextId id;
    if (!FindKey(key, &id)) {
        Problem(r, line_number, "unknown key \"" + key + "\"");
        return;
    }
    // The key is checked before the section, so an unknown key in front of any header is reported
    // as an unknown key.
    if (r->section < 0) {
        Problem(r, line_number, "\"" + key + "\" stands before any [zh-cn] or [zh-tw] section");
        return;
    }
    std::wstring text;
    DecodeUtf8(Unescape(Trim(line.substr(equals + 1))), &text);  // the whole file was checked as UTF-8
    // A repeated key is reported but still overwrites, so the later text is the one kept.
    if (r->given[r->section][static_cast<int>(id)])
        Problem(r, line_number, "\"" + key + "\" is given twice, the later text counts");
    r->given[r->section][static_cast<int>(id)] = true;
    r->texts.text[r->section][static_cast<int>(id)] = text;
}

void ReportMissing(Reading* r) {
    for (int language = 0; language < kFaceLanguageCount; ++language) {
        std::string missing;
        // The title is left out of the missing list, so a section without a title raises no
        // problem; title_given tells the caller instead.
        r->texts.title_given[language] = r->given[language][static_cast<int>(TextId::kTitle)];
        for (int i = 0; i < kTextCount; ++i) {
            if (!r->given[language][i] && i != static_cast<int>(TextId::kTitle))
                missing += (missing.empty() ? "" : ", ") + std::string(TextKey(static_cast<TextId>(i)));
        }
        if (!missing.empty()) {
            r->problems->push_back(std::string("[") + LanguageSection(static_cast<FaceLanguage>(language)) +
                                   "] lacks " + missing + ": built-in texts used");
        }
    }
}

}  // namespace

FaceTexts ParseMovieFile(const std::string& bytes, std::vector<std::string>* problems) {
    Reading r;
    r.problems = problems;
    std::string body = bytes.compare(0, 3, kBom) == 0 ? bytes.substr(3) : bytes;
    std::wstring check;
    // check only validates the body; ReadEntry decodes each text again. UTF-8 allows a NUL byte,
    // hence the separate test.
    if (!DecodeUtf8(body, &check) || body.find('\0') != std::string::npos) {
        problems->push_back("not a UTF-8 text file: built-in texts used");
        return BuiltInTexts();
    }
    int line_number = 0;
    size_t start = 0;
    // The <= makes the text after the last \n a line too; a file that ends in \n yields a final
    // empty line, which is skipped.
    while (start <= body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        std::string line = Trim(body.substr(start, end - start));
        // Counted before the skip test, so the numbers in problems match the file's own lines.
        ++line_number;
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[')
            ReadHeader(&r, line_number, line);
        else if (!r.skipping_section)
            ReadEntry(&r, line_number, line);
    }
    ReportMissing(&r);
    return r.texts;
}

}  // namespace zephra
