// The installation's progress as the movie hears it over a whole run: the reporter driven as the install worker drives
// it (each planned entry announced, then extracted in the reader's chunks of 64 KB, then added to what is done), for
// plans of every shape. The traces of plans under 4 GiB are held here as the reporter gave them when its sums were
// 32 bits wide, quirks included: they must never move. Past 4 GiB the bars move as they do for the same plan at a
// smaller scale.
#include "install/progress_callback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

using zephra::CProgressCallback;

namespace {

constexpr uint32_t kChunk = 65536;  // the worker's buffer: the reader's chunks are this size, the last one shorter

struct Row {
    std::string name;
    uint64_t size;
    bool installed;  // false: a directory, or the other language's variant: counted in the total, never extracted
};

// Each event as the movie hears it: "F<name>" (setInstallFile, with its single bar at 0), "s<n>" (setInstallSinglePb)
// and "t<n>" (setInstallTotalPb), one space between.
struct TraceSink : zephra::IProgressSink {
    void FilePercent(int p) override { text += " s" + std::to_string(p); }
    void TotalPercent(int p) override { text += " t" + std::to_string(p); }
    std::string text;
};

std::string Trace(const std::vector<Row>& plan, uint32_t chunk = kChunk) {
    TraceSink sink;
    std::atomic<bool> cancel{false};
    CProgressCallback reporter(&sink, &cancel);
    uint64_t grand_total = 0;
    for (const Row& row : plan)
        grand_total += row.size;
    reporter.m_uGrandTotal = grand_total;
    reporter.m_uDone = 0;
    for (const Row& row : plan) {
        if (!row.installed)
            continue;
        sink.text += " F" + row.name;
        reporter.m_iType = CZipActionCallback::cbExtract;
        reporter.Init(row.name.c_str(), "C:\\Games\\target");
        reporter.SetTotal(row.size);
        for (uint64_t done = 0; done < row.size;) {
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(row.size - done, chunk));
            done += n;
            EXPECT_TRUE(reporter.RequestCallback(n));
        }
        reporter.CallbackEnd();
        reporter.m_uDone += row.size;
    }
    return sink.text.substr(sink.text.empty() ? 0 : 1);
}

// "<prefix>00".."<prefix>NN" of the given sizes, all installed.
std::vector<Row> Many(const std::string& prefix, int count, uint64_t first, uint64_t step) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({prefix + (i < 10 ? "0" : "") + std::to_string(i), first + step * i, true});
    return rows;
}

