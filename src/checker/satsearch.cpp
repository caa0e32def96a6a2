// The search of the satisfiability solver: depth-first over truth assignments with unit
// propagation, the pure-literal rule and chronological backtracking; the branching variable comes
// from a unit-propagation look-ahead in the manner of the Satz solver.
//
// Basic idea of one branching step:
//  - A first pass refreshes every free variable's occurrence counts, makes a variable that occurs
//    with one sign only true or false at once (pure literal) and examines the variables with
//    binary occurrences of both signs (phase 1).
//  - With fewer than 10 examined, phase 2 examines the variables with some binary occurrence of
//    both signs and more than one of one; with fewer than 10 still, phase 3 examines every free one.
//  - Examining propagates each value by look-ahead and weighs the outcome; a value that conflicts
//    fixes the opposite value at once. In phases 2 and 3 one look-ahead weighs every literal that
//    implies its literal through the only clause left on the complement (sharedTest), so such a
//    literal's own run is saved until the next real assignment. The examined variable with the largest
//    w(x) * w(not x) * 1024 + w(x) + w(not x) + 1 is decided, true first.
// Invariant: every decision on the stack carries the trail lengths from before it, so a backtrack
// restores the clause states and lengths exactly and tries the other value.
#include <cstdint>

#include "checker/satsolver.h"

namespace {

constexpr size_t ENOUGH_EXAMINED = 10;

}  // namespace

bool SatSolver::solve(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
                      std::span<const uint8_t> selection, std::vector<uint8_t>* witness) {
    startClauses(selection);
    addProgram(rules, constraints);
    return solveClauses(witness);
}

bool SatSolver::solveClauses(std::vector<uint8_t>* witness) {
    bool satisfiable = false;
    if (finishClauses() > 0) {
        // What the initial propagation assigned stays: no backtrack may undo it.
        permanent_ = (int)stack_.size();
        stack_.clear();
        satisfied_.clear();
        shortened_.clear();
        reductionThreshold_ = n_ / 6;
        search();
        satisfiable = allActiveSatisfied();
    }
    if (satisfiable && witness) {
        witness->assign(atomMap_.size(), 0);
        for (size_t a = 0; a < atomMap_.size(); ++a)
            if (atomMap_[a] && value_[atomMap_[a] - 1] == 1) (*witness)[a] = 1;
    }
    return satisfiable;
}

void SatSolver::search() {
    resetAll();
    stamp_.assign(n_, 0);
    generation_ = 0;
    enum { PROPAGATE, STACK_TEST, SATISFIED_TEST, CHOOSE, CONFLICT } step = CHOOSE;
    while (true) {
        switch (step) {
            case PROPAGATE:
                step = unitPropagate() < 0 ? CONFLICT : STACK_TEST;
                break;
            case STACK_TEST:
                if (stack_.empty()) return;
                step = SATISFIED_TEST;
                break;
            case SATISFIED_TEST:
                if (allActiveSatisfied()) return;
                step = unitQueue_.empty() ? CHOOSE : PROPAGATE;
                break;
            case CHOOSE: {
                const int result = chooseBranchVariable();
                if (result >= 0) {
                    // Every variable assigned and a clause still open: that clause is false.
                    const bool exhausted = (int)stack_.size() + permanent_ == n_;
                    step = result == 0 && exhausted && unitQueue_.empty() && !allActiveSatisfied()
                               ? CONFLICT
                               : PROPAGATE;
                } else {
                    backtrack();
                    step = unitPropagate() < 0 ? CONFLICT : STACK_TEST;
                }
                break;
            }
            case CONFLICT:
                if (backtrack() == 0) return;
                step = SATISFIED_TEST;
                break;
        }
    }
}

void SatSolver::fix(int literal) {
    assignReal(literal, false);
}

int SatSolver::chooseBranchVariable() {
    examined_.clear();
    bestReduction_ = -1;
    for (int v = 0; v < n_; ++v) {
        if (!unassigned(v)) continue;
        weight_[POSITIVE][v] = weight_[NEGATIVE][v] = 0;
        if (countOccurrences(v, NEGATIVE) == 0) {
            fix(literalOf(v, POSITIVE));
            continue;
        }
        if (countOccurrences(v, POSITIVE) == 0) {
            fix(literalOf(v, NEGATIVE));
            continue;
        }
        const int positive = binaryCount_[POSITIVE][v], negative = binaryCount_[NEGATIVE][v];
        if (positive > 0 && negative > 0 && positive + negative > 3 && examine(v, 1) < 0 &&
            unitPropagate() < 0)
            return -1;
    }
    if (examined_.size() < ENOUGH_EXAMINED) {
        examined_.clear();
        fillLiteralScores(2);
        for (int v = 0; v < n_; ++v) {
            if (!unassigned(v)) continue;
            const int positive = binaryCount_[POSITIVE][v], negative = binaryCount_[NEGATIVE][v];
            if (positive > 0 && negative > 0 && (positive > 1 || negative > 1) && examine(v, 2) < 0 &&
                unitPropagate() < 0)
                return -1;
        }
    }
    if (examined_.size() < ENOUGH_EXAMINED) {
        examined_.clear();
        fillLiteralScores(3);
        for (int v = 0; v < n_; ++v)
            if (unassigned(v) && examine(v, 3) < 0 && unitPropagate() < 0) return -1;
    }

    int chosen = -1;
    int64_t best = 0;
    for (int v : examined_) {
        if (!unassigned(v)) continue;
        const int64_t p = weight_[POSITIVE][v], q = weight_[NEGATIVE][v];
        const int64_t score = q * p * 1024 + p + q + 1;
        if (chosen < 0 || score > best) chosen = v, best = score;
    }
    if (chosen < 0) return 0;
    satisfiedMark_[chosen] = (int)satisfied_.size();
    shortenedMark_[chosen] = (int)shortened_.size();
    assignReal(literalOf(chosen, POSITIVE), false);
    alternative_[chosen] = 0;
    return 1;
}

