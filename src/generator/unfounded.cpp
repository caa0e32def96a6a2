// Unfounded-set check of one cyclic head-cycle-free component of the ground
// dependency graph, kept incremental by a source rule per atom.
//
// Basic idea:
//  - An atom of the component is supported when some rule for it can fire
//    without the component's help (body not false, no head atom outside the
//    component true or must-be-true, every positive body atom inside the
//    component supported). The rest is the greatest unfounded set: undefined
//    members become false in node order, a true or must-be-true one is a
//    conflict. Aggregate atoms never count as pending.
//  - Every supported atom keeps the rule that supported it as its source. A
//    check looks only at the watched atoms: those that lost their source take
//    another one whose source chains are clear, or become candidates, and so
//    do the atoms whose sources depend on them.
//  - For the candidates, a queue of supported atoms lowers the pending counts
//    of the rules that lead back into the component; a rule left with none is
//    the source of its head atom. Candidates without a source are unfounded.
#include <algorithm>

#include "generator/modelgenerator.h"

namespace {

// Whether the rule of head entry `entry` can support `atom` of the
// component: its body is not false and no head atom outside the component is
// true or must-be-true.
[[gnu::always_inline]] inline bool sourceCanFire(const MODELGENERATOR& g, uint32_t atom, uint32_t entry,
                                                 uint32_t component, const INTERPRETATION& I) {
    const GRULESTATE& s = g.propagation.ruleStates[g.headOccurrences.ids[entry]];
    const int32_t status = g.propagation.statusOf(g.headOccurrences.ids[entry]);
    if (status & RULE_BODY_FALSE) return false;
    if (!g.sources.headInComponent[entry].headOutside ||
        !((status & RULE_HEAD_TRUE) || g.propagation.count(s, MUST_BE_TRUE_HEAD) != 0))
        return true;
    for (uint32_t h : g.propagation.headOf(s))
        if (h != atom && g.groundGraph->componentOf(h) != component && I.isTrueOrMustBeTrue(h)) return false;
    return true;
}

}  // namespace

void MODELGENERATOR::queueComponentWatching(uint32_t atom, uint32_t component) {
    // An atom outside the checked components queues nothing (queueComponentOf),
    // and the look-ahead that reached it reads no check.
    // A component the check examines is cyclic and head-cycle-free: of
    // queueComponent's tests only the queued mark is left. Most calls find
    // the component queued.
    // The look-ahead is untracked and the component queued whether or not the
    // source still fires, so that the checks run as often and in the same
    // order whichever sources the atoms hold; only the watch depends on them.
    // Most losses are of rules other than the source. A source with a head
    // atom outside the component is watched all the time; one without
    // fires while its body is not false.
    ++reuse.untrackedSteps;
    if (!componentQueued[component]) [[unlikely]] {
        componentQueued[component] = 1;
        componentQueue.push(component);
    }
    const uint32_t entry = sources.sourceEntry[atom];
    if (entry == sources.NO_SOURCE || sources.headInComponent[entry].headOutside ||
        (propagation.statusOf(headOccurrences.ids[entry]) & RULE_BODY_FALSE))
        sources.watchSource(atom, component);
}

