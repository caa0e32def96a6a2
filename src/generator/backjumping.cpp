// Reasons and level sets: what lets a failed branch return past the choices
// that took no part in its failure.
//
// Basic idea:
//  - Every assignment of the search records, in flat arrays indexed by atom,
//    its position on the value trail (its stamp), its decision level and its
//    reason: the choice or look-ahead assumption that opened the level, the
//    rule, constraint, aggregate function or unfounded set that forced it, or
//    a level set stored in the reason pool. A must-be-true atom that becomes
//    true keeps a second record for that change.
//  - A conflict names what failed. Its level set is read by walking reasons
//    back from there: an atom's reasons are followed only for values set
//    before the assignment being explained, a choice adds its level, a stored
//    level set its levels, and a reason that cannot be narrowed (the default,
//    the cost bound, a rejected candidate) every level up to its own.
//  - The search returns from a failed branch at once when the branch's own
//    level is not in the set; otherwise the complement of the branch is
//    asserted with the set, without that level, as its reason. A failed
//    look-ahead likewise gives its complement the set of its propagation.
#include <algorithm>

#include "generator/modelgenerator.h"

bool LevelSet::contains(uint32_t level) const {
    return level <= allUpTo || std::binary_search(above.begin(), above.end(), level);
}

void LevelSet::dropFrom(uint32_t level) {
    allUpTo = std::min(allUpTo, level - 1);
    while (!above.empty() && above.back() >= level) above.pop_back();
}

void MODELGENERATOR::resetReasons() {
    backjump.reasonsKept = options.tuning.backjumping && weakConstraints && weakConstraints->empty();
    backjump.trialWalks = backjump.trialNarrowed = 0;
    const uint32_t atoms = groundAtoms.size();
    backjump.assigned.assign(atoms, Assignment{});
    backjump.resolved.assign(atoms, Assignment{});
    backjump.reasonVisited.assign(atoms, 0);
    backjump.unfoundedMember.assign(atoms, 0);
    backjump.explainedBy.assign(atoms, 0);
    backjump.explainedAtoms.clear();
    backjump.visitedAtoms.clear();
    backjump.pendingReasons.clear();
    backjump.reasonPool.clear();
    backjump.reasonPoolMarks.assign(2, 0);
    backjump.lookaheadReasons.clear();
    backjump.lookaheadReasonHead = 0;
    backjump.failureLevels.setAll(0);
    noteConflict({});
}

Reason MODELGENERATOR::storeLevels(const LevelSet& levels) {
    if (levels.above.empty() && levels.allUpTo == (uint32_t)level) return {REASON_ALL, 0};
    const uint32_t entry = (uint32_t)backjump.reasonPool.size();
    backjump.reasonPool.push_back(levels.allUpTo);
    backjump.reasonPool.push_back((uint32_t)levels.above.size());
    backjump.reasonPool.insert(backjump.reasonPool.end(), levels.above.begin(), levels.above.end());
    return {REASON_LEVELS, entry};
}

Reason MODELGENERATOR::storeUnfoundedSet(std::span<const uint32_t> atoms, const INTERPRETATION& I) {
    if (!I.recording || !backjump.reasonsKept) return {REASON_ALL, 0};
    const uint32_t entry = (uint32_t)backjump.reasonPool.size();
    backjump.reasonPool.push_back((uint32_t)atoms.size());
    backjump.reasonPool.insert(backjump.reasonPool.end(), atoms.begin(), atoms.end());
    return {REASON_UNFOUNDED, entry};
}

namespace {

constexpr uint32_t NO_ATOM = MODELGENERATOR::NO_ATOM;

// The walk behind conflictLevels over the generator's reasons and the
// interpretation whose values they explain; its state is the backjumping's.
class ReasonWalk {
  public:
    ReasonWalk(MODELGENERATOR& g, const INTERPRETATION& I) : backjump(g.backjump), g(g), I(I) {}
    // The levels that `why`, explaining a value set at `stamp` on `atLevel`
    // (skipping `except`), reaches.
    void walkReason(Reason why, uint32_t stamp, uint32_t atLevel, uint32_t except);
    // Queues the reasons of the value of `atom` that were set before `stamp`
    // and that the read needs.
    void visitAtom(uint32_t atom, uint32_t stamp, AtomRead read);

