// The satisfiability solver of the model check: decides whether a check program (ground rules and
// constraints whose body literals are all positive) has a model over a selection of atoms.
//
//   SatSolver::solve(rules, constraints, selection, witness)   true when the clauses are
//                                          satisfiable; then the witness (when given) holds 1 for
//                                          every selected atom the model makes true
//   startClauses, addClause,               the same on clauses given one at a time, without a check
//   solveClauses(witness)                  program in between
//
// SatSolver holds the state: clauses as one flat literal array, one state word per clause (its
// length and the sum of its literals not yet false), occurrence lists per literal (and, for the
// look-ahead, the same lists without the satisfied clauses), the assignment stack, two undo trails
// (satisfied clauses, shortened clauses) and per-literal counts of the active clauses at length 2
// and at other lengths, kept by the real assignments and their undo.
// The state is sized for each clause set, so no capacity limits the check program, and every solve
// starts afresh.
// Each model generator owns one solver for its model checks, so two generators (a nested one runs
// inside the callbacks of another) never share solver state. The building blocks are public so
// that the tests can drive them; the model checker gives its clauses one at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/ground.h"

// A list whose capacity the build of a clause set fixes, so that an append tests no bound: the
// assignment stack (one entry per variable), the shortened trail and the unit queue (at most one
// entry per literal of a clause: a literal's variable is assigned at most once on the stack).
template <class T>
class BoundedList {
  public:
    void setCapacity(size_t capacity) {
        data_.resize(capacity + 1);
        size_ = 0;
    }
    void push_back(T x) { data_[size_++] = x; }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T back() const { return data_[size_ - 1]; }
    T operator[](size_t i) const { return data_[i]; }
    const T* begin() const { return data_.data(); }
    const T* end() const { return data_.data() + size_; }
    // For loops that append without branching: the cell after the last entry may be written freely
    // (the capacity holds one more), and the size is set afterwards.
    T* data() { return data_.data(); }
    void setSize(size_t size) { size_ = size; }

  private:
    std::vector<T> data_;
    size_t size_ = 0;
};

class SatSolver {
  public:
    // A literal is 2v + sign: its variable and its sign in one int, the two literals of a variable
    // side by side.
    enum { POSITIVE = 0, NEGATIVE = 1 };

    // A whole run: build, initial propagation, search, witness.
    bool solve(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
               std::span<const uint8_t> selection, std::vector<uint8_t>* witness);

    // Clauses given one at a time, each as its positive and its negative atoms. Variables are the
    // selected atoms in ascending number; clauses are numbered in the order added, except that
    // those added with `last` follow all others.
    void startClauses(std::span<const uint8_t> selection);
    void addClause(std::span<const uint32_t> positive, std::span<const uint32_t> negative, bool last);
    bool solveClauses(std::vector<uint8_t>* witness);
    // A clause given literal by literal, for a caller that filters its atoms as it goes.
    void openClause(bool last) { open_ = last ? &laterLiteral_ : &literal_; }
    void addLiteral(uint32_t atom, bool positive) { open_->push_back(literalOfAtom(atom, positive)); }
    void closeClause() {
        (open_ == &laterLiteral_ ? laterStart_ : clauseStart_).push_back((uint32_t)open_->size());
    }

    // ---- clause store and propagation ----

    // Variables are the selected atoms in ascending number; one clause per rule (head atoms
    // positive, body atoms negated), then one per constraint (body atoms negated). Runs the
    // initial unit propagation: -1 on a conflict there (or an empty clause), 1 otherwise.
    int buildClauses(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
                     std::span<const uint8_t> selection);
    // The rest of the build for clauses given one at a time.
    int finishClauses();
    // Propagates the unit queue with real assignments; -1 on a conflict, else 1 (queue emptied).
    int unitPropagate();
    // Assigns a literal by look-ahead and propagates the unit queue with look-ahead assignments;
    // -1 on a conflict, else the length of the shortened trail. The queue is kept: it records the
    // unrecorded steps to length 1.
    int lookahead(int literal);
    // Undoes a look-ahead down to the marks: queued clauses, stack and shortened trail.
    void undoToMark(size_t stackMark, size_t trailMark);
    // Undoes everything on the stack and both trails.
    void resetAll();

    // ---- search ----

    // Depth-first search with unit propagation, pure literals and chronological backtracking.
    void search();
    // One branching step: 1 a decision was made, 0 no candidate, -1 a conflict.
    int chooseBranchVariable();
    // Flips the last decision; 0 when none is left.
    int backtrack();

