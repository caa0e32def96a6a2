// Propagation over small ground programs: counters against their recount,
// fixpoints against a re-scan of every local inference, and the values against
// the answer sets found by brute force; undo against snapshots.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "generator_fixture.h"
#include "random_programs.h"

namespace {

struct Solver {
    GroundFixture program;
    std::unique_ptr<MODELGENERATOR> generator;
    INTERPRETATION I;

    // The initializers run in member order, so groundAtoms.size() and program.levels are read only
    // after program(text) has been built. A null bound, the default, runs without a cost bound.
    explicit Solver(const std::string& text, bool gus = false, const COST* bound = nullptr,
                    bool costBound = false)
        : program(text),
          generator(program.generator(gus, bound, costBound)),
          I(groundAtoms.size(), program.levels) {}
    bool initialize() { return generator->initialize(I); }
    // False can come from either step, so a test that has to tell a failed initialize from a
    // failed propagation calls the two separately.
    bool wellFounded() { return initialize() && generator->computeWellFounded(I); }
    int32_t value(const std::string& name) { return I.value[program.atom(name)]; }
    uint32_t support(const std::string& name) { return generator->supportCount[program.atom(name)]; }
    // recountProgram answers true when a counter differs from its recount, hence the negation.
    bool countersAgree() { return !generator->recountProgram(I, true); }
    // Chooses a value for an undefined atom at a new level and propagates.
    bool choose(const std::string& name, int32_t v) {
        // The level is opened before the assignment, so that undoLevel takes back the chosen value
        // along with its consequences. A false result leaves the level open too: the caller still
        // owes one undoLevel.
        generator->openLevel(I);
        uint32_t a = program.atom(name);
        if (v == VALUE_FALSE)
            generator->assignFalse(a, I);
        else if (v == VALUE_MUST_BE_TRUE)
            generator->assignMustBeTrue(a, I);
        else
            generator->assignTrueFromUndefined(a, I);
        return generator->propagate(I);
    }
};

}  // namespace

// Checks the counters between initialize and the first propagation. The fact c. has not fired yet,
// so c still counts as undefined in the body of the first rule. Atom a heads two rules, b one and
// d none, which gives the supports 2, 1 and 0.
TEST(ModelGenerator, InitializeCountsLiteralsAndSupport) {
    Solver run("a v b :- c, not d. a :- not b. c. :- a, not b. :~ c. [2:1] :~ . [3:2]");
    ASSERT_TRUE(run.initialize());
    const GRULESTATE& r = run.generator->state(run.program.rules[0]);
    EXPECT_EQ(run.generator->propagation.count(r, UNDEFINED_HEAD), 2u);
    EXPECT_EQ(run.generator->propagation.count(r, UNDEFINED_POSITIVE), 1u);
    EXPECT_EQ(run.generator->propagation.count(r, UNDEFINED_NEGATIVE), 1u);
    EXPECT_EQ(run.support("a"), 2u);
    EXPECT_EQ(run.support("b"), 1u);
    EXPECT_EQ(run.support("d"), 0u);
    EXPECT_EQ(run.generator->propagation.constraintCounts[0].undefinedPositive, 1u);
    EXPECT_EQ(run.generator->propagation.constraintCounts[0].undefinedNegative, 1u);
    // words is indexed by level minus one and holds weights times 1000: weight 3 at level 2 gives
    // 3000 in words[1]. The weak constraint on c adds nothing to words[0] yet, because c is still
    // undefined.
    EXPECT_EQ(run.I.cost.words, (std::vector<uint32_t>{0, 3000}));  // the empty weak constraint is violated
    EXPECT_TRUE(run.countersAgree());
    EXPECT_TRUE(run.generator->optimumKnown == false);
    // Occurrence lists yield pointers into program.rules, in program order as long as GUS is off.
    auto heads = run.generator->headOccurrences.of(run.program.atom("a"));
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0], &run.program.rules[0]);
    EXPECT_EQ(run.generator->negativeOccurrences.of(run.program.atom("b")).size(), 1u);
}

// The propagation walks each atom's run instead of its occurrence lists: every
// part must hold its list in the list's order, every constraint entry its
// partner, and an atom without any occurrence the shared empty run.
TEST(ModelGenerator, OccurrenceRunsHoldEveryListOfTheAtomInOrder) {
    // A fixed seed makes each run draw the same programs, so a failure can be repeated.
    std::mt19937 rng(4711);
    // Rounds 0 to 199 use random programs and alternate GUS on and off; round 200 takes the
    // handwritten text and draws no random number.
    for (int round = 0; round <= 200; ++round) {
        // The last program has the constraint shapes that random ones lack.
        const std::string text = round == 200 ? "a v b. c :- not d. d :- not c. :- a, b, not c. :- a, not a. "
                                                ":- d, not b. :- not c, not d."
                                              : randomProgram(rng, 3 + (int)(rng() % 6));
        Solver run(text, round % 2 == 0);
        // A program that initialize rejects is passed over; the comparison below needs a completed
        // initialize.
        if (!run.initialize()) continue;
        const MODELGENERATOR& g = *run.generator;
        const OccurrenceRuns& runs = g.propagation.runs;
        ASSERT_EQ(runs.start.size(), groundAtoms.size()) << text;
        for (uint32_t a = 0; a < groundAtoms.size(); ++a) {
            const uint32_t* r = runs.of(a);
            // Spans have no equality operator, so both sides are copied into vectors, which
            // compares length, content and order at once.
            auto same = [&](std::span<const uint32_t> part, std::span<const uint32_t> list) {
                return std::vector<uint32_t>(part.begin(), part.end()) ==
                       std::vector<uint32_t>(list.begin(), list.end());
            };
            EXPECT_TRUE(same(OccurrenceRuns::part<RUN_HEAD>(r), g.headOccurrences.idsOf(a))) << text;
            EXPECT_TRUE(same(OccurrenceRuns::part<RUN_POSITIVE>(r), g.positiveOccurrences.idsOf(a))) << text;
            EXPECT_TRUE(same(OccurrenceRuns::part<RUN_NEGATIVE>(r), g.negativeOccurrences.idsOf(a))) << text;
            EXPECT_TRUE(same(OccurrenceRuns::part<RUN_CONSTRAINT_POSITIVE>(r),
                             g.constraintPositiveOccurrences.idsOf(a)))
                << text;
            EXPECT_TRUE(same(OccurrenceRuns::part<RUN_CONSTRAINT_NEGATIVE>(r),
                             g.constraintNegativeOccurrences.idsOf(a)))
                << text;
            // A run begins with RUN_PARTS header words that say where its parts end. If the last
            // part ends right behind the header, the run has no entry at all, and start must then
            // be 0, the place of the shared empty run.
            const bool occurs = r[RUN_CONSTRAINT_NEGATIVE] != RUN_PARTS;
            EXPECT_EQ(runs.start[a] == 0, !occurs) << text;
            // Each constraint entry's partner: the constraint's literal
            // other than this occurrence if it has two, else none.
            auto partnersAgree = [&](std::span<const uint32_t> ids, const uint32_t* partners, bool negative) {
                for (size_t i = 0; i < ids.size(); ++i) {
                    const GCONJUNCTION& body = run.program.constraints[ids[i]].body;
                    // A literal is coded as twice its atom plus one if negated: atom 3 is 6, and
                    // not 3 is 7. Partners use the same code.
                    const uint32_t own = 2 * a + negative;
                    std::vector<uint32_t> others;
                    // Drops each copy of this very literal, so a body that holds the same literal
                    // twice leaves others empty and the literal becomes its own partner. For ":-
                    // a, not a." the entry of a has not a as its partner, and the other way round.
                    for (size_t j = 0; j < body.size(); ++j)
                        if (2 * body[j].atom + (uint32_t)body[j].negative != own)
                            others.push_back(2 * body[j].atom + (uint32_t)body[j].negative);
                    const uint32_t expected = body.size() != 2 ? OccurrenceRuns::NO_PARTNER
                                              : others.empty() ? own
                                                               : others[0];
                    EXPECT_EQ(partners[i], expected) << text << " atom " << a << " entry " << i;
                }
            };
            partnersAgree(OccurrenceRuns::part<RUN_CONSTRAINT_POSITIVE>(r),
                          OccurrenceRuns::partners<RUN_CONSTRAINT_POSITIVE>(r), false);
            partnersAgree(OccurrenceRuns::part<RUN_CONSTRAINT_NEGATIVE>(r),
                          OccurrenceRuns::partners<RUN_CONSTRAINT_NEGATIVE>(r), true);
        }
    }
}

