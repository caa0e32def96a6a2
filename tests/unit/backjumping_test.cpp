// The reasons of the search's assignments, the level sets of conflicts, and
// the search that returns past choices that took no part in a failure.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <unordered_map>

#include "generator_fixture.h"
#include "random_programs.h"
#include "test_util.h"

namespace {

struct Trial {
    GroundFixture program;
    std::unique_ptr<MODELGENERATOR> generator;
    INTERPRETATION I;
    struct Decision {
        uint32_t atom;
        int32_t value;
    };
    std::vector<Decision> decisions;  // decisions[d - 2]: the choice that opened level d

    explicit Trial(const std::string& text, bool gus = false)
        : program(text), generator(program.generator(gus)), I(groundAtoms.size(), program.levels) {}
    bool start() {
        if (!generator->initialize(I) || !generator->computeWellFounded(I)) return false;
        generator->level = 1;
        I.recording = true;
        return true;
    }
    // A choice on a new level, made as the search makes it, and propagated.
    bool choose(uint32_t a, int32_t v) {
        generator->openLevel(I);
        decisions.push_back({a, v});
        const Reason chosen{REASON_DECISION, 0};
        if (v == VALUE_FALSE)
            generator->assignFalse(a, I, chosen);
        else if (v == VALUE_MUST_BE_TRUE)
            generator->assignMustBeTrue(a, I, chosen);
        else
            generator->assignTrueFromUndefined(a, I, chosen);
        return generator->propagate(I);
    }
    void undo() {
        generator->undoLevel(I);
        decisions.pop_back();
    }
};

// The value of an atom as it was just before `stamp`: the first value, or the
// change of a must-be-true atom to true, when set before it.
int32_t valueBefore(const Trial& run, uint32_t a, uint32_t stamp) {
    const int32_t v = run.I.value[a];
    if (v == VALUE_UNDEFINED || run.generator->backjump.assigned[a].stamp >= stamp) return VALUE_UNDEFINED;
    if (v == VALUE_TRUE && run.generator->backjump.resolved[a].stamp >= stamp) return VALUE_MUST_BE_TRUE;
    return v;
}
bool trueOrMustBeTrue(int32_t v) {
    return v == VALUE_MUST_BE_TRUE || isTrueValue(v);
}

// Whether the rule cannot support `atom` by the values before `stamp`: a
// false positive body atom, a true or must-be-true negative one, or another
// true head atom (also a must-be-true one, and skipping `set`, for an
// unfounded set).
bool blocked(const Trial& run, const GRULE& r, uint32_t atom, uint32_t stamp,
             const std::vector<uint32_t>* set) {
    auto inSet = [&](uint32_t a) { return set && std::find(set->begin(), set->end(), a) != set->end(); };
    for (uint32_t h : r.head) {
        if (h == atom || inSet(h)) continue;
        const int32_t v = valueBefore(run, h, stamp);
        if (set ? trueOrMustBeTrue(v) : isTrueValue(v)) return true;
    }
    for (const GLITERAL& l : r.body) {
        const int32_t v = valueBefore(run, l.atom, stamp);
        if (l.negative ? trueOrMustBeTrue(v) : v == VALUE_FALSE || inSet(l.atom)) return true;
    }
    return false;
}

// Whether aggregate atom A's value is settled by the elements fixed before
// `stamp` (true ones, false ones, or both, as the reason reads), in every
// completion of the others; `flip` names an element taken with the opposite
// of its value.
bool aggregateSettled(const Trial& run, const GroundFixture::FixtureAggregate& A, bool holds, uint32_t stamp,
                      ReasonKind kind, uint32_t flip, bool flipTrue) {
    std::vector<uint32_t> bit(groundAtoms.size(), 0);
    uint32_t fixedTrue = 0, free = 0;
    for (size_t i = 0; i < A.elements.size(); ++i) {
        const uint32_t e = A.elements[i].second, b = 1u << i;
        bit[e] = b;
        const int32_t v = valueBefore(run, e, stamp);
        if (e == flip)
            fixedTrue |= flipTrue ? b : 0;
        else if (trueOrMustBeTrue(v) && kind != REASON_AGGREGATE_UPPER)
            fixedTrue |= b;
        else if (!(v == VALUE_FALSE && kind != REASON_AGGREGATE_LOWER))
            free |= b;
    }
    for (uint32_t m = 0; m < (1u << A.elements.size()); ++m)
        if ((m & ~free) == fixedTrue && aggregateHolds(A, bit, m) != holds) return false;
    return true;
}

// Checks that every assigned atom's reason forces its value from values set before it.
int expectReasonsForce(const Trial& run, const std::string& where) {
    const MODELGENERATOR& g = *run.generator;
    int checked = 0;
    for (uint32_t a = 0; a < run.I.value.size(); ++a) {
        const int32_t v = run.I.value[a];
        if (v == VALUE_UNDEFINED) continue;
        for (const Assignment* slot : {&g.backjump.assigned[a], &g.backjump.resolved[a]}) {
            if (slot == &g.backjump.resolved[a] && v != VALUE_TRUE) break;
            if (slot->stamp == 0) continue;
            const uint32_t s = slot->stamp;
            const bool holds = slot == &g.backjump.resolved[a] || v != VALUE_FALSE;
            const std::string at = where + " atom " + std::to_string(a) + " reason " +
                                   std::to_string(slot->reason.kind) + " value " + std::to_string(v);
            ++checked;
            switch (slot->reason.kind) {
                case REASON_RULE: {
                    // Every other literal of the rule is falsified; a must-be-true
                    // atom turns true once the body is true and it is the rule's.
                    const GRULE& r = (*g.rules)[slot->reason.ref];
                    bool forced = true;
                    for (uint32_t h : r.head)
                        if (h != a) forced &= valueBefore(run, h, s) == VALUE_FALSE;
                    for (const GLITERAL& l : r.body) {
                        if (l.atom == a) continue;
                        const int32_t b = valueBefore(run, l.atom, s);
                        forced &= l.negative ? b == VALUE_FALSE : trueOrMustBeTrue(b);
                    }
                    const bool inHead = std::find(r.head.begin(), r.head.end(), a) != r.head.end();
                    if (slot == &g.backjump.resolved[a]) {
                        bool bodyTrue = true;
                        for (const GLITERAL& l : r.body)
                            bodyTrue &= l.negative ? valueBefore(run, l.atom, s) == VALUE_FALSE
                                                   : isTrueValue(valueBefore(run, l.atom, s));
                        EXPECT_TRUE(inHead && bodyTrue &&
                                    (forced || valueBefore(run, a, s) == VALUE_MUST_BE_TRUE))
                            << at;
                    } else {
                        // A head atom is forced true, a positive body atom false,
                        // a negative one must-be-true.
                        bool negativeBody = false;
                        for (const GLITERAL& l : r.body) negativeBody |= l.atom == a && l.negative;
                        EXPECT_TRUE(forced) << at;
                        EXPECT_EQ(inHead || negativeBody, holds) << at;
                    }
                    break;
                }
                case REASON_CONSTRAINT: {
                    const GCONSTRAINT& c = (*g.constraints)[slot->reason.ref];
                    bool forced = true, named = false;
                    for (const GLITERAL& l : c.body) {
                        if (l.atom == a) {
                            named = true;
                            EXPECT_EQ(holds, l.negative) << at;
                            continue;
                        }
                        const int32_t b = valueBefore(run, l.atom, s);
                        forced &= l.negative ? b == VALUE_FALSE : trueOrMustBeTrue(b);
                    }
                    EXPECT_TRUE(forced && named) << at;
                    break;
                }
                case REASON_SUPPORT: {
                    // Atom ref has no rule left that could support it, or one:
                    // then the atom is true or must-be-true and the value is
                    // that rule's.
                    const uint32_t x = slot->reason.ref;
                    int open = 0;
                    for (const GRULE* r : g.headOccurrences.of(x)) open += !blocked(run, *r, x, s, nullptr);
                    if (x == a)
                        EXPECT_TRUE(open == 0 && !holds) << at;
                    else
                        EXPECT_TRUE(open <= 1 && trueOrMustBeTrue(valueBefore(run, x, s))) << at;
                    break;
                }
                case REASON_UNFOUNDED: {
                    const uint32_t n = g.backjump.reasonPool[slot->reason.ref];
                    const std::vector<uint32_t> set(g.backjump.reasonPool.begin() + slot->reason.ref + 1,
                                                    g.backjump.reasonPool.begin() + slot->reason.ref + 1 + n);
                    EXPECT_TRUE(std::find(set.begin(), set.end(), a) != set.end() && !holds) << at;
                    for (uint32_t u : set)
                        for (const GRULE* r : g.headOccurrences.of(u))
                            EXPECT_TRUE(blocked(run, *r, u, s, &set)) << at;
                    break;
                }
                case REASON_AGGREGATE:
                case REASON_AGGREGATE_LOWER:
                case REASON_AGGREGATE_UPPER: {
                    // The aggregate atom is settled, or an element is: its other
                    // value would settle an aggregate atom of the function
                    // against the value that atom had.
                    std::vector<uint32_t> elements;
                    for (const AGGREGATEELEMENT& e : groundAggregateFunctions[slot->reason.ref].set())
                        elements.push_back(e.atom);
                    std::sort(elements.begin(), elements.end());
                    bool explained = false;
                    for (const auto& [atom, A] : run.program.aggregates) {
                        std::vector<uint32_t> own;
                        for (const auto& e : A.elements) own.push_back(e.second);
                        std::sort(own.begin(), own.end());
                        if (own != elements) continue;
                        if (atom == a) {
                            explained |=
                                aggregateSettled(run, A, holds, s, slot->reason.kind, UINT32_MAX, false);
                        } else {
                            const int32_t av = valueBefore(run, atom, s);
                            if (av != VALUE_UNDEFINED)
                                explained |= aggregateSettled(run, A, av == VALUE_FALSE, s, slot->reason.kind,
                                                              a, !holds);
                        }
                    }
                    EXPECT_TRUE(explained) << at;
                    break;
                }
                case REASON_LEVELS:
                    EXPECT_LE(g.backjump.reasonPool[slot->reason.ref], slot->level) << at;
                    break;
                default:
                    break;
            }
        }
    }
    return checked;
}

// Guessed atoms g0.. (each against its h), atoms p.. derived in positive
// loops among themselves under guessed conditions, and constraints over both:
// unfounded loops and constraints to force with.
std::string loopProgram(std::mt19937& rng) {
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    const int guesses = 2 + pick(3), loops = 3 + pick(4);
    auto guess = [&] { return std::string(pick(2) ? "g" : "h") + std::to_string(pick(guesses)); };
    auto loop = [&] { return "p" + std::to_string(pick(loops)); };
    std::string text;
    for (int i = 0; i < guesses; ++i)
        text += "g" + std::to_string(i) + " :- not h" + std::to_string(i) + ". h" + std::to_string(i) +
                " :- not g" + std::to_string(i) + ". ";
    for (int i = 0, n = loops + pick(2 * loops); i < n; ++i)
        text += loop() + " :- " + (pick(3) ? loop() + ", " : "") + (pick(2) ? "not " : "") + guess() + ". ";
    for (int i = 0, n = 1 + pick(3); i < n; ++i)
        text += ":- " + std::string(pick(2) ? "not " : "") + loop() + ", " + guess() + ". ";
    return text;
}

// Random programs without weak constraints (with them no reasons are kept).
std::string withoutWeakConstraints(std::string text) {
    for (size_t at; (at = text.find(":~")) != std::string::npos;) text.erase(at, text.find(']', at) + 1 - at);
    return text;
}

}  // namespace

