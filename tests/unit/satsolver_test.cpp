// The satisfiability solver of the model check on hand-made clause sets: results and witnesses
// against brute force, the initial propagation, empty clauses, undo after a look-ahead, and clause
// sets beyond any fixed capacity.
#include "checker/satsolver.h"

#include <gtest/gtest.h>

#include <random>

#include "generator_fixture.h"

namespace {

// Whether the atoms set in `model` satisfy every clause of the rules and constraints.
bool satisfies(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
               const std::vector<uint8_t>& model) {
    auto bodyHolds = [&](const GCONJUNCTION& body) {
        for (const GLITERAL& l : body)
            if (!model[l.atom]) return false;
        return true;
    };
    for (const GRULE& r : rules) {
        bool head = false;
        for (uint32_t h : r.head) head |= model[h] != 0;
        if (!head && bodyHolds(r.body)) return false;
    }
    for (const GCONSTRAINT& c : constraints)
        if (bodyHolds(c.body)) return false;
    return true;
}

// The fixture's atoms as the selection.
std::vector<uint8_t> selectionOf(GroundFixture& p) {
    std::vector<uint8_t> selection(groundAtoms.size(), 0);
    for (const std::string& name : p.names) selection[p.atom(name)] = 1;
    return selection;
}

bool bruteForceSatisfiable(GroundFixture& p) {
    const size_t k = p.names.size();
    std::vector<uint8_t> model(groundAtoms.size(), 0);
    for (uint32_t m = 0; m < (1u << k); ++m) {
        for (size_t i = 0; i < k; ++i) model[p.atom(p.names[i])] = (m >> i) & 1;
        if (satisfies(p.rules, p.constraints, model)) return true;
    }
    return false;
}

// Clauses of one to three literals over 4 to 14 atoms, as rules and constraints.
std::string randomClauseSet(std::mt19937& rng) {
    const int atoms = 4 + (int)(rng() % 11);
    const int clauses = atoms * (2 + (int)(rng() % 4)) / 2 + (int)(rng() % 6);
    std::string text;
    for (int i = 0; i < clauses; ++i) {
        const int size = 1 + (rng() % 8 == 0 ? 0 : 1 + (int)(rng() % 2));
        std::vector<std::string> head, body;
        for (int j = 0; j < size; ++j) {
            const std::string atom = "x" + std::to_string(rng() % (unsigned)atoms);
            bool taken = false;
            for (const auto& s : head) taken |= s == atom;
            for (const auto& s : body) taken |= s == atom;
            if (!taken) (rng() % 2 ? head : body).push_back(atom);
        }
        std::string h, b;
        for (const auto& s : head) h += (h.empty() ? "" : " v ") + s;
        for (const auto& s : body) b += (b.empty() ? "" : ", ") + s;
        text += h + (b.empty() ? "" : " :- " + b) + ". ";
    }
    return text;
}

}  // namespace

TEST(SatSolver, HandMadeClauseSets) {
    struct Case {
        const char* name;
        const char* clauses;
        bool satisfiable;
    };
    const Case cases[] = {
        {"a disjunction with one side forbidden", "a v b. :- a.", true},
        {"both sides forbidden", "a v b. :- a. :- b.", false},
        {"contradicting units: the initial propagation fails", "a. :- a.", false},
        {"units that chain into a conflict", "a. b :- a. c :- b. :- c.", false},
        {"satisfied by the initial propagation alone", "a. b :- a. c v b :- a.", true},
        {"needs a decision and a backtrack", "a v b. c v d :- a. :- c. :- d.", true},
        {"three pigeons, two holes",
         "p1 v q1. p2 v q2. p3 v q3. :- p1, p2. :- p1, p3. :- p2, p3. :- q1, q2. :- q1, q3. :- q2, q3.",
         false},
        {"a chain of implications closed by a constraint",
         "a v b. c :- a. d :- c. e :- d. :- e. f :- b. g :- f. :- g.", false},
    };
    for (const Case& c : cases) {
        GroundFixture program(c.clauses);
        const std::vector<uint8_t> selection = selectionOf(program);
        std::vector<uint8_t> witness(groundAtoms.size(), 7);
        const bool result = SatSolver().solve(program.rules, program.constraints, selection, &witness);
        EXPECT_EQ(result, c.satisfiable) << c.name;
        if (result)
            EXPECT_TRUE(satisfies(program.rules, program.constraints, witness)) << c.name;
        else
            EXPECT_EQ(witness, std::vector<uint8_t>(groundAtoms.size(), 7)) << c.name << ": witness written";
    }
}

