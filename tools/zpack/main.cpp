// zpack's command line: the sub-commands and their options, help on stdout, wrong usage on stderr with the
// command's own usage and exit status 2.
#include <CLI/CLI.hpp>

#include <clocale>
#include <cstdio>
#include <string>

#include "build_config.h"
#include "package/package_format.h"
#include "tools/zpack/commands.h"
#include "tools/zpack/help_text.h"
#include "tools/packer/output_file.h"
#include "tools/packer/strings_file.h"

namespace {

namespace zp = zephra::zpack;

// ZEPHRA_VERSION is joined to "zpack " by string-literal concatenation, so it has to expand to a
// string literal.
const char kVersion[] = "zpack " ZEPHRA_VERSION;

// --allow-missing takes a package string's number or name, and only one whose absence the installer survives.
std::string AllowMissingRule(std::string& value) {
    // An id of 0 means neither a number nor a name matched.
    const unsigned id = zephra::PackageStringKey(value);
    if (id == 0)
        return "no package string is called " + value;
    if (!zephra::MayBeLeftOut(id))
        return value + " cannot be left out (only 102, 106, 108 and 109 may be; zpack help strings)";
    // Returning "" accepts the value in CLI11, and any other text becomes the error. Rewriting the
    // value to the id's decimal form lets Run parse every collected value with std::stoul, whether
    // a number or a name was typed.
    value = std::to_string(id);
    return "";
}

// Holds the CLI11 app, its six subcommands and the variables their options write into. The
// constructor registers the options, parse fills the variables, and Run reads them to call one
// command.
struct Cli {
    CLI::App app{zp::kProgramHelp, "zpack"};
    // Set in the constructor and never null after it; Command and Run dereference them without
    // checks.
    CLI::App* build = nullptr;
    CLI::App* list = nullptr;
    CLI::App* test = nullptr;
    CLI::App* extract = nullptr;
    CLI::App* strings = nullptr;
    CLI::App* help = nullptr;

    zp::BuildOptions build_options;
    std::vector<std::string> allow_missing;
    std::string font_field;
    zp::ReadOptions read_options;
    std::string language;
    std::string strings_package;
    std::string help_topic;

    Cli() {
        app.set_version_flag("--version", kVersion, "Print zpack's version and exit");
        // At most one subcommand per call. Giving none passes parsing and is reported by Run as
        // wrong usage.
        app.require_subcommand(0, 1);
        // These defaults are set before parsing, and a --password option given on the command line
        // replaces them.
        build_options.pack.password = ZEPHRA_ARCHIVE_PASSWORD;
        read_options.password = ZEPHRA_ARCHIVE_PASSWORD;

        build = app.add_subcommand("build", "Build a package from a strings file and a folder of game files");
        build->add_option("--strings", build_options.strings, "The package strings (zpack help strings)")
            ->required()
            ->type_name("FILE");
        build->add_option("--files", build_options.files, "The folder whose files the package installs")
            ->required()
            ->type_name("DIR");
        build->add_option("-o", build_options.output, "The package to write")->required()->type_name("PACKAGE");
        // capture_default_str shows the level already in build_options in the help text.
        build->add_option("--level", build_options.pack.level, "Deflate level, 0 (store) to 9")
            ->capture_default_str()
            ->check(CLI::Range(0, 9))
            ->type_name("N");
        build->add_option("--threads", build_options.pack.threads, "Compressing threads (default: one per core)")
            ->check(CLI::Range(1, 1024))
            ->type_name("N");
        build->add_option("--password", build_options.pack.password, "The archive password (default: the build's)")
            ->type_name("P");
        build
            ->add_option("--allow-missing", allow_missing,
                         "A package string left out on purpose: 102, 106 (or its file), 108 or 109; repeatable")
            ->type_name("ID")
            ->transform(CLI::Validator(AllowMissingRule, ""));
        build
            ->add_option("--font-field", font_field,
                         "auto: find the game executable's font field by the marker that its build left there, and "
                         "set 109 IDS_FONT_PATCH_OFFSET to its offset (README 'Font field')")
            ->check(CLI::IsMember({"auto"}))
            ->type_name("MODE");
        build
            ->add_option("--codepage", build_options.codepage,
                         "Store names in this code page, unflagged, for readers that take names byte for byte: 950 "
                         "(traditional) or 936 (simplified); by default names are UTF-8, flagged as such")
            ->check(CLI::IsMember({950u, 936u}))
            ->type_name("CP");
        build->footer(zp::kBuildFooter);

        // These texts are shared by list, test and extract.
        const char* read_password = "The archive password (default: the build's)";
        const char* read_codepage =
            "The code page of names stored without the UTF-8 flag: 950 or 936 (default: the system's)";
        list = app.add_subcommand("list", "List the entries of a package (or of a ZIP archive)");
        // list, test and extract all fill the same read_options. Only one subcommand is parsed per
        // run, so they never mix.
        list->add_option("PACKAGE", read_options.package, "The package")->required();
        list->add_option("--password", read_options.password, read_password)->type_name("P");
        list->add_option("--codepage", read_options.codepage, read_codepage)
            ->check(CLI::IsMember({950u, 936u}))
            ->type_name("CP");

        test = app.add_subcommand("test", "Decrypt, inflate and check every entry of a package");
        test->add_option("PACKAGE", read_options.package, "The package")->required();
        test->add_option("--password", read_options.password, read_password)->type_name("P");
        test->add_option("--codepage", read_options.codepage, read_codepage)
            ->check(CLI::IsMember({950u, 936u}))
            ->type_name("CP");

        extract = app.add_subcommand("extract", "Extract a package with the installer's rules");
        extract->add_option("PACKAGE", read_options.package, "The package")->required();
        extract->add_option("DIR", read_options.directory, "Where to extract to")->required();
        extract
            ->add_option("--language", language,
                         "Install the variants of this choice as the installer does (default: every entry as stored)")
            ->check(CLI::IsMember({"traditional", "simplified"}))
            ->type_name("CHOICE");
        extract->add_option("--password", read_options.password, read_password)->type_name("P");
        extract->add_option("--codepage", read_options.codepage, read_codepage)
            ->check(CLI::IsMember({950u, 936u}))
            ->type_name("CP");

        strings = app.add_subcommand("strings", "Print a package's strings; the strings file is described below");
        strings->add_option("PACKAGE", strings_package, "The package")->required();
        strings->footer(zp::kStringsHelp);

        help = app.add_subcommand("help", "Describe zpack or one of its commands (help strings: the strings file)");
        help->add_option("COMMAND", help_topic, "build, list, test, extract or strings");
    }