// After every propagation of random choices, each value set by propagation
// follows from the values set before it by the reason it names.
TEST(SearchBackjumping, EveryReasonForcesItsValueFromEarlierValues) {
    std::mt19937 rng(2024);
    int checked = 0;
    std::vector<int> kinds(REASON_LEVELS + 1, 0);
    for (int round = 0; round < 1200 && !::testing::Test::HasFailure(); ++round) {
        const int kind = round % 3;
        const bool gus = round % 2 == 0;
        const std::string text =
            withoutWeakConstraints(withoutDuplicates(kind == 0   ? randomAggregateProgram(rng)
                                                     : kind == 1 ? loopProgram(rng)
                                                                 : randomProgram(rng, 5 + (int)(rng() % 5))));
        Trial run(text, gus);
        if (!run.start()) continue;
        std::string trace = text + (gus ? " [GUS]" : "");
        for (int step = 0; step < 12; ++step) {
            std::vector<uint32_t> open;
            for (const std::string& name : run.program.names)
                if (run.I.value[run.program.atom(name)] == VALUE_UNDEFINED)
                    open.push_back(run.program.atom(name));
            if (open.empty()) break;
            const uint32_t a = open[rng() % open.size()];
            const int32_t v = rng() % 3 == 0 ? VALUE_FALSE
                              : rng() % 2    ? VALUE_MUST_BE_TRUE
                                             : VALUE_TRUE_BY_CHOICE;
            trace += " " + std::to_string(a) + "=" + std::to_string(v);
            if (!run.choose(a, v)) {
                run.undo();
                trace += " undo";
                continue;
            }
            checked += expectReasonsForce(run, trace);
            for (uint32_t x = 0; x < run.I.value.size(); ++x)
                if (run.I.value[x] != VALUE_UNDEFINED && run.generator->backjump.assigned[x].stamp != 0)
                    ++kinds[run.generator->backjump.assigned[x].reason.kind];
        }
    }
    EXPECT_GT(checked, 10000);
    for (ReasonKind k : {REASON_DECISION, REASON_RULE, REASON_CONSTRAINT, REASON_SUPPORT, REASON_UNFOUNDED,
                         REASON_AGGREGATE, REASON_AGGREGATE_LOWER, REASON_AGGREGATE_UPPER})
        EXPECT_GT(kinds[k], 20) << "reason kind " << (int)k;
}