TEST(SatSolver, TheInitialPropagationDecidesAndPureLiteralsFillTheRest) {
    GroundFixture program("a. b :- a. :- c. c v b.");
    std::vector<uint8_t> selection = selectionOf(program);
    const uint32_t spare = program.atom("spare");  // in no clause: a pure literal
    selection.resize(groundAtoms.size(), 0);
    selection[spare] = 1;
    SatSolver solver;
    std::vector<uint8_t> witness;
    ASSERT_TRUE(solver.solve(program.rules, program.constraints, selection, &witness));
    EXPECT_EQ(witness[program.atom("a")], 1);
    EXPECT_EQ(witness[program.atom("b")], 1);
    EXPECT_EQ(witness[program.atom("c")], 0);
    EXPECT_EQ(witness[spare], 1);
}

// Clauses given one at a time: those added as last follow the others in the order added, so the
// clause store is the one built from the rules and constraints.
TEST(SatSolver, ClausesAddedAsLastFollowTheOthers) {
    GroundFixture program("a v b. :- a, b, c, d. c v d :- b. :- c, d.");
    const std::vector<uint8_t> selection = selectionOf(program);
    auto atoms = [&](std::initializer_list<const char*> names) {
        std::vector<uint32_t> list;
        for (const char* name : names) list.push_back(program.atom(name));
        return list;
    };
    SatSolver pieces;
    pieces.startClauses(selection);
    pieces.addClause(atoms({"a", "b"}), {}, false);
    pieces.addClause({}, atoms({"a", "b", "c", "d"}), true);
    pieces.addClause(atoms({"c", "d"}), atoms({"b"}), false);
    pieces.addClause({}, atoms({"c", "d"}), true);
    ASSERT_EQ(pieces.finishClauses(), 1);
    std::vector<int> lengths;
    for (int c = 0; c < pieces.clauseCount(); ++c) lengths.push_back(pieces.clauseLength(c));
    EXPECT_EQ(lengths, (std::vector<int>{2, 3, 4, 2}));

    SatSolver whole;
    ASSERT_EQ(whole.buildClauses(program.rules, program.constraints, selection), 1);
    for (int c = 0; c < whole.clauseCount(); ++c) EXPECT_EQ(whole.clauseLength(c), lengths[c]) << c;
}

TEST(SatSolver, AClauseWithoutLiteralsIsUnsatisfiable) {
    GroundFixture program("a v b.");
    program.constraints.emplace_back();
    const std::vector<uint8_t> selection = selectionOf(program);
    SatSolver solver;
    EXPECT_EQ(solver.buildClauses(program.rules, program.constraints, selection), -1);
    EXPECT_FALSE(solver.solve(program.rules, program.constraints, selection, nullptr));
}

