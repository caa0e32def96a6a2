// The clause store of the satisfiability solver: building the clauses, the two kinds of
// assignment, unit and look-ahead propagation, and undo by trails.
//
// A literal is an int: 2v is variable v made true, 2v + 1 variable v made false. A
// clause's length counts its literals not yet false; an active clause of length 1 waits on the
// unit queue. A satisfied clause keeps its length plus SATISFIED, so one load tells both. Beside the
// length, the clause's state word sums its literals not yet false, so that a clause at length 1
// names its last literal without a walk over its literals. Real assignments record every shortening
// on the shortened trail and every clause they satisfy on the satisfied trail, so a backtrack
// restores exactly what changed; each shortening's entry carries the literal that shortened it, which
// the undo adds back. Look-ahead assignments satisfy nothing and leave the step from length 2 to 1
// unrecorded: the unit queue holds those entries until the undo gives the clauses their length back.
// They walk per-literal lists of the active clauses only, in occurrence order, so they meet the clauses in
// the same order as a walk of the whole lists that passes over the satisfied ones.
#include <cstring>

#include "checker/satsolver.h"

void SatSolver::startClauses(std::span<const uint8_t> selection) {
    atomMap_.assign(selection.size(), 0);
    n_ = 0;
    for (size_t a = 0; a < selection.size(); ++a)
        if (selection[a]) atomMap_[a] = ++n_;
    literal_.clear();
    clauseStart_.assign(1, 0);
    laterLiteral_.clear();
    laterStart_.assign(1, 0);
}

void SatSolver::addClause(std::span<const uint32_t> positive, std::span<const uint32_t> negative, bool last) {
    openClause(last);
    for (uint32_t a : positive) addLiteral(a, true);
    for (uint32_t a : negative) addLiteral(a, false);
    closeClause();
}

int SatSolver::buildClauses(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
                            std::span<const uint8_t> selection) {
    startClauses(selection);
    addProgram(rules, constraints);
    return finishClauses();
}

void SatSolver::addProgram(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints) {
    std::vector<uint32_t> body;
    auto atomsOf = [&](const GCONJUNCTION& conjunction) -> const std::vector<uint32_t>& {
        body.clear();
        for (const GLITERAL& l : conjunction) body.push_back(l.atom);
        return body;
    };
    for (const GRULE& r : rules) addClause(r.head, atomsOf(r.body), false);
    for (const GCONSTRAINT& c : constraints) addClause({}, atomsOf(c.body), false);
}

