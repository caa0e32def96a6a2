// The residual program after the components: ground rules stored before some
// of their atoms were derived true are brought up to date, and constraints
// that no answer set can violate are recognised before they are grounded.
#include <vector>

#include "grounding/groundingresult.h"
#include "grounding/instantiator.h"

// One pass over the ground rules. A rule with a true head atom, or with a
// negative body literal over a true atom, is deleted by moving the last rule
// into its place (linear, but the order changes); the moved rule is examined
// next. A rule that stays loses its true positive body literals and puts its
// head atoms into the undefined atoms, which are rebuilt from scratch.
// An atom true but never interned occurs in no ground rule.
void simplifyResidualProgram() {
    // Truth by ground atom index, so that the walk needs no atom lookups.
    std::vector<uint8_t> trueMark(groundAtoms.size(), 0);
    derivedAtoms.trueAtoms.forEach([&](const ATOM& a) {
        int64_t index = groundAtoms.find(a);
        if (index >= 0) trueMark[(size_t)index] = 1;
    });
    auto isTrue = [&](uint32_t atom) { return trueMark[atom] != 0; };
    derivedAtoms.undefinedAtoms.clear();
    size_t i = 0;
    while (i < groundRules.size()) {
        GRULE& rule = groundRules[i];
        bool satisfied = false;
        for (uint32_t h : rule.head) satisfied = satisfied || isTrue(h);
        for (const GLITERAL& l : rule.body.negative()) satisfied = satisfied || isTrue(l.atom);
        if (satisfied) {
            if (i + 1 != groundRules.size()) rule = std::move(groundRules.back());
            groundRules.pop_back();
            continue;
        }
        for (uint32_t h : rule.head) {
            const std::span<const TERM> arguments = groundAtoms.arguments(h);
            derivedAtoms.undefinedAtoms.add(groundAtoms.predicate(h), arguments.data(),
                                            (unsigned)arguments.size());
        }
        bool shrinks = false;
        for (const GLITERAL& l : rule.body.positive()) shrinks = shrinks || isTrue(l.atom);
        if (shrinks) {
            std::vector<GLITERAL> kept;
            for (const GLITERAL& l : rule.body)
                if (l.negative || !isTrue(l.atom)) kept.push_back(l);
            rule.body = GCONJUNCTION(std::move(kept));
        }
        ++i;
    }
}

// Two argument lists are the same when they have the same length and pairwise
// equal terms (interned constants and integers compare by index).
static bool sameArguments(const ATOM& a, const ATOM& b) {
    return a.arguments == b.arguments;
}

// The only rule of the list with a head atom of the literal's predicate, or
// null when none or several have one.
static const RULE* uniqueDefiningRule(const COMPONENTRULES<RULE>& rules, const LITERAL& literal) {
    const RULE* found = nullptr;
    for (const RULE* rule : rules.rules) {
        bool defines = false;
        for (const ATOM& h : rule->head) defines = defines || h.predicate == literal.atom.predicate;
        if (!defines) continue;
        if (found) return nullptr;
        found = rule;
    }
    return found;
}

// The positive IDB literals, at least two, over pairwise different
// predicates with the same arguments, all defined only by one rule of the first
// one's component whose head atoms share one argument list: a minimal model
// never makes two of them true together. A literal over a predicate no rule
// derives can never hold at all.
bool INSTANTIATOR::isConstraintImpliedByDisjunction(const CONSTRAINT& constraint) const {
    std::span<const LITERAL> positive = constraint.body.positive();
    auto isIDB = [](const LITERAL& l) { return PREDICATES::kind(l.atom.predicate) == KIND_IDB; };
    size_t first = 0;
    while (first < positive.size() && !isIDB(positive[first])) ++first;
    if (first == positive.size()) return false;
    const LITERAL& p = positive[first];
    const uint32_t component = graph_.componentOf(p.atom.predicate);
    if (component == NO_COMPONENT) return true;
    COMPONENTRULES<RULE> rules = graph_.componentRules(component);
    const RULE* rule = uniqueDefiningRule(rules, p);
    if (!rule || first + 1 == positive.size()) return false;
    unsigned counted = 0;
    for (size_t q = first + 1; q < positive.size(); ++q) {
        const LITERAL& literal = positive[q];
        if (!isIDB(literal)) continue;
        if (graph_.componentOf(literal.atom.predicate) == NO_COMPONENT) return true;
        if (!sameArguments(literal.atom, p.atom)) return false;
        for (size_t before = 0; before < q; ++before)
            if (positive[before].atom.predicate == literal.atom.predicate) return false;
        if (uniqueDefiningRule(rules, literal) != rule) return false;
        ++counted;
    }
    if (counted == 0) return false;
    for (const ATOM& h : rule->head)
        if (!sameArguments(h, rule->head[0])) return false;
    return true;
}