void MODELGENERATOR::watchEverySource() {
    const uint32_t atoms = groundAtoms.size();
    sources.sourceLink.assign(atoms, sources.SOURCE_LINK_BROKEN);
    const uint32_t components = groundGraph->componentCount();
    sources.sourceWatchStart.assign(components + 1, 0);
    sources.sourceWatchCount.assign(components, 0);
    for (uint32_t a = 0; a < atoms; ++a)
        if (sources.checkedComponentOf[a] != NO_COMPONENT)
            ++sources.sourceWatchStart[sources.checkedComponentOf[a] + 1];
    for (uint32_t c = 0; c < components; ++c) sources.sourceWatchStart[c + 1] += sources.sourceWatchStart[c];
    sources.sourceWatchAtoms.assign(sources.sourceWatchStart[components], 0);
    sources.sourceWatched.assign(atoms, 0);
    for (uint32_t a = 0; a < atoms; ++a)
        if (sources.checkedComponentOf[a] != NO_COMPONENT)
            sources.watchSource(a, sources.checkedComponentOf[a]);
    // An entry that is not found matches no source.
    sources.positiveFrontEntry.assign(sources.positiveFrontHead.size(), sources.NO_SOURCE - 1);
    for (uint32_t a = 0; a < atoms; ++a)
        for (uint32_t i = positiveOccurrences.start[a]; i < positiveOccurrences.split[a]; ++i) {
            const uint32_t h = sources.positiveFrontHead[i];
            for (uint32_t j = headOccurrences.start[h]; j < headOccurrences.start[h + 1]; ++j)
                if (headOccurrences.items[j] == positiveOccurrences.items[i]) {
                    sources.positiveFrontEntry[i] = j;
                    break;
                }
        }
    const uint32_t entries = headOccurrences.items.size();
    sources.sourceBodyStart.assign(entries + 1, 0);
    sources.sourceBodyAtoms.clear();
    sources.entryLink.assign(entries, sources.SOURCE_LINK_ROOT);
    for (uint32_t a = 0; a < atoms; ++a) {
        const uint32_t c = sources.checkedComponentOf[a];
        for (uint32_t i = headOccurrences.start[a]; i < headOccurrences.start[a + 1]; ++i) {
            if (c != NO_COMPONENT) {
                for (const GLITERAL& l : headOccurrences.items[i]->body.positive())
                    if (sources.checkedComponentOf[l.atom] == c && !isAggregateAtom(l.atom))
                        sources.sourceBodyAtoms.push_back(l.atom);
                const size_t size = sources.sourceBodyAtoms.size() - sources.sourceBodyStart[i];
                if (size != 0)
                    sources.entryLink[i] =
                        size == 1 ? sources.sourceBodyAtoms.back() : sources.SOURCE_LINK_MANY;
            }
            sources.sourceBodyStart[i + 1] = sources.sourceBodyAtoms.size();
        }
    }
}

// Invariants: the sources form an acyclic graph, since an atom takes a source
// only when the chains of its body atoms in the component (followed back to
// rules without such atoms) pass no candidate, and the atom is a candidate
// while it looks: the chains do not pass it. Only candidates change their
// source, so a chain found clear stays clear while the check runs. A chain
// longer than CHAIN_WALK_LIMIT counts as passing a candidate.
bool UnfoundedSetSources::sourceChainClear(uint32_t atom) {
    // Most sources have one body atom in the component, which the link names:
    // such a step is one load, and the inner loop takes them. A source with
    // more body atoms stacks all but the first.
    const uint32_t* linkOf = sourceLink.data();
    std::vector<uint32_t>& stacked = chainWalk;
    stacked.clear();
    size_t stepsLeft = CHAIN_WALK_LIMIT;
    uint32_t x = atom;
    for (;;) {
        uint32_t link = linkOf[x];
        // Four steps at a time while they cannot use up the budget, each a
        // load and a test; the last atom read is x.
        while (link < SOURCE_LINK_ROOT && stepsLeft > 4) {
            const uint32_t second = linkOf[link];
            if (second >= SOURCE_LINK_ROOT) {
                x = link, link = second, stepsLeft -= 1;
                break;
            }
            const uint32_t third = linkOf[second];
            if (third >= SOURCE_LINK_ROOT) {
                x = second, link = third, stepsLeft -= 2;
                break;
            }
            const uint32_t fourth = linkOf[third];
            if (fourth >= SOURCE_LINK_ROOT) {
                x = third, link = fourth, stepsLeft -= 3;
                break;
            }
            x = fourth, link = linkOf[fourth], stepsLeft -= 4;
        }
        while (link < SOURCE_LINK_ROOT) {
            if (--stepsLeft == 0) return false;
            x = link;
            link = linkOf[x];
        }
        if (link == SOURCE_LINK_BROKEN) return false;
        if (link == SOURCE_LINK_MANY) [[unlikely]] {
            const std::span<const uint32_t> body = sourceBody(sourceEntry[x]);
            stacked.insert(stacked.end(), body.begin() + 1, body.end());
            x = body[0];
        } else {
            if (stacked.empty()) return true;
            x = stacked.back();
            stacked.pop_back();
        }
        if (--stepsLeft == 0) return false;
    }
}