std::vector<Row> Joined(std::vector<std::vector<Row>> parts) {
    std::vector<Row> rows;
    for (auto& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// The sample game's package as zpack lays it out, in its index order, with the traditional variant chosen.
const std::vector<Row> kSamplePlan = {
    {"data\\intro.txt.chs", 77, false},     {"data\\intro.txt", 78, true}, {"data\\landscape.bin", 67108864, true},
    {"data\\levels\\level1.dat", 40, true}, {"readme.txt", 119, true},     {"save\\slot1.sav", 30, true},
    {"varsel.exe", 278016, true},
};

TEST(ProgressTrace, UnderFourGibEveryNotificationIsAsItWas) {
    struct Case {
        const char* what;
        std::vector<Row> plan;
        const char* trace;
    };
    const Case cases[] = {
        {"the sample package", kSamplePlan,
         "Fdata\\intro.txt s100 Fdata\\landscape.bin s1 t1 s2 t2 s3 t3 s4 s5 t5 s6 t6 s7 t7 s8 s9 t9 s10 t10 "
         "s11 s12 t11 s13 t13 s14 t14 s15 s16 t15 s17 t17 s18 s19 t18 s20 t19 s21 t21 s22 s23 t22 s24 t23 "
         "s25 t24 s26 t25 s27 t26 s28 t27 s29 t28 s30 t29 s31 t30 s32 t31 s33 t32 s34 t33 s35 t34 s36 t35 "
         "s37 t36 s38 t37 s39 t38 s40 t39 s41 t40 s42 t41 s43 t42 s44 t43 s45 t44 s46 t45 s47 t46 s48 t47 "
         "s49 t48 s50 t49 s51 t50 s52 t51 s53 t52 s54 t53 s55 t54 s56 t55 s57 t56 s58 t57 s59 t58 s60 t59 "
         "s61 t60 s62 t61 s63 t62 s64 t63 s65 t64 s66 t65 s67 t66 s68 t67 s69 t68 s70 t69 s71 t70 s72 t71 "
         "s73 t72 s74 t73 s75 t74 s76 t75 s77 t76 s78 t77 s79 t78 s80 t79 s81 t80 s82 t81 s83 t82 s84 t83 "
         "s85 t84 s86 t85 s87 t86 s88 t87 s89 t88 s90 t89 s91 t90 s92 t91 s93 t92 s94 t93 s95 t94 s96 t95 "
         "s97 t96 s98 t97 s99 t98 s100 t99 Fdata\\levels\\level1.dat s100 t99 Freadme.txt s100 t99 "
         "Fsave\\slot1.sav s100 t99 Fvarsel.exe s23 t99 s47 s70 s94 s100"},
        {"empty files first, between and last, and a directory",
         {{"e0", 0, true}, {"d/", 0, false}, {"a", 100000, true}, {"e1", 0, true}, {"b", 5, true}, {"e2", 0, true}},
         "Fe0 Fa s65 t65 s100 t99 Fe1 Fb s100 t100 Fe2"},
        {"one big file whose last hundredth is never computed",
         {{"big", 10000000, true}, {"tail", 1000, true}},
         "Fbig s1 t1 s2 t2 s3 t3 s4 t4 s5 t5 s6 t6 s7 t7 s8 t8 s9 t9 s10 t10 s11 t11 s12 t12 s13 t13 s14 "
         "t14 s15 t15 s16 t16 s17 t17 s18 t18 s19 t19 s20 t20 s21 t21 s22 t22 s23 t23 s24 t24 s25 t25 s26 "
         "t26 s27 t27 s28 t28 s29 t29 s30 t30 s31 t31 s32 t32 s33 t33 s34 t34 s35 t35 s36 t36 s37 t37 s38 "
         "t38 s39 t39 s40 t40 s41 t41 s42 t42 s43 t43 s44 t44 s45 t45 s46 t46 s47 t47 s48 t48 s49 t49 s50 "
         "t50 s51 t51 s52 t52 s53 t53 s54 t54 s55 t55 s56 t56 s57 t57 s58 t58 s59 t59 s60 t60 s61 t61 s62 "
         "t62 s63 t63 s64 t64 s65 t65 s66 t66 s67 t67 s68 t68 s69 t69 s70 t70 s71 t71 s72 t72 s73 t73 s74 "
         "t74 s75 t75 s76 t76 s77 t77 s78 t78 s79 t79 s80 t80 s81 t81 s82 t82 s83 t83 s84 t84 s85 t85 s86 "
         "t86 s87 t87 s88 t88 s89 t89 s90 t90 s91 t91 s92 t92 s93 t93 s94 t94 s95 t95 s96 t96 s97 t97 s98 "
         "t98 s99 t99 Ftail s100 t100"},
        {"one file just past a hundred chunks",
         {{"edge", 6553601, true}},
         "Fedge s1 t1 s2 t2 s3 t3 s4 t4 s5 t5 s6 t6 s7 t7 s8 t8 s9 t9 s10 t10 s11 t11 s12 t12 s13 t13 s14 "
         "t14 s15 t15 s16 t16 s17 t17 s18 t18 s19 t19 s20 t20 s21 t21 s22 t22 s23 t23 s24 t24 s25 t25 s26 "
         "t26 s27 t27 s28 t28 s29 t29 s30 t30 s31 t31 s32 t32 s33 t33 s34 t34 s35 t35 s36 t36 s37 t37 s38 "
         "t38 s39 t39 s40 t40 s41 t41 s42 t42 s43 t43 s44 t44 s45 t45 s46 t46 s47 t47 s48 t48 s49 t49 s50 "
         "t50 s51 t51 s52 t52 s53 t53 s54 t54 s55 t55 s56 t56 s57 t57 s58 t58 s59 t59 s60 t60 s61 t61 s62 "
         "t62 s63 t63 s64 t64 s65 t65 s66 t66 s67 t67 s68 t68 s69 t69 s70 t70 s71 t71 s72 t72 s73 t73 s74 "
         "t74 s75 t75 s76 t76 s77 t77 s78 t78 s79 t79 s80 t80 s81 t81 s82 t82 s83 t83 s84 t84 s85 t85 s86 "
         "t86 s87 t87 s88 t88 s89 t89 s90 t90 s91 t91 s92 t92 s93 t93 s94 t94 s95 t95 s96 t96 s97 t97 s98 "
         "t98 s99 t99 s100 t100"},
        {"many small ones beside a skipped variant",
         Joined({Many("s", 40, 1, 997), {{"voice.chs", 30000, false}}, Many("t", 3, 65535, 1)}),
         "Fs00 s100 Fs01 s100 Fs02 s100 Fs03 s100 Fs04 s100 Fs05 s100 t1 Fs06 s100 t2 Fs07 s100 t2 Fs08 "
         "s100 t3 Fs09 s100 t4 Fs10 s100 t5 Fs11 s100 t6 Fs12 s100 t7 Fs13 s100 t9 Fs14 s100 t10 Fs15 s100 "
         "t11 Fs16 s100 t13 Fs17 s100 t15 Fs18 s100 t16 Fs19 s100 t18 Fs20 s100 t20 Fs21 s100 t22 Fs22 "
         "s100 t25 Fs23 s100 t27 Fs24 s100 t29 Fs25 s100 t32 Fs26 s100 t34 Fs27 s100 t37 Fs28 s100 t40 "
         "Fs29 s100 t43 Fs30 s100 t46 Fs31 s100 t49 Fs32 s100 t52 Fs33 s100 t55 Fs34 s100 t59 Fs35 s100 "
         "t62 Fs36 s100 t66 Fs37 s100 t69 Fs38 s100 t73 Fs39 s100 t77 Ft00 s100 t83 Ft01 s100 t90 Ft02 s99 "
         "t97 s100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.trace, Trace(c.plan)) << c.what;
}

}  // namespace

// A plan whose sizes sum past 4 GiB: the overall bar climbs one per cent at a time and ends where the same plan at half
// the scale ends (doubling every size and chunk keeps every ratio exact): at 100 once every entry is done, short of it
// while a variant is skipped.
TEST(ProgressTrace, PastFourGibTheBarsMoveAsAtASmallerScale) {
    struct Case {
        std::vector<Row> half;
        const char* last_total;
    };
    const Case cases[] = {
        {{{"a", 1000000000, true}, {"b", 1500000000, true}, {"c", 700000000, true}, {"tail", 1000, true}}, "t100"},
        {{{"a", 1200000000, true}, {"b.chs", 1100000000, false}, {"b", 1100000000, true}}, "t67"},
    };
    for (const Case& c : cases) {
        std::vector<Row> full = c.half;
        for (Row& row : full)
            row.size *= 2;
        const std::string trace = Trace(full, 2 * kChunk);
        EXPECT_EQ(Trace(c.half), trace);
        int last = 0;
        size_t at = 0;
        while ((at = trace.find(" t", at)) != std::string::npos) {
            const int total = std::stoi(trace.substr(at + 2));
            EXPECT_LE(last, total);
            EXPECT_LE(total, last + 1);
            last = total;
            ++at;
        }
        EXPECT_EQ(c.last_total, trace.substr(trace.rfind(" t") + 1, std::string(c.last_total).size()));
    }
}