// A conflict's levels are levels of choices that lead to it: made again
// alone, in the same order, those choices meet a conflict too. The choices
// take false or true, and in a second pass also must-be-true, whose atoms a
// later level may turn true: a walk that reads a value through the wrong one
// of its two records loses the level of the other. The replay catches a set
// that lacks a level: without the set's highest level below the conflict's
// it often meets no conflict. The replays run after the round's search, each
// on a fresh fixture of the same program: fixtures of one text share their
// ground atoms and aggregate functions, so no two generators over them run
// at once.
TEST(SearchBackjumping, AConflictDependsOnTheChoicesOfItsLevelsAlone) {
    struct Choice {
        std::string atom;
        int32_t value;
    };
    // A conflict met by the round's search: the choices that opened levels
    // 2, 3, ... up to it, the set of its levels and the highest level of the
    // set below the conflict's (0 when there is none).
    struct Conflict {
        std::vector<Choice> choices;
        LevelSet levels;
        uint32_t dropped;
    };
    for (const bool mustBeTrueChoices : {false, true}) {
        std::mt19937 rng(77);
        int conflicts = 0, narrowed = 0, caught = 0;
        for (int round = 0; round < 450 && !::testing::Test::HasFailure(); ++round) {
            const int kind = round % 3;
            const bool gus = round % 2 == 0;
            const std::string text = withoutWeakConstraints(
                withoutDuplicates(kind == 0   ? randomAggregateProgram(rng)
                                  : kind == 1 ? loopProgram(rng)
                                              : randomProgram(rng, 6 + (int)(rng() % 6))));
            std::vector<Conflict> met;
            {
                Trial run(text, gus);
                if (!run.start()) continue;
                const std::vector<std::string> names = run.program.names;
                std::unordered_map<uint32_t, std::string> nameOf;
                for (const std::string& name : names) nameOf[run.program.atom(name)] = name;
                for (int step = 0; step < 14; ++step) {
                    std::vector<std::string> open;
                    for (const std::string& name : names)
                        if (run.I.value[run.program.atom(name)] == VALUE_UNDEFINED) open.push_back(name);
                    if (open.empty()) break;
                    const std::string name = open[rng() % open.size()];
                    const int32_t v = rng() % 2                        ? VALUE_FALSE
                                      : mustBeTrueChoices && rng() % 2 ? VALUE_MUST_BE_TRUE
                                                                       : VALUE_TRUE_BY_CHOICE;
                    if (run.choose(run.program.atom(name), v)) continue;
                    ++conflicts;
                    run.generator->conflictLevels(run.I);
                    const LevelSet& levels = run.generator->backjump.failureLevels;
                    // Only a walk that found every level in says so by allUpTo.
                    EXPECT_TRUE(levels.allUpTo <= 1 || levels.allUpTo == (uint32_t)run.generator->level)
                        << text;
                    for (uint32_t l : levels.above)
                        EXPECT_TRUE(l >= 2 && l <= (uint32_t)run.generator->level) << text;
                    narrowed += levels.above.size() + 1 < run.decisions.size() + 1;
                    uint32_t dropped = 0;
                    for (uint32_t l = 2; l < (uint32_t)run.generator->level; ++l)
                        if (levels.contains(l)) dropped = l;
                    std::vector<Choice> choices;
                    for (const Trial::Decision& d : run.decisions)
                        choices.push_back({nameOf.at(d.atom), d.value});
                    met.push_back({choices, levels, dropped});
                    run.undo();
                }
            }
            // The same program again, with the choices of the set's levels
            // only, leaving out level `skipped`: whether it meets a conflict.
            auto replayFails = [&](const Conflict& c, uint32_t skipped) {
                Trial again(text, gus);
                EXPECT_TRUE(again.start()) << text;
                bool failed = false;
                for (size_t d = 0; d < c.choices.size() && !failed; ++d) {
                    const uint32_t l = (uint32_t)d + 2;
                    if (!c.levels.contains(l) || l == skipped) continue;
                    const uint32_t atom = again.program.atom(c.choices[d].atom);
                    const int32_t now = again.I.value[atom], wanted = c.choices[d].value;
                    if (now == VALUE_UNDEFINED)
                        failed = !again.choose(atom, wanted);
                    else
                        failed = (now == VALUE_FALSE) != (wanted == VALUE_FALSE);
                }
                return failed;
            };
            for (const Conflict& c : met) {
                EXPECT_TRUE(replayFails(c, 0))
                    << text << (mustBeTrueChoices ? " [must-be-true choices]" : "");
                if (c.dropped != 0) caught += !replayFails(c, c.dropped);
            }
        }
        EXPECT_GT(conflicts, mustBeTrueChoices ? 300 : 400);
        EXPECT_GT(narrowed, 150) << conflicts;
        EXPECT_GT(caught, 50) << conflicts;
    }
}