// An empty body is true under every interpretation, so initialize itself has to report the
// conflict, before any propagation.
TEST(ModelGenerator, AConstraintWithoutLiteralsMakesTheProgramInconsistent) {
    Solver run("a :- not b. :- .");
    EXPECT_FALSE(run.initialize());
}

// These values are checked without calling initialize, so they must already hold once the
// generator is constructed.
TEST(ModelGenerator, WithoutLevelsTheOptimumIsKnownAndCostsAreEmpty) {
    Solver run("a :- not b.");
    EXPECT_TRUE(run.generator->optimumKnown);
    EXPECT_EQ(run.generator->runningCounters.violatedCost.count(), 0u);
    EXPECT_EQ(run.I.cost.count(), 0u);
}

TEST(ModelGenerator, GusPutsRulesIntoTheComponentFirst) {
    // p and q form a cyclic head-cycle-free component; the rule from r leads out of it.
    Solver run("p :- q. q :- p. s :- p. q :- r. r :- not t. t :- not r.", true);
    // gusActive is settled at construction, before initialize.
    EXPECT_TRUE(run.generator->gusActive);
    ASSERT_TRUE(run.initialize());
    const uint32_t p = run.program.atom("p");
    auto positive = run.generator->positiveOccurrences.of(p);
    ASSERT_EQ(positive.size(), 2u);
    // front(p) is the leading stretch of the same list that of(p) returns, here the one rule whose
    // head q lies in the component of p. The rule s :- p. follows behind it.
    EXPECT_EQ(run.generator->positiveOccurrences.front(p).size(), 1u);
    EXPECT_EQ(positive[0], &run.program.rules[1]);  // q :- p. stays inside
    EXPECT_EQ(positive[1], &run.program.rules[2]);
    // After this first initialize the component of p and q waits in the queue; computeWellFounded
    // is what empties it.
    EXPECT_EQ(run.generator->componentQueue.size(), 1u);
}

// For head occurrences, the front part holds the rule that has another head atom in the same
// component. So "a v b :- c." is in front for both a and b, while a :- b. is not, although its
// body atom belongs to the component.
TEST(ModelGenerator, GusFrontPartFollowsTheComponentOfEachHeadAtom) {
    // a and b form a component with a head-head edge; p and q one without, which turns GUS on.
    Solver run("p :- q. q :- p. a :- x. a v b :- c. a :- b. b :- a.", true);
    ASSERT_TRUE(run.generator->gusActive);
    ASSERT_TRUE(run.initialize());
    for (const char* name : {"a", "b"}) {
        auto front = run.generator->headOccurrences.front(run.program.atom(name));
        ASSERT_EQ(front.size(), 1u) << name;
        EXPECT_EQ(front[0], &run.program.rules[3]) << name;
    }
    // a :- x. stands behind the front part; b :- a. leads back into the component
    EXPECT_EQ(run.generator->headOccurrences.of(run.program.atom("a")).back(), &run.program.rules[4]);
    EXPECT_EQ(run.generator->positiveOccurrences.front(run.program.atom("a")).size(), 1u);
    // c occurs positively in the rule for a and b but lies in no component with them, so its front
    // part is empty although its list is not.
    EXPECT_EQ(run.generator->positiveOccurrences.front(run.program.atom("c")).size(), 0u);
}

// Runs the same generator twice. The first run must drain its queue, and the second initialize
// must leave the queue empty, unlike a first one, which queues the component.
TEST(ModelGenerator, ASecondRunStartsWithNoComponentQueued) {
    Solver run("p :- q. q :- p. q :- r. r :- not s. s :- not r.", true);
    ASSERT_TRUE(run.wellFounded());
    EXPECT_TRUE(run.generator->componentQueue.empty());
    // p depends on r, and r and s form an even loop through negation, so nothing decides p without
    // a choice.
    EXPECT_EQ(run.value("p"), VALUE_UNDEFINED);
    run.generator->finish();
    // The program has no weak constraints, hence zero levels. The old run.I keeps the values of
    // the first run and cannot be used again here.
    INTERPRETATION fresh(groundAtoms.size(), 0);
    ASSERT_TRUE(run.generator->initialize(fresh));
    EXPECT_TRUE(run.generator->componentQueue.empty());
    EXPECT_TRUE(run.generator->computeWellFounded(fresh));
    // Recounts against fresh directly, since countersAgree would compare with run.I.
    EXPECT_FALSE(run.generator->recountProgram(fresh, true));
}

// Taken after initialize and before propagation, so the fact c. still shows one undefined head
// atom. The rule and constraint dumps are compared as whole strings, which fixes each space and
// line break of the format.
TEST(ModelGenerator, DumpsShowCountersAndOccurrences) {
    Solver run("a v b :- c, not d. c. :- a, not b.");
    ASSERT_TRUE(run.initialize());
    std::ostringstream rules, constraints, occurrences;
    run.generator->printRules(rules);
    run.generator->printConstraints(constraints);
    run.generator->printAtomOccurrences(occurrences);
    EXPECT_EQ(rules.str(),
              "a v b :- c, not d. has 2/1/1 undefined literals in H/B+/B-\n"
              "c. has 1/0/0 undefined literals in H/B+/B-\n");
    EXPECT_EQ(constraints.str(), ":- a, not b. has 1/1 undefined literals in B+/B-\n");
    // Only the passage on d is compared, as a substring, so the test does not depend on the order
    // in which atoms are printed.
    EXPECT_NE(occurrences.str().find("d has 0 rule(s) potentially supporting it and occurs\n"
                                     "\tin the negative body of \n\t   a v b :- c, not d.\n"),
              std::string::npos)
        << occurrences.str();
}

