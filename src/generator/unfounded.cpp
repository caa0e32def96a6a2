// Unfounded-set check of one cyclic head-cycle-free component of the ground
// dependency graph, kept incremental by a source rule per atom.
//
// Basic idea:
//  - An atom of the component is supported when some rule for it can fire
//    without the component's help: its body is not false, no head atom outside
//    the component is (or must be) true, and every positive body atom inside
//    the component is itself supported. Aggregate atoms never count as pending.
//    What stays unsupported is the greatest unfounded set: undefined members
//    become false, in node order; a true or must-be-true member is a conflict.
//  - Every supported atom keeps the rule that supported it as its source. The
//    sources form an acyclic graph: an atom gets a source only once the
//    source's body atoms in the component are supported.
//  - A check first drops the sources that can no longer fire, and with them
//    the sources of every atom that depends on a dropped one through a source
//    body. The atoms left with a source are supported. The others are the
//    candidates: rules with no pending candidate body atom seed a queue of
//    supported atoms; each supported atom lowers the pending count of the
//    rules in the front part of its positive occurrences (the rules that lead
//    back into the component), and a rule left with none becomes the source of
//    its head atom in the component. Candidates without a source are unfounded.
//  - A source that can fire in a state can fire in every state before it
//    (undoing values only takes falsity and truth away), so sources stay valid
//    when the search backtracks and are never undone; the greatest unfounded
//    set does not depend on which sources are kept.
//  - A check looks only at the watched atoms of the component. A source stops
//    firing when its body becomes false or another head atom true, and both
//    take support from the atom, which watches it (queueComponentOf). An atom
//    stays watched while it has no source (false atoms included, so that they
//    are looked at once backtracking makes them undefined) and while its
//    source has a head atom outside the component, whose becoming
//    must-be-true takes no support. A source that stops firing while its atom
//    is false fires again once that atom is undefined: the trail undoes both.
#include <algorithm>

#include "generator/modelgenerator.h"

inline bool MODELGENERATOR::sourceCanFire(uint32_t atom, uint32_t entry, uint32_t component,
                                          const INTERPRETATION& I) const {
    const GRULESTATE& s = ruleStates[headOccurrences.ids[entry]];
    const int32_t status = statusOf(headOccurrences.ids[entry]);
    if (status & RULE_BODY_FALSE) return false;
    if (!headInComponent[entry].headOutside || !((status & RULE_HEAD_TRUE) || s.mustBeTrueHead != 0))
        return true;
    for (uint32_t h : headOf(s))
        if (h != atom && groundGraph->componentOf(h) != component && I.isTrueOrMustBeTrue(h)) return false;
    return true;
}

void MODELGENERATOR::queueComponentWatching(uint32_t atom, uint32_t component) {
    queueComponent(component);
    watchSource(atom, component);
}

void MODELGENERATOR::watchEverySource() {
    const uint32_t atoms = groundAtoms.size();
    sourceWatch.assign(groundGraph->componentCount(), {});
    sourceWatched.assign(atoms, 0);
    for (uint32_t a = 0; a < atoms; ++a)
        if (checkedComponentOf[a] != NO_COMPONENT) watchSource(a, checkedComponentOf[a]);
    // An entry that is not found matches no source.
    positiveFrontEntry.assign(positiveFrontHead.size(), NO_SOURCE - 1);
    for (uint32_t a = 0; a < atoms; ++a)
        for (uint32_t i = positiveOccurrences.start[a]; i < positiveOccurrences.split[a]; ++i) {
            const uint32_t h = positiveFrontHead[i];
            for (uint32_t j = headOccurrences.start[h]; j < headOccurrences.start[h + 1]; ++j)
                if (headOccurrences.items[j] == positiveOccurrences.items[i]) {
                    positiveFrontEntry[i] = j;
                    break;
                }
        }
}

