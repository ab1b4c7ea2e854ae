/*
 * Tests the replay script parser and the runner that plays parsed steps against a clock.
 * ParseReplayScript turns text into ReplayStep records of kind set, command or wait, each with its
 * source line, and refuses the whole script at the first bad line. A ReplayRun holds those steps.
 * Callers pass the time to AdvanceReplay and report arriving requests with NoteReplayRequest. The
 * run answers whether a step is due, nothing is, or the script has ended, writing trace lines as
 * it goes.
 */
#include "movie/replay_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"

namespace {

using zephra::ReplayNext;
using zephra::ReplayRun;
using zephra::ReplayStep;
using Kind = zephra::ReplayStep::Kind;

// Fails the current test with the parser's message if the script is refused, and returns the steps
// either way, which are empty after a refusal.
std::vector<ReplayStep> Parse(const std::string& script) {
    std::vector<ReplayStep> steps;
    std::string error;
    EXPECT_TRUE(zephra::ParseReplayScript(script, &steps, &error)) << error;
    return steps;
}

TEST(ReplayScript, ParsesEveryKindOfLine) {
    std::vector<ReplayStep> steps = Parse(
        "\xEF\xBB\xBF# unattended install\r\n"
        "\n"
        "  set _root.my_win.content.m_txtInstallDir.text =  D:\\游戏\\Varsel  \r\n"
        "set _root.my_win.content.m_txtInstallDir.text =\n"
        "set _root.my_win.content.m_cboFont.selectedItem.label = Microsoft YaHei\n"
        "set _root.my_win.content.m_cboLang.selectedItem.data=zh-tw\n"
        "set _root.my_win.content.m_chkStd.selected = false\n"
        "set _root.my_win.content.m_chkVoice.selected = true\n"
        "command startinstall\n"
        "command removegame\t1 \r\n"
        "command x\ta\tb\n"
        "wait showInstallDialog\n"
        "wait installComplete 600\n"
        "wait setInstalled 0.25\n"
        "   # indented comment\n");
    struct Expected {
        Kind kind;
        int line;
        std::string name, value;
        uint32_t timeout_ms;
    };
    const Expected expected[] = {
        {Kind::kSet, 3, "_root.my_win.content.m_txtInstallDir.text", "D:\\游戏\\Varsel", 0},
        {Kind::kSet, 4, "_root.my_win.content.m_txtInstallDir.text", "", 0},
        {Kind::kSet, 5, "_root.my_win.content.m_cboFont.selectedItem.label", "Microsoft YaHei", 0},
        {Kind::kSet, 6, "_root.my_win.content.m_cboLang.selectedItem.data", "zh-tw", 0},
        {Kind::kSet, 7, "_root.my_win.content.m_chkStd.selected", "false", 0},
        {Kind::kSet, 8, "_root.my_win.content.m_chkVoice.selected", "true", 0},
        {Kind::kCommand, 9, "startinstall", "", 0},
        {Kind::kCommand, 10, "removegame", "1 ", 0},  // the argument is taken as it stands
        {Kind::kCommand, 11, "x", "a\tb", 0},
        {Kind::kWait, 12, "showInstallDialog", "", 30000},
        {Kind::kWait, 13, "installComplete", "", 600000},
        {Kind::kWait, 14, "setInstalled", "", 250},
    };
    // ASSERT stops the test on a count mismatch before the loop indexes past either array.
    ASSERT_EQ(sizeof expected / sizeof expected[0], steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(expected[i].kind, steps[i].kind) << i;
        EXPECT_EQ(expected[i].line, steps[i].line) << i;
        // Steps hold wide strings; encoding them back to UTF-8 lets the non-ASCII path compare
        // with the narrow literals.
        EXPECT_EQ(expected[i].name, zephra::EncodeUtf8(steps[i].name)) << i;
        EXPECT_EQ(expected[i].value, zephra::EncodeUtf8(steps[i].value)) << i;
        if (expected[i].kind == Kind::kWait) {
            EXPECT_EQ(expected[i].timeout_ms, steps[i].timeout_ms) << i;
        }
    }
}

// A refusal leaves the output empty even when earlier lines were valid. Messages name the line,
// except for a script that is not UTF-8. Keywords are case-sensitive, a command needs a tab before
// its argument, and wait seconds must be above 0 and no more than 86400.
TEST(ReplayScript, ABadLineStopsTheWholeScript) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"command exit\nclick install\n", "line 2: expected set, command or wait"},
        {"set _root.my_win.content.m_chkStd.selected = yes\n", "line 1: a check box takes true or false"},
        {"set _root.my_win.content.m_cboLang.selectedItem.data = en\n",
         "line 1: the language choice takes zh-cn or zh-tw"},
        {"set _root.my_win.content.nothing = 1\n", "line 1: unknown variable _root.my_win.content.nothing"},
        {"set _root.my_win.content.m_chkStd.selected\n", "line 1: expected set VARIABLE = VALUE"},
        {"command removegame 1\n", "line 1: expected command NAME, then a tab and the argument"},
        {"command \t1\n", "line 1: expected command NAME, then a tab and the argument"},
        {"wait \n", "line 1: expected wait FUNCTION [SECONDS]"},
        {"wait setInstalled soon\n", "line 1: the seconds of a wait must be a positive number, at most a day"},
        {"wait setInstalled 0\n", "line 1: the seconds of a wait must be a positive number, at most a day"},
        {"wait setInstalled 86401\n", "line 1: the seconds of a wait must be a positive number, at most a day"},
        {"wait setInstalled -1\n", "line 1: the seconds of a wait must be a positive number, at most a day"},
        {"Command exit\n", "line 1: expected set, command or wait"},
        {"command exit\n\xC0\xAF\n", "the script is not UTF-8 text"},
    };
    for (const auto& c : cases) {
        std::vector<ReplayStep> steps;
        std::string error;
        EXPECT_FALSE(zephra::ParseReplayScript(c.script, &steps, &error)) << c.script;
        EXPECT_EQ(c.error, error) << c.script;
        EXPECT_TRUE(steps.empty()) << c.script;
    }
}

