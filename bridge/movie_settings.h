// The movie control's persisted settings: the control's record in the host dialog's initialisation data and
// the property stream inside it. Portable, so the parser is tested natively.
//
// Initialisation data: records of (16-bit control id, 16-bit kind, 32-bit length, `length` bytes), ended by a
// zero 16-bit id; all little-endian.
// Property stream (our own format, written out in res/zephra.rc):
//   "ZMP1", 32-bit extent width and height in HIMETRIC units, 16-bit property count,
//   then per property: 16-bit name length, name, 16-bit value length, value (ASCII, no terminators);
//   whatever follows the last property is padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace zephra {

struct MovieSettings {
    uint32_t extent_cx = 0;  // HIMETRIC
    uint32_t extent_cy = 0;
    std::map<std::string, std::string> properties;

    // The property's value, or the empty text when the stream does not set it.
    std::string Get(const std::string& name) const;
};

// Finds the record of `control_id` with kind `kind` in initialisation data. On success points `stream` at the
// record's bytes and sets `length`. Fails for a missing record or one that runs past `size`.
bool FindControlRecord(const unsigned char* data,
                       size_t size,
                       uint16_t control_id,
                       uint16_t kind,
                       const unsigned char** stream,
                       size_t* length);

// Parses a property stream. Fails, leaving `settings` unchanged, when the signature is wrong or a property
// runs past `size`; a later property of the same name replaces an earlier one.
bool ParseMovieSettings(const unsigned char* stream, size_t size, MovieSettings* settings);

}  // namespace zephra