// A conflict's set leaves out the levels of values that its reasons do not
// read: the rule that later made a must-be-true atom true, when only its
// holding is read, and the atoms of an unfounded set that the conflict
// atom's part of it does not reach.
TEST(SearchBackjumping, ConflictSetsLeaveOutValuesTheReasonsDoNotRead) {
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::pair<std::string, int32_t>> choices;  // levels 2, 3, ...; the last conflicts
        std::vector<uint32_t> in, out;
    };
    const std::string guesses =
        "a :- not na. na :- not a. b :- not nb. nb :- not b. "
        "c :- not nc. nc :- not c. d :- not nd. nd :- not d. ";
    const std::vector<Case> cases = {
        // r must be true from the start and becomes true by c at level 2;
        // the constraint reads only that it holds.
        {"holding atom made true later",
         guesses + ":- not r. r :- c. r :- d. y :- b. :- r, b, y.",
         {{"c", VALUE_TRUE_BY_CHOICE}, {"b", VALUE_TRUE_BY_CHOICE}},
         {3},
         {2}},
        // a true leaves p1, p2 and q1, q2 unfounded; the must-be-true p1
        // fails by the part {p1, p2}, which d keeps from q1, so b's level
        // (which stopped q1's own support) is not read.
        {"part of an unfounded set",
         guesses + ":- not p1. p1 :- p2. p2 :- p1. p1 :- not a. p1 :- q1, d. "
                   "q1 :- q2. q2 :- q1. q1 :- not b. q1 :- p1, c.",
         {{"d", VALUE_FALSE}, {"b", VALUE_TRUE_BY_CHOICE}, {"a", VALUE_TRUE_BY_CHOICE}},
         {2, 4},
         {3}},
    };
    for (const Case& c : cases) {
        Trial run(c.program, true);
        ASSERT_TRUE(run.start()) << c.name;
        for (size_t i = 0; i < c.choices.size(); ++i) {
            const uint32_t a = run.program.atom(c.choices[i].first);
            ASSERT_EQ(run.I.value[a], VALUE_UNDEFINED) << c.name << " " << c.choices[i].first;
            const bool last = i + 1 == c.choices.size();
            ASSERT_EQ(run.choose(a, c.choices[i].second), !last) << c.name << " " << c.choices[i].first;
        }
        expectReasonsForce(run, c.name);
        run.generator->conflictLevels(run.I);
        const LevelSet& levels = run.generator->backjump.failureLevels;
        for (uint32_t l : c.in) EXPECT_TRUE(levels.contains(l)) << c.name << " level " << l;
        for (uint32_t l : c.out) EXPECT_FALSE(levels.contains(l)) << c.name << " level " << l;
    }
}