// a and b depend on each other positively and share the head of the first rule, which is a head
// cycle. c and d are linked through negation only and form no positive cycle. No component is left
// for GUS, so it stays off although it was asked for.
TEST(ModelGenerator, GusStaysOffWhenEveryCyclicComponentHasHeadCycles) {
    Solver run("a v b :- c. a :- b. b :- a. c :- not d. d :- not c.", true);
    EXPECT_FALSE(run.generator->gusActive);
    ASSERT_TRUE(run.initialize());
    // Without GUS nothing is sorted to the front, so the front parts are empty even for atoms of a
    // cyclic component.
    EXPECT_EQ(run.generator->headOccurrences.front(run.program.atom("a")).size(), 0u);
    run.generator->markNonHCFRules();
    // Rules 0 and 1 have their heads in the component with the head cycle and keep 0; rule 3, c :-
    // not d., lies outside it and gets 1.
    EXPECT_EQ(run.program.rules[0].outsideNonHCF, 0);
    EXPECT_EQ(run.program.rules[1].outsideNonHCF, 0);
    EXPECT_EQ(run.program.rules[3].outsideNonHCF, 1);
}

// If a is true, c loses its rule and is false, then b is true and the rule of a fails. If a is
// false, c is true, b is false, and the rule of a fires against its value. Either choice ends in a
// conflict, but propagation alone cannot see that, so the first fixpoint is consistent.
TEST(ModelGenerator, OddLoopSurvivesTheInitialPropagationAndFailsEitherWay) {
    for (int32_t v : {VALUE_TRUE_BY_CHOICE, VALUE_FALSE}) {
        Solver run("a :- not b. b :- not c. c :- not a.");
        ASSERT_TRUE(run.wellFounded());
        EXPECT_EQ(run.value("a"), VALUE_UNDEFINED);
        EXPECT_EQ(run.value("c"), VALUE_UNDEFINED);
        run.I.recording = true;
        EXPECT_FALSE(run.choose("a", v));
        // A conflict must leave the queue empty, or the next propagation would start with atoms
        // whose assignments have been undone.
        EXPECT_TRUE(run.generator->propagation.queue.empty());
        run.generator->undoLevel(run.I);
        EXPECT_TRUE(run.countersAgree());
        EXPECT_EQ(run.value("b"), VALUE_UNDEFINED);
    }
}

// The only rule for a needs a to be false, so a can never be derived while it is true. With a
// false the body is true and the rule demands a, which is the conflict.
TEST(ModelGenerator, ASelfDefeatingAtomIsNoCandidateAndFailsWhenFalse) {
    Solver run("a :- not a.");
    ASSERT_TRUE(run.wellFounded());
    EXPECT_EQ(run.value("a"), VALUE_UNDEFINED);
    EXPECT_FALSE(run.generator->isPossiblyTrue(run.program.atom("a"), run.I));
    run.I.recording = true;
    EXPECT_FALSE(run.choose("a", VALUE_FALSE));
}

TEST(ModelGenerator, AMustBeTrueBodyAtomKeepsTheHeadFromBeingACandidate) {
    // b has two rules on purpose. With a single one, a must-be-true b would pull its body true at
    // once and would not stay must-be-true.
    Solver run("a v g :- b. b :- x. b :- y. x :- not p. p :- not x. y :- not q. q :- not y.");
    ASSERT_TRUE(run.wellFounded());
    const uint32_t a = run.program.atom("a");
    EXPECT_FALSE(run.generator->isPossiblyTrue(a, run.I));
    run.I.recording = true;
    // The body of "a v g :- b." is now must-be-true but not derived, which is not enough to make a
    // a candidate.
    ASSERT_TRUE(run.choose("b", VALUE_MUST_BE_TRUE));
    EXPECT_FALSE(run.generator->isPossiblyTrue(a, run.I));
    ASSERT_TRUE(run.choose("p", VALUE_FALSE));  // x :- not p. makes x true
    // VALUE_TRUE marks an atom that was must-be-true before a rule derived it, as b was. x went
    // straight from undefined to true and so carries VALUE_TRUE_BY_CHOICE, although nobody chose
    // it.
    EXPECT_EQ(run.value("b"), VALUE_TRUE);
    EXPECT_EQ(run.I.mustBeTrueCount, 0);
    EXPECT_EQ(run.value("x"), VALUE_TRUE_BY_CHOICE);
    EXPECT_TRUE(run.generator->isPossiblyTrue(a, run.I));
    EXPECT_TRUE(run.countersAgree());
    // Undoes only the level of p, so b falls back to must-be-true, the value it had at the end of
    // the first level, and is counted again.
    run.generator->undoLevel(run.I);
    EXPECT_EQ(run.value("b"), VALUE_MUST_BE_TRUE);
    EXPECT_EQ(run.I.mustBeTrueCount, 1);
    EXPECT_TRUE(run.countersAgree());
}

// The constraint makes x must-be-true. Its only rule passes this on to y, and the only rule of y
// needs z to be false. With z false, first y and then x is derived, so both end as VALUE_TRUE and
// no must-be-true atom is left over.
TEST(ModelGenerator, MustBeTrueFromAConstraintIsResolvedThroughItsOnlySupport) {
    Solver run("x :- y. y :- not z. z :- not y. :- not x.");
    ASSERT_TRUE(run.wellFounded());
    EXPECT_EQ(run.value("x"), VALUE_TRUE);
    EXPECT_EQ(run.value("y"), VALUE_TRUE);
    EXPECT_EQ(run.value("z"), VALUE_FALSE);
    EXPECT_EQ(run.I.mustBeTrueCount, 0);
    EXPECT_TRUE(run.countersAgree());
}