int SatSolver::examine(int v, int phase) {
    const size_t stackMark = stack_.size(), trailMark = shortened_.size();
    for (int sign = POSITIVE; sign <= NEGATIVE; ++sign) {
        const int literal = literalOf(v, sign);
        if (phase > 1 && sharedRound_[literal] == round_) {
            weight_[sign][v] = sharedWeight_[literal];
            continue;
        }
        const int tested = phase > 1 ? sharedTest(literal) : literal;
        bool failed = lookahead(tested) < 0;
        if (!failed) {
            if (phase == 1) {
                weight_[sign][v] = phaseWeight(trailMark, phase);
                const int reduction = (int)(shortened_.size() - trailMark);
                if (reduction > reductionThreshold_ && reduction > bestReduction_) {
                    bestReduction_ = reduction;
                    failed = lookaheadBinary(trailMark) < 0;
                }
            } else {
                shareWeights(trailMark, phase, tested);
                weight_[sign][v] = sharedWeight_[literal];
            }
        }
        undoToMark(stackMark, trailMark);
        if (failed) {
            fix(complement(literal));
            return -1;
        }
    }
    examined_.push_back(v);
    return 1;
}

// Phase 1 weighs a value by how many clauses it shortened; phases 2 and 3 by the binary
// occurrences of the complements of the free literals in the clauses it brought down to length 2.
// A clause of at most four literals is summed in four cells without a loop.
int SatSolver::phaseWeight(size_t trailMark, int phase) const {
    if (phase == 1) return (int)(shortened_.size() - trailMark);
    const int* score = openScore_.data();
    const uint64_t* state = state_.data();
    const int* shortClause = shortClause_.data();
    int sum = 0;
    for (const uint64_t* e = shortened_.begin() + trailMark; e != shortened_.end(); ++e) {
        const int c = clauseOf(*e);
        if (lengthOf(state[c]) != 2) continue;
        const int* cells = shortClause + 4 * (size_t)c;
        if (cells[0] >= 0) {
            sum += score[cells[0]] + score[cells[1]] + score[cells[2]] + score[cells[3]];
        } else {
            for (int l : literals(c)) sum += score[l];
        }
    }
    return sum;
}

// A literal x whose complement is left in one active clause, a binary one with m, makes m true at
// once and nothing else, so its look-ahead meets the clauses of m's look-ahead in the same order:
// the same conflict, the same trail, and weights that differ only by the scores of x's variable
// (assigned in x's look-ahead; in m's, x can only be implied true and never false). One run of
// m's look-ahead thus weighs m and every literal whose implied partner m is, each with its own
// variable's scores left out. Those literals are found before the run, on the binary clauses of
// m's active list.
int SatSolver::impliedPartner(int x) {
    const int other = complement(x);
    if (activeStale_[other]) refreshActiveOccurrences(other);
    if (activeCount_[other] != 1) return -1;
    const uint64_t s = state_[activeOccurrence_[occurrenceStart_[other]]];
    return lengthOf(s) == 2 ? lastLiteral(s) - other : -1;
}

int SatSolver::sharedTest(int x) {
    sharers_.clear();
    const int partner = impliedPartner(x);
    const int tested = partner >= 0 ? partner : x;
    if (partner >= 0) sharers_.push_back(x);
    if (liveBinary_[tested] == 0) return tested;
    if (activeStale_[tested]) refreshActiveOccurrences(tested);
    const int* active = activeOccurrence_.data() + occurrenceStart_[tested];
    for (const int* c = active; c != active + activeCount_[tested]; ++c) {
        const uint64_t s = state_[*c];
        if (lengthOf(s) != 2) continue;
        const int sharer = complement(lastLiteral(s) - tested);
        if (sharer != x && variableOf(sharer) != variableOf(tested) && impliedPartner(sharer) == tested)
            sharers_.push_back(sharer);
    }
    return tested;
}

