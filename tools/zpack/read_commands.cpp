#include <cstdio>

#include "tools/zpack/commands.h"

namespace zephra {
namespace zpack {

int List(int, char**) {
    std::fputs("zpack: list is not built yet\n", stderr);
    return kExitUsage;
}

int Test(int, char**) {
    std::fputs("zpack: test is not built yet\n", stderr);
    return kExitUsage;
}

int Extract(int, char**) {
    std::fputs("zpack: extract is not built yet\n", stderr);
    return kExitUsage;
}

}  // namespace zpack
}  // namespace zephra
