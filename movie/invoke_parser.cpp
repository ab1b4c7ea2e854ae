#include "movie/invoke_parser.h"

#include <climits>
#include <utility>

#include "base/utf8.h"

namespace zephra {

namespace {

// ReadTag sets both flags and refuses a tag that would have both.
struct Tag {
    bool closing = false;       // </name>
    bool self_closing = false;  // <name/>
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
};

// Only these four ASCII characters count as white space; any other space character is text.
bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Any of these may come first too, so "1a" and "-x" read as names.
bool IsNameChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'-' ||
           c == L'.' || c == L':';
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// -1 marks a character that is not a hex digit, which ReadReference treats as failure.
int HexValue(wchar_t c) {
    if (IsDigit(c))
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// A position in the request text.
struct Cursor {
    // A reference, so the text must outlive the cursor.
    const std::wstring& s;
    size_t pos;
};

bool AtEnd(const Cursor& c) {
    return c.pos >= c.s.size();
}

// Past the end it returns L'\0', which matches no character that any caller tests for.
wchar_t Peek(const Cursor& c) {
    return AtEnd(c) ? L'\0' : c.s[c.pos];
}

void SkipSpace(Cursor* c) {
    while (!AtEnd(*c) && IsSpace(c->s[c->pos]))
        ++c->pos;
}

bool Eat(Cursor* c, wchar_t expected) {
    if (AtEnd(*c) || c->s[c->pos] != expected)
        return false;
    ++c->pos;
    return true;
}

// False when no name character is found; pos is then left where it was.
bool ReadName(Cursor* c, std::wstring* name) {
    size_t start = c->pos;
    while (!AtEnd(*c) && IsNameChar(c->s[c->pos]))
        ++c->pos;
    name->assign(c->s, start, c->pos - start);
    return !name->empty();
}

// One character reference at the cursor ('&'), appended decoded.
bool ReadReference(Cursor* c, std::wstring* text) {
    // The body runs from after the '&' to the next ';' anywhere later. For "&amp x;", the body is
    // "amp x", which matches nothing and fails.
    size_t semicolon = c->s.find(L';', c->pos);
    if (semicolon == std::wstring::npos)
        return false;
    std::wstring body = c->s.substr(c->pos + 1, semicolon - c->pos - 1);
    static const struct {
        const wchar_t* name;
        wchar_t value;
    } kEntities[] = {{L"amp", L'&'}, {L"lt", L'<'}, {L"gt", L'>'}, {L"quot", L'"'}, {L"apos", L'\''}};
    for (const auto& entity : kEntities) {
        if (body == entity.name) {
            *text += entity.value;
            c->pos = semicolon + 1;
            return true;
        }
    }
    // Otherwise it must be a numeric reference: "#65" is decimal and "#x41" is hex. With an
    // upper-case "#X41", the 'X' fails as a decimal digit.
    if (body.size() < 2 || body[0] != L'#')
        return false;
    bool hex = body[1] == L'x';
    size_t first = hex ? 2 : 1;
    if (first >= body.size())
        return false;
    char32_t value = 0;
    for (size_t i = first; i < body.size(); ++i) {
        int digit = hex ? HexValue(body[i]) : (IsDigit(body[i]) ? body[i] - L'0' : -1);
        if (digit < 0)
            return false;
        value = value * (hex ? 16 : 10) + digit;
        // The value is checked after every digit, so it can never overflow. "&#x110000;" fails
        // once its last digit is added.
        if (value > 0x10FFFF)
            return false;
    }
    // NUL and surrogate code points are refused, so AppendCodePoint gets only Unicode scalar
    // values.
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    AppendCodePoint(text, value);
    c->pos = semicolon + 1;
    return true;
}

// Text up to `stop` (not consumed) with character references decoded; '<' inside is markup out of place.
bool ReadText(Cursor* c, wchar_t stop, std::wstring* text) {
    // On failure, text keeps whatever was decoded so far, and callers discard it.
    text->clear();
    while (!AtEnd(*c) && c->s[c->pos] != stop) {
        wchar_t ch = c->s[c->pos];
        // In element content, stop is '<' itself, so this check only triggers inside attribute
        // values.
        if (ch == L'<')
            return false;
        if (ch == L'&') {
            if (!ReadReference(c, text))
                return false;
            continue;
        }
        *text += ch;
        ++c->pos;
    }
    return true;
}

bool ReadAttribute(Cursor* c, std::pair<std::wstring, std::wstring>* attribute) {
    if (!ReadName(c, &attribute->first))
        return false;
    SkipSpace(c);
    if (!Eat(c, L'='))
        return false;
    SkipSpace(c);
    wchar_t quote = Peek(*c);
    if (quote != L'"' && quote != L'\'')
        return false;
    ++c->pos;
    // The value runs up to the matching quote, so the other kind of quote may appear inside it, as
    // in name='a"b'.
    return ReadText(c, quote, &attribute->second) && Eat(c, quote);
}

// One tag: <name attr="v" ...>, <name .../> or </name>.
bool ReadTag(Cursor* c, Tag* tag) {
    *tag = Tag();
    if (!Eat(c, L'<'))
        return false;
    tag->closing = Eat(c, L'/');
    if (!ReadName(c, &tag->name))
        return false;
    for (;;) {
        // An attribute must follow white space, so <a x="1"y="2"> fails at y.
        bool spaced = IsSpace(Peek(*c));
        SkipSpace(c);
        if (Eat(c, L'>'))
            return true;
        if (Eat(c, L'/')) {
            tag->self_closing = true;
            // "</a/>" fails, and a '/' must be followed directly by '>'.
            return !tag->closing && Eat(c, L'>');
        }
        std::pair<std::wstring, std::wstring> attribute;
        // A closing tag that carries an attribute fails.
        if (tag->closing || !spaced || !ReadAttribute(c, &attribute))
            return false;
        // A repeated attribute name fails the tag.
        for (const auto& seen : tag->attributes) {
            if (seen.first == attribute.first)
                return false;
        }
        tag->attributes.push_back(std::move(attribute));
    }
}

// White space only, up to the next tag.
bool SkipToTag(Cursor* c) {
    // Non-space text between elements fails the caller.
    SkipSpace(c);
    return Peek(*c) == L'<';
}

// Accepts an optional '-', one or more digits, then optionally a '.' and one or more digits.
// "-12.5" passes; "+1", "1.", ".5" and "1e3" fail.
bool IsDecimal(const std::wstring& text) {
    size_t i = (!text.empty() && text[0] == L'-') ? 1 : 0;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    if (digits == 0)
        return false;
    if (i < text.size() && text[i] == L'.') {
        ++i;
        size_t fraction = 0;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++fraction;
        if (fraction == 0)
            return false;
    }
    return i == text.size();
}

// One argument element, its opening tag already read.
bool ReadArgument(Cursor* c, const Tag& open, InvokeArgument* argument) {
    // Argument elements take no attributes. A stray closing tag in this position also fails.
    if (open.closing || !open.attributes.empty())
        return false;
    if (open.name == L"string")
        argument->kind = InvokeArgument::Kind::kString;
    else if (open.name == L"number")
        argument->kind = InvokeArgument::Kind::kNumber;
    else
        return false;
    // <string/> gives an empty string. <number/> gives empty text, which IsDecimal rejects.
    if (open.self_closing) {
        argument->text.clear();
    } else {
        Tag close;
        // Content is plain text up to the next '<', so nested elements fail, and the very next tag
        // must close the same name.
        if (!ReadText(c, L'<', &argument->text) || !ReadTag(c, &close) || !close.closing || close.name != open.name)
            return false;
    }
    return argument->kind == InvokeArgument::Kind::kString || IsDecimal(argument->text);
}

bool ReadArguments(Cursor* c, InvokeRequest* out) {
    Tag tag;
    if (!SkipToTag(c) || !ReadTag(c, &tag) || tag.closing || tag.name != L"arguments" || !tag.attributes.empty())
        return false;
    if (tag.self_closing)
        return true;
    for (;;) {
        if (!SkipToTag(c) || !ReadTag(c, &tag))
            return false;
        // Any closing tag other than </arguments> fails the request.
        if (tag.closing)
            return tag.name == L"arguments";
        InvokeArgument argument;
        if (!ReadArgument(c, tag, &argument))
            return false;
        out->arguments.push_back(std::move(argument));
    }
}

}  // namespace

// out is reset first, so after a failure it may hold partial results.
bool ParseInvokeRequest(const std::wstring& xml, InvokeRequest* out) {
    *out = InvokeRequest();
    Cursor c{xml, 0};
    Tag tag;
    if (!SkipToTag(&c) || !ReadTag(&c, &tag) || tag.closing || tag.self_closing || tag.name != L"invoke")
        return false;
    bool named = false;
    // Other attributes are ignored. Without a returntype attribute, return_type stays empty.
    for (const auto& attribute : tag.attributes) {
        if (attribute.first == L"name") {
            out->name = attribute.second;
            named = true;
        } else if (attribute.first == L"returntype") {
            out->return_type = attribute.second;
        }
    }
    if (!named || out->name.empty() || !ReadArguments(&c, out))
        return false;
    if (!SkipToTag(&c) || !ReadTag(&c, &tag) || !tag.closing || tag.name != L"invoke")
        return false;
    SkipSpace(&c);
    return AtEnd(c);
}

bool InvokeTextToInt(const std::wstring& text, int* value) {
    if (!IsDecimal(text))
        return false;
    bool negative = text[0] == L'-';
    long long magnitude = 0;
    // Digits after a '.' stop the loop, so "3.9" gives 3. Once the magnitude passes INT_MAX it
    // stops growing: for "99999999999" it stops at 9999999999 after ten digits, which cannot
    // overflow long long, and is then clamped to INT_MAX.
    for (size_t i = negative ? 1 : 0; i < text.size() && IsDigit(text[i]); ++i) {
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + (text[i] - L'0');
    }
    long long signed_value = negative ? -magnitude : magnitude;
    if (signed_value > INT_MAX)
        signed_value = INT_MAX;
    // "-2147483648" reaches exactly INT_MIN; any larger negative magnitude is clamped to it.
    if (signed_value < INT_MIN)
        signed_value = INT_MIN;
    *value = static_cast<int>(signed_value);
    return true;
}

}  // namespace zephra