// Every clause length and state and every free flag are restored by the undo, including the
// clauses whose step from length 2 to 1 only the unit queue remembers, and after a conflict.
TEST(SatSolver, UndoAfterALookAheadRestoresEverything) {
    GroundFixture program("a v b. c v d :- a. e :- a, b. f v g v h :- b. :- c, e. a v h.");
    const std::vector<uint8_t> selection = selectionOf(program);
    SatSolver solver;
    ASSERT_EQ(solver.buildClauses(program.rules, program.constraints, selection), 1);
    auto snapshot = [&] {
        std::vector<int> s;
        for (int c = 0; c < solver.clauseCount(); ++c)
            s.push_back(solver.clauseLength(c) * 2 + solver.clauseActive(c));
        for (int l = 0; l < 2 * solver.variableCount(); ++l) s.push_back(solver.isFree(l));
        return s;
    };
    const std::vector<int> before = snapshot();
    for (const std::string& name : program.names) {
        for (bool positive : {true, false}) {
            const size_t stackMark = solver.stackSize(), trailMark = solver.shortenedSize();
            solver.lookahead(solver.literalOfAtom(program.atom(name), positive));
            solver.undoToMark(stackMark, trailMark);
            EXPECT_EQ(snapshot(), before) << name << (positive ? " true" : " false");
        }
    }
    // "not a" brings "a v b" and "a v h" from 2 to 1 without a trail record.
    const size_t stackMark = solver.stackSize(), trailMark = solver.shortenedSize();
    EXPECT_GE(solver.lookahead(solver.literalOfAtom(program.atom("a"), false)), 0);
    EXPECT_FALSE(solver.isFree(solver.literalOfAtom(program.atom("b"), true)));
    solver.undoToMark(stackMark, trailMark);
    EXPECT_EQ(snapshot(), before);
}

// Random clause sets of two and three literals against brute force: enough variables with binary
// occurrences of both signs for every preselection phase and the binary look-ahead.
TEST(SatSolver, RandomClauseSetsAgreeWithBruteForce) {
    std::mt19937 rng(20261215);
    int satisfiable = 0, unsatisfiable = 0;
    SatSolver solver;  // one solver for every round: each solve starts afresh
    for (int round = 0; round < 300; ++round) {
        const std::string text = randomClauseSet(rng);
        GroundFixture program(text);
        const std::vector<uint8_t> selection = selectionOf(program);
        std::vector<uint8_t> witness;
        const bool result = solver.solve(program.rules, program.constraints, selection, &witness);
        ASSERT_EQ(result, bruteForceSatisfiable(program)) << text;
        if (result) {
            ASSERT_TRUE(satisfies(program.rules, program.constraints, witness)) << text;
        }
        (result ? satisfiable : unsatisfiable)++;
    }
    EXPECT_GT(satisfiable, 60);
    EXPECT_GT(unsatisfiable, 60);
}

// The occurrence counts kept up to date by the real assignments and their undo, and the
// look-ahead's lists of active clauses, agree with a count from the clause states after every
// step of a search driven by hand, conflicts included.
TEST(SatSolver, LiveOccurrenceCountsAgreeWithARecount) {
    std::mt19937 rng(20261216);
    for (int round = 0; round < 200; ++round) {
        const std::string text = randomClauseSet(rng);
        GroundFixture program(text);
        SatSolver solver;
        if (solver.buildClauses(program.rules, program.constraints, selectionOf(program)) < 0) continue;
        auto agree = [&](const char* after) {
            for (int l = 0; l < 2 * solver.variableCount(); ++l) {
                for (bool binary : {true, false})
                    ASSERT_EQ(solver.liveOccurrences(l, binary), solver.recountOccurrences(l, binary))
                        << text << " literal " << l << " after " << after;
                ASSERT_TRUE(solver.activeOccurrencesAgree(l))
                    << text << " literal " << l << " after " << after;
            }
        };
        agree("the build");
        // As the search does, every branching step starts with the unit queue propagated; where the
        // search would stop, the walk backtracks too, to undo as much as it can.
        for (int step = 0; step < 100; ++step) {
            const int result = solver.chooseBranchVariable();
            agree("a branching step");
            bool conflict = result <= 0 || solver.unitPropagate() < 0;
            agree("the propagation");
            while (conflict) {
                if (solver.backtrack() == 0) break;
                agree("a backtrack");
                conflict = solver.unitPropagate() < 0;
                agree("the propagation after a backtrack");
            }
            if (conflict) break;
        }
    }
}