int SatSolver::finishClauses() {
    const int n = n_;
    for (size_t c = 0; c + 1 < laterStart_.size(); ++c) {
        literal_.insert(literal_.end(), laterLiteral_.begin() + laterStart_[c],
                        laterLiteral_.begin() + laterStart_[c + 1]);
        clauseStart_.push_back((uint32_t)literal_.size());
    }
    const int m = (int)clauseStart_.size() - 1;

    for (int s = 0; s < 2; ++s) {
        binaryCount_[s].assign(n, 0);
        otherCount_[s].assign(n, 0);
        weight_[s].resize(n);
    }
    literalScore_.assign(2 * (size_t)n, 0);
    openScore_.assign(2 * (size_t)n + 1, 0);
    value_.assign(n, 0);
    alternative_.assign(n, -1);
    satisfiedMark_.assign(n, 0);
    shortenedMark_.assign(n, 0);
    stamp_.assign(n, 0);
    free_.assign(2 * (size_t)n, 1);
    state_.resize(m);
    stack_.clear();
    satisfied_.clear();
    shortened_.clear();
    unitQueue_.clear();
    examined_.clear();
    stack_.setCapacity(n);
    satisfied_.reserve(m);
    shortened_.setCapacity(literal_.size());
    unitQueue_.setCapacity(literal_.size());
    examined_.reserve(n);
    permanent_ = 0;
    sharedWeight_.resize(2 * (size_t)n);
    sharedRound_.assign(2 * (size_t)n, 0);
    round_ = 1;

    // One walk over each clause: its state word, its short-clause cells, the occurrence and live
    // counts (the build's binary and ternary counts seed the first branching step); then the
    // occurrence lists in clause order.
    occurrenceStart_.assign(2 * (size_t)n + 1, 0);
    liveBinary_.assign(2 * (size_t)n, 0);
    liveOther_.assign(2 * (size_t)n, 0);
    shortClause_.resize(4 * (size_t)m);
    bool emptyClause = false;
    for (int c = 0; c < m; ++c) {
        const std::span<const int> ls = literals(c);
        const size_t size = ls.size();
        emptyClause |= size == 0;
        if (size == 1) unitQueue_.push_back(entryOf(c, 0));
        int* live = size == 2 ? liveBinary_.data() : liveOther_.data();
        int* cells = shortClause_.data() + 4 * (size_t)c;
        for (size_t i = 0; i < 4; ++i) cells[i] = size > 4 ? -1 : 2 * n;
        uint32_t sum = 0;
        for (size_t i = 0; i < size; ++i) {
            const int l = ls[i];
            sum += (uint32_t)l;
            ++live[l];
            ++occurrenceStart_[l + 1];
            if (size == 2) ++binaryCount_[signOf(l)][variableOf(l)];
            if (size == 3) ++otherCount_[signOf(l)][variableOf(l)];
            if (size <= 4) cells[i] = l;
        }
        state_[c] = ((uint64_t)sum << 32) + size;
    }
    for (size_t l = 0; l < 2 * (size_t)n; ++l) occurrenceStart_[l + 1] += occurrenceStart_[l];
    occurrence_.resize(literal_.size());
    activeOccurrence_.resize(literal_.size());
    activeCount_.resize(2 * (size_t)n);
    activeStale_.assign(2 * (size_t)n, 1);
    occurrenceFill_.assign(occurrenceStart_.begin(), occurrenceStart_.end() - 1);
    for (int c = 0; c < m; ++c)
        for (int l : literals(c)) occurrence_[occurrenceFill_[l]++] = c;

    // A clause without literals cannot be satisfied; no search could make it true.
    if (emptyClause || unitPropagate() < 0) return -1;
    activeClauses_ = 0;
    for (int c = 0; c < m; ++c) activeClauses_ += lengthOf(state_[c]) < SATISFIED;
    return 1;
}

// Walked from the last literal, keeping the latest free one met: no branch on which one is free.
inline int SatSolver::firstFreeLiteral(int c) const {
    const std::span<const int> ls = literals(c);
    int first = -1;
    for (size_t i = ls.size(); i-- > 0;) first = free_[ls[i]] ? ls[i] : first;
    return first;
}

bool SatSolver::assignReal(int literal, bool check) {
    ++round_;
    const int v = variableOf(literal);
    value_[v] = signOf(literal) == POSITIVE;
    alternative_[v] = -1;
    const int other = complement(literal);
    for (int c : occurrences(other)) {
        const int length = lengthOf(state_[c]);
        if (length >= SATISFIED) continue;
        if (length == 1 && check) return false;
        const uint64_t entry = entryOf(c, other);
        if (length == 2) unitQueue_.push_back(entry);
        shortenReal(entry);
        shortened_.push_back(entry);
    }
    setFree(v, false);
    stack_.push_back(v);
    for (int c : occurrences(literal)) {
        if (lengthOf(state_[c]) >= SATISFIED) continue;
        satisfy(c);
        satisfied_.push_back(c);
    }
    return true;
}

void SatSolver::shortenReal(uint64_t entry) {
    const int c = clauseOf(entry), before = lengthOf(state_[c]);
    state_[c] -= stepOf(entry);
    moveLiveCounts(c, before, before - 1);
}

void SatSolver::lengthenReal(uint64_t entry) {
    const int c = clauseOf(entry), before = lengthOf(state_[c]);
    state_[c] += stepOf(entry);
    moveLiveCounts(c, before, before + 1);
}