TEST(ModelGenerator, InitialPropagationCases) {
    // values lists only the atoms worth checking; it stays empty for inconsistent programs, where
    // it is not read.
    struct Case {
        const char* program;
        bool consistent;
        std::vector<std::pair<const char*, int32_t>> values;
    };
    // The expected kind of truth tells the path taken. In "a v b. :- a." the atom b is derived
    // directly and is true by choice. In "a v b. c :- a. :- not c." the constraint first makes c
    // must-be-true, then a through the only rule of c, so both end as VALUE_TRUE, and b is false
    // to keep the support of a.
    const Case cases[] = {
        {"a :- b. c :- not b.", true, {{"b", VALUE_FALSE}, {"a", VALUE_FALSE}, {"c", VALUE_TRUE_BY_CHOICE}}},
        {"a. b :- a, not c.",
         true,
         {{"a", VALUE_TRUE_BY_CHOICE}, {"b", VALUE_TRUE_BY_CHOICE}, {"c", VALUE_FALSE}}},
        {"a :- not b. b :- not a. :- a.", true, {{"a", VALUE_FALSE}, {"b", VALUE_TRUE_BY_CHOICE}}},
        {"a :- not b. b :- not a. :- not a. :- not b.", false, {}},
        {"a :- not b. :- a.", false, {}},
        {"a v b. :- a.", true, {{"a", VALUE_FALSE}, {"b", VALUE_TRUE_BY_CHOICE}}},
        {"a v b. c :- a. :- not c.", true, {{"a", VALUE_TRUE}, {"b", VALUE_FALSE}, {"c", VALUE_TRUE}}},
        // a must be true but its only rule also has b, which must be true as well
        {"a v b :- c. c :- not d. d :- not c. :- not a. :- not b.", false, {}},
        // a single negative literal left in a constraint: d must be true, so c is false
        {"c :- not d. d :- not c. :- not d.", true, {{"d", VALUE_TRUE}, {"c", VALUE_FALSE}}},
    };
    for (const Case& c : cases) {
        Solver run(c.program);
        EXPECT_EQ(run.wellFounded(), c.consistent) << c.program;
        // After a conflict the propagation has stopped part way, so values and counters are not
        // compared.
        if (!c.consistent) continue;
        for (auto [name, v] : c.values) EXPECT_EQ(run.value(name), v) << c.program << " " << name;
        EXPECT_TRUE(run.countersAgree()) << c.program;
    }
}

// Constraints of one, two and more literals, of either sign, force their last
// open literal from their own records: false for a positive one, must-be-true
// for a negated one (here true at once through its only rule); none left open
// is a conflict.
TEST(ModelGenerator, ConstraintsForceTheirLastOpenLiteral) {
    // madeTrue is chosen in the given order, each atom at a level of its own. forced and value are
    // read only if consistent is true.
    struct Case {
        const char* constraint;
        std::vector<const char*> madeTrue;
        bool consistent;
        const char* forced;
        int32_t value;
    };
    // Each pair, such as a and na, is an even loop that the initial propagation leaves open, so
    // the choices alone decide which literals of the constraint are settled.
    const std::string choices =
        "a :- not na. na :- not a. b :- not nb. nb :- not b. c :- not nc. nc :- not c. ";
    // In ":- a, not b, not c." choosing nb makes b false and so not b true. With a true as well,
    // not c is the last open literal, c must be true, and c :- not nc. derives it as VALUE_TRUE.
    // The swapped bodies show that the position of a literal makes no difference.
    const Case cases[] = {
        {":- a, b.", {"a"}, true, "b", VALUE_FALSE},
        {":- b, a.", {"a"}, true, "b", VALUE_FALSE},
        {":- a, not b.", {"a"}, true, "b", VALUE_TRUE},
        {":- not b, a.", {"a"}, true, "b", VALUE_TRUE},
        {":- a, b, c.", {"c", "a"}, true, "b", VALUE_FALSE},
        {":- a, b, not c.", {"a", "b"}, true, "c", VALUE_TRUE},
        {":- a, not b, not c.", {"a", "nb"}, true, "c", VALUE_TRUE},
        {":- a, b.", {"a", "b"}, false, "", 0},
        {":- a, b, c.", {"a", "b", "c"}, false, "", 0},
    };
    for (const Case& c : cases) {
        const std::string text = choices + c.constraint;
        Solver run(text);
        ASSERT_TRUE(run.wellFounded()) << text;
        run.I.recording = true;
        bool consistent = true;
        // The choices stop at the first conflict, because no further level may be built on a
        // failed one.
        for (const char* name : c.madeTrue)
            if (consistent) consistent = run.choose(name, VALUE_TRUE_BY_CHOICE);
        EXPECT_EQ(consistent, c.consistent) << text;
        if (!c.consistent) continue;
        EXPECT_EQ(run.value(c.forced), c.value) << text;
        EXPECT_TRUE(run.countersAgree()) << text;
    }
}

TEST(ModelGenerator, UnfoundedLoopsAreFalse) {
    {
        // Each atom is supported by the rule of the other, so both support counts stay at 1 and
        // counting alone never makes them false. Only the check for unfounded sets does.
        Solver run("a :- b. b :- a.", true);
        ASSERT_TRUE(run.wellFounded());
        EXPECT_EQ(run.value("a"), VALUE_FALSE);
        EXPECT_EQ(run.value("b"), VALUE_FALSE);
    }
    {
        // The constraint demands a, but the loop has no support from outside, so the initial
        // propagation must fail.
        Solver run("a :- b. b :- a. :- not a.", true);
        EXPECT_FALSE(run.wellFounded());
    }
    {
        // a :- c. is the loop's only support from outside, and c is still open, so neither atom
        // may be falsified yet.
        Solver run("a :- b. b :- a. a :- c. c :- not d. d :- not c.", true);
        ASSERT_TRUE(run.wellFounded());
        EXPECT_EQ(run.value("a"), VALUE_UNDEFINED);
        run.I.recording = true;
        // With c false, a still counts one supporting rule, a :- b., but that comes from inside
        // the loop. The component has to be examined again at this level, not just in the initial
        // run.
        ASSERT_TRUE(run.choose("c", VALUE_FALSE));
        EXPECT_EQ(run.value("a"), VALUE_FALSE);
        EXPECT_EQ(run.value("b"), VALUE_FALSE);
        EXPECT_TRUE(run.countersAgree());
        run.generator->undoLevel(run.I);
        EXPECT_EQ(run.value("a"), VALUE_UNDEFINED);
        EXPECT_TRUE(run.countersAgree());
    }
    {
        // a's rule is satisfied by c outside the loop, so it does not support a.
        Solver run("a v c :- b. b :- a. c. x :- not a.", true);
        // c is a fact and stands in the head with a, so that rule is already satisfied without a.
        // It must not count as outside support, nor even as support within the loop.
        ASSERT_TRUE(run.wellFounded());
        EXPECT_EQ(run.value("a"), VALUE_FALSE);
        EXPECT_EQ(run.value("x"), VALUE_TRUE_BY_CHOICE);
    }
}

