/*
 * Recognises a Flash movie by its first three bytes: "WS" after F, C or Z.
 */
#include "bridge/swf_signature.h"

namespace zephra {

bool HasSwfSignature(const char* bytes, size_t size) {
    if (size < 3 || bytes[1] != 'W' || bytes[2] != 'S')
        return false;
    return bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z';
}

}  // namespace zephra