inline void UnfoundedSetSources::setSource(uint32_t atom, uint32_t entry) {
    sourceEntry[atom] = entry;
    if (gusCandidate[atom]) return;
    sourceLink[atom] = entryLink[entry];
}

inline void UnfoundedSetSources::dropSource(uint32_t atom) {
    sourceEntry[atom] = NO_SOURCE;
    sourceLink[atom] = SOURCE_LINK_BROKEN;
}

inline void UnfoundedSetSources::markCandidate(uint32_t atom) {
    gusCandidate[atom] = 1;
    sourceLink[atom] = SOURCE_LINK_BROKEN;
}

inline void UnfoundedSetSources::unmarkCandidate(uint32_t atom) {
    gusCandidate[atom] = 0;
    if (sourceEntry[atom] != NO_SOURCE) setSource(atom, sourceEntry[atom]);
}

// The first head entry of `atom` whose rule can fire and whose body atoms in
// the component have clear source chains; NO_SOURCE for none.
static uint32_t clearSourceOf(MODELGENERATOR& g, uint32_t atom, uint32_t component, const INTERPRETATION& I) {
    // A body atom that is a candidate or has no source fails at once; only
    // rules without one are walked.
    UnfoundedSetSources& sources = g.sources;
    auto blocked = [&](uint32_t b) { return sources.sourceLink[b] == sources.SOURCE_LINK_BROKEN; };
    for (uint32_t i = g.headOccurrences.start[atom]; i < g.headOccurrences.start[atom + 1]; ++i) {
        if (!sourceCanFire(g, atom, i, component, I)) continue;
        // Most rules have one body atom in the component, which their link names.
        const uint32_t link = sources.entryLink[i];
        if (link < sources.SOURCE_LINK_ROOT) {
            if (!blocked(link) && sources.sourceChainClear(link)) return i;
            continue;
        }
        const std::span<const uint32_t> body = sources.sourceBody(i);
        if (std::any_of(body.begin(), body.end(), blocked)) continue;
        if (std::all_of(body.begin(), body.end(), [&](uint32_t b) { return sources.sourceChainClear(b); }))
            return i;
    }
    return sources.NO_SOURCE;
}