    // ---- state read by the tests ----

    int variableCount() const { return n_; }
    int clauseCount() const { return (int)state_.size(); }
    int literalOfAtom(uint32_t atom, bool positive) const {
        return 2 * (atomMap_[atom] - 1) + (positive ? POSITIVE : NEGATIVE);
    }
    int clauseLength(int c) const { return lengthOf(state_[c]) % SATISFIED; }
    bool clauseActive(int c) const { return lengthOf(state_[c]) < SATISFIED; }
    bool isFree(int literal) const { return free_[literal] != 0; }
    size_t stackSize() const { return stack_.size(); }
    size_t shortenedSize() const { return shortened_.size(); }
    bool allActiveSatisfied() const { return satisfied_.size() == (size_t)activeClauses_; }
    // The active clauses holding a literal at length 2 (or at other lengths): as kept up to date,
    // and counted afresh.
    int liveOccurrences(int literal, bool binary) const {
        return binary ? liveBinary_[literal] : liveOther_[literal];
    }
    int recountOccurrences(int literal, bool binary) const;
    // Whether the look-ahead's list of the literal, unless due for a refresh, holds exactly the
    // active clauses of its occurrence list in their order.
    bool activeOccurrencesAgree(int literal) const;
    // At a real state with the unit queue empty: the branching step's counts and the scores of a
    // phase (2 or 3) filled, whether every free literal's weight (or failure) as the look-ahead of
    // its stand-in shares it equals the one its own look-ahead gives, for the literal and for every
    // sharer of that run. The number of weights that came from another literal's look-ahead, or
    // -1 at the first disagreement.
    int sharedWeightsAgree(int phase);

  private:
    static constexpr int SATISFIED = 1 << 30;
    // A clause's state word: its length (plus SATISFIED) in the low half, and in the high half the
    // sum, modulo 2^32, of its literals not yet false, which at length 1 is the one literal left.
    // A shortening subtracts one step, the undo adds it back: the word is length + sum * 2^32 as an
    // integer modulo 2^64, so even a length below 0 reads back exactly.
    static int lengthOf(uint64_t state) { return (int32_t)(uint32_t)state; }
    static int lastLiteral(uint64_t state) { return (int)(uint32_t)(state >> 32); }
    // A trail or queue entry: the clause, and the literal whose falsity shortened it, in the high
    // half; and the step that the shortening subtracted from the clause's state word.
    static uint64_t entryOf(int c, int literal) { return (uint64_t)(uint32_t)literal << 32 | (uint32_t)c; }
    static int clauseOf(uint64_t entry) { return (int)(uint32_t)entry; }
    static uint64_t stepOf(uint64_t entry) { return (entry & ~(uint64_t)UINT32_MAX) + 1; }
    static int literalOf(int v, int sign) { return 2 * v + sign; }
    static int variableOf(int literal) { return literal >> 1; }
    static int complement(int literal) { return literal ^ 1; }
    static int signOf(int literal) { return literal & 1; }
    bool unassigned(int v) const { return free_[literalOf(v, POSITIVE)] != 0; }
    std::span<const int> occurrences(int literal) const {
        return {occurrence_.data() + occurrenceStart_[literal],
                occurrence_.data() + occurrenceStart_[literal + 1]};
    }
    std::span<const int> literals(int c) const {
        return {literal_.data() + clauseStart_[c], literal_.data() + clauseStart_[c + 1]};
    }
    void addProgram(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints);
    int firstFreeLiteral(int c) const;
    void setFree(int v, bool isFree) {
        free_[2 * v] = free_[2 * v + 1] = isFree;
        openScore_[2 * v] = isFree ? literalScore_[2 * v] : 0;
        openScore_[2 * v + 1] = isFree ? literalScore_[2 * v + 1] : 0;
    }