// A short head stands in the rule's counters, a long one in the head pool:
// support moves to the true head atom, and back on undo, alike for both.
TEST(ModelGenerator, LongAndShortHeadsMoveSupportAlike) {
    // The lengths are meant to fall on both sides of the limit up to which a head is kept in the
    // counters.
    for (int n : {2, 3, 6, 7, 9}) {
        const std::string last = "h" + std::to_string(n);
        std::string head = "h1";
        for (int i = 2; i <= n; ++i) head += " v h" + std::to_string(i);
        // h1, h2 and the last head atom each get a rule of their own through an open even loop;
        // the atoms between them have only the long disjunction. For n = 2 the last atom is h2
        // itself, which then has two extra rules.
        Solver run(head + ". h1 :- g. g :- not k. k :- not g. " + last +
                   " :- k. h2 :- m. m :- not p. p :- not m.");
        ASSERT_TRUE(run.wellFounded()) << n;
        run.I.recording = true;
        ASSERT_TRUE(run.choose("h2", VALUE_TRUE_BY_CHOICE)) << n;
        // Once h2 is true the disjunction supports h2 alone, so h1 drops from 2 to 1 and stays
        // undefined thanks to h1 :- g. For n = 6, h3, h4 and h5 lose their only support and become
        // false, while h6 keeps its own rule.
        EXPECT_EQ(run.support("h1"), 1u) << n;
        EXPECT_EQ(run.value("h1"), VALUE_UNDEFINED) << n;
        for (int i = 3; i < n; ++i)
            EXPECT_EQ(run.value("h" + std::to_string(i)), VALUE_FALSE) << n << " " << i;
        // For n = 2 the last atom is h2, which was just chosen true.
        if (n > 2) {
            EXPECT_EQ(run.value(last), VALUE_UNDEFINED) << n;
        }
        EXPECT_TRUE(run.countersAgree()) << n;
        run.generator->undoLevel(run.I);
        EXPECT_EQ(run.support("h1"), 2u) << n;
        // Back on the ground level, the disjunction must again support each head atom, including
        // those that had been made false.
        for (int i = 3; i < n; ++i) EXPECT_EQ(run.support("h" + std::to_string(i)), 1u) << n << " " << i;
        EXPECT_TRUE(run.countersAgree()) << n;
    }
}

TEST(ModelGenerator, SupportMovesToTheTrueHeadAtom) {
    {
        // a true makes "a v b." support a alone, so b, with no other support left, is false.
        Solver run("a v b. b :- c. c :- not d. d :- not c.");
        ASSERT_TRUE(run.wellFounded());
        run.I.recording = true;
        ASSERT_TRUE(run.choose("a", VALUE_TRUE_BY_CHOICE));
        // The only rule of a is "a v b.", which supports a only while no other head atom is true,
        // so b has to be false. Then b :- c. makes c false, and d follows.
        EXPECT_EQ(run.value("b"), VALUE_FALSE);
        EXPECT_EQ(run.value("c"), VALUE_FALSE);
        EXPECT_EQ(run.value("d"), VALUE_TRUE_BY_CHOICE);
        EXPECT_TRUE(run.countersAgree());
    }
    {
        // Here a has a second rule, a :- e., so b is not forced to be false and may become true
        // later.
        Solver run("a v b. a :- e. b :- c. c :- not d. d :- not c. e :- not f. f :- not e.");
        ASSERT_TRUE(run.wellFounded());
        run.I.recording = true;
        ASSERT_TRUE(run.choose("a", VALUE_TRUE_BY_CHOICE));
        EXPECT_EQ(run.support("a"), 2u);
        EXPECT_EQ(run.support("b"), 1u);  // only b :- c. is left
        EXPECT_TRUE(run.countersAgree());
        // b true as well: "a v b." supports neither; a keeps a :- e.
        ASSERT_TRUE(run.choose("c", VALUE_TRUE_BY_CHOICE));
        EXPECT_EQ(run.value("b"), VALUE_TRUE_BY_CHOICE);
        EXPECT_EQ(run.support("a"), 1u);
        // The first argument is the index of the rule: rule 0 is "a v b.".
        EXPECT_FALSE(run.generator->propagation.canSupport(0, run.program.atom("a")));
        EXPECT_TRUE(run.countersAgree());
        // and losing that one leaves a true atom without support
        EXPECT_FALSE(run.choose("e", VALUE_FALSE));
        run.generator->undoLevel(run.I);
        EXPECT_TRUE(run.countersAgree());
        // Takes back the level of c. b is no longer true, so rule 0 has a as its single true head
        // atom and supports it again; the level of a stays open.
        run.generator->undoLevel(run.I);
        EXPECT_EQ(run.support("a"), 2u);
        EXPECT_TRUE(run.generator->propagation.canSupport(0, run.program.atom("a")));
        // Compared as a whole, so no status bit other than these two may be left behind.
        EXPECT_EQ(run.generator->propagation.ruleStatus[0], RULE_HEAD_TRUE | RULE_SUPPORTS_TRUE_HEAD);
        EXPECT_TRUE(run.countersAgree());
    }
}

TEST(ModelGenerator, CostBoundForcesTheLastLiteralOfAnExpensiveWeakConstraint) {
    // Making a true costs 3000. With the bound 2000 that is too much and a is false; with 3000 the
    // cost only reaches the bound, which is allowed, so a stays undefined.
    for (uint32_t bound : {2000u, 3000u}) {
        COST cost(1);
        cost.words = {bound};
        Solver run("a :- not b. b :- not a. :~ a. [3:1]", false, &cost, true);
        ASSERT_TRUE(run.wellFounded());
        EXPECT_EQ(run.value("a"), bound < 3000 ? VALUE_FALSE : VALUE_UNDEFINED) << bound;
        // Weak constraints are present, yet with the bound given as a cost bound the optimum
        // counts as known.
        EXPECT_TRUE(run.generator->optimumKnown);
    }
    COST cost(1);
    cost.words = {4000};
    Solver run("a :- not b. b :- not a. c :- not d. d :- not c. :~ a. [3:1] :~ c. [2:1]", false, &cost, true);
    ASSERT_TRUE(run.wellFounded());
    run.I.recording = true;
    ASSERT_TRUE(run.choose("a", VALUE_TRUE_BY_CHOICE));
    EXPECT_EQ(run.I.cost.words[0], 3000u);
    EXPECT_EQ(run.value("c"), VALUE_FALSE);  // 5 would exceed the bound of 4
    EXPECT_TRUE(run.countersAgree());
    run.generator->undoLevel(run.I);
    EXPECT_EQ(run.I.cost.words[0], 0u);
    EXPECT_EQ(run.value("c"), VALUE_UNDEFINED);
}

// c is a fact, so only the literal not a decides. As soon as a is must-be-true the body cannot
// become true any more, and the weak constraint must be marked satisfied at no cost. After the
// undo, a false makes the body true and the full weight of 5 is added as 5000.
TEST(ModelGenerator, MustBeTrueUnderNotSatisfiesAWeakConstraintWithoutCost) {
    Solver run("a :- not b. b :- not a. :~ c, not a. [5:1] c.");
    ASSERT_TRUE(run.wellFounded());
    run.I.recording = true;
    ASSERT_TRUE(run.choose("a", VALUE_MUST_BE_TRUE));
    EXPECT_EQ(run.value("a"), VALUE_TRUE);
    EXPECT_EQ(run.I.cost.words[0], 0u);
    EXPECT_TRUE(run.program.weakConstraints[0].satisfied);
    run.generator->undoLevel(run.I);
    ASSERT_TRUE(run.choose("a", VALUE_FALSE));
    EXPECT_EQ(run.I.cost.words[0], 5000u);
}