  private:
    // Whether the assignment at `stamp` is the one that made `atom` true.
    bool madeTrue(uint32_t atom, uint32_t stamp) const;
    // Of the rule's literals that keep it from supporting `atom` before
    // `stamp`, visits the one of the lowest level; with an unfounded mark,
    // of those that keep it from supporting the part of an unfounded set so marked.
    void visitSupportBlocker(const GRULE& rule, uint32_t atom, uint32_t stamp, uint32_t unfoundedMark);
    // Walks the part of unfounded set `entry` (a reason-pool entry) that
    // holds `atom` false (or, for no atom of the set, the whole set).
    void walkUnfoundedPart(uint32_t entry, uint32_t stamp, uint32_t atom);

    BackjumpState& backjump;
    const MODELGENERATOR& g;
    const INTERPRETATION& I;
};

}  // namespace

void ReasonWalk::visitAtom(uint32_t atom, uint32_t stamp, AtomRead read) {
    const int32_t v = I.value[atom];
    if (v == VALUE_UNDEFINED) return;
    uint8_t& visited = backjump.reasonVisited[atom];
    if (visited == 0) backjump.visitedAtoms.push_back(atom);
    const Assignment& first = backjump.assigned[atom];
    if (!(visited & 1) && first.stamp != 0 && first.stamp < stamp && first.level > backjump.walkAllUpTo) {
        visited |= 1;
        // An atom of an unfounded set whose part that was walked holds it has nothing more to walk.
        if (first.reason.kind == REASON_UNFOUNDED && backjump.explainedBy[atom] == first.reason.ref + 1)
            return;
        backjump.pendingReasons.push_back({first.reason, first.stamp, first.level, atom});
    }
    if (v != VALUE_TRUE || read == READ_HOLDS) return;
    const Assignment& second = backjump.resolved[atom];
    if (!(visited & 2) && second.stamp != 0 && second.stamp < stamp && second.level > backjump.walkAllUpTo) {
        visited |= 2;
        backjump.pendingReasons.push_back({second.reason, second.stamp, second.level, atom});
    }
}

// A rule stops supporting an atom when its body is false (a positive body
// atom false, a negative one true or must-be-true) or another head atom is
// true; for a part of an unfounded set (the atoms marked `unfoundedMark` in
// explainedBy), when a head atom outside the part is true or must-be-true,
// and positive body atoms of the part do not count. Any one of these
// explains it; the one of the lowest level narrows the set most.
void ReasonWalk::visitSupportBlocker(const GRULE& r, uint32_t atom, uint32_t stamp, uint32_t unfoundedMark) {
    const bool mustBeTrueHeadsBlock = unfoundedMark != 0;
    auto inPart = [&](uint32_t a) {
        return mustBeTrueHeadsBlock && backjump.explainedBy[a] == unfoundedMark;
    };
    uint32_t best = NO_ATOM, bestLevel = UINT32_MAX;
    AtomRead bestRead = READ_HOLDS;
    // The level of the value `atom` has had since before `stamp`, if it has one that blocks.
    auto consider = [&](uint32_t b, bool blocks, const Assignment& when, AtomRead read = READ_HOLDS) {
        if (!blocks || when.stamp >= stamp) return false;
        // Set by the initial propagation or on a level already in: nothing to walk.
        if (when.stamp == 0 || when.level <= backjump.walkAllUpTo) return true;
        if (when.level < bestLevel) {
            best = b;
            bestLevel = when.level;
            bestRead = read;
        }
        return false;
    };
    for (uint32_t h : r.head) {
        if (h == atom || inPart(h)) continue;
        const int32_t v = I.value[h];
        if (mustBeTrueHeadsBlock) {
            if (consider(h, I.isTrueOrMustBeTrue(h), backjump.assigned[h])) return;
        } else if (consider(h, isTrueValue(v), v == VALUE_TRUE ? backjump.resolved[h] : backjump.assigned[h],
                            READ_TRUE)) {
            return;
        }
    }
    for (const GLITERAL& l : r.body.positive()) {
        if (inPart(l.atom)) continue;
        if (consider(l.atom, I.value[l.atom] == VALUE_FALSE, backjump.assigned[l.atom])) return;
    }
    for (const GLITERAL& l : r.body.negative())
        if (consider(l.atom, I.isTrueOrMustBeTrue(l.atom), backjump.assigned[l.atom])) return;
    if (best != NO_ATOM) visitAtom(best, stamp, bestRead);
}

