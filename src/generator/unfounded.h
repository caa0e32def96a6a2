// The state of the unfounded-set check of head-cycle-free components
// (unfounded.cpp): the source rule of every atom of a checked component, the
// tables its walks read, and the candidates and watched atoms of a check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/ground.h"

struct UnfoundedSetSources {
    // With --GUS active, per atom: its component when that is cyclic and
    // head-cycle-free (the ones the check examines), else NO_COMPONENT.
    std::vector<uint32_t> checkedComponentOf;
    // With --GUS active, per entry of headOccurrences: whether a head atom of
    // the rule lies outside the component of the head atom it is listed for
    // (its body atoms in that component are sourceBody).
    struct HeadInComponent {
        bool headOutside = false;
    };
    std::vector<HeadInComponent> headInComponent;
    // With --GUS active, per front entry of positiveOccurrences: the rule's
    // first head atom in the component of the body atom it is listed for,
    // and the entry of headOccurrences that lists the rule for that atom.
    std::vector<uint32_t> positiveFrontHead, positiveFrontEntry;
    // With --GUS active, per atom of a checked component: the head entry of
    // its source rule (NO_SOURCE for none) and its position in the
    // component's node list; per rule, the head entry it supports while it
    // waits in a check. The candidates of a check, their marks, and the rules
    // waiting for body atoms.
    static constexpr uint32_t NO_SOURCE = UINT32_MAX;
    std::vector<uint32_t> sourceEntry, nodePosition, gusSourceEntry;
    std::vector<uint32_t> gusCandidates;
    std::vector<uint8_t> gusCandidate;
    std::vector<GRULE*> gusActiveRules;
    // With --GUS active, per atom: what a walk of sourceChainClear reads of
    // its source, the one body atom in the component, SOURCE_LINK_ROOT for
    // none, SOURCE_LINK_MANY for several; SOURCE_LINK_BROKEN while it has no
    // source or is a candidate of the running check.
    static constexpr uint32_t SOURCE_LINK_BROKEN = UINT32_MAX, SOURCE_LINK_MANY = UINT32_MAX - 1,
                              SOURCE_LINK_ROOT = UINT32_MAX - 2;
    std::vector<uint32_t> sourceLink;
    // The body atoms a walk of sourceChainClear has still to follow.
    static constexpr size_t CHAIN_WALK_LIMIT = 256;
    std::vector<uint32_t> chainWalk;
    // The atoms of a check that need a source, in the order they are looked at.
    std::vector<uint32_t> gusLost;
    // Per entry of headOccurrences, the list of sourceBody, and the link an
    // atom whose source it is holds (sourceLink, never SOURCE_LINK_BROKEN).
    std::vector<uint32_t> sourceBodyStart, sourceBodyAtoms;
    std::vector<uint32_t> entryLink;
    // With --GUS active, per checked component: the atoms whose source the
    // next check looks at (see unfounded.cpp), sourceWatchCount[c] of them
    // from sourceWatchStart[c] in sourceWatchAtoms, which has room for every
    // atom of the component; per atom, whether it is listed.
    std::vector<uint32_t> sourceWatchAtoms, sourceWatchStart, sourceWatchCount;
    std::vector<uint8_t> sourceWatched;

    // The positive body atoms of the rule of head entry `entry` in the head
    // atom's component (aggregate atoms left out), for checked components.
    std::span<const uint32_t> sourceBody(uint32_t entry) const {
        return {sourceBodyAtoms.data() + sourceBodyStart[entry],
                sourceBodyAtoms.data() + sourceBodyStart[entry + 1]};
    }
    // The next check of the component looks at the atom's source again.
    void watchSource(uint32_t atom, uint32_t component) {
        if (sourceWatched[atom]) return;
        sourceWatched[atom] = 1;
        sourceWatchAtoms[sourceWatchStart[component] + sourceWatchCount[component]++] = atom;
    }
    // Whether the sources from `atom` back through their body atoms in the
    // component pass no candidate of the running check (false also when the
    // walk takes CHAIN_WALK_LIMIT steps).
    bool sourceChainClear(uint32_t atom);
    // Sets or drops the atom's source, and marks or unmarks it as a
    // candidate, keeping sourceLink in step (inline, in unfounded.cpp).
    void setSource(uint32_t atom, uint32_t entry);
    void dropSource(uint32_t atom);
    void markCandidate(uint32_t atom);
    void unmarkCandidate(uint32_t atom);
};
