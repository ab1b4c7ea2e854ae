/*
 * Finds a control's record in dialog initialisation data and decodes the property stream inside
 * it. FindControlRecord returns a pointer into the caller's buffer rather than a copy, so that
 * buffer must stay alive while ParseMovieSettings reads the stream. Every bounds check subtracts
 * the cursor from the size instead of adding to the cursor, which cannot overflow because the
 * cursor never passes the size.
 */
#include "bridge/movie_settings.h"

#include <cstring>
#include <utility>

#include "base/le_bytes.h"

namespace zephra {

namespace {

// Reads a 16-bit length and that many bytes at `*at`, advancing it. Fails when they run past `size`.
bool ReadCounted(const unsigned char* data, size_t size, size_t* at, std::string* text) {
    // Written as a subtraction so that a huge length cannot wrap the sum; this relies on `*at`
    // never exceeding `size`.
    if (size - *at < 2)
        return false;
    size_t n = ReadLe16(data + *at);
    *at += 2;
    if (size - *at < n)
        return false;
    text->assign(reinterpret_cast<const char*>(data + *at), n);
    *at += n;
    return true;
}

const char kSignature[4] = {'Z', 'M', 'P', '1'};
const size_t kHeaderSize = 14;

}  // namespace

std::string MovieSettings::Get(const std::string& name) const {
    auto found = properties.find(name);
    return found == properties.end() ? std::string() : found->second;
}

bool FindControlRecord(const unsigned char* data,
                       size_t size,
                       uint16_t control_id,
                       uint16_t kind,
                       const unsigned char** stream,
                       size_t* length) {
    size_t at = 0;
    while (size - at >= 2) {
        uint16_t id = ReadLe16(data + at);
        // A zero id ends the data before its header is checked, so a terminator needs only 2
        // bytes; any other record needs its full 8-byte header.
        if (id == 0 || size - at < 8)
            return false;
        uint16_t record_kind = ReadLe16(data + at + 2);
        uint32_t record_length = ReadLe32(data + at + 4);
        at += 8;
        if (size - at < record_length)
            return false;
        if (id == control_id && record_kind == kind) {
            *stream = data + at;
            *length = record_length;
            return true;
        }
        // Only reached when the whole record fits, so `at` stays at most `size` and the loop's
        // subtraction cannot wrap.
        at += record_length;
    }
    return false;
}

bool ParseMovieSettings(const unsigned char* stream, size_t size, MovieSettings* settings) {
    if (size < kHeaderSize || std::memcmp(stream, kSignature, sizeof kSignature) != 0)
        return false;
    MovieSettings parsed;
    // The signature takes bytes 0 to 3, so width, height and count sit at offsets 4, 8 and 12,
    // ending at the 14-byte header.
    parsed.extent_cx = ReadLe32(stream + 4);
    parsed.extent_cy = ReadLe32(stream + 8);
    unsigned count = ReadLe16(stream + 12);
    size_t at = kHeaderSize;
    // The count is 16-bit, so at most 65,535 properties are read; bytes after the last one are
    // ignored as padding.
    for (unsigned i = 0; i < count; ++i) {
        std::string name, value;
        if (!ReadCounted(stream, size, &at, &name) || !ReadCounted(stream, size, &at, &value))
            return false;
        parsed.properties[name] = value;
    }
    *settings = std::move(parsed);
    return true;
}

}  // namespace zephra