namespace {

std::vector<std::string>* handedOver = nullptr;
GroundFixture* handedFixture = nullptr;
unsigned handOverLimit = 0;

bool keep(MODELGENERATOR* g, const ATOMSTORE*, const INTERPRETATION* model) {
    std::string m;
    for (const std::string& name : handedFixture->names)
        m += model->isTrue(handedFixture->atom(name)) ? '1' : '0';
    if (g->levelCount) m += " cost " + std::to_string(model->cost.words.back());
    handedOver->push_back(m);
    return !handOverLimit || handedOver->size() != handOverLimit;
}

// The answer sets handed over, in order, by one search (choosing by
// look-ahead or by the rule scan, -n as given, a second search for the
// optimal ones as the driver makes it); the choice points in `choices`, and
// whether the search still kept reasons at its end in `keptReasons`.
std::string jumpingSearch(const std::string& text, bool backjumping, bool lookahead, bool gus, unsigned limit,
                          unsigned& choices, bool* keptReasons = nullptr) {
    GroundFixture p(text);
    std::vector<std::string> models;
    handedOver = &models;
    handedFixture = &p;
    handOverLimit = limit;
    const std::vector<unsigned> criteria{0, 2, 4, 15, 37, 7, 8, 9, 10, 11}, kinds(10, 0);
    GeneratorSettings settings = p.settings(gus);
    settings.modelCallback = keep;
    settings.heuristicCriteria = criteria;
    settings.combinationKinds = kinds;
    settings.options.lookahead = lookahead;
    settings.options.tuning.backjumping = backjumping;
    MODELGENERATOR g(settings);
    g.runToOptimum(limit == 1);
    choices = g.choicePoints;
    if (keptReasons) *keptReasons = g.backjump.reasonsKept;
    std::ostringstream out;
    for (const std::string& m : models) out << m << "\n";
    return out.str();
}

}  // namespace

