/*
 * Provides zpack's writing commands. Build reads, parses and checks the strings file, makes sure
 * the output lies outside the packed directory, lists and checks the source tree, and only then
 * calls WritePackage with a terminal progress line. Strings finds the module at the front of a
 * package and prints the string table it holds. Fail reports every error: kExitUsage for bad
 * arguments or unreadable input, and kExitBadPackage for content that would make a bad package.
 */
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

#include "base/utf8.h"
#include "build_config.h"
#include "package/image_end.h"
#include "package/package_format.h"
#include "tools/zpack/commands.h"
#include "tools/packer/output_file.h"
#include "tools/packer/package_check.h"
#include "tools/packer/packer.h"
#include "tools/packer/source_tree.h"
#include "tools/packer/strings_file.h"

namespace zephra {
namespace zpack {

namespace {

namespace fs = std::filesystem;

// Prints one line on stderr and returns the status, so callers can write return Fail(...).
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

// Reads a whole (small) file; false with errno set.
bool ReadSmallFile(const fs::path& path, size_t limit, std::string* text) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenFileForReading(path), std::fclose);
    if (!f)
        return false;
    // Reads one byte beyond the limit, so a file longer than `limit` can be told from one of
    // exactly `limit` bytes. With a limit of 1 << 20, a 1,048,577-byte file gives got > limit and
    // EFBIG.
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
    // weakly_canonical resolves the part that exists, so an output that is not yet created is
    // still placed correctly when it sits under a link to the source tree.
    const fs::path p = fs::weakly_canonical(path, ec);
    const fs::path d = fs::weakly_canonical(dir, ec);
    if (ec)
        return false;
    const fs::path rel = p.lexically_relative(d);
    // Takes a leading ".." as outside. For "out/pkg.exe" and "out" the relative path is "pkg.exe",
    // which is inside. The path equal to the directory gives ".", which also counts as inside.
    return !rel.empty() && *rel.begin() != "..";
}

// Percentages on one line of the terminal, at most a few times a second.
class ProgressLine {
  public:
    explicit ProgressLine(bool shown) : shown_(shown) {}
    // Clears the line if it was drawn, so later messages start at the left edge.
    ~ProgressLine() {
        if (shown_ && drawn_)
            std::fputs("\r\033[K", stderr);
    }
    void Update(uint64_t done, uint64_t total) {
        const auto now = std::chrono::steady_clock::now();
        // The first update always draws. Later updates within 200 ms of the last drawn one are
        // dropped, so the line is redrawn at most five times a second. Nothing is drawn when the
        // line is hidden.
        if (!shown_ || (drawn_ && now - last_ < std::chrono::milliseconds(200)))
            return;
        last_ = now;
        drawn_ = true;
        // A zero total shows 100%.
        std::fprintf(stderr, "\rzpack: %3u%%", total ? static_cast<unsigned>(done * 100 / total) : 100u);
        std::fflush(stderr);
    }

  private:
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

int Build(BuildOptions& o) {
    if (o.pack.password.empty())
        return Fail(kExitUsage, "the password must not be empty");
    const char* strings_path = o.strings.c_str();
    const char* files = o.files.c_str();
    const char* output = o.output.c_str();
    std::string error;

    std::string text;
    if (!ReadSmallFile(strings_path, 1 << 20, &text))
        return Fail(kExitUsage, "cannot read " + PathError(strings_path));
    PackageStrings strings;
    int line = 0;
    if (!ParseStringsFile(text, &strings, &line, &error))
        return Fail(kExitUsage, std::string(strings_path) + ":" + std::to_string(line) + ": " + error);
    std::vector<std::string> warnings;
    if (!CheckStrings(strings, o.check, &warnings, &error))
        return Fail(kExitBadPackage, std::string(strings_path) + ": " + error);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "zpack: warning: %s has %s\n", strings_path, warning.c_str());

    // Checked before the tree is listed, so the package being written cannot end up among its own
    // entries.
    if (LiesInside(output, files))
        return Fail(kExitUsage, std::string(output) + " lies inside " + files + ", which is packed");
    std::vector<PackEntry> entries;
    if (!ListSourceTree(files, o.codepage, &entries, &error))
        return Fail(kExitBadPackage, error);
    if (!CheckEntryNames(entries, o.codepage, &error))
        return Fail(kExitBadPackage, std::string(files) + ": " + error);
    std::vector<std::string> tree_warnings;
    CheckVoiceFolder(strings, entries, &tree_warnings);
    for (const std::string& warning : tree_warnings)
        std::fprintf(stderr, "zpack: warning: %s has %s\n", strings_path, warning.c_str());
    if (o.check.find_font_field && !FindFontFieldOffset(&strings, entries, &error))
        return Fail(kExitBadPackage, error);
    if (!CheckGameExecutable(strings, entries, o.check, &error))
        return Fail(kExitBadPackage, std::string(strings_path) + ": " + error);

    ProgressLine progress(StderrIsTerminal());
    // The lambda refers to the local progress line, so it serves only while this call runs.
    o.pack.progress = [&progress](uint64_t done, uint64_t total) { progress.Update(done, total); };
    if (!WritePackage(output, strings, entries, o.pack, &error))
        return Fail(kExitBadPackage, error);
    return kExitOk;
}

int Strings(const std::string& package) {
    const fs::path path = package;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenFileForReading(path), std::fclose);
    if (!f)
        return Fail(kExitBadPackage, "cannot read " + PathError(path));
    // The module is the part before the image end offset, found as the host finds it.
    std::vector<unsigned char> head(kImageHeaderScan);
    // Trims the head to what was read, so a file shorter than kImageHeaderScan is scanned as far
    // as it goes.
    head.resize(std::fread(head.data(), 1, head.size(), f.get()));
    const uint32_t image_end = ImageEndOffset(head.data(), head.size());
    constexpr uint32_t kMaxModule = 64u << 20;
    // Zero means no image end was found. The 64 MiB cap bounds the allocation below when a header
    // is damaged.
    if (image_end == 0 || image_end > kMaxModule)
        return Fail(kExitBadPackage, path.string() + ": not a package (no usable \".rsrc\" section header)");
    std::vector<unsigned char> module(image_end);
    // Reads the module again from offset 0, since the scan left the file position past the head.
    if (!SeekFile(f.get(), 0) || std::fread(module.data(), 1, module.size(), f.get()) != module.size())
        return Fail(kExitBadPackage, path.string() + ": not a package (the file ends inside its module)");

    StringTable table;
    std::string error;
    if (!ReadStringTable(module.data(), module.size(), &table, &error))
        return Fail(kExitBadPackage, path.string() + ": " + error);
    auto print = [&table](const PackageStringInfo& s) {
        // An id that is absent from the table prints nothing.
        auto it = table.find(static_cast<uint16_t>(s.id));
        if (it != table.end())
            std::printf("%u %s = %s\n", s.id, s.name, Utf16ToUtf8(it->second).c_str());
    };
    // Prints the required strings first, then the optional ones, each in its list's order.
    for (const PackageStringInfo& s : kPackageStrings)
        print(s);
    for (const PackageStringInfo& s : kOptionalPackageStrings)
        print(s);
    return kExitOk;
}

}  // namespace zpack
}  // namespace zephra