    // Finds a subcommand by its exact name and returns nullptr for any other word. Used for `help
    // COMMAND` and for error messages.
    CLI::App* Command(const std::string& name) {
        for (CLI::App* c : {build, list, test, extract, strings, help}) {
            if (c->get_name() == name)
                return c;
        }
        return nullptr;
    }

    // A subcommand converts to true once it has been parsed. Because at most one can be, the order
    // of these tests decides nothing.
    int Run() {
        if (*build) {
            for (const std::string& id : allow_missing)
                build_options.check.allow_missing.insert(static_cast<unsigned>(std::stoul(id)));
            build_options.check.find_font_field = font_field == "auto";
            // 109 cannot be both found and left out, so giving both options is refused before
            // anything is built.
            if (build_options.check.find_font_field &&
                build_options.check.allow_missing.count(zephra::IDS_FONT_PATCH_OFFSET)) {
                std::fprintf(stderr,
                             "zpack build: --font-field auto finds the field that --allow-missing 109 "
                             "leaves out: give one of them\n");
                return zp::kExitUsage;
            }
            return zp::Build(build_options);
        }
        if (*extract) {
            // With --language absent, `language` is empty and extraction keeps every entry as
            // stored.
            read_options.language = language == "traditional"  ? zp::Language::kTraditional
                                    : language == "simplified" ? zp::Language::kSimplified
                                                               : zp::Language::kAll;
            return zp::Extract(read_options);
        }
        if (*list)
            return zp::List(read_options);
        if (*test)
            return zp::Test(read_options);
        if (*strings)
            return zp::Strings(strings_package);
        if (*help) {
            // A bare `zpack help` prints the top-level help on stdout with success, unlike a bare
            // `zpack`.
            if (help_topic.empty()) {
                // Not app.help(), which gives the help of the selected command, here `help` itself.
                std::fputs(app.get_formatter()->make_help(&app, "zpack", CLI::AppFormatMode::Normal).c_str(), stdout);
                return zp::kExitOk;
            }
            CLI::App* topic = Command(help_topic);
            if (!topic) {
                // An unknown topic prints the message and then the usage of `help` itself on
                // stderr.
                std::fprintf(stderr, "zpack: help: no command is called %s\n%s", help_topic.c_str(),
                             help->help("zpack").c_str());
                return zp::kExitUsage;
            }
            std::fputs(topic->help("zpack").c_str(), stdout);
            return zp::kExitOk;
        }
        // No command at all: what there is to do, as wrong usage.
        std::fputs(app.help().c_str(), stderr);
        return zp::kExitUsage;
    }
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The arguments arrive in the ANSI code page; paths made of them are converted by the C library's locale,
    // which must be the system's for a name such as 中文.pkg to reach the right file.
    std::setlocale(LC_ALL, "");
#endif
    // Installed before parsing, so it is in place before any command opens an output file.
    zephra::RemovePartialFilesOnSignals();
    Cli cli;
    try {
        // CLI11 reports --help, --version and every parse error by throwing, and each is handled
        // below.
        cli.app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // The help of the command that was asked about: CLI11 keeps it as the selected one.
        const auto chosen = cli.app.get_subcommands();
        std::fputs((chosen.empty() ? cli.app.help() : chosen.front()->help("zpack")).c_str(), stdout);
        return zp::kExitOk;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", kVersion);
        return zp::kExitOk;
    } catch (const CLI::ParseError& e) {
        // The message, then the usage of the command that was given (or of zpack).
        CLI::App* command = argc >= 2 ? cli.Command(argv[1]) : nullptr;
        std::fprintf(stderr, "zpack%s%s: %s\n\n%s", command ? " " : "", command ? argv[1] : "", e.what(),
                     (command ? command->help("zpack") : cli.app.help()).c_str());
        return zp::kExitUsage;
    }
    // Reached only after a parse without errors, help or version.
    return cli.Run();
}