// A change between length 2 and another length moves the clause's literals from one count to the
// other in one walk.
void SatSolver::moveLiveCounts(int c, int before, int after) {
    if (before >= SATISFIED || (before == 2) == (after == 2)) return;
    const int toBinary = after == 2 ? 1 : -1;
    int* binary = liveBinary_.data();
    int* other = liveOther_.data();
    for (int l : literals(c)) {
        binary[l] += toBinary;
        other[l] -= toBinary;
    }
}

// A clause leaving or joining the active ones: its literals' live counts, and their look-ahead
// lists made stale, in one walk.
void SatSolver::changeActive(int c, int delta) {
    int* counts = lengthOf(state_[c]) == 2 ? liveBinary_.data() : liveOther_.data();
    uint8_t* stale = activeStale_.data();
    for (int l : literals(c)) {
        counts[l] += delta;
        stale[l] = 1;
    }
}

void SatSolver::satisfy(int c) {
    changeActive(c, -1);
    state_[c] += SATISFIED;
}

void SatSolver::unsatisfy(int c) {
    state_[c] -= SATISFIED;
    changeActive(c, 1);
}

// Look-ahead shortening of the clauses on the list of active occurrences of a literal made false;
// with CHECK, a clause at length 1 is a conflict (false, the remaining clauses left as they are).
// The ends of the unit queue and the shortened trail are kept in registers by the caller and
// passed in and out. Each entry is written to both lists and counted in the one it belongs to,
// without a branch on the clause's length: that varies from clause to clause beyond prediction.
template <bool CHECK>
inline bool SatSolver::shortenLookahead(const int* clause, const int* end, int literal,
                                        uint64_t* __restrict state, uint64_t*& queue, uint64_t*& trail) {
    uint64_t* q = queue;
    uint64_t* t = trail;
    const uint64_t literalPart = entryOf(0, literal), step = stepOf(literalPart);
    bool conflict = false;
    for (; clause != end; ++clause) {
        const int c = *clause;
        const uint64_t s = state[c];
        const int l = lengthOf(s);
        if (CHECK && l == 1) {
            conflict = true;
            break;
        }
        state[c] = s - step;
        const uint64_t entry = literalPart | (uint32_t)c;
        *q = entry;
        *t = entry;
        const size_t unit = l == 2;
        q += unit;
        t += unit ^ 1;
    }
    queue = q;
    trail = t;
    return !conflict;
}

// The active clauses of the literal's occurrence list, in list order, into its share of the pool.
// Written without a branch: a satisfied clause's cell is overwritten by the next active one.
void SatSolver::refreshActiveOccurrences(int literal) {
    int* out = activeOccurrence_.data() + occurrenceStart_[literal];
    int* const begin = out;
    const uint64_t* state = state_.data();
    for (int c : occurrences(literal)) {
        *out = c;
        out += lengthOf(state[c]) < SATISFIED;
    }
    activeCount_[literal] = (uint32_t)(out - begin);
    activeStale_[literal] = 0;
}

int SatSolver::unitPropagate() {
    for (size_t i = 0; i < unitQueue_.size(); ++i) {
        const int c = clauseOf(unitQueue_[i]);
        if (lengthOf(state_[c]) >= SATISFIED) continue;
        const int l = firstFreeLiteral(c);
        if (l >= 0 && !assignReal(l, true)) return -1;
    }
    unitQueue_.clear();
    return 1;
}

