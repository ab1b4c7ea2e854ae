// Which player a movie file is for, by its first bytes. Portable.
#pragma once

#include <cstddef>

namespace zephra {

// True when `bytes` begin with the signature of a Flash movie: FWS (plain), CWS (zlib) or ZWS (LZMA).
bool HasSwfSignature(const char* bytes, size_t size);

}  // namespace zephra
