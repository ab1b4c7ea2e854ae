#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "app/image_end.h"
#include "build_config.h"
#include "install/package_format.h"
#include "tools/zpack/commands.h"
#include "tools/zpack/output_file.h"
#include "tools/zpack/package_check.h"
#include "tools/zpack/packer.h"
#include "tools/zpack/source_tree.h"
#include "tools/zpack/strings_file.h"

namespace zephra {
namespace zpack {

namespace {

namespace fs = std::filesystem;

const char kBuildUsage[] =
    "usage: zpack build --strings FILE --files DIR -o PACKAGE [--level N] [--password P] [--threads N]\n"
    "                   [--allow-missing ID]...\n";

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "zpack: %s\n", message.c_str());
    return status;
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

bool ParseNumber(const char* text, long min, long max, long* value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < min || v > max)
        return false;
    *value = v;
    return true;
}

// Reads a whole (small) file; false with errno set.
bool ReadSmallFile(const fs::path& path, size_t limit, std::string* text) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenFileForReading(path), std::fclose);
    if (!f)
        return false;
    text->assign(limit + 1, '\0');
    const size_t got = std::fread(text->data(), 1, text->size(), f.get());
    if (std::ferror(f.get()))
        return false;
    if (got > limit) {
        errno = EFBIG;
        return false;
    }
    text->resize(got);
    return true;
}

// True when `path` (which need not exist yet) lies inside the directory `dir`.
bool LiesInside(const fs::path& path, const fs::path& dir) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    const fs::path d = fs::weakly_canonical(dir, ec);
    if (ec)
        return false;
    const fs::path rel = p.lexically_relative(d);
    return !rel.empty() && *rel.begin() != "..";
}

// Percentages on one line of the terminal, at most a few times a second.
class ProgressLine {
  public:
    explicit ProgressLine(bool shown) : shown_(shown) {}
    ~ProgressLine() {
        if (shown_ && drawn_)
            std::fputs("\r\033[K", stderr);
    }
    void Update(uint64_t done, uint64_t total) {
        const auto now = std::chrono::steady_clock::now();
        if (!shown_ || (drawn_ && now - last_ < std::chrono::milliseconds(200)))
            return;
        last_ = now;
        drawn_ = true;
        std::fprintf(stderr, "\rzpack: %3u%%", total ? static_cast<unsigned>(done * 100 / total) : 100u);
        std::fflush(stderr);
    }

  private:
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

int Build(int argc, char** argv) {
    const char* strings_path = nullptr;
    const char* files = nullptr;
    const char* output = nullptr;
    PackOptions options;
    options.password = ZEPHRA_ARCHIVE_PASSWORD;
    CheckOptions check;
    for (int i = 0; i < argc; ++i) {
        const std::string opt = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "zpack: %s: missing value\n%s", opt.c_str(), kBuildUsage);
            return kExitUsage;
        }
        const char* value = argv[++i];
        long n = 0;
        if (opt == "--strings") {
            strings_path = value;
        } else if (opt == "--files") {
            files = value;
        } else if (opt == "-o") {
            output = value;
        } else if (opt == "--password") {
            options.password = value;
        } else if (opt == "--level" && ParseNumber(value, 0, 9, &n)) {
            options.level = static_cast<int>(n);
        } else if (opt == "--threads" && ParseNumber(value, 1, 1024, &n)) {
            options.threads = static_cast<unsigned>(n);
        } else if (opt == "--allow-missing" && MayBeLeftOut(PackageStringKey(value))) {
            check.allow_missing.insert(PackageStringKey(value));
        } else {
            std::fprintf(stderr, "zpack: %s %s: not understood\n%s", opt.c_str(), value, kBuildUsage);
            return kExitUsage;
        }
    }
    if (!strings_path || !files || !output) {
        std::fputs(kBuildUsage, stderr);
        return kExitUsage;
    }
    if (options.password.empty())
        return Fail(kExitUsage, "the password must not be empty");

    std::string text;
    if (!ReadSmallFile(strings_path, 1 << 20, &text))
        return Fail(kExitUsage, "cannot read " + PathError(strings_path));
    PackageStrings strings;
    int line = 0;
    std::string error;
    if (!ParseStringsFile(text, &strings, &line, &error))
        return Fail(kExitUsage, std::string(strings_path) + ":" + std::to_string(line) + ": " + error);
    std::vector<std::string> warnings;
    if (!CheckStrings(strings, check, &warnings, &error))
        return Fail(kExitBadPackage, std::string(strings_path) + ": " + error);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "zpack: warning: %s has %s\n", strings_path, warning.c_str());

    if (LiesInside(output, files))
        return Fail(kExitUsage, std::string(output) + " lies inside " + files + ", which is packed");
    std::vector<PackEntry> entries;
    if (!ListSourceTree(files, &entries, &error))
        return Fail(kExitBadPackage, error);
    if (!CheckEntryNames(entries, &error))
        return Fail(kExitBadPackage, std::string(files) + ": " + error);
    if (!CheckGameExecutable(strings, entries, check, &error))
        return Fail(kExitBadPackage, std::string(strings_path) + ": " + error);

    ProgressLine progress(StderrIsTerminal());
    options.progress = [&progress](uint64_t done, uint64_t total) { progress.Update(done, total); };
    if (!WritePackage(output, strings, entries, options, &error))
        return Fail(kExitBadPackage, error);
    return kExitOk;
}

int Strings(int argc, char** argv) {
    if (argc != 1) {
        std::fputs("usage: zpack strings PACKAGE\n", stderr);
        return kExitUsage;
    }
    const fs::path path = argv[0];
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenFileForReading(path), std::fclose);
    if (!f)
        return Fail(kExitBadPackage, "cannot read " + PathError(path));
    // The module is the part before the image end offset, found as the host finds it.
    std::vector<unsigned char> head(kImageHeaderScan);
    head.resize(std::fread(head.data(), 1, head.size(), f.get()));
    const uint32_t image_end = ImageEndOffset(head.data(), head.size());
    constexpr uint32_t kMaxModule = 64u << 20;
    if (image_end == 0 || image_end > kMaxModule)
        return Fail(kExitBadPackage, path.string() + ": not a package (no usable \".rsrc\" section header)");
    std::vector<unsigned char> module(image_end);
    if (!SeekFile(f.get(), 0) || std::fread(module.data(), 1, module.size(), f.get()) != module.size())
        return Fail(kExitBadPackage, path.string() + ": not a package (the file ends inside its module)");

    StringTable table;
    std::string error;
    if (!ReadStringTable(module.data(), module.size(), &table, &error))
        return Fail(kExitBadPackage, path.string() + ": " + error);
    for (const PackageStringInfo& s : kPackageStrings) {
        auto it = table.find(static_cast<uint16_t>(s.id));
        if (it != table.end())
            std::printf("%u %s = %s\n", s.id, s.name, Utf16ToUtf8(it->second).c_str());
    }
    return kExitOk;
}

}  // namespace zpack
}  // namespace zephra
