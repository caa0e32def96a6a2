// Recount of the generator's counters from an interpretation, and dumps of
// the ground program with its counters.
//
// The recount is the independent definition of what propagation maintains
// incrementally. Maintained at a fixpoint are: every rule's status (bit 1 body
// false, bit 2 head true, bit 3 while it supports alone the only true head atom
// of a rule whose body is not false) and that atom; the five literal counters of open rules; the body
// counters of rules whose head is true and body not false; `satisfied` of every
// (weak) constraint and the counters of unsatisfied ones; the support counts.
#include "generator/modelgenerator.h"

namespace {

constexpr uint32_t NO_ATOM = UINT32_MAX;

// The status, the head atom it supports alone (or NO_ATOM) and the counters
// of a rule (its head aside) from I.
struct RuleCount {
    int32_t status;
    uint32_t supported;
    RuleCounts counters;
};

RuleCount countRule(const GRULE& r, const INTERPRETATION& I) {
    RuleCounts n = {};
    uint32_t trueHeads = 0, trueHead = 0;
    for (uint32_t p = 0; p < r.head.size(); ++p) {
        int32_t v = I.value[r.head[p]];
        if (isTrueValue(v)) {
            ++trueHeads;
            trueHead = r.head[p];
        }
        n[UNDEFINED_HEAD] += v == VALUE_UNDEFINED || v == VALUE_MUST_BE_TRUE;
        n[MUST_BE_TRUE_HEAD] += v == VALUE_MUST_BE_TRUE;
    }
    bool bodyFalse = false;
    for (const GLITERAL& l : r.body.positive()) {
        int32_t v = I.value[l.atom];
        bodyFalse |= v == VALUE_FALSE;
        n[UNDEFINED_POSITIVE] += v == VALUE_UNDEFINED || v == VALUE_MUST_BE_TRUE;
        n[MUST_BE_TRUE_POSITIVE] += v == VALUE_MUST_BE_TRUE;
    }
    for (const GLITERAL& l : r.body.negative()) {
        int32_t v = I.value[l.atom];
        bodyFalse |= v != VALUE_UNDEFINED && v != VALUE_FALSE;
        n[UNDEFINED_NEGATIVE] += v == VALUE_UNDEFINED;
    }
    return {(trueHeads ? RULE_HEAD_TRUE : 0) | (bodyFalse ? RULE_BODY_FALSE : 0),
            trueHeads == 1 && !bodyFalse ? trueHead : NO_ATOM, n};
}

// Adds `delta` to the support count of every head atom the rule supports.
// `supported` is the atom it supports alone, or NO_ATOM.
void addSupport(std::vector<uint32_t>& counts, const GRULE& r, int32_t status, uint32_t supported,
                int delta) {
    if (supported != NO_ATOM)
        counts[supported] += delta;
    else if (status == RULE_OPEN)
        for (uint32_t h : r.head) counts[h] += delta;
}

// Recounts from I whether a (weak) constraint's body is satisfied and its
// undefined literals, kept in `kept` and `c`. With checkOnly: true when a
// kept value differs.
template <class SATISFIED, class COUNTS>
bool recountConstraint(const GCONJUNCTION& body, SATISFIED& kept, COUNTS& c, const INTERPRETATION& I,
                       bool checkOnly) {
    int32_t satisfied = 0;
    uint32_t positive = 0, negative = 0;
    for (const GLITERAL& l : body.positive()) {
        satisfied |= I.value[l.atom] == VALUE_FALSE;
        positive += I.value[l.atom] == VALUE_UNDEFINED;
    }
    for (const GLITERAL& l : body.negative()) {
        satisfied |= I.value[l.atom] != VALUE_UNDEFINED && I.value[l.atom] != VALUE_FALSE;
        negative += I.value[l.atom] == VALUE_UNDEFINED;
    }
    if (checkOnly)
        return kept != satisfied ||
               (!satisfied && (c.undefinedPositive != positive || c.undefinedNegative != negative));
    kept = (SATISFIED)satisfied;
    c.undefinedPositive = positive;
    c.undefinedNegative = negative;
    return true;
}

}  // namespace