void SatSolver::shareWeights(size_t trailMark, int phase, int tested) {
    sharedWeight_[tested] = phaseWeight(trailMark, phase);
    sharedRound_[tested] = round_;
    for (int sharer : sharers_) {
        int* score = openScore_.data() + 2 * (size_t)variableOf(sharer);
        const int positive = score[0], negative = score[1];
        score[0] = score[1] = 0;
        sharedWeight_[sharer] = phaseWeight(trailMark, phase);
        sharedRound_[sharer] = round_;
        score[0] = positive;
        score[1] = negative;
    }
}

int SatSolver::sharedWeightsAgree(int phase) {
    for (int v = 0; v < n_; ++v) {
        if (!unassigned(v)) continue;
        countOccurrences(v, POSITIVE);
        countOccurrences(v, NEGATIVE);
    }
    fillLiteralScores(phase);
    const size_t stackMark = stack_.size(), trailMark = shortened_.size();
    auto ownWeight = [&](int literal) {
        const int weight = lookahead(literal) < 0 ? -1 : phaseWeight(trailMark, phase);
        undoToMark(stackMark, trailMark);
        return weight;
    };
    int borrowed = 0;
    for (int x = 0; x < 2 * n_; ++x) {
        if (!free_[x]) continue;
        const int tested = sharedTest(x);
        const bool failed = lookahead(tested) < 0;
        if (!failed) shareWeights(trailMark, phase, tested);
        undoToMark(stackMark, trailMark);
        const std::vector<int> sharers = sharers_;
        if (failed) {
            if (ownWeight(x) != -1) return -1;
            continue;
        }
        if (ownWeight(tested) != sharedWeight_[tested]) return -1;
        for (int sharer : sharers) {
            if (ownWeight(sharer) != sharedWeight_[sharer]) return -1;
            ++borrowed;
        }
    }
    return borrowed;
}

// Through phases 2 and 3 the counts stay as the first pass of the branching step left them, so
// each literal's share of a phase weight is fixed for the phase. Only free variables are filled:
// an assigned one's shares are read again only after it is freed, and by then a later fill has
// refreshed them.
void SatSolver::fillLiteralScores(int phase) {
    ++round_;
    const int n = n_;
    for (int v = 0; v < n; ++v) {
        if (!unassigned(v)) continue;
        const int ofPositive =
            phase == 2 ? binaryCount_[NEGATIVE][v] : 5 * binaryCount_[NEGATIVE][v] + otherCount_[NEGATIVE][v];
        const int ofNegative =
            phase == 2 ? binaryCount_[POSITIVE][v] : 5 * binaryCount_[POSITIVE][v] + otherCount_[POSITIVE][v];
        literalScore_[literalOf(v, POSITIVE)] = openScore_[literalOf(v, POSITIVE)] = ofPositive;
        literalScore_[literalOf(v, NEGATIVE)] = openScore_[literalOf(v, NEGATIVE)] = ofNegative;
    }
}

// Second-level look-ahead: every free variable of a clause the test brought down to length 2 is
// tested once per generation with the value that clause needs; a variable both of whose values
// fail proves the enclosing test's value wrong.
int SatSolver::lookaheadBinary(size_t trailMark) {
    for (size_t i = trailMark; i < shortened_.size(); ++i) {
        const int c = clauseOf(shortened_[i]);
        if (lengthOf(state_[c]) != 2) continue;
        for (int l : literals(c)) {
            const int u = variableOf(l);
            if (!free_[l] || stamp_[u] >= generation_) continue;
            stamp_[u] = generation_;
            const bool positive = signOf(l) == POSITIVE;
            if (binaryCount_[positive ? NEGATIVE : POSITIVE][u] == 0) continue;
            if (testValue(u, positive) < 0) {
                bestReduction_ = -1;
                return -1;
            }
        }
    }
    return 1;
}

// Tests one value of v inside a look-ahead; on a conflict the other value is left assigned (the
// enclosing undo removes it) and must propagate too.
int SatSolver::testValue(int v, bool positive) {
    const size_t stackMark = stack_.size(), trailMark = shortened_.size();
    const int literal = literalOf(v, positive ? POSITIVE : NEGATIVE);
    const int result = lookahead(literal);
    undoToMark(stackMark, trailMark);
    if (result >= 0) {
        --generation_;
        return 1;
    }
    return lookahead(complement(literal)) < 0 ? -1 : 1;
}

int SatSolver::backtrack() {
    unitQueue_.clear();
    while (!stack_.empty()) {
        const int v = stack_.back();
        stack_.pop_back();
        if (alternative_[v] == -1) {
            setFree(v, true);
            continue;
        }
        while (satisfied_.size() > (size_t)satisfiedMark_[v]) {
            unsatisfy(satisfied_.back());
            satisfied_.pop_back();
        }
        while (shortened_.size() > (size_t)shortenedMark_[v]) {
            lengthenReal(shortened_.back());
            shortened_.pop_back();
        }
        assignReal(literalOf(v, alternative_[v] == 1 ? POSITIVE : NEGATIVE), false);
        return 1;
    }
    return 0;
}