// finish drops the counters and the second initialize builds them anew. The support of c must be 1
// again, not 2 as it would be if the second count were added to the first.
TEST(ModelGenerator, SecondRunRebuildsEverything) {
    Solver run("a :- not b. b :- not a. c :- a.", true);
    ASSERT_TRUE(run.wellFounded());
    run.generator->finish();
    EXPECT_TRUE(run.generator->supportCount.empty());
    INTERPRETATION fresh(groundAtoms.size(), 0);
    ASSERT_TRUE(run.generator->initialize(fresh));
    EXPECT_TRUE(!run.generator->recountProgram(fresh, true));
    EXPECT_EQ(run.generator->supportCount[run.program.atom("c")], 1u);
}

// ---- random programs against brute force ----

namespace {

// Every cell the trails restore, with the values and the cost.
std::vector<int64_t> snapshot(Solver& run) {
    // The cells are pushed in a fixed order, so two snapshots of the same run can be compared as
    // plain vectors.
    std::vector<int64_t> cells;
    for (const std::string& name : run.program.names) {
        const uint32_t a = run.program.atom(name);
        cells.push_back(run.I.value[a]);
        cells.push_back(run.generator->supportCount[a]);
    }
    cells.push_back(run.I.mustBeTrueCount);
    for (uint32_t w : run.I.cost.words) cells.push_back(w);
    for (uint32_t rule = 0; rule < run.generator->propagation.ruleStatus.size(); ++rule) {
        const uint8_t status = run.generator->propagation.ruleStatus[rule];
        cells.push_back(status);
        // supportedHead has a meaning only while the status bit is set. Otherwise an old value may
        // remain there, which undo need not restore, so -1 stands for it.
        cells.push_back(status & RULE_SUPPORTS_TRUE_HEAD ? run.generator->propagation.supportedHead[rule]
                                                         : -1);
    }
    for (const GRULESTATE& r : run.generator->propagation.ruleStates)
        for (uint32_t x : run.generator->propagation.countsOf(r)) cells.push_back(x);
    // Constraints keep their satisfied flag in an array apart from the counts, weak constraints
    // keep both in one record; passing the flag separately lets one lambda serve both.
    auto constraint = [&](int64_t satisfied, const auto& c) {
        for (int64_t x : {satisfied, (int64_t)c.undefinedPositive, (int64_t)c.undefinedNegative})
            cells.push_back(x);
    };
    for (size_t c = 0; c < run.program.constraints.size(); ++c)
        constraint(run.generator->propagation.constraintSatisfied[c],
                   run.generator->propagation.constraintCounts[c]);
    for (const GWEAKCONSTRAINT& c : run.program.weakConstraints) constraint(c.satisfied, c);
    return cells;
}

// A closed fixpoint: re-running the unit inference of every open rule, and the
// single-support inference of every must-be-true atom, finds nothing new. (A
// true atom whose support drops to one through a second true head atom is not
// re-examined by the propagation; its last support is still guarded.) The
// values the inferences write are put back afterwards.
void expectClosed(Solver& run, const std::string& where) {
    MODELGENERATOR& g = *run.generator;
    // The inferences below write to the interpretation even when they find something that is
    // wrong, so values, must-be-true count and recording flag are saved here and put back at the
    // end.
    std::vector<int32_t> values;
    for (const std::string& name : run.program.names) values.push_back(run.I.value[run.program.atom(name)]);
    const int32_t mustBeTrue = run.I.mustBeTrueCount;
    const bool recording = run.I.recording;
    // Nothing done here may reach the trails, or a later undoLevel would take back steps that
    // belong to no level.
    run.I.recording = false;
    // Only a rule with fewer than two undefined literals can force something. A new assignment
    // would show up in the queue, so an empty queue means that nothing was inferred.
    for (GRULE& r : run.program.rules)
        if (g.statusOf(r) == RULE_OPEN && g.propagation.openCount(g.state(r)) < 2) {
            EXPECT_TRUE(g.propagateRule((uint32_t)(&r - run.program.rules.data()), run.I))
                << where << " rule " << r;
            EXPECT_TRUE(g.propagation.queue.empty()) << where << " rule " << r;
        }
    for (size_t c = 0; c < run.program.constraints.size(); ++c)
        if (!g.propagation.constraintSatisfied[c]) {
            const ConstraintCounts& n = g.propagation.constraintCounts[c];
            // With one undefined literal the constraint should have forced it; with none it should
            // have been a conflict.
            EXPECT_GE(n.undefinedPositive + n.undefinedNegative, 2u)
                << where << " " << run.program.constraints[c];
        }
    for (const std::string& name : run.program.names) {
        uint32_t a = run.program.atom(name);
        int32_t v = run.I.value[a];
        // This covers undefined atoms as well: an atom without any support left must already be
        // false.
        if (v != VALUE_FALSE) {
            EXPECT_GT(g.supportCount[a], 0u) << where << " " << name;
        }
        if (v == VALUE_MUST_BE_TRUE && g.supportCount[a] == 1) {
            EXPECT_TRUE(g.propagateSingleSupport(a, run.I)) << where << " " << name;
            EXPECT_TRUE(g.propagation.queue.empty()) << where << " " << name;
        }
    }
    // If an expectation above failed, the queue may hold atoms whose values are about to be put
    // back; they must not reach the next propagation.
    g.propagation.queue.clear();
    for (size_t i = 0; i < values.size(); ++i)
        run.I.value[run.program.atom(run.program.names[i])] = values[i];
    run.I.mustBeTrueCount = mustBeTrue;
    run.I.recording = recording;
}

// The cost of the violated weak constraints, per level.
std::vector<uint32_t> violatedCost(Solver& run) {
    // Computed from the interpretation alone, without the generator's counters, so that it can
    // serve as an independent check of I.cost.
    std::vector<uint32_t> words(run.program.levels, 0);
    for (const GWEAKCONSTRAINT& w : run.program.weakConstraints) {
        // An empty body leaves this true, so a weak constraint without literals is always
        // violated. An undefined atom makes either kind of literal fail, so only bodies that are
        // settled as true are charged.
        bool all = true;
        for (const GLITERAL& l : w.body.positive()) all &= run.I.isTrueOrMustBeTrue(l.atom);
        for (const GLITERAL& l : w.body.negative()) all &= run.I.value[l.atom] == VALUE_FALSE;
        // Levels are numbered from 1 and words from 0.
        if (all) words[w.level.number() - 1] += (uint32_t)w.weight.number();
    }
    return words;
}

}  // namespace