// Pairs of atoms that exclude each other (":- p1, q1."), each atom implied by w, and random
// disjunctions of two or three atoms of the pairs with a few implications between them: w once
// true, the only active clause of "not p1" is the binary one with "not q1", so p1's look-ahead is
// q1's false one with p1 true besides. The shape of the check programs of saturation encodings.
std::string randomPairedClauseSet(std::mt19937& rng) {
    const int pairs = 3 + (int)(rng() % 8);
    auto atom = [&] { return std::string(rng() % 2 ? "p" : "q") + std::to_string(rng() % (unsigned)pairs); };
    std::string text = "w. ";
    for (int i = 0; i < pairs; ++i) {
        const std::string p = "p" + std::to_string(i), q = "q" + std::to_string(i);
        text += ":- " + p + ", " + q + ". " + p + " :- w. " + q + " :- w. ";
    }
    const int clauses = pairs * (1 + (int)(rng() % 5));
    for (int i = 0; i < clauses; ++i) {
        const int size = 2 + (int)(rng() % 2);
        std::string head;
        for (int j = 0; j < size; ++j) head += (j ? " v " : "") + atom();
        text += head + (rng() % 6 == 0 ? " :- " + atom() : "") + ". ";
    }
    return text;
}

// A look-ahead run for one literal gives the weights of the literals it stands in for: each
// agrees with the literal's own look-ahead, in both phases that share, at every step of a search
// driven by hand.
TEST(SatSolver, SharedLookaheadWeightsAgreeWithOwnLookaheads) {
    std::mt19937 rng(20261217);
    int borrowed = 0;
    for (int round = 0; round < 150; ++round) {
        const std::string text = round % 3 ? randomPairedClauseSet(rng) : randomClauseSet(rng);
        GroundFixture program(text);
        SatSolver solver;
        if (solver.buildClauses(program.rules, program.constraints, selectionOf(program)) < 0) continue;
        for (int step = 0; step < 50; ++step) {
            for (int phase : {2, 3}) {
                const int count = solver.sharedWeightsAgree(phase);
                ASSERT_GE(count, 0) << text << " phase " << phase << " step " << step;
                borrowed += count;
            }
            bool conflict = solver.chooseBranchVariable() <= 0 || solver.unitPropagate() < 0;
            while (conflict) {
                if (solver.backtrack() == 0) break;
                conflict = solver.unitPropagate() < 0;
            }
            if (conflict) break;
        }
    }
    EXPECT_GT(borrowed, 200);
}

// More variables and clauses than a solver of fixed capacity (100,000 and 400,000) could hold.
TEST(SatSolver, ClauseSetsBeyondTheOldCapacities) {
    const uint32_t n = 150000;
    std::vector<GRULE> rules;
    rules.reserve(3 * (size_t)n);
    rules.emplace_back();
    rules.back().head = {0};
    auto positive = [](std::initializer_list<uint32_t> atoms) {
        std::vector<GLITERAL> body;
        for (uint32_t a : atoms) body.push_back({a, false});
        return GCONJUNCTION(std::move(body));
    };
    for (uint32_t i = 0; i + 1 < n; ++i) {
        rules.emplace_back(std::vector<uint32_t>{i + 1}, positive({i}));
        rules.emplace_back(std::vector<uint32_t>{i, (i + 2) % n}, positive({(i + 1) % n}));
        rules.emplace_back(std::vector<uint32_t>{(i + 7) % n}, positive({i, (i + 3) % n}));
    }
    ASSERT_GT(rules.size(), 400000u);
    const std::vector<uint8_t> selection(n, 1);
    std::vector<GCONSTRAINT> constraints;
    std::vector<uint8_t> witness;
    ASSERT_TRUE(SatSolver().solve(rules, constraints, selection, &witness));
    EXPECT_EQ(witness, std::vector<uint8_t>(n, 1));
    constraints.emplace_back();
    constraints.back().body = positive({n - 1});
    EXPECT_FALSE(SatSolver().solve(rules, constraints, selection, &witness));
}