// Returning past choices that took no part in a failure skips no answer set
// and changes no order, under both ways of choosing, with weak constraints,
// -n and all answer sets; it saves choices on some programs.
TEST(SearchBackjumping, KeepsEveryAnswerSetAndTheirOrder) {
    std::mt19937 rng(99);
    unsigned with = 0, without = 0;
    int searches = 0;
    for (int round = 0; round < 120 && !::testing::Test::HasFailure(); ++round) {
        const int kind = round % 4;
        const std::string text = kind == 0
                                     ? randomColouring(rng, 8 + (int)(rng() % 8), 20 + (int)(rng() % 16))
                                 : kind == 1 ? withoutDuplicates(randomAggregateProgram(rng))
                                 : kind == 2 ? withoutDuplicates(loopProgram(rng))
                                             : withoutDuplicates(randomProgram(rng, 8 + (int)(rng() % 10)));
        const bool gus = round % 2 == 0;
        // Every answer set of a colouring would be too many.
        const unsigned limit = std::vector<unsigned>{kind == 0 ? 20u : 0u, 1, 5}[rng() % 3];
        for (bool lookahead : {true, false}) {
            unsigned on = 0, off = 0;
            const std::string jumping = jumpingSearch(text, true, lookahead, gus, limit, on);
            const std::string chronological = jumpingSearch(text, false, lookahead, gus, limit, off);
            ASSERT_EQ(jumping, chronological) << text << (gus ? " [GUS]" : "") << " -n=" << limit;
            with += on;
            without += off;
            ++searches;
        }
    }
    EXPECT_EQ(searches, 240);
    EXPECT_LT(with, without);
}