// Invariants: a source that can fire in a state can fire in every state
// before it (undoing values only takes falsity and truth away), so sources
// stay valid when the search backtracks and are never undone; the greatest
// unfounded set does not depend on which sources are kept. A source stops
// firing only when its body becomes false or another head atom true; both
// take the source's support from the atom, which watches it
// (queueComponentOf, after the step has written the rule's status); a loss
// that leaves the source firing watches nothing. An atom stays watched
// while it has no source (false atoms included, so that they are looked at
// once backtracking makes them undefined) and while its source has a head
// atom outside the component, whose becoming must-be-true takes no support.
// A false atom keeps its source and needs no watch for it: a source that
// stopped firing before the atom became false was watched and replaced by
// the check of that level, so it stopped at the atom's level or later and
// the undo that makes the atom undefined lets it fire again. A false atom
// is passed over as a dependent too: no walk reaches it (a rule with a
// false body atom cannot fire, and an open atom whose source has one was
// watched when that atom became false), and once it is undefined again its
// chain passes the candidate, which stays watched while it has no source.
bool MODELGENERATOR::checkComponentGUS(uint32_t component, INTERPRETATION& I) {
    std::vector<uint32_t>& lost = sources.gusLost;
    lost.clear();
    const std::span<uint32_t> watch(sources.sourceWatchAtoms.data() + sources.sourceWatchStart[component],
                                    sources.sourceWatchCount[component]);
    uint32_t kept = 0;
    for (uint32_t a : watch) {
        if (isAggregateAtom(a)) {
            sources.sourceWatched[a] = 0;
            continue;
        }
        const uint32_t entry = sources.sourceEntry[a];
        const bool isFalse = I.value[a] == VALUE_FALSE;
        if (entry != sources.NO_SOURCE && (isFalse || sourceCanFire(*this, a, entry, component, I))) {
            if (sources.headInComponent[entry].headOutside)
                watch[kept++] = a;
            else
                sources.sourceWatched[a] = 0;
            continue;
        }
        if (isFalse) {
            watch[kept++] = a;
            continue;
        }
        // It leaves the list while it looks: listed again when it finds no
        // source, or one with a head atom outside the component.
        sources.sourceWatched[a] = 0;
        sources.dropSource(a);
        sources.markCandidate(a);
        lost.push_back(a);
    }
    sources.sourceWatchCount[component] = kept;
    if (lost.empty()) return true;
    // Each atom that lost its source, and each dependent of one that found
    // none, takes a rule whose source chains are clear, or else becomes a
    // candidate and passes the loss on to its own dependents. The atoms
    // looked at are marked as candidates until they find a source.
    std::vector<uint32_t>& candidates = sources.gusCandidates;
    candidates.clear();
    for (size_t k = 0; k < lost.size(); ++k) {
        const uint32_t a = lost[k];
        const uint32_t entry = clearSourceOf(*this, a, component, I);
        if (entry != sources.NO_SOURCE) {
            sources.gusCandidate[a] = 0;
            sources.setSource(a, entry);
            if (sources.headInComponent[entry].headOutside) sources.watchSource(a, component);
            continue;
        }
        sources.dropSource(a);
        sources.watchSource(a, component);
        candidates.push_back(a);
        for (uint32_t i = positiveOccurrences.start[a]; i < positiveOccurrences.split[a]; ++i) {
            const uint32_t h = sources.positiveFrontHead[i];
            if (sources.sourceEntry[h] != sources.positiveFrontEntry[i] || sources.gusCandidate[h]) continue;
            if (I.value[h] == VALUE_FALSE) continue;
            sources.markCandidate(h);
            lost.push_back(h);
        }
    }
    if (candidates.empty()) return true;
    // Seeds: rules of a candidate that can fire with no candidate body atom in the component.
    const GRULE* firstRule = rules->data();
    for (uint32_t a : candidates) {
        for (uint32_t i = headOccurrences.start[a]; i < headOccurrences.start[a + 1]; ++i) {
            if (!sourceCanFire(*this, a, i, component, I)) continue;
            const uint32_t link = sources.entryLink[i];
            int32_t pending = 0;
            if (link < sources.SOURCE_LINK_ROOT)
                pending = sources.gusCandidate[link];
            else
                for (uint32_t b : sources.sourceBody(i)) pending += sources.gusCandidate[b];
            if (pending == 0) {
                if (sources.sourceEntry[a] == sources.NO_SOURCE) {
                    sources.setSource(a, i);
                    supportedQueue.push(VALUE_TRUE_BY_CHOICE, a);
                }
                continue;
            }
            GRULE* r = headOccurrences.items[i];
            r->gusMark = 1;
            r->pendingSupport = pending;
            sources.gusSourceEntry[r - firstRule] = i;
            sources.gusActiveRules.push_back(r);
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
            const uint32_t h = sources.positiveFrontHead[i];
            if (sources.sourceEntry[h] == sources.NO_SOURCE) {
                sources.setSource(h, sources.gusSourceEntry[r - firstRule]);
                supportedQueue.push(VALUE_TRUE_BY_CHOICE, h);
            }
        }
    }
    for (GRULE* r : sources.gusActiveRules) r->gusMark = 0;
    sources.gusActiveRules.clear();
    // The unfounded candidates, in node order.
    std::vector<uint32_t>& unfounded = sources.gusCandidates;
    size_t kept = 0;
    for (uint32_t a : unfounded) {
        sources.unmarkCandidate(a);
        if (sources.sourceEntry[a] == sources.NO_SOURCE) unfounded[kept++] = a;
    }
    unfounded.resize(kept);
    std::sort(unfounded.begin(), unfounded.end(),
              [&](uint32_t a, uint32_t b) { return sources.nodePosition[a] < sources.nodePosition[b]; });
    if (unfounded.empty()) return true;
    const Reason why = storeUnfoundedSet(unfounded, I);
    for (uint32_t a : unfounded) {
        if (I.isTrueOrMustBeTrue(a)) return noteConflict(why, {REASON_NONE, 0}, a), false;
        if (I.value[a] == VALUE_UNDEFINED) assignFalse(a, I, why);
    }
    return true;
}
