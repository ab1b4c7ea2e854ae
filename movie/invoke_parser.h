// Reading the program's calls into the movie: one invoke request in the XML form of the Flash player's
// ExternalInterface, e.g.
//   <invoke name="setDirectory" returntype="xml"><arguments><string>C:\Games</string></arguments></invoke>
// Portable; the face hands every CallFunction text to it and ignores what it rejects.
#pragma once

#include <string>
#include <vector>

namespace zephra {

struct InvokeArgument {
    enum class Kind { kString, kNumber };
    Kind kind = Kind::kString;
    std::wstring text;  // character references decoded; a number's text as written, e.g. "-7"
};

struct InvokeRequest {
    std::wstring name;
    std::wstring return_type;  // empty when the attribute is absent
    std::vector<InvokeArgument> arguments;
};

// Parses one request. White space is allowed between elements and around the whole request; attributes may be
// quoted with ' or "; the character references &amp; &lt; &gt; &quot; &apos; &#N; and &#xN; are decoded in
// attribute values and string texts. Arguments other than <string> and <number>, a number that is not a
// decimal (-12, 3.5), an unknown entity, markup out of place or trailing text make the request malformed:
// the result is then false and `out` holds nothing useful.
bool ParseInvokeRequest(const std::wstring& xml, InvokeRequest* out);

// The whole-number value of an argument's text: optional '-', digits, optional fraction (dropped), clamped
// to the range of int. False for any other text, so "abc" or an empty text is never taken for 0.
bool InvokeTextToInt(const std::wstring& text, int* value);

}  // namespace zephra