    // Real assignment: shortens the complement's clauses with trail records (with `check`, a
    // clause at length 1 is a conflict: false, the variable left free and off the stack), then
    // pushes the variable and makes its own clauses satisfied.
    bool assignReal(int literal, bool check);
    // Look-ahead shortening of a list of active clauses: the step from 2 to 1 is not recorded (the
    // queue holds it) and nothing is satisfied.
    template <bool CHECK>
    bool shortenLookahead(const int* clause, const int* end, int literal, uint64_t* __restrict state,
                          uint64_t*& queue, uint64_t*& trail);
    void refreshActiveOccurrences(int literal);
    // A literal implied by the branching step (pure literal, failed-literal fix): alternative -1.
    void fix(int literal);
    // Real changes of a clause: shortened by the entry's literal, given that literal back, satisfied,
    // active again; each keeps the live counts.
    void shortenReal(uint64_t entry);
    void lengthenReal(uint64_t entry);
    void moveLiveCounts(int c, int before, int after);
    void satisfy(int c);
    void unsatisfy(int c);
    void changeActive(int c, int delta);
    // Stores the live counts of one sign of v as the branching step's counts; their sum.
    int countOccurrences(int v, int sign) {
        const int literal = literalOf(v, sign);
        const int binary = liveBinary_[literal], other = liveOther_[literal];
        binaryCount_[sign][v] = binary;
        otherCount_[sign][v] = other;
        return binary + other;
    }

    // Examines both values of v; -1 when one failed and v was fixed to the other.
    int examine(int v, int phase);
    int phaseWeight(size_t trailMark, int phase) const;
    // The literal that x makes true through the only active clause holding x's complement, when
    // that clause is binary; -1 otherwise. The look-ahead of x is then the look-ahead of that
    // literal with x's variable assigned besides.
    int impliedPartner(int x);
    // The literal whose look-ahead is run for x in phases 2 and 3: x's implied partner, or x. Lists
    // in sharers_ the literals other than it whose weights the same run gives (x among them when
    // the partner stands in).
    int sharedTest(int x);
    // After a successful look-ahead of `tested`: the phase weights of it and of the sharers, each
    // weighed with the sharer's variable left out, kept for the rest of the round.
    void shareWeights(size_t trailMark, int phase, int tested);
    void fillLiteralScores(int phase);
    int lookaheadBinary(size_t trailMark);
    int testValue(int v, bool positive);

    int n_ = 0;
    std::vector<int> atomMap_;  // per ground atom: 0, or variable number + 1
    // Clauses.
    std::vector<int> literal_;
    std::vector<uint32_t> clauseStart_;
    std::vector<int> laterLiteral_;  // clauses closed with `last`, until the build ends
    std::vector<uint32_t> laterStart_;
    std::vector<int>* open_ = &literal_;  // where the open clause's literals go
    // Per clause: its state word; the length has SATISFIED added once satisfied (lengths change
    // only while active).
    std::vector<uint64_t> state_;
    std::vector<int> occurrence_;
    std::vector<uint32_t> occurrenceStart_;  // per literal
    std::vector<uint32_t> occurrenceFill_;   // the build's next free cell of each list
    // The look-ahead's occurrence lists: per literal, the active clauses of its list in list order,
    // at the same offsets in a pool of the same size. A list is refreshed when a look-ahead first
    // needs it after a clause on it was satisfied or made active again.
    std::vector<int> activeOccurrence_;
    std::vector<uint32_t> activeCount_;
    std::vector<uint8_t> activeStale_;
    int activeClauses_ = 0;
    // Variables.
    std::vector<int> value_, alternative_, satisfiedMark_, shortenedMark_, stamp_;
    std::vector<uint8_t> free_;  // per literal: its variable is unassigned
    std::vector<int> binaryCount_[2], otherCount_[2], weight_[2];
    // Per literal: the active clauses holding it at length 2 and at other lengths, as the real
    // assignments and their undo leave them (a look-ahead is undone before anyone reads them).
    std::vector<int> liveBinary_, liveOther_;
    // Per literal: its share of a phase-2 or phase-3 weight, and the same while its variable is
    // free (0 while assigned), which is what the weights add up. The open scores have one more
    // cell, always 0: the literal that pads a short clause.
    std::vector<int> literalScore_, openScore_;
    // Per clause, four cells: the literals of a clause of at most four, padded with literal 2n;
    // -1 in every cell of a longer one.
    std::vector<int> shortClause_;
    // Lists.
    BoundedList<int> stack_;
    BoundedList<uint64_t> shortened_, unitQueue_;
    std::vector<int> satisfied_, examined_;
    int permanent_ = 0;  // variables the initial propagation assigned
    // Weights given by the look-ahead of another literal (sharedTest), per literal with the round
    // they belong to. A round ends with every real assignment and every change of the literal
    // scores: a weight of the current round is what a look-ahead of the literal would give now.
    std::vector<int> sharedWeight_, sharers_;
    std::vector<uint32_t> sharedRound_;
    uint32_t round_ = 1;
    int generation_ = 0, bestReduction_ = -1, reductionThreshold_ = 0;
};
