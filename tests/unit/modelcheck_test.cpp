// The model check on hand-made candidates: the removal, the check program, the witness and failed
// flag of every route, the partial re-tests of a witness, and the statistics.
#include "checker/modelcheck.h"

#include <gtest/gtest.h>

#include "generator_fixture.h"
#include "test_util.h"

namespace {

// A candidate over a fixture: the named atoms true (or must-be-true with a leading '!'), the
// rest false, or undefined with a leading '?'; marks on the atoms named in `marked`.
struct Candidate {
    GroundFixture& program;
    INTERPRETATION I;
    std::vector<uint8_t> marks;
    std::vector<uint8_t> witness;
    bool failed = false;
    ModelChecker checker;
    std::unique_ptr<GDG> graph;

    Candidate(GroundFixture& p, std::initializer_list<const char*> values,
              std::initializer_list<const char*> marked)
        : program(p) {
        I = INTERPRETATION(groundAtoms.size(), 0);
        marks.assign(groundAtoms.size(), 0);
        for (const std::string& name : p.names) I.value[p.atom(name)] = VALUE_FALSE;
        for (std::string v : values) {
            int32_t value = VALUE_TRUE_BY_CHOICE;
            if (v[0] == '!') value = VALUE_MUST_BE_TRUE, v = v.substr(1);
            if (v[0] == '?') value = VALUE_UNDEFINED, v = v.substr(1);
            I.value[p.atom(v)] = value;
        }
        for (const char* m : marked) marks[p.atom(m)] = 1;
        const std::vector<GCONSTRAINT> none;
        graph = std::make_unique<GDG>(p.rules, none, 0);
    }
    bool check(int route) {
        witness.assign(groundAtoms.size(), 0);
        return isUnfoundedFree(I, program.rules, false, *graph, marks, route, checker, &witness, &failed);
    }
    std::string witnessNames() const {
        std::string s;
        for (const std::string& name : program.names)
            if (witness[program.atom(name)]) s += name;
        return s;
    }
};

}  // namespace

TEST(ModelCheck, CandidatesUnderEveryRoute) {
    struct Case {
        const char* name;
        const char* program;
        std::initializer_list<const char*> values, marked;
        bool passes;
    };
    const Case cases[] = {
        {"supported atoms of a definite program", "a. b :- a. c :- b, not d.", {"a", "b", "c"}, {"b"}, true},
        {"both atoms of a disjunctive fact", "a v b.", {"a", "b"}, {"a", "b"}, false},
        {"one atom of a disjunctive fact", "a v b.", {"b"}, {"b"}, true},
        {"a head cycle supports both atoms", "a v b. a :- b. b :- a.", {"a", "b"}, {"a", "b"}, true},
        {"a head cycle with a smaller model",
         "a v b v c. a :- b. b :- a. c :- a, b.",
         {"a", "b", "c"},
         {"a"},
         false},
        {"a positive loop without outside support", "a :- b. b :- a. c v d.", {"a", "b", "c"}, {"a"}, false},
        {"an unfounded set without marked atoms",
         "a v b v c. a :- b. b :- a. c :- a, b.",
         {"a", "b", "c"},
         {},
         true},
        {"must-be-true atoms count as marked", "a v b. a :- b. b :- a. c v b.", {"a", "b", "!c"}, {}, false},
    };
    for (const Case& c : cases) {
        for (int route : ROUTES) {
            GroundFixture program(c.program);
            Candidate candidate(program, c.values, c.marked);
            EXPECT_EQ(candidate.check(route), c.passes) << c.name << " -OMm=" << route;
            if (candidate.failed) {
                // The witness is a non-empty set of candidate atoms.
                EXPECT_FALSE(candidate.witnessNames().empty()) << c.name << " -OMm=" << route;
                for (const std::string& name : program.names) {
                    if (candidate.witness[program.atom(name)]) {
                        EXPECT_TRUE(candidate.I.isTrueOrMustBeTrue(program.atom(name))) << c.name;
                    }
                }
            }
        }
    }
}

TEST(ModelCheck, WitnessAndFailedFlagByRoute) {
    GroundFixture program("a v b.");
    // Head-cycle-free: -OMm=0 decides by the removal, -OMm=1 by the acyclic component; neither
    // writes a witness. -OMm=9 asks the solver, whose model is one of the two atoms.
    Candidate candidate(program, {"a", "b"}, {"a", "b"});
    const unsigned atomsBefore = maxInnerCheckAtoms;
    EXPECT_FALSE(candidate.check(0));
    EXPECT_FALSE(candidate.failed);
    EXPECT_EQ(maxInnerCheckAtoms, atomsBefore);
    EXPECT_FALSE(candidate.check(1));
    EXPECT_FALSE(candidate.failed);
    EXPECT_FALSE(candidate.check(9));
    EXPECT_TRUE(candidate.failed);
    EXPECT_TRUE(candidate.witnessNames() == "a" || candidate.witnessNames() == "b")
        << candidate.witnessNames();
    EXPECT_GE(maxInnerCheckAtoms, 2u);
}

