#include <cstdio>

#include "tools/zpack/commands.h"

namespace zephra {
namespace zpack {

int Build(int, char**) {
    std::fputs("zpack: build is not built yet\n", stderr);
    return kExitUsage;
}

int Strings(int, char**) {
    std::fputs("zpack: strings is not built yet\n", stderr);
    return kExitUsage;
}

}  // namespace zpack
}  // namespace zephra
