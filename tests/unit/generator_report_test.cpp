// The generator's lines of the -stats and -stats++ reports: which lines each
// level prints, the per-level counts, and the times formed from several
// stopwatches.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "generator/modelgenerator.h"

namespace {

// The options of a run with -stats (1) or -stats++ (2).
GeneratorOptions reportAt(int level) {
    GeneratorOptions options;
    options.statsLevel = level;
    return options;
}

// The report goes to a string stream, so a test can compare the whole text and notice a missing,
// extra or reordered line.
std::string statisticsOf(const MODELGENERATOR& g) {
    std::ostringstream out;
    g.printStatistics(out);
    return out.str();
}

std::string timingsOf(const MODELGENERATOR& g) {
    std::ostringstream out;
    g.printTimings(out);
    return out.str();
}

// These lines appear at level 2 only. The last one ends in an empty line, which sets the block
// apart from the "Answer sets printed" line that follows at both levels.
const char* const DETAIL_LINES_OF_ZERO =
    "Lookaheads performed      : 0\n"
    " Inconsistent lookaheads  : 0\n"
    " Pruning lookaheads       : 0\n"
    "Choice Points (internal)  : 0\n"
    "Partial checks forwards   : 0\n"
    "         forwards (failed): 0\n"
    "Partial checks backtracking: 0\n"
    "      backtracking (quick): 0\n"
    "Answer set candidates     : 0\n"
    "Total model checks        : 0\n"
    "Answer sets computed      : 0\n\n";

// Counters of a search, each its own value.
void fillCounters(MODELGENERATOR& g) {
    g.deepestLevel = 12;
    // Entry 0 counts the entry into the starting level, which the report leaves out. The entries
    // add up to 38, so the consistent choices come to 38 - 1 = 37. The deepest level of 12 is
    // likewise reported as 11.
    g.levelReached = {1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 7, 5};  // entry i: entries into level i + 1
    g.inconsistentChoices = 6;
    g.choicePoints = 9;
    g.lookAheadCount = 10;
    g.inconsistentLookAheads = 11;
    g.pruningLookAheads = 12;
    g.consistentChoicePoints = 13;
    g.forwardChecks = 14;
    g.failedForwardChecks = 15;
    g.backtrackChecks = 16;
    g.quickBacktrackChecks = 17;
    g.candidateCount = 18;
    g.modelCheckCount = 19;
    g.modelsComputed = 20;
    g.modelsPrinted = 21;
}

}  // namespace

TEST(GeneratorReport, StatisticsWithoutASearch) {
    // None of these generators runs. With its state untouched, a generator blames the failed
    // initial check, while the flag set below selects the other explanation.
    MODELGENERATOR noSearch(GENERATOR_MODEL_CHECKS, reportAt(1)),
        inconsistent(GENERATOR_MODEL_CHECKS, reportAt(1)),
        noSearchInDetail(GENERATOR_MODEL_CHECKS, reportAt(2));
    inconsistent.wellFoundedInconsistent = true;
    // The flag outranks the counters: despite a deepest level of 3 and 4 choice points, the
    // expected text has neither a level number nor a "Choice Points" line.
    inconsistent.deepestLevel = 3;  // a search of an earlier run does not count
    inconsistent.choicePoints = 4;
    struct Row {
        const MODELGENERATOR* g;
        std::string text;
    } rows[] = {
        {&noSearch,
         "Maximum recursion level   : n/a (initial partial model check failed)\n"
         "Answer sets printed       : 0\n"},
        {&inconsistent,
         "Maximum recursion level   : n/a (inconsistency in well-founded computation)\n"
         "Answer sets printed       : 0\n"},
        {&noSearchInDetail,
         std::string("Maximum recursion level   : n/a (initial partial model check failed)\n") +
             DETAIL_LINES_OF_ZERO + "Answer sets printed       : 0\n"},
    };
    for (const Row& r : rows) EXPECT_EQ(statisticsOf(*r.g), r.text);
}

TEST(GeneratorReport, StatisticsOfASearch) {
    MODELGENERATOR g(GENERATOR_MODEL_CHECKS, reportAt(1)), detailed(GENERATOR_MODEL_CHECKS, reportAt(2));
    // Both generators hold the same counters, so their reports can differ only through the
    // statistics level.
    for (MODELGENERATOR* each : {&g, &detailed}) fillCounters(*each);
    // At level 1 the choice points come from choicePoints (9), not consistentChoicePoints (13),
    // and the last line counts the printed answer sets (21), not the computed ones (20).
    EXPECT_EQ(statisticsOf(g),
              "Maximum recursion level   : 11\n"
              "Choice Points             : 9\n"
              "Answer sets printed       : 21\n");
    // Entry i of levelReached is printed as level i, from entry 1 up to the deepest, and the level
    // numbers are padded to three columns. The 20 answer sets computed close the detail block, and
    // the 21 printed follow after the empty line.
    EXPECT_EQ(statisticsOf(detailed),
              "Maximum recursion level   : 11\n"
              "         Reached level   1: 2 times\n"
              "         Reached level   2: 2 times\n"
              "         Reached level   3: 3 times\n"
              "         Reached level   4: 3 times\n"
              "         Reached level   5: 3 times\n"
              "         Reached level   6: 3 times\n"
              "         Reached level   7: 3 times\n"
              "         Reached level   8: 3 times\n"
              "         Reached level   9: 3 times\n"
              "         Reached level  10: 7 times\n"
              "         Reached level  11: 5 times\n"
              "=> Consistent choices     : 37\n"
              "Inconsistent choices      : 6\n"
              "Choice Points             : 9\n"
              "Lookaheads performed      : 10\n"
              " Inconsistent lookaheads  : 11\n"
              " Pruning lookaheads       : 12\n"
              "Choice Points (internal)  : 13\n"
              "Partial checks forwards   : 14\n"
              "         forwards (failed): 15\n"
              "Partial checks backtracking: 16\n"
              "      backtracking (quick): 17\n"
              "Answer set candidates     : 18\n"
              "Total model checks        : 19\n"
              "Answer sets computed      : 20\n"
              "\n"
              "Answer sets printed       : 21\n");
}