bool ReasonWalk::madeTrue(uint32_t atom, uint32_t stamp) const {
    if (atom == NO_ATOM) return false;
    const int32_t v = I.value[atom];
    return (v == VALUE_TRUE && backjump.resolved[atom].stamp == stamp) ||
           (v == VALUE_TRUE_BY_CHOICE && backjump.assigned[atom].stamp == stamp);
}

void ReasonWalk::walkReason(Reason why, uint32_t stamp, uint32_t atLevel, uint32_t except) {
    auto markLevel = [&](uint32_t l) {
        if (l <= backjump.walkAllUpTo) return;
        if (backjump.levelMarked.size() <= l) backjump.levelMarked.resize(l + 1, 0);
        if (!backjump.levelMarked[l]) {
            backjump.levelMarked[l] = 1;
            backjump.markedLevels.push_back(l);
            backjump.markedAbove += l <= backjump.walkComplete;
        }
    };
    auto allUpTo = [&](uint32_t l) {
        if (l <= backjump.walkAllUpTo) return;
        backjump.walkAllUpTo = l;
        backjump.markedAbove = 0;
        for (uint32_t m : backjump.markedLevels) backjump.markedAbove += m > l && m <= backjump.walkComplete;
    };
    auto visitLiterals = [&](const GCONJUNCTION& body, AtomRead read) {
        for (const GLITERAL& l : body)
            if (l.atom != except) visitAtom(l.atom, stamp, read);
    };
    switch (why.kind) {
        case REASON_NONE:
            return;
        case REASON_ALL:
            allUpTo(atLevel);
            return;
        case REASON_DECISION:
            markLevel(atLevel);
            return;
        case REASON_LEVELS: {
            allUpTo(backjump.reasonPool[why.ref]);
            const uint32_t n = backjump.reasonPool[why.ref + 1];
            for (uint32_t i = 0; i < n; ++i) markLevel(backjump.reasonPool[why.ref + 2 + i]);
            return;
        }
        case REASON_RULE: {
            // Only a head atom made true needs its positive body atoms true;
            // every other inference of the rule reads them as true or
            // must-be-true. Its other head atoms and negative body atoms are false.
            const GRULE& r = (*g.rules)[why.ref];
            for (uint32_t h : r.head)
                if (h != except) visitAtom(h, stamp, READ_HOLDS);
            visitLiterals(r.body, madeTrue(except, stamp) ? READ_TRUE : READ_HOLDS);
            return;
        }
        case REASON_CONSTRAINT:
            visitLiterals((*g.constraints)[why.ref].body, READ_HOLDS);
            return;
        case REASON_SUPPORT:
            // The atom's support is read whether it is true or must-be-true.
            if (why.ref != except) visitAtom(why.ref, stamp, READ_HOLDS);
            for (const GRULE* r : g.headOccurrences.of(why.ref)) visitSupportBlocker(*r, why.ref, stamp, 0);
            return;
        case REASON_AGGREGATE:
        case REASON_AGGREGATE_LOWER:
        case REASON_AGGREGATE_UPPER: {
            // The elements the reason reads: all, the true or must-be-true
            // ones (lower bound) or the false ones (upper bound). The bounds
            // count a must-be-true element as true, and the inferences read
            // an aggregate atom as holding or not: a later change to true
            // adds nothing.
            auto reads = [&](uint32_t e) {
                const int32_t v = I.value[e];
                return why.kind == REASON_AGGREGATE ||
                       (why.kind == REASON_AGGREGATE_LOWER) == (v != VALUE_FALSE && v != VALUE_UNDEFINED);
            };
            const AggregateState& s = g.aggregates.aggregateStates[why.ref];
            for (uint32_t e : g.aggregates.elementAtomsOf(s))
                if (e != except && reads(e)) visitAtom(e, stamp, READ_HOLDS);
            for (const AggregateSlot& slot : g.aggregates.slotsOf(s))
                if (slot.atom != except) visitAtom(slot.atom, stamp, READ_HOLDS);
            return;
        }
        case REASON_UNFOUNDED:
            walkUnfoundedPart(why.ref, stamp, except == NO_ATOM ? backjump.conflictAtom : except);
            return;
    }
}