bool MODELGENERATOR::checkComponentGUS(uint32_t component, INTERPRETATION& I) {
    std::vector<uint32_t>& candidates = gusCandidates;
    candidates.clear();
    std::vector<uint32_t>& watch = sourceWatch[component];
    size_t kept = 0;
    for (uint32_t a : watch) {
        if (isAggregateAtom(a)) {
            sourceWatched[a] = 0;
            continue;
        }
        if (I.value[a] == VALUE_FALSE) {
            sourceEntry[a] = NO_SOURCE;
            watch[kept++] = a;
            continue;
        }
        const uint32_t entry = sourceEntry[a];
        if (entry != NO_SOURCE && sourceCanFire(a, entry, component, I)) {
            if (headInComponent[entry].headOutside)
                watch[kept++] = a;
            else
                sourceWatched[a] = 0;
            continue;
        }
        sourceEntry[a] = NO_SOURCE;
        candidates.push_back(a);
        watch[kept++] = a;
    }
    watch.resize(kept);
    // The atoms whose source depends on a candidate are candidates too.
    for (size_t k = 0; k < candidates.size(); ++k) {
        const uint32_t b = candidates[k];
        for (uint32_t i = positiveOccurrences.start[b]; i < positiveOccurrences.split[b]; ++i) {
            const uint32_t h = positiveFrontHead[i];
            if (sourceEntry[h] == positiveFrontEntry[i]) {
                sourceEntry[h] = NO_SOURCE;
                watchSource(h, component);
                if (I.value[h] != VALUE_FALSE) candidates.push_back(h);
            }
        }
    }
    for (uint32_t a : candidates) gusCandidate[a] = 1;
    // Seeds: rules of a candidate that can fire with no candidate body atom in the component.
    const GRULE* firstRule = rules->data();
    for (uint32_t a : candidates) {
        for (uint32_t i = headOccurrences.start[a]; i < headOccurrences.start[a + 1]; ++i) {
            GRULE* r = headOccurrences.items[i];
            if (!sourceCanFire(a, i, component, I)) continue;
            // Candidates are atoms of the component, never aggregate atoms.
            int32_t pending = 0;
            if (headInComponent[i].pending != 0)
                for (const GLITERAL& l : r->body.positive()) pending += gusCandidate[l.atom];
            if (pending == 0) {
                if (sourceEntry[a] == NO_SOURCE) {
                    sourceEntry[a] = i;
                    supportedQueue.push(VALUE_TRUE_BY_CHOICE, a);
                }
                continue;
            }
            r->gusMark = 1;
            r->pendingSupport = pending;
            gusSourceEntry[r - firstRule] = i;
            gusActiveRules.push_back(r);
        }
    }
    return falsifyUnfounded(I);
}

bool MODELGENERATOR::falsifyUnfounded(INTERPRETATION& I) {
    const GRULE* firstRule = rules->data();
    while (!supportedQueue.empty()) {
        const uint32_t s = supportedQueue.pop().atom;
        for (uint32_t i = positiveOccurrences.start[s]; i < positiveOccurrences.split[s]; ++i) {
            GRULE* r = positiveOccurrences.items[i];
            if (r->gusMark != 1 || --r->pendingSupport != 0) continue;
            const uint32_t h = positiveFrontHead[i];
            if (sourceEntry[h] == NO_SOURCE) {
                sourceEntry[h] = gusSourceEntry[r - firstRule];
                supportedQueue.push(VALUE_TRUE_BY_CHOICE, h);
            }
        }
    }
    for (GRULE* r : gusActiveRules) r->gusMark = 0;
    gusActiveRules.clear();
    // The unfounded candidates, in node order.
    std::vector<uint32_t>& unfounded = gusCandidates;
    size_t kept = 0;
    for (uint32_t a : unfounded) {
        gusCandidate[a] = 0;
        if (sourceEntry[a] == NO_SOURCE) unfounded[kept++] = a;
    }
    unfounded.resize(kept);
    std::sort(unfounded.begin(), unfounded.end(),
              [&](uint32_t a, uint32_t b) { return nodePosition[a] < nodePosition[b]; });
    if (unfounded.empty()) return true;
    const REASON why = storeUnfoundedSet(unfounded, I);
    for (uint32_t a : unfounded) {
        if (I.isTrueOrMustBeTrue(a)) return noteConflict(why, {REASON_NONE, 0}, a), false;
        if (I.value[a] == VALUE_UNDEFINED) assignFalse(a, I, why);
    }
    return true;
}