namespace {

// n queens on an n x n board, one per row, at most one per column and diagonal.
std::string queensProgram(int n) {
    auto q = [](int r, int c) { return "q" + std::to_string(r) + "_" + std::to_string(c); };
    std::string text;
    for (int r = 0; r < n; ++r) {
        std::string row = ":- ";
        for (int c = 0; c < n; ++c) {
            text += q(r, c) + " v n" + q(r, c) + ". ";
            row += (c ? ", n" : "n") + q(r, c);
        }
        text += row + ". ";
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            for (int r2 = r; r2 < n; ++r2)
                for (int c2 = 0; c2 < n; ++c2) {
                    if (r2 == r && c2 <= c) continue;
                    if (r2 == r || c2 == c || r2 - r == c2 - c || r2 - r == c - c2)
                        text += ":- " + q(r, c) + ", " + q(r2, c2) + ". ";
                }
    return text;
}

// p pigeons in h holes (no answer set when p > h), after `free` guesses that
// the look-ahead likes (each side derives many atoms) and that no failure of
// the pigeons depends on.
std::string pigeonsAfterFreeGuesses(int p, int h, int free) {
    auto at = [](int i, int j) { return "p" + std::to_string(i) + "_" + std::to_string(j); };
    std::string text;
    for (int k = 0; k < free; ++k) {
        const std::string y = "y" + std::to_string(k);
        text += y + " v n" + y + ". ";
        for (int m = 0; m < 30; ++m)
            text += "w" + std::to_string(k) + "_" + std::to_string(m) + " :- " + y + ". v" +
                    std::to_string(k) + "_" + std::to_string(m) + " :- n" + y + ". ";
    }
    for (int i = 0; i < p; ++i) {
        std::string somewhere = ":- ";
        for (int j = 0; j < h; ++j) {
            text += at(i, j) + " v n" + at(i, j) + ". ";
            somewhere += (j ? ", n" : "n") + at(i, j);
        }
        text += somewhere + ". ";
        for (int i2 = i + 1; i2 < p; ++i2)
            for (int j = 0; j < h; ++j) text += ":- " + at(i, j) + ", " + at(i2, j) + ". ";
    }
    return text;
}

}  // namespace

// A run stops keeping reasons when the first walks hardly ever leave a
// level out (queens), and keeps them where failures return past unrelated
// choices (the pigeons fail whatever the free guesses before them);
// either way the answer sets and their order are those of the chronological
// search. Each program meets enough failures to end the trial.
TEST(SearchBackjumping, StopsKeepingReasonsOnlyWhereFailuresHoldEveryLevel) {
    struct Case {
        const char* name;
        std::string program;
        unsigned limit;
        bool keepsReasons;
    };
    const std::vector<Case> cases = {
        {"10 queens, all answer sets", queensProgram(10), 0, false},
        {"8 pigeons in 7 holes after free guesses", pigeonsAfterFreeGuesses(8, 7, 3), 0, true},
    };
    for (const Case& c : cases) {
        for (bool lookahead : {true, false}) {
            unsigned on = 0, off = 0;
            bool kept = false;
            const std::string jumping = jumpingSearch(c.program, true, lookahead, false, c.limit, on, &kept);
            const std::string chronological = jumpingSearch(c.program, false, lookahead, false, c.limit, off);
            const std::string where = std::string(c.name) + (lookahead ? " [look-ahead]" : " [rule scan]");
            EXPECT_EQ(jumping, chronological) << where;
            EXPECT_EQ(kept, c.keepsReasons) << where;
            if (c.keepsReasons) {
                EXPECT_LT(on, off) << where;
            }
        }
    }
}