// An unfounded set holds each of its atoms false by a part of it: a subset
// where every rule of every atom has a positive body atom in the subset or
// is kept from supporting by a value outside it. The part grows from the
// atom explained; a rule without such a value (before `stamp`) adds a
// positive body atom of the set to it, one already in where it has one, and
// its head atoms in the set. The part is unfounded by itself, so the values
// that stop its rules from outside explain the atom; atoms of the set that
// lie outside it are not read. The parts walked stay marked in explainedBy
// (the pool entry plus one) for the rest of the walk: a later atom of the
// same set that lies in them is explained already, and one outside them
// grows them further.
void ReasonWalk::walkUnfoundedPart(uint32_t entry, uint32_t stamp, uint32_t atom) {
    const uint32_t mark = entry + 1;
    const std::span<const uint32_t> set(backjump.reasonPool.data() + entry + 1, backjump.reasonPool[entry]);
    for (uint32_t u : set) backjump.unfoundedMember[u] = 1;
    std::vector<uint32_t>& part = backjump.unfoundedPart;
    part.clear();
    auto include = [&](uint32_t a) {
        if (backjump.explainedBy[a] == mark) return;
        if (backjump.explainedBy[a] == 0) backjump.explainedAtoms.push_back(a);
        backjump.explainedBy[a] = mark;
        part.push_back(a);
    };
    if (atom != NO_ATOM && backjump.unfoundedMember[atom])
        include(atom);
    else
        for (uint32_t u : set) include(u);
    auto partInBody = [&](const GRULE& r) {
        for (const GLITERAL& l : r.body.positive())
            if (backjump.explainedBy[l.atom] == mark) return true;
        return false;
    };
    // Whether a value outside the set, set before `stamp`, stops the rule.
    auto stoppedFromOutside = [&](const GRULE& r, uint32_t u) {
        for (uint32_t h : r.head)
            if (h != u && !backjump.unfoundedMember[h] && I.isTrueOrMustBeTrue(h) &&
                backjump.assigned[h].stamp < stamp)
                return true;
        for (const GLITERAL& l : r.body.positive())
            if (!backjump.unfoundedMember[l.atom] && I.value[l.atom] == VALUE_FALSE &&
                backjump.assigned[l.atom].stamp < stamp)
                return true;
        for (const GLITERAL& l : r.body.negative())
            if (I.isTrueOrMustBeTrue(l.atom) && backjump.assigned[l.atom].stamp < stamp) return true;
        return false;
    };
    for (size_t i = 0; i < part.size(); ++i) {
        const uint32_t u = part[i];
        for (const GRULE* r : g.headOccurrences.of(u)) {
            if (partInBody(*r) || stoppedFromOutside(*r, u)) continue;
            for (uint32_t h : r->head)
                if (h != u && backjump.unfoundedMember[h]) include(h);
            for (const GLITERAL& l : r->body.positive())
                if (backjump.unfoundedMember[l.atom]) {
                    include(l.atom);
                    break;
                }
        }
    }
    for (uint32_t u : set) backjump.unfoundedMember[u] = 0;
    // `part` may grow no more: the walks below visit atoms only.
    for (uint32_t u : part)
        for (const GRULE* r : g.headOccurrences.of(u))
            if (!partInBody(*r)) visitSupportBlocker(*r, u, stamp, mark);
}

