/*
 * Feeds made-up command lines to the option walk and checks the settings it leaves and the exact
 * warnings it prints. Results land in two places: a RunSettings object that belongs to one walk,
 * and global variables that outlive the test. Tests therefore set a global to a known value before
 * a walk, and several put it back afterwards. The name list, suffix and default heuristic
 * functions are called directly, without a walk.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Runs the option walk over `args` (after a program name) and returns what it
// wrote to standard error. List settings are cleared first, since the walk
// appends to them.
std::string walk(std::initializer_list<const char*> args, RunSettings& run) {
    heuristic.clear();
    cheuristic.clear();
    combineheuristic.clear();
    filter.clear();
    pfilter.clear();
    // The strings own the writable characters that argv points to. All of them must be in place
    // before the pointers are taken, since a growing vector moves its strings.
    std::vector<std::string> storage = {"quarn"};
    storage.insert(storage.end(), args.begin(), args.end());
    storage.push_back("input.dl");
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    // Standard output is captured only to keep it out of the test log; its text is dropped.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    WalkResult result = walkCommandLine((int)argv.size(), argv.data(), run);
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // A fatal ASSERT cannot be used here, because it needs a function that returns void.
    EXPECT_TRUE(result.proceed);
    return err;
}

// For tests that look only at global settings or warnings; the RunSettings are thrown away.
std::string walk(std::initializer_list<const char*> args) {
    RunSettings run;
    return walk(args, run);
}

}  // namespace

TEST(Options, ModelLimitIsReadWithoutCheck) {
    struct Row {
        const char* arg;
        unsigned limit;
    } rows[] = {{"-n=5x", 5}, {"-n=x", 0}, {"-n=all", 0}, {"-n=12", 12}, {"-n=", 0}};
    for (const Row& r : rows) {
        RunSettings run;
        // No row expects 99, so a result of 0 shows that the option was written and not merely
        // skipped.
        run.modelLimit = 99;
        EXPECT_EQ(walk({r.arg}, run), "") << r.arg;
        EXPECT_EQ(run.modelLimit, r.limit) << r.arg;
    }
}

TEST(Options, RangeCheckedIntegers) {
    const std::string message =
        "Argument to -N=<n> must be an integer between 0 and 999999999 (inclusive) - ignored.\n";
    // The whole argument must be a number in range: "12a" is refused, although -n takes the 5 of
    // "5x". The last row exceeds even 64 bits and has to warn instead of wrapping into the range.
    struct Row {
        const char* arg;
        int expected;
        bool warns;
    } rows[] = {{"-N=", -1, true},
                {"-N=12a", -1, true},
                {"-N=-3", -1, true},
                {"-N=17", 17, false},
                {"-N=999999999", 999999999, false},
                {"-N=1000000000", -1, true},
                {"-N=99999999999999999999", -1, true}};
    for (const Row& r : rows) {
        // A refused argument leaves the variable alone, so -1 must be restored or the 17 of one
        // row would show up in the next.
        maxint = -1;
        EXPECT_EQ(walk({r.arg}), r.warns ? message : "") << r.arg;
        EXPECT_EQ(maxint, r.expected) << r.arg;
    }
    planlength = -1;
    EXPECT_EQ(
        walk({"-planlength=x"}),
        "Argument to -planlength=<n> must be an integer between 0 and 999999999 (inclusive) - ignored.\n");
    EXPECT_EQ(planlength, -1);
    walk({"-plancache=7"});
    EXPECT_EQ(plancache, 7u);
}

TEST(Options, PlanChecksSelectSecurePlanning) {
    FPsoundcheck = -1;
    frontEndState = FRONTEND_NORMAL;
    // Only the check number is ignored. The option still switches the front end to planning, as
    // the checks below show.
    EXPECT_EQ(walk({"-FPsoundcheck=3"}), "-FPsoundcheck Ignored - Implemented checks are 1 and 2.\n");
    EXPECT_EQ(FPsoundcheck, -1);
    EXPECT_EQ(frontEndState, FRONTEND_PLAN_Q);
    EXPECT_EQ(planningMode, 1);
    EXPECT_EQ(walk({"-FPcheck=2x"}),
              "-FPcheck Ignored - Implemented checks are 1 and 2. Check defaults to FPcheck=1.\n");
    EXPECT_EQ(walk({"-FPcompletecheck=0"}), "-FPcompletecheck Ignored - Implemented checks are 1 and 2.\n");
    EXPECT_EQ(walk({"-FPcheck=2"}), "");
    EXPECT_EQ(FPcheck, 1);
    // The front end state is global, and the plan options above have changed it.
    frontEndState = FRONTEND_NORMAL;
}

TEST(Options, CostBounds) {
    // An underscore leaves its level without a bound. A bad entry or delimiter keeps what was read
    // before it, so "4,x" gives {4}. 4294967 is still accepted as a bound; one more turns that
    // level into NO_COST_BOUND with a warning.
    struct Row {
        const char* arg;
        std::vector<unsigned> bounds;
        const char* warning;
    } rows[] = {
        {"-costbound=2,_,3", {2, NO_COST_BOUND, 3}, ""},
        {"-costbound=2,", {2}, "Warning: costbound specification terminated by comma.\n"},
        {"-costbound=", {}, "Warning: Empty costbound specification. Using default costbound.\n"},
        {"-costbound=4,x", {4}, "Warning: costbound specification is bad: 'x'\n"},
        {"-costbound=4;5", {4}, "Warning: costbound specification contains a bad delimiter: ';'\n"},
        {"-costbound=4294967", {4294967}, ""},
        {"-costbound=4294968",
         {NO_COST_BOUND},
         "Warning: costbound 4294968 is too large for a cost - no bound on that level.\n"},
    };
    for (const Row& r : rows) {
        RunSettings run;
        costboundGiven = false;
        EXPECT_EQ(walk({r.arg}, run), r.warning) << r.arg;
        EXPECT_EQ(run.costBounds, r.bounds) << r.arg;
        // The flag records that the option was given, so it is set even when the list is empty or
        // faulty.
        EXPECT_TRUE(costboundGiven) << r.arg;
    }
    costboundGiven = false;
}

TEST(Options, HeuristicListsAppend) {
    // Both options are in one walk, because the helper clears the list at the start of each walk.
    EXPECT_EQ(walk({"--heuristic=1,2", "--heuristic=3"}), "");
    EXPECT_EQ(heuristic, (std::vector<unsigned>{1, 2, 3}));
    // Numbers read before a fault are kept. "a" warns twice: once for the bad entry and once
    // because the list is then empty.
    struct Row {
        const char* arg;
        std::vector<unsigned> list;
        const char* warning;
    } rows[] = {
        {"--heuristic=", {}, "Warning: Empty heuristic specification. Using default heuristic.\n"},
        {"--heuristic=5,", {5}, "Warning: Heuristic specification terminated by comma.\n"},
        {"--heuristic=a",
         {},
         "Warning: Heuristic specification is bad: 'a'\nWarning: Empty heuristic specification. Using "
         "default "
         "heuristic.\n"},
        {"--heuristic=7:8", {7}, "Warning: Heuristic specification contains a bad delimiter: ':'\n"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(walk({r.arg}), r.warning) << r.arg;
        EXPECT_EQ(heuristic, r.list) << r.arg;
    }
}

TEST(Options, CombinationKindsAboveEightAreRefused) {
    combinecomplpt = 0;
    EXPECT_NE(walk({"--combinecomplpt=9"}), "");
    EXPECT_EQ(combinecomplpt, 0);
    EXPECT_EQ(walk({"--combinecomplpt=8"}), "");
    EXPECT_EQ(combinecomplpt, 8);
    // One kind above 8 discards the whole list, including the valid 1, whereas --heuristic keeps
    // the numbers before a fault.
    EXPECT_NE(walk({"--combineheuristic=1,9"}), "");
    EXPECT_TRUE(combineheuristic.empty());
    EXPECT_EQ(walk({"--combineheuristic=1,2"}), "");
    EXPECT_EQ(combineheuristic, (std::vector<unsigned>{1, 2}));
    combinecomplpt = 0;
}

TEST(Options, CandidateListKeepsAtLeastOne) {
    // 0 is raised to 1, so the list can always hold a candidate.
    walk({"--ptcache=0"});
    EXPECT_EQ(ptcache, 1);
    walk({"--ptcache=9"});
    EXPECT_EQ(ptcache, 9);
    ptcache = 5;
}

TEST(Options, NameLists) {
    std::set<std::string> names;
    parseNameList("", names);
    EXPECT_TRUE(names.empty());
    // Names are added to the set without clearing it. A trailing comma adds nothing, but two
    // commas in a row add an empty name, as the next call shows.
    parseNameList("a,b,", names);
    EXPECT_EQ(names, (std::set<std::string>{"a", "b"}));
    parseNameList("c,,d", names);
    EXPECT_EQ(names, (std::set<std::string>{"a", "b", "c", "", "d"}));
}

TEST(Options, SwitchesAndOptimisations) {
    RunSettings run;
    // -O0 must leave ORdr on, and OGs is on because -OGs follows it. Each print option adds its
    // own bit to printSwitches.
    walk({"-O0", "-OGs", "--print-idb", "--print-gwconstraints", "-OM-", "-det", "--", "-nofacts"}, run);
    EXPECT_FALSE(ORb || ORp || OMS || OS || OGp || OH || OPf);
    EXPECT_TRUE(ORdr);
    EXPECT_TRUE(OGs);
    EXPECT_EQ(OGo, 0);
    EXPECT_EQ(run.printSwitches, (unsigned)(PRINT_IDB | PRINT_GWCONSTRAINTS));
    EXPECT_TRUE(run.modelChecksOff && run.detOnly && run.readStandardInput);
    EXPECT_FALSE(printFacts);
    // No option here names ORb or ORp, so -OR has to turn on both.
    walk({"-OR", "-OGo2", "-OGp", "-OH", "-OPf", "-facts"});
    EXPECT_TRUE(ORb && ORp && OGp && OH && OPf && printFacts);
    EXPECT_EQ(OGo, 2);
}

TEST(Options, Suffixes) {
    EXPECT_TRUE(hasSuffix("a.plan", ".plan"));
    // A name equal to the suffix counts; a name shorter than the suffix, or a null pointer, does
    // not.
    EXPECT_TRUE(hasSuffix(".sql", ".sql"));
    EXPECT_FALSE(hasSuffix("sql", ".sql"));
    EXPECT_FALSE(hasSuffix(nullptr, ".sql"));
}

TEST(Options, DefaultHeuristics) {
    heuristic.clear();
    cheuristic.clear();
    combineheuristic.clear();
    complpt = true;
    // A value other than 0 shows that the combination list takes its entries from this setting.
    combinecomplpt = 3;
    fillDefaultHeuristics();
    EXPECT_EQ(heuristic, (std::vector<unsigned>{0, 2, 4, 15, 37, 7, 8, 9, 10, 11}));
    // The parentheses make ten entries of 3, one for each of the ten default heuristics; braces
    // would make the two entries 10 and 3.
    EXPECT_EQ(combineheuristic, std::vector<unsigned>(10, 3));
    EXPECT_EQ(cheuristic, std::vector<unsigned>{6});
    combinecomplpt = 0;
}