// The test's literal is pushed first and shortens without a conflict test. A queued clause implies
// its first free literal. Its literals not yet false are all free but true ones, so that is the one
// literal left when the clause is at length 1 and that literal is free; there is none at any other
// length (a queued clause is at length 1 or 0), nor when the clause is satisfied. A unit's variable
// is pushed only after its shortening, so that a conflict leaves it free. Every array is read
// through a local pointer: the stores into states and lists cannot then be taken for stores into
// the solver's own members. The sign of a literal is taken apart without a branch: it is as likely
// one as the other.
int SatSolver::lookahead(int literal) {
    ++generation_;
    uint64_t* __restrict state = state_.data();
    const int* activeOccurrence = activeOccurrence_.data();
    const uint32_t* occurrenceStart = occurrenceStart_.data();
    const uint32_t* activeCount = activeCount_.data();
    const uint8_t* activeStale = activeStale_.data();
    uint8_t* isFree = free_.data();
    int* value = value_.data();
    int* openScore = openScore_.data();
    uint64_t* const queueBegin = unitQueue_.data();
    uint64_t* const trailBegin = shortened_.data();
    uint64_t* queue = queueBegin + unitQueue_.size();
    uint64_t* trail = trailBegin + shortened_.size();
    int* stack = stack_.data() + stack_.size();
    {
        const int v = variableOf(literal), other = complement(literal);
        value[v] = signOf(literal) == POSITIVE;
        isFree[2 * v] = isFree[2 * v + 1] = 0;
        openScore[2 * v] = openScore[2 * v + 1] = 0;
        *stack++ = v;
        if (activeStale[other]) refreshActiveOccurrences(other);
        const int* active = activeOccurrence + occurrenceStart[other];
        shortenLookahead<false>(active, active + activeCount[other], other, state, queue, trail);
    }
    int result = 0;
    for (const uint64_t* next = queueBegin; next != queue; ++next) {
        const uint64_t s = state[clauseOf(*next)];
        if (lengthOf(s) != 1) continue;
        const int l = lastLiteral(s);
        if (!isFree[l]) continue;
        const int v = variableOf(l), other = complement(l);
        value[v] = signOf(l) == POSITIVE;
        if (activeStale[other]) refreshActiveOccurrences(other);
        const int* active = activeOccurrence + occurrenceStart[other];
        if (!shortenLookahead<true>(active, active + activeCount[other], other, state, queue, trail)) {
            result = -1;
            break;
        }
        isFree[2 * v] = isFree[2 * v + 1] = 0;
        openScore[2 * v] = openScore[2 * v + 1] = 0;
        *stack++ = v;
    }
    unitQueue_.setSize(queue - queueBegin);
    shortened_.setSize(trail - trailBegin);
    stack_.setSize(stack - stack_.data());
    return result < 0 ? -1 : (int)shortened_.size();
}

void SatSolver::undoToMark(size_t stackMark, size_t trailMark) {
    uint64_t* __restrict state = state_.data();
    for (uint64_t e : unitQueue_) state[clauseOf(e)] += stepOf(e);
    unitQueue_.clear();
    uint8_t* isFree = free_.data();
    int* openScore = openScore_.data();
    const int* literalScore = literalScore_.data();
    // The stack's end is read once: the byte stores could otherwise be taken for stores into it.
    const int* const stackEnd = stack_.end();
    for (const int* v = stack_.begin() + stackMark; v != stackEnd; ++v) {
        const int positive = literalOf(*v, POSITIVE);
        isFree[positive] = isFree[positive + 1] = 1;
        std::memcpy(openScore + positive, literalScore + positive, 2 * sizeof(int));
    }
    stack_.setSize(stackMark);
    for (const uint64_t* e = shortened_.begin() + trailMark; e != shortened_.end(); ++e)
        state[clauseOf(*e)] += stepOf(*e);
    shortened_.setSize(trailMark);
}

void SatSolver::resetAll() {
    unitQueue_.clear();
    for (int v : stack_) setFree(v, true);
    stack_.clear();
    for (int c : satisfied_) unsatisfy(c);
    satisfied_.clear();
    for (uint64_t e : shortened_) lengthenReal(e);
    shortened_.clear();
}

int SatSolver::recountOccurrences(int literal, bool binary) const {
    int count = 0;
    for (int c : occurrences(literal)) {
        const int length = lengthOf(state_[c]);
        if (length < SATISFIED) count += (length == 2) == binary;
    }
    return count;
}

bool SatSolver::activeOccurrencesAgree(int literal) const {
    if (activeStale_[literal]) return true;
    std::vector<int> active;
    for (int c : occurrences(literal))
        if (lengthOf(state_[c]) < SATISFIED) active.push_back(c);
    const int* kept = activeOccurrence_.data() + occurrenceStart_[literal];
    return std::vector<int>(kept, kept + activeCount_[literal]) == active;
}