// Invariants: the decisions of the levels in a failure's set (with the
// values of the initial propagation) leave no answer set: a skipped subtree
// holds none, so answer sets and their order are those of the chronological
// search. A branch that handed over an answer set, or was rejected by a
// check, fails with every level, which is the chronological step. With weak
// constraints the cost bound ties failures to every level, and no reasons
// are kept: the search is chronological.
void MODELGENERATOR::conflictLevels(const INTERPRETATION& I, uint32_t complete) {
    if (!backjump.reasonsKept) return failEveryLevel();
    const uint32_t current = (uint32_t)level;
    backjump.walkComplete = complete = std::min(complete, current);
    // Level 1 was opened by no choice: nothing returns past it, so its
    // assignments need no walk.
    backjump.walkAllUpTo = 1;
    backjump.markedAbove = 0;
    backjump.markedLevels.clear();
    // A conflict atom holds where it must not: true or must-be-true alike.
    ReasonWalk walk(*this, I);
    if (backjump.conflictAtom != NO_ATOM) walk.visitAtom(backjump.conflictAtom, UINT32_MAX, READ_HOLDS);
    walk.walkReason(backjump.conflict, UINT32_MAX, current, NO_ATOM);
    walk.walkReason(backjump.conflictAlso, UINT32_MAX, current, NO_ATOM);
    // Once every level up to `complete` is in, nothing can add to the set
    // (the caller drops the levels above it; no mark lies above the current level).
    while (!backjump.pendingReasons.empty()) {
        if (backjump.walkAllUpTo + backjump.markedAbove >= complete) {
            backjump.walkAllUpTo = std::max(backjump.walkAllUpTo, complete);
            break;
        }
        const PendingReason p = backjump.pendingReasons.back();
        backjump.pendingReasons.pop_back();
        walk.walkReason(p.reason, p.stamp, p.level, p.except);
    }
    backjump.pendingReasons.clear();
    for (uint32_t a : backjump.visitedAtoms) backjump.reasonVisited[a] = 0;
    backjump.visitedAtoms.clear();
    for (uint32_t a : backjump.explainedAtoms) backjump.explainedBy[a] = 0;
    backjump.explainedAtoms.clear();
    const bool narrowed = backjump.walkAllUpTo + backjump.markedAbove < complete;
    backjump.failureLevels.allUpTo = backjump.walkAllUpTo;
    backjump.failureLevels.above.clear();
    for (uint32_t l : backjump.markedLevels) {
        backjump.levelMarked[l] = 0;
        if (l > backjump.walkAllUpTo) backjump.failureLevels.above.push_back(l);
    }
    std::sort(backjump.failureLevels.above.begin(), backjump.failureLevels.above.end());
    // The trial: a set that holds every level up to its limit is the
    // chronological step, and its walk and the reasons behind it were paid
    // for nothing. Where fewer than REASON_TRIAL_NARROWED of the first
    // REASON_TRIAL_WALKS walks leave a level out, the run stops keeping
    // reasons: from then on every failure depends on every level, which is
    // always sound (the reasons kept so far are never read again). The
    // rule reads counts only, so the search stays deterministic.
    if (backjump.trialWalks < backjump.REASON_TRIAL_WALKS) {
        backjump.trialNarrowed += narrowed;
        if (++backjump.trialWalks == backjump.REASON_TRIAL_WALKS &&
            backjump.trialNarrowed < backjump.REASON_TRIAL_NARROWED)
            backjump.reasonsKept = false;
    }
}
