#include "rewriting/basic.h"

#include "model/settings.h"

namespace {

bool isUndefined(const LITERAL& literal) {
    return PREDICATES::kind(literal.atom.predicate) == KIND_OPEN;
}

void noteKind(const LITERAL& literal, BasicRewritingReport& report) {
    int kind = PREDICATES::kind(literal.atom.predicate);
    if (kind == KIND_BUILTIN && !literal.negative) report.usesBuiltins = true;
    if (kind == KIND_AGGREGATE) report.usesAggregates = true;
}

// Walks one body: notes the kinds of the literals it keeps and, with -ORb, drops
// the negative literals over undefined predicates (always true). Returns false
// when, with -ORb and -ORdr, a positive literal over an undefined predicate makes
// the body always false; the literals before it have been noted already.
bool simplifyBody(CONJUNCTION& body, BasicRewritingReport& report) {
    for (size_t i = 0; i < body.firstNegative(); ++i) {
        if (ORb && ORdr && isUndefined(body[i])) return false;
        noteKind(body[i], report);
    }
    for (size_t i = body.firstNegative(); i < body.size();) {
        if (ORb && isUndefined(body[i])) {
            body.erase(i);
            continue;
        }
        noteKind(body[i], report);
        ++i;
    }
    return true;
}

// A head atom that the body requires to be false can never be derived by its
// rule, so it leaves the head.
void dropHeadAtomsNegatedInBody(RULE& rule) {
    std::span<const LITERAL> negative = rule.body->negative();
    std::erase_if(rule.head, [&](const ATOM& head) {
        for (const LITERAL& literal : negative)
            if (ATOM::compare(head, literal.atom) == 0) return true;
        return false;
    });
}

// Keeps the elements for which `keep` is true, in order, in one pass.
template <typename T, typename Keep>
void compact(std::vector<T>& items, Keep keep) {
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!keep(items[i])) continue;
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
}

}  // namespace

BasicRewritingReport rewriteBasic(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                                  const std::vector<WEAKCONSTRAINT>& weakConstraints) {
    BasicRewritingReport report;
    compact(rules, [&](RULE& rule) {
        if (!rule.body) return true;
        if (!simplifyBody(*rule.body, report)) return false;
        if (!ORb) return true;
        if (rule.body->empty()) {
            rule.body.reset();
            return true;
        }
        dropHeadAtomsNegatedInBody(rule);
        if (!rule.head.empty()) return true;
        constraints.push_back(CONSTRAINT{std::move(*rule.body), false});
        return false;
    });
    compact(constraints, [&](CONSTRAINT& constraint) {
        if (!simplifyBody(constraint.body, report)) return false;
        if (ORb && constraint.body.empty()) report.alwaysViolated = true;
        return true;
    });
    if (report.alwaysViolated) return report;
    // Weak constraints are never rewritten; a negated aggregate in one still
    // reaches the model generator, so it is reported like any other.
    for (const WEAKCONSTRAINT& w : weakConstraints)
        for (const LITERAL& literal : w.body) noteKind(literal, report);
    return report;
}