// Every rule with a head atom in the remainder drops out of the check program (a body atom in its
// own head): the lowest marked atom alone is the witness.
TEST(ModelCheck, NoTranslatedRuleMakesTheFirstMarkedAtomTheWitness) {
    GroundFixture program("a v b :- b. b v a :- a. a v b :- c. c :- not d. d :- not c.");
    Candidate candidate(program, {"a", "b", "d"}, {"b", "a"});
    EXPECT_FALSE(candidate.check(0));
    EXPECT_TRUE(candidate.failed);
    EXPECT_EQ(candidate.witnessNames(), "a");
}

// A repeat of a passed check passes again and clears the failed flag; any change of the values or
// the marks runs the check anew.
TEST(ModelCheck, APassedCheckIsReusedForTheSameInputsOnly) {
    GroundFixture program("a v b.");
    Candidate candidate(program, {"a"}, {"a"});
    EXPECT_TRUE(candidate.check(9));
    candidate.failed = true;
    EXPECT_TRUE(candidate.check(9));
    EXPECT_FALSE(candidate.failed);

    // A changed input runs the check, which fails. Back and forth between the two: the earlier
    // pass is still known, the failure is run again.
    for (int round = 0; round < 3; ++round) {
        candidate.I.value[program.atom("b")] = VALUE_TRUE_BY_CHOICE;
        EXPECT_FALSE(candidate.check(9));
        EXPECT_TRUE(candidate.failed);
        candidate.I.value[program.atom("b")] = VALUE_FALSE;
        candidate.failed = true;
        EXPECT_TRUE(candidate.check(9));
        EXPECT_FALSE(candidate.failed);
    }

    // The head cycle supports a and b; the loop of c and d is unfounded once c is marked.
    GroundFixture loops("a v b. a :- b. b :- a. c :- d. d :- c.");
    Candidate marked(loops, {"a", "b", "c", "d"}, {"a"});
    EXPECT_TRUE(marked.check(9));
    marked.marks[loops.atom("c")] = 1;
    EXPECT_FALSE(marked.check(9));
    EXPECT_TRUE(marked.failed);
    EXPECT_TRUE(marked.witness[loops.atom("c")] && marked.witness[loops.atom("d")]) << marked.witnessNames();
}

TEST(ModelCheck, AnUnknownRouteIsAnInternalError) {
    GroundFixture program("a v b. a :- b. b :- a.");
    Candidate candidate(program, {"a", "b"}, {"a"});
    EXPECT_EXIT(candidate.check(7), testing::ExitedWithCode(99), "model check");
}

// Under a partial interpretation undefined atoms may still hold: a rule with an undefined body
// may support the set, a rule with a false body or a true head outside it may not.
TEST(ModelCheck, PartialChecksOfAStoredWitness) {
    GroundFixture program("a :- b. b :- a. a :- c. b v e :- f.");
    std::vector<uint8_t> set(groundAtoms.size(), 0);
    set[program.atom("a")] = set[program.atom("b")] = 1;

    Candidate open(program, {"a", "b", "?c", "f", "e"}, {});
    std::vector<const GRULE*> collected;
    EXPECT_FALSE(collectUnfoundedSetRules(set, open.I, program.rules, &collected));

    Candidate closed(program, {"a", "b", "f", "e"}, {});
    collected.clear();
    EXPECT_TRUE(collectUnfoundedSetRules(set, closed.I, program.rules, &collected));
    EXPECT_EQ(collected.size(), 4u);  // every rule with a head atom in the set
    EXPECT_TRUE(isStillUnfounded(set, closed.I, collected));
    EXPECT_FALSE(isStillUnfounded(set, open.I, collected));

    // Once e is false, the disjunctive rule supports b.
    Candidate without(program, {"a", "b", "f"}, {});
    EXPECT_FALSE(isStillUnfounded(set, without.I, collected));
}

TEST(ModelCheck, StatisticsLines) {
    testing::internal::CaptureStderr();
    printModelCheckStatistics();
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(text.find("Worst single MC time      : ") == 0) << text;
    EXPECT_NE(text.find("s\nWorst single inner MC time: "), std::string::npos) << text;
    EXPECT_NE(text.find("s\nMax. atoms for inner MC   : " + std::to_string(maxInnerCheckAtoms) + "\n"),
              std::string::npos)
        << text;
}