// Runs the replay's decisions at the given times, collecting what it did as trace lines.
struct Driver {
    ReplayRun run;
    std::vector<std::string> trace;

    // AdvanceReplay writes its own lines for waits, timeouts and the end; the driver adds a step's
    // line only when one is handed out, so the trace follows the order in which steps were
    // reached.
    ReplayNext At(uint64_t now_ms) {
        const ReplayStep* step = nullptr;
        ReplayNext next = zephra::AdvanceReplay(&run, now_ms, &step, &trace);
        if (next == ReplayNext::kStep)
            trace.push_back(zephra::ReplayStepTrace(*step));
        return next;
    }
};

// The request noted before the first At call still counts, so at 10 the first wait ends at once
// and the second starts with 5 s, idle until 5010. Two requests end only that wait, and the
// command after it is handed out at 4100. The last wait starts at 4200 with 1 s; installFailMkdir
// does not satisfy it, so 5199 is idle and 5200 times out.
TEST(ReplayRun, WaitsForRequestsSinceTheStartOrTheLastWaitForThem) {
    Driver d;
    d.run.steps = Parse(
        "command startinstall\n"
        "wait setInstallTotalPb 5\n"
        "wait setInstallTotalPb 5\n"
        "command terminstall\n"
        "wait installFailCancel 1\n");
    zephra::NoteReplayRequest(&d.run, L"setInstallTotalPb");  // before the run reaches the wait: counts
    EXPECT_EQ(ReplayNext::kStep, d.At(0));
    EXPECT_EQ(ReplayNext::kIdle, d.At(10));  // the first wait is over at once, the second waits
    EXPECT_EQ(ReplayNext::kIdle, d.At(4000));
    zephra::NoteReplayRequest(&d.run, L"setInstallTotalPb");
    zephra::NoteReplayRequest(&d.run, L"setInstallTotalPb");
    EXPECT_EQ(ReplayNext::kStep, d.At(4100));  // the two requests end one wait only
    zephra::NoteReplayRequest(&d.run, L"installFailMkdir");
    EXPECT_EQ(ReplayNext::kIdle, d.At(4200));
    EXPECT_EQ(ReplayNext::kIdle, d.At(5199));
    // A timeout ends the run without a 'replay end' line, and later calls add nothing to the
    // trace.
    EXPECT_EQ(ReplayNext::kEnd, d.At(5200));
    EXPECT_EQ(ReplayNext::kEnd, d.At(9000));  // ended for good
    const std::vector<std::string> expected = {
        "replay command startinstall\t",    "replay waited setInstallTotalPb", "replay wait setInstallTotalPb",
        "replay waited setInstallTotalPb",  "replay command terminstall\t",    "replay wait installFailCancel",
        "replay timeout installFailCancel",
    };
    EXPECT_EQ(expected, d.trace);
}

// The second call finds no step left and traces 'replay end'; a run with no steps ends on its
// first call.
TEST(ReplayRun, EndsAfterTheLastLine) {
    Driver d;
    d.run.steps = Parse("set _root.my_win.content.m_chkVoice.selected = false\n");
    EXPECT_EQ(ReplayNext::kStep, d.At(0));
    EXPECT_EQ(ReplayNext::kEnd, d.At(0));
    Driver empty;
    EXPECT_EQ(ReplayNext::kEnd, empty.At(0));
    const std::vector<std::string> expected = {"replay set _root.my_win.content.m_chkVoice.selected = false",
                                               "replay end"};
    EXPECT_EQ(expected, d.trace);
    EXPECT_EQ(std::vector<std::string>{"replay end"}, empty.trace);
}

}  // namespace