TEST(ModelGenerator, RandomProgramsAgreeWithTheirAnswerSetsAndUndoExactly) {
    std::mt19937 rng(12345);
    // These totals are compared with minimums at the end, so that the test cannot pass by hardly
    // checking anything.
    int consistentRuns = 0, conflicts = 0, checkedLevels = 0;
    for (int round = 0; round < 700; ++round) {
        const std::string text = withoutDuplicates(randomProgram(rng, 4 + (int)(rng() % 4)));
        Solver run(text, round % 2 == 0);
        const std::string where = text + (round % 2 == 0 ? " [GUS]" : "");
        // Each answer set is a bit mask in which bit i stands for names[i]: 5, binary 101,
        // contains the first and the third atom.
        const std::vector<uint32_t> all = answerSets(run.program);
        const size_t k = run.program.names.size();
        std::vector<uint32_t> atomOf(k);
        for (size_t i = 0; i < k; ++i) atomOf[i] = run.program.atom(run.program.names[i]);
        // The values hold in every answer set that agrees with the choices made.
        struct Choice {
            // bit is already the shifted mask, not the position of the atom.
            uint32_t bit;
            bool isTrue;
        };
        std::vector<Choice> choices;
        std::vector<std::string> trace;
        // Keeps the answer sets that match each choice made so far. Must-be-true counts as in the
        // set, just like true.
        auto agreeing = [&]() {
            std::vector<uint32_t> result;
            for (uint32_t m : all) {
                bool ok = true;
                for (const Choice& c : choices) ok &= ((m & c.bit) != 0) == c.isTrue;
                if (ok) result.push_back(m);
            }
            return result;
        };
        // Each decided value must hold in each agreeing answer set. Undefined atoms claim nothing,
        // and if no set agrees there is nothing to contradict, so a branch without answer sets
        // passes.
        auto expectSound = [&](const std::string& at) {
            for (uint32_t m : agreeing())
                for (size_t i = 0; i < k; ++i) {
                    int32_t v = run.I.value[atomOf[i]];
                    bool in = (m >> i) & 1;
                    if (v == VALUE_FALSE || v == VALUE_MUST_BE_TRUE || isTrueValue(v)) {
                        EXPECT_EQ(in, v != VALUE_FALSE) << at << " " << run.program.names[i];
                    }
                }
        };
        ASSERT_TRUE(run.initialize()) << where;
        ASSERT_TRUE(run.countersAgree()) << where;
        if (!run.generator->computeWellFounded(run.I)) {
            // A conflict without any choice proves that there is no answer set. The converse is
            // not asked for: a consistent fixpoint may still have none.
            EXPECT_TRUE(all.empty()) << where;
            continue;
        }
        ++consistentRuns;
        EXPECT_TRUE(run.countersAgree()) << where;
        expectSound(where);
        expectClosed(run, where);
        EXPECT_EQ(run.I.cost.words, violatedCost(run)) << where;
        // Recording starts only after the initial fixpoint, so the undos below lead back to that
        // state and not behind it.
        run.I.recording = true;
        std::vector<std::vector<int64_t>> saved;
        for (int step = 0; step < 12; ++step) {
            std::vector<uint32_t> open;
            for (size_t i = 0; i < k; ++i)
                if (run.I.value[atomOf[i]] == VALUE_UNDEFINED) open.push_back((uint32_t)i);
            // With no level open, the step has to choose. Otherwise it chooses two times out of
            // three and backtracks the third time, so that new choices also start from states
            // restored by undo.
            if (!open.empty() && (saved.empty() || rng() % 3 != 0)) {
                saved.push_back(snapshot(run));
                uint32_t i = open[rng() % open.size()];
                // True only as the search chooses it: an atom that a rule with a true body can derive.
                int32_t v = (int32_t[]){VALUE_FALSE, VALUE_MUST_BE_TRUE, VALUE_TRUE_BY_CHOICE}[rng() % 3];
                // An atom that is no candidate is made false instead, since choosing it true would
                // break the precondition of that kind of assignment.
                if (v == VALUE_TRUE_BY_CHOICE && !run.generator->isPossiblyTrue(atomOf[i], run.I))
                    v = VALUE_FALSE;
                choices.push_back({1u << i, v != VALUE_FALSE});
                trace.push_back(run.program.names[i] + "=" + std::to_string(v));
                std::string at = where + " after choosing";
                for (const std::string& t : trace) at += " " + t;
                if (run.choose(run.program.names[i], v)) {
                    EXPECT_TRUE(run.countersAgree()) << at;
                    expectSound(at);
                    expectClosed(run, at);
                    EXPECT_EQ(run.I.cost.words, violatedCost(run)) << at;
                    ++checkedLevels;
                    // A successful choice keeps its level open. A conflict does not continue but
                    // runs on to the undo below, which also serves the random backtracking.
                    continue;
                }
                ++conflicts;
                // A conflict is right only if no answer set agrees with all the choices, including
                // the one that has just failed.
                EXPECT_TRUE(agreeing().empty()) << at;
                EXPECT_TRUE(run.generator->propagation.queue.empty());
            } else if (saved.empty()) {
                break;
            }
            run.generator->undoLevel(run.I);
            choices.pop_back();
            trace.pop_back();
            // The state must match the snapshot taken before the choice cell by cell, whether the
            // level ended in a fixpoint or stopped in the middle of a conflict.
            EXPECT_EQ(snapshot(run), saved.back()) << where << " undo at step " << step;
            saved.pop_back();
            EXPECT_TRUE(run.countersAgree()) << where;
        }
        // Unwinds the levels still open after the last step, so that each one opened is checked
        // against its snapshot.
        while (!saved.empty()) {
            run.generator->undoLevel(run.I);
            EXPECT_EQ(snapshot(run), saved.back()) << where;
            saved.pop_back();
        }
        // Ends at the first failing program, to keep the report down to one example.
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(consistentRuns, 400);
    EXPECT_GT(conflicts, 500);
    EXPECT_GT(checkedLevels, 800);
}

namespace {

// A closed fixpoint for #count and #sum, by the interval of each aggregate
// atom's value recomputed here from the interpretation (must-be-true elements
// counting as true): an interval that settles the atom has decided it, and no
// undefined element of an atom that must hold (or must not) would, if true
// or if false, settle the atom against its value.
void expectAggregatesClosed(Solver& run, const std::string& where) {
    for (const auto& [atom, a] : run.program.aggregates) {
        const int32_t v = run.I.value[atom];
        if (a.kind != AGGREGATE_COUNT && a.kind != AGGREGATE_SUM) continue;
        // #count weighs each element 1, whatever its value; #sum uses the value itself.
        auto weight = [&](int32_t value) -> int64_t { return a.kind == AGGREGATE_COUNT ? 1 : value; };
        // lo adds up the elements that are certain, hi all that are not yet false. For a #sum over
        // 2 (true), 3 (undefined) and 4 (false), lo is 2 and hi is 5. This is a true interval only
        // as long as no weight is negative.
        int64_t lo = 0, hi = 0;
        for (const auto& [value, element] : a.elements) {
            if (run.I.isTrueOrMustBeTrue(element)) lo += weight(value);
            if (run.I.value[element] != VALUE_FALSE) hi += weight(value);
        }
        // Bounds that settle the atom have decided it.
        if (a.upper < a.lower || hi < a.lower || a.upper < lo) {
            EXPECT_EQ(v, VALUE_FALSE) << where << " aggregate atom " << atom;
        } else if (a.lower <= lo && hi <= a.upper) {
            EXPECT_TRUE(isTrueValue(v)) << where << " aggregate atom " << atom;
        }
        if (v == VALUE_UNDEFINED) continue;
        const bool mustHold = v != VALUE_FALSE;
        // Tells whether an interval would decide the atom against the value it has: an atom that
        // must hold against certainly false, a false atom against certainly true.
        auto settlesAgainst = [&](int64_t low, int64_t high) {
            const bool certainlyFalse = a.upper < a.lower || high < a.lower || a.upper < low;
            const bool certainlyTrue = a.lower <= low && high <= a.upper;
            return mustHold ? certainlyFalse : certainlyTrue;
        };
        // Once the interval settles the atom, the open elements can no longer change it and
        // nothing is left to infer from them.
        if (settlesAgainst(lo, hi) || (a.lower <= lo && hi <= a.upper)) continue;
        for (const auto& [value, element] : a.elements) {
            if (run.I.value[element] != VALUE_UNDEFINED) continue;
            const int64_t w = weight(value);
            // Making the element true raises lo by its weight, making it false lowers hi. Take the
            // bounds 5 to 10, an atom that must hold, 2 true and 4 undefined: lo is 2 and hi is 6.
            // With 4 false, hi would be 2, below 5, so propagation should already have made 4
            // true.
            EXPECT_FALSE(settlesAgainst(lo + w, hi))
                << where << " element " << element << " of value " << value;
            EXPECT_FALSE(settlesAgainst(lo, hi - w))
                << where << " element " << element << " of value " << value;
        }
    }
}

// The generator's records of the #count and #sum functions at a fixpoint (or
// back at one after an undo), against a recount from the interpretation: the
// bounds are the function's grounded bounds moved by the weights of the
// decided elements, and no element after undefinedTop is undefined.
void expectAggregateStatesRecounted(Solver& run, const std::string& where) {
    const MODELGENERATOR& g = *run.generator;
    for (const auto& [atom, a] : run.program.aggregates) {
        // The records are kept per aggregate function, so the atom first has to be mapped to the
        // index of its function.
        const uint32_t f = (uint32_t)groundAtoms.aggregate(atom).sharedFunction;
        const AggregateState& s = g.aggregates.aggregateStates[f];
        if (!s.counted()) continue;
        const AGGREGATEFUNCTION& F = groundAggregateFunctions[f];
        // Starts from the bounds of the undecided function and moves them inwards: true elements
        // raise lower, false ones reduce upper. With weights 2, 3 and 4 and bounds 0 to 9, making
        // 2 true and 4 false gives 2 to 5.
        int64_t lower = F.lower, upper = F.upper;
        // Stays -1 if no element is undefined; otherwise it is the offset from elementStart, the
        // same measure that undefinedTop uses.
        int32_t lastUndefined = -1;
        for (uint32_t i = s.elementStart; i < s.elementEnd; ++i) {
            const uint32_t e = g.aggregates.aggregateElementAtoms[i];
            const int64_t w = a.kind == AGGREGATE_COUNT ? 1 : g.aggregates.aggregateElementWeights[i];
            if (run.I.isTrueOrMustBeTrue(e)) lower += w;
            if (run.I.value[e] == VALUE_FALSE) upper -= w;
            if (run.I.value[e] == VALUE_UNDEFINED) lastUndefined = (int32_t)(i - s.elementStart);
        }
        EXPECT_EQ(s.lower, lower) << where << " function " << f;
        EXPECT_EQ(s.upper, upper) << where << " function " << f;
        // undefinedTop only has to be an upper limit. With five elements and the last undefined
        // one at offset 2, the values 2, 3 and 4 pass; 1 would hide an open element, and 5 would
        // point past the end.
        EXPECT_GE(s.undefinedTop, lastUndefined) << where << " function " << f;
        EXPECT_LT(s.undefinedTop, (int32_t)(s.elementEnd - s.elementStart)) << where << " function " << f;
    }
}

}  // namespace

// Random choices and undos over aggregate programs: every fixpoint has drawn
// all element inferences of its #count and #sum atoms, also after
// backtracking, and the kept bounds agree with their recount.
TEST(ModelGenerator, AggregateElementInferencesAreClosedAfterChoicesAndUndo) {
    std::mt19937 rng(8086);
    int checked = 0;
    for (int round = 0; round < 600; ++round) {
        const std::string text = withoutDuplicates(randomAggregateProgram(rng));
        Solver run(text);
        if (!run.wellFounded()) continue;
        expectAggregatesClosed(run, text);
        expectAggregateStatesRecounted(run, text);
        run.I.recording = true;
        std::string trace = text;
        int depth = 0;
        for (int step = 0; step < 16; ++step) {
            std::vector<std::string> open;
            for (const std::string& name : run.program.names)
                if (run.value(name) == VALUE_UNDEFINED) open.push_back(name);
            if (!open.empty() && (depth == 0 || rng() % 3 != 0)) {
                const std::string& name = open[rng() % open.size()];
                // True by choice is not drawn here, so no check for candidates is needed as in the
                // test above.
                int32_t v = rng() % 2 ? VALUE_FALSE : VALUE_MUST_BE_TRUE;
                trace += " " + name + "=" + std::to_string(v);
                // Counted before the choice, because a failed choose leaves its level open as
                // well.
                ++depth;
                if (run.choose(name, v)) {
                    expectAggregatesClosed(run, trace);
                    expectAggregateStatesRecounted(run, trace);
                    ++checked;
                    continue;
                }
            } else if (depth == 0) {
                break;
            }
            run.generator->undoLevel(run.I);
            --depth;
            trace += " undo";
            // After an undo the bounds and undefinedTop must fit the restored values at once,
            // since the next choice goes on from them.
            expectAggregateStatesRecounted(run, trace);
        }
        while (depth-- > 0) run.generator->undoLevel(run.I);
        if (::testing::Test::HasFailure()) break;
    }
    // Guards against a generator of programs that rarely gets past the first propagation.
    EXPECT_GT(checked, 1500);
}
