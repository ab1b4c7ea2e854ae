#include <cstdio>
#include <cstring>

#include "tools/zpack/commands.h"
#include "tools/zpack/output_file.h"

namespace {

const char kUsage[] =
    "usage: zpack build --strings FILE --files DIR -o PACKAGE [--level N] [--password P] [--threads N]\n"
    "       zpack list PACKAGE [--password P]\n"
    "       zpack test PACKAGE [--password P]\n"
    "       zpack extract PACKAGE DIR [--language traditional|simplified] [--password P]\n"
    "       zpack strings PACKAGE\n";

}  // namespace

int main(int argc, char** argv) {
    namespace zp = zephra::zpack;
    zephra::RemovePartialFilesOnSignals();
    struct Command {
        const char* name;
        int (*run)(int, char**);
    };
    const Command commands[] = {
        {"build", zp::Build},     {"list", zp::List},       {"test", zp::Test},
        {"extract", zp::Extract}, {"strings", zp::Strings},
    };
    if (argc >= 2) {
        for (const Command& c : commands) {
            if (std::strcmp(argv[1], c.name) == 0)
                return c.run(argc - 2, argv + 2);
        }
    }
    std::fputs(kUsage, stderr);
    return zp::kExitUsage;
}