bool MODELGENERATOR::recountRule(GRULE& rule, const INTERPRETATION& I, bool checkOnly) {
    const auto [status, supported, n] = countRule(rule, I);
    const uint8_t recounted = status | (supported != NO_ATOM ? RULE_SUPPORTS_TRUE_HEAD : 0);
    uint8_t& kept = propagation.ruleStatus[ruleIndex(rule)];
    uint32_t& keptSupported = propagation.supportedHead[ruleIndex(rule)];
    GRULESTATE& r = state(rule);
    if (checkOnly) {
        if (kept != recounted || (supported != NO_ATOM && keptSupported != supported)) return true;
        const RuleCounts counts = propagation.countsOf(r);
        if (status == RULE_OPEN) return counts != n;
        if (status == RULE_HEAD_TRUE)
            return counts[UNDEFINED_POSITIVE] != n[UNDEFINED_POSITIVE] ||
                   counts[UNDEFINED_NEGATIVE] != n[UNDEFINED_NEGATIVE];
        return false;
    }
    addSupport(supportCount, rule, kept & RULE_STATUS_BITS,
               kept & RULE_SUPPORTS_TRUE_HEAD ? keptSupported : NO_ATOM, -1);
    addSupport(supportCount, rule, status, supported, +1);
    kept = recounted;
    if (supported != NO_ATOM) keptSupported = supported;
    propagation.storeCounts(r, n);
    return true;
}

bool MODELGENERATOR::recountRules(const INTERPRETATION& I, bool checkOnly) {
    if (!checkOnly) {
        for (GRULE& r : *rules) recountRule(r, I, false);
        return true;
    }
    bool differs = false;
    std::vector<uint32_t> expected(supportCount.size(), 0);
    for (GRULE& r : *rules) {
        differs |= recountRule(r, I, true);
        const RuleCount n = countRule(r, I);
        addSupport(expected, r, n.status, n.supported, +1);
    }
    return differs || expected != supportCount;
}

bool MODELGENERATOR::recountProgram(const INTERPRETATION& I, bool checkOnly) {
    bool differs = recountRules(I, checkOnly);
    for (uint32_t c = 0; c < constraints->size(); ++c)
        differs |= recountConstraint((*constraints)[c].body, propagation.constraintSatisfied[c],
                                     propagation.constraintCounts[c], I, checkOnly);
    for (GWEAKCONSTRAINT& w : *weakConstraints)
        differs |= recountConstraint(w.body, w.satisfied, w, I, checkOnly);
    return checkOnly ? differs : true;
}

// ---- dumps ----

void MODELGENERATOR::printRules(std::ostream& out) const {
    for (const GRULE& r : *rules)
        out << r << " has " << propagation.count(state(r), UNDEFINED_HEAD) << "/"
            << propagation.count(state(r), UNDEFINED_POSITIVE) << "/"
            << propagation.count(state(r), UNDEFINED_NEGATIVE) << " undefined literals in H/B+/B-\n";
}

void MODELGENERATOR::printConstraints(std::ostream& out) const {
    for (uint32_t c = 0; c < constraints->size(); ++c)
        out << (*constraints)[c] << " has " << propagation.constraintCounts[c].undefinedPositive << "/"
            << propagation.constraintCounts[c].undefinedNegative << " undefined literals in B+/B-\n";
}

void MODELGENERATOR::printAtomOccurrences(std::ostream& out) const {
    out << "Ground atoms and where they occur:\n";
    auto list = [&out](const char* heading, auto rules, auto constraints) {
        if (rules.empty() && constraints.empty()) return;
        out << heading << "\n";
        for (auto* r : rules) out << "\t   " << *r << "\n";
        for (auto* c : constraints) out << "\t   " << *c << "\n";
    };
    const std::span<GCONSTRAINT* const> none;
    for (uint32_t a = 0; a < supportCount.size(); ++a) {
        if (headOccurrences.of(a).empty() && positiveOccurrences.of(a).empty() &&
            negativeOccurrences.of(a).empty() && constraintPositiveOccurrences.of(a).empty() &&
            constraintNegativeOccurrences.of(a).empty())
            continue;
        printGAtom(out, a) << " has " << supportCount[a] << " rule(s) potentially supporting it and occurs\n";
        list("\tin the head of ", headOccurrences.of(a), none);
        list("\tin the positive body of ", positiveOccurrences.of(a), constraintPositiveOccurrences.of(a));
        list("\tin the negative body of ", negativeOccurrences.of(a), constraintNegativeOccurrences.of(a));
    }
}