TEST(GeneratorReport, TimingsByLevelAndModelChecks) {
    MODELGENERATOR checks(GENERATOR_MODEL_CHECKS, reportAt(1)), noChecks(0, reportAt(1)),
        checksInDetail(GENERATOR_MODEL_CHECKS, reportAt(2)), noChecksInDetail(0, reportAt(2));
    // All four generators get the same times, those without model checks included, so differences
    // between the texts come from the flags and the statistics level alone.
    for (MODELGENERATOR* g : {&checks, &noChecks, &checksInDetail, &noChecksInDetail}) {
        // The first two values are seconds and microseconds: {5, 100, false} stands for 5.000100
        // seconds. The small values of 7, 8 and 9 microseconds each identify the one line that
        // prints them.
        g->generatorTimer = {5, 100, false};
        g->modelCheckTimer = {1, 200, false};
        g->partialCheckTimer = {0, 500000, false};
        g->callbackTimer = {0, 400000, false};
        g->heuristicsTimer = {0, 7, false};
        g->depgraphTimer = {0, 8, false};
        g->quickCheckTimer = {0, 9, false};
    }
    // 5.000100 - 1.000200 - 0.500000 - 0.400000, borrowing at each step.
    const std::string generatorLine = "Model Generator time      : 3.099900\n";
    // The two lines whose stopwatches are not set above stay at zero. The heuristics and
    // dependency graph times are only listed here and are not subtracted from the generator time.
    const std::string detail =
        " DS Initialisation        : 0.000000\n"
        " Depgraph                 : 0.000008\n"
        " Well-founded computation : 0.000000\n"
        " PT computation           : 0.000007\n"
        " Frontend callbacks       : 0.400000\n";
    // This is the sum of the total and the partial checks, 1.000200 + 0.500000. The 9 microseconds
    // of the quick check are not added.
    const std::string checkerLine = "Model Checker time        : 1.500200\n";
    const std::string checkLines =
        " Total Model Check time   : 1.000200\n"
        " Partial Model Check time : 0.500000\n";
    const std::string quickLine = "  Quick Partial Check time: 0.000009\n";
    // Without model checks the sum line of the checker still appears, but its breakdown does not,
    // and at level 2 the quick check line is dropped as well.
    struct Row {
        const MODELGENERATOR* g;
        std::string text;
    } rows[] = {
        {&checks, generatorLine + checkerLine + checkLines},
        {&checksInDetail, generatorLine + detail + checkerLine + checkLines + quickLine},
        {&noChecks, generatorLine + checkerLine},
        {&noChecksInDetail, generatorLine + detail + checkerLine},
    };
    for (const Row& r : rows) EXPECT_EQ(timingsOf(*r.g), r.text);
}

TEST(GeneratorReport, RunningStopwatchPrintsTimingErrorAndTheReportGoesOn) {
    MODELGENERATOR g(GENERATOR_MODEL_CHECKS, reportAt(1));
    // The stopwatch keeps running while the report is printed and is stopped only afterwards,
    // which makes its reading invalid for the report.
    g.modelCheckTimer.start();
    const std::string text = timingsOf(g);
    g.modelCheckTimer.stop();
    // The error text replaces the time on this line alone, and the line after it must still come
    // out with its value. The sums that also draw on the running stopwatch are not compared here.
    EXPECT_NE(text.find(" Total Model Check time   : TIMING ERROR.\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" Partial Model Check time : 0.000000\n"), std::string::npos) << text;
}

// The zero-filled microseconds must not leave '0' as the stream's fill
// character: the report's width-3 level numbers that follow are padded with
// blanks.
TEST(GeneratorReport, TimingsLeaveTheFillCharacter) {
    MODELGENERATOR g(GENERATOR_MODEL_CHECKS, reportAt(2));
    g.generatorTimer = {1, 5, false};
    std::ostringstream out;
    g.printTimings(out);
    // This empties the text but keeps the formatting state of the stream, so the next output shows
    // which fill character printTimings left behind. A new stream would hide it.
    out.str("");
    // With '0' left as the fill character this would give "007".
    out << std::setw(3) << 7;
    EXPECT_EQ(out.str(), "  7");
}
