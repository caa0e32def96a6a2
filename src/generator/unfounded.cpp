// Unfounded-set check of one cyclic head-cycle-free component of the ground
// dependency graph.
//
// Basic idea:
//  - An atom of the component is supported when some rule for it can fire
//    without the component's help: its body is not false, no head atom outside
//    the component is (or must be) true, and every positive body atom inside
//    the component is itself supported. Aggregate atoms never count as pending.
//  - Rules with no pending body atom seed a queue of supported atoms; each
//    supported atom lowers the pending count of the rules in the front part of
//    its positive occurrences (the rules that lead back into the component),
//    and a rule left with none supports its first head atom in the component.
//  - What stays unsupported is the greatest unfounded set: undefined members
//    become false, a true or must-be-true member is a conflict.
// Marks (gusMarks.value): 0 not yet supported, 1 false, 8 supported; only the
// component's own atoms are written, all of them at the start of a check.
#include "generator/modelgenerator.h"

bool MODELGENERATOR::checkComponentGUS(uint32_t component, INTERPRETATION& I) {
    const GDG& graph = *groundGraph;
    std::vector<int32_t>& mark = gusMarks.value;
    bool anyNotFalse = false;
    for (uint32_t a : graph.componentNodes(component)) {
        const bool isFalse = I.value[a] == VALUE_FALSE;
        mark[a] = isFalse ? VALUE_FALSE : 0;
        anyNotFalse |= !isFalse;
        for (uint32_t i = headOccurrences.start[a]; i < headOccurrences.start[a + 1]; ++i) {
            GRULE* r = headOccurrences.items[i];
            r->gusMark = 0;
            if (isFalse || mark[a] == VALUE_TRUE_BY_CHOICE || (r->status & RULE_BODY_FALSE)) continue;
            const HeadInComponent& entry = headInComponent[i];
            if (entry.headOutside && ((r->status & RULE_HEAD_TRUE) || r->mustBeTrueHead != 0)) {
                bool satisfiedOutside = false;
                for (uint32_t h : r->head)
                    satisfiedOutside |= graph.componentOf(h) != component && I.isTrueOrMustBeTrue(h);
                if (satisfiedOutside) continue;
            }
            const int32_t pending = entry.pending;
            r->pendingSupport = pending;
            if (pending == 0) {
                mark[a] = VALUE_TRUE_BY_CHOICE;
                supportedQueue.push(VALUE_TRUE_BY_CHOICE, a);
            } else {
                r->gusMark = 1;
            }
        }
    }
    if (!anyNotFalse) return true;
    return falsifyUnfounded(component, I);
}

bool MODELGENERATOR::falsifyUnfounded(uint32_t component, INTERPRETATION& I) {
    const GDG& graph = *groundGraph;
    std::vector<int32_t>& mark = gusMarks.value;
    while (!supportedQueue.empty()) {
        uint32_t s = supportedQueue.pop().atom;
        for (uint32_t i = positiveOccurrences.start[s]; i < positiveOccurrences.split[s]; ++i) {
            GRULE* r = positiveOccurrences.items[i];
            if (r->gusMark != 1 || --r->pendingSupport != 0) continue;
            const uint32_t h = positiveFrontHead[i];
            if (mark[h] < VALUE_TRUE) {
                mark[h] = VALUE_TRUE_BY_CHOICE;
                supportedQueue.push(VALUE_TRUE_BY_CHOICE, h);
            }
        }
    }
    for (uint32_t a : graph.componentNodes(component)) {
        if (mark[a] != 0 || isAggregateAtom(a)) continue;
        if (I.isTrueOrMustBeTrue(a)) return false;
        if (I.value[a] == VALUE_UNDEFINED) assignFalse(a, I);
    }
    return true;
}
