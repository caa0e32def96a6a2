/*
 * Builds aggregate atoms from their parsed parts and later rewrites a body's aggregates so that a
 * complex conjunction becomes a single literal over an auxiliary predicate. For the rewriting,
 * rewriteAggregates checks that the aggregated variables are free, adds the body literals that the
 * conjunction needs to be safe on its own, and derives a name from the result. The name is the key
 * for sharing: if the predicate table already has it, the existing auxiliary rule is reused,
 * otherwise a new rule is added. The conjunction as written must survive until the auxiliary atom
 * is built, because the shared variables are read from it.
 */
#include "language/aggregates.h"

#include <algorithm>
#include <climits>

#include "language/parse_error.h"
#include "language/registration.h"
#include "language/safety.h"

static bool isAggregateLiteral(const LITERAL& literal) {
    return PREDICATES::kind(literal.atom.predicate) == KIND_AGGREGATE;
}

static bool hasArgument(const ATOM& atom, TERM t) {
    return std::find(atom.arguments.begin(), atom.arguments.end(), t) != atom.arguments.end();
}

static TERM guardTerm(GUARD guard) {
    return TERM{guard.type, guard.value};
}

// Takes ownership of `aggregate`, which is freed on return even if the aggregate is rejected; the
// caller owns the returned atom. A missing guard is replaced by an inclusive integer one, 0 below
// and INT_MAX above, so later code finds two guards in either case.
ATOM* makeAggregateLiteral(std::optional<TERM> lower, bool lowerInclusive, std::optional<TERM> upper,
                           bool upperInclusive, PARSEDAGGREGATE* aggregate) {
    std::unique_ptr<PARSEDAGGREGATE> parsed(aggregate);
    GUARD upperGuard = upper ? makeGuard(*upper, upperInclusive, false)
                             : GUARD{TERM_INTEGER, (int)INTEGERS::add(INT_MAX), true};
    GUARD lowerGuard =
        lower ? makeGuard(*lower, lowerInclusive, true) : GUARD{TERM_INTEGER, (int)INTEGERS::add(0), true};
    return new ATOM(makeAggregateAtom(lowerGuard, upperGuard, std::move(*parsed)));
}

// The starting bounds of a fresh function of each kind.
static void setStartingBounds(AGGREGATEFUNCTION& function) {
    switch (function.kind) {
        // No int is below INT_MIN, so a maximum taken from there ends at the largest value met.
        case AGGREGATE_MAX:
            function.lower = function.upper = INT_MIN;
            function.setMaxPossible(INT_MIN);
            function.setMaxTrue(INT_MIN);
            break;
        case AGGREGATE_MIN:
            function.lower = function.upper = INT_MIN;
            function.setMinPossible(INT_MIN);
            function.setMinTrue(INT_MAX);
            break;
        // The upper bound starts at 1, the product of no factors; a product started at 0 would
        // stay 0.
        case AGGREGATE_TIMES:
            function.lower = 0;
            function.upper = 1;
            break;
        default:
            function.lower = function.upper = 0;
    }
}

ATOM makeAggregateAtom(GUARD lower, GUARD upper, PARSEDAGGREGATE&& parsed) {
    if (parsed.kind == AGGREGATE_ANY || parsed.kind == AGGREGATE_AVG) {
        // The atom returned after this report has the keyword as its name but carries no aggregate
        // data.
        reportInputError(std::string("Unsupported aggregate predicate ") + aggregateKeyword(parsed.kind));
        return ATOM(aggregateKeyword(parsed.kind), nullptr, KIND_OPEN);
    }
    // The checks and the rewriting are defined for flat conjunctions only.
    if (std::any_of(parsed.conjunction.begin(), parsed.conjunction.end(), isAggregateLiteral))
        reportInputError("Aggregate atoms cannot be nested");
    // The terms and the conjunction are moved out of `parsed` here; only its kind may be read
    // afterwards, as the last line does.
    std::unique_ptr<AGGREGATEFUNCTION> function = AGGREGATEFUNCTION::create(parsed.kind);
    function->variables = std::move(parsed.terms);
    function->conjunction = std::move(parsed.conjunction);
    setStartingBounds(*function);
    AGGREGATEATOM aggregate;
    aggregate.function = std::move(function);
    aggregate.lowerGuard = guardTerm(lower);
    aggregate.lowerInclusive = lower.inclusive;
    aggregate.upperGuard = guardTerm(upper);
    aggregate.upperInclusive = upper.inclusive;
    // Only N <= agg <= N pins the value to N; N < agg < N holds for no value.
    aggregate.assignment = lower.type == TERM_VARIABLE && upper.type == TERM_VARIABLE &&
                           lower.value == upper.value && lower.inclusive && upper.inclusive;
    return ATOM(aggregateKeyword(parsed.kind), std::move(aggregate));
}

// True when the aggregated variables all occur in the aggregate's own conjunction and nowhere in
// the body outside the aggregates' conjunctions. With #count{X : p(X)}, a literal q(X) in the body
// makes it false, and so does X as a guard of an aggregate there, this one included. The
// conjunctions of other aggregates are not searched, so two aggregates may both use X.
bool aggregateVariablesFree(const AGGREGATEATOM& aggregate, const CONJUNCTION& body) {
    const AGGREGATEFUNCTION& function = aggregate.func();
    for (TERM variable : function.variables) {
        if (std::none_of(function.conjunction.begin(), function.conjunction.end(),
                         [&](const LITERAL& l) { return hasArgument(l.atom, variable); }))
            return false;
        for (const LITERAL& literal : body) {
            if (!isAggregateLiteral(literal)) {
                if (hasArgument(literal.atom, variable)) return false;
            } else if (literal.atom.aggregate->lowerGuard == variable ||
                       literal.atom.aggregate->upperGuard == variable) {
                return false;
            }
        }
    }
    return true;
}

// Inserts keeping positives first and each part in ATOM order, without duplicates.
static void insertSorted(std::vector<LITERAL>& literals, const LITERAL& literal) {
    // Stops at the first literal that must not come before the new one. When the signs differ, a
    // positive literal stops at the first negated one, while a negated literal walks past the
    // positive ones. `literals` must already be in this order.
    auto position = std::find_if(literals.begin(), literals.end(), [&](const LITERAL& present) {
        if (present.negative != literal.negative) return present.negative;
        return ATOM::compare(present.atom, literal.atom) >= 0;
    });
    // A duplicate can only sit at the position found, so one comparison is enough.
    if (position != literals.end() && *position == literal) return;
    literals.insert(position, literal);
}

static bool boundByBinder(const CONJUNCTION& conjunction, TERM variable) {
    return std::any_of(conjunction.begin(), conjunction.end(),
                       [&](const LITERAL& l) { return isBinder(l) && hasArgument(l.atom, variable); });
}

// Returns the conjunction sorted and without duplicates, and whether it is safe: a variable of a
// testing literal must occur in a binder of the conjunction or of the surrounding body. The
// sorting matters for the auxiliary names, since the same literals written in another order then
// give the same sequence. On failure the error is already reported and the conjunction returned is
// empty.
std::pair<CONJUNCTION, bool> checkAggregateConjunction(const CONJUNCTION& body,
                                                       const CONJUNCTION& conjunction) {
    std::vector<LITERAL> sorted;
    for (const LITERAL& literal : conjunction) {
        if (isTestingLiteral(literal)) {
            for (TERM t : literal.atom.arguments) {
                if (t.isVariable() && !boundByBinder(body, t) && !boundByBinder(conjunction, t)) {
                    reportInputError("Aggregate conjunction is not safe");
                    return {CONJUNCTION(), false};
                }
            }
        }
        insertSorted(sorted, literal);
    }
    return {CONJUNCTION(std::move(sorted)), true};
}

// The conjunction is to become the body of a separate rule, where the surrounding body no longer
// binds anything. For a tested variable bound only outside, the first body binder containing it is
// therefore copied in. With the body q(Y), #count{X : p(X), X < Y}, the variable Y is bound by
// q(Y) alone, so q(Y) joins p(X) and X < Y.
std::pair<CONJUNCTION, bool> extendAggregateConjunction(const CONJUNCTION& body,
                                                        const CONJUNCTION& conjunction) {
    auto [checked, safe] = checkAggregateConjunction(body, conjunction);
    if (!safe) return {std::move(checked), false};
    // Collected first and inserted after the loop, so that `checked` is not changed while it is
    // walked. A binder may be noted twice, for two variables or two tests; insertSorted drops the
    // repetition.
    std::vector<const LITERAL*> noted;
    for (const LITERAL& literal : checked) {
        if (!isTestingLiteral(literal)) continue;
        for (TERM t : literal.atom.arguments) {
            if (!t.isVariable() || boundByBinder(checked, t)) continue;
            for (const LITERAL& candidate : body) {
                if (isBinder(candidate) && hasArgument(candidate.atom, t)) {
                    noted.push_back(&candidate);
                    break;
                }
            }
        }
    }
    std::vector<LITERAL> extended = checked.literals();
    for (const LITERAL* literal : noted) insertSorted(extended, *literal);
    return {CONJUNCTION(std::move(extended)), true};
}

// The prefix keeps the kinds apart, so that constant 3 and integer 3 give "$3" and "#3". Variables
// are numbered by first occurrence across all calls that share `renumbering`: variables 7, 4, 7
// give _0, _1, _0. Conjunctions that differ only in their variable numbers can thus get equal
// keys.
std::string termKey(TERM term, std::vector<std::pair<int, unsigned>>& renumbering) {
    switch (term.type) {
        case TERM_CONSTANT:
            return "$" + std::to_string(term.value);
        case TERM_INTEGER:
            return "#" + std::to_string(term.number());
        case TERM_VARIABLE: {
            auto found = std::find_if(renumbering.begin(), renumbering.end(),
                                      [&](const auto& entry) { return entry.first == term.value; });
            if (found != renumbering.end()) return "_" + std::to_string(found->second);
            renumbering.emplace_back(term.value, (unsigned)renumbering.size());
            return "_" + std::to_string(renumbering.back().second);
        }
        default:
            return "";
    }
}

// Builds the name with the renumbering left in `renumbering` for further keys.
static std::string auxName(const std::vector<TERM>& variables, const CONJUNCTION& extended, unsigned arity,
                           std::vector<std::pair<int, unsigned>>& renumbering) {
    // The aggregated variables come first and so take the lowest numbers. For aggregated X over
    // p(X), not q(X), with predicate numbers 5 and 6 and arity 1, the name is "aux#_0~5_0!~6_0|1".
    std::string name = "aux#";
    for (TERM variable : variables) name += termKey(variable, renumbering);
    for (const LITERAL& literal : extended) {
        if (literal.negative) name += "!";
        name += "~" + std::to_string(literal.atom.predicate);
        for (TERM t : literal.atom.arguments) name += termKey(t, renumbering);
    }
    return name + "|" + std::to_string(arity);
}

// The shared variables: those of the conjunction as written, in order of first
// occurrence, that are not aggregated and occur in the rest of the body.
static std::vector<TERM> sharedVariables(const AGGREGATEATOM& aggregate, const CONJUNCTION& body) {
    const AGGREGATEFUNCTION& function = aggregate.func();
    auto occursOutside = [&](TERM variable) {
        for (const LITERAL& literal : body) {
            if (!isAggregateLiteral(literal)) {
                // In an assignment both guards are the same variable, so looking at the lower one
                // is enough. Guard variables of other aggregates do not make a variable shared.
                if (hasArgument(literal.atom, variable)) return true;
            } else if (literal.atom.aggregate->assignment && literal.atom.aggregate->lowerGuard == variable) {
                return true;
            }
        }
        return false;
    };
    std::vector<TERM> shared;
    for (const LITERAL& literal : function.conjunction)
        for (TERM t : literal.atom.arguments)
            if (t.isVariable() &&
                std::find(function.variables.begin(), function.variables.end(), t) ==
                    function.variables.end() &&
                std::find(shared.begin(), shared.end(), t) == shared.end() && occursOutside(t))
                shared.push_back(t);
    return shared;
}

// The name alone does not tell which variables of the conjunction are the
// shared ones, and aggregates that differ only there must not share a rule.
// By default the shared variables are the first non-aggregated ones in the
// name's renumbering order; any other choice is spelt out after "&". The name
// so identifies the auxiliary rule up to renaming of its variables, and
// identical aggregates still get identical names.
static std::string sharedSuffix(const std::vector<TERM>& shared, const std::vector<TERM>& aggregated,
                                std::vector<std::pair<int, unsigned>>& renumbering) {
    // Take X aggregated over p(X,Y,Z), numbered 0, 1, 2, so that byDefault is {1, 2}. If Y alone
    // is shared, its key _1 matches and the suffix is empty; if Z alone is shared, _2 differs from
    // _1 and the suffix is "&_2". Both names end in "|2" before the suffix, so only the suffix
    // separates them. How many default variables are shared needs no suffix, as the arity already
    // tells it.
    std::vector<unsigned> byDefault;
    for (const auto& [variable, number] : renumbering)
        if (std::find(aggregated.begin(), aggregated.end(), TERM::variable(variable)) == aggregated.end())
            byDefault.push_back(number);
    std::string keys;
    bool asDefault = true;
    for (size_t i = 0; i < shared.size(); ++i) {
        std::string key = termKey(shared[i], renumbering);
        asDefault = asDefault && i < byDefault.size() && key == "_" + std::to_string(byDefault[i]);
        keys += key;
    }
    return asDefault ? "" : "&" + keys;
}

// Sets `target` to the auxiliary atom, shared variables first and then the aggregated ones, and
// returns whether its predicate is new. The caller must add the defining rule exactly when this is
// true: skipping it leaves the predicate underived, and adding it again would duplicate the rule.
bool makeAuxiliaryAtom(const AGGREGATEATOM& aggregate, const CONJUNCTION& body, const CONJUNCTION& extended,
                       ATOM& target) {
    std::vector<TERM> shared = sharedVariables(aggregate, body);
    const std::vector<TERM>& aggregated = aggregate.func().variables;
    std::vector<TERM> arguments = shared;
    arguments.insert(arguments.end(), aggregated.begin(), aggregated.end());
    std::vector<std::pair<int, unsigned>> renumbering;
    std::string name = auxName(aggregated, extended, (unsigned)arguments.size(), renumbering);
    name += sharedSuffix(shared, aggregated, renumbering);
    // The lookup has to come before the atom is built under this name, or it could find the atom's
    // own entry.
    bool isNew = PREDICATES::find(name) == -1;
    target = ATOM(name, &arguments, KIND_IDB);
    return isNew;
}

// A conjunction that is one literal over the aggregated variables only can be
// matched directly and stays.
static bool needsNoRewriting(const CONJUNCTION& extended, const std::vector<TERM>& aggregated) {
    if (extended.size() != 1) return false;
    // Constants do not matter here: with X aggregated, p(X,3) stays as it is, while p(X,Y) is
    // rewritten.
    for (TERM t : extended[0].atom.arguments)
        if (t.isVariable() && std::find(aggregated.begin(), aggregated.end(), t) == aggregated.end())
            return false;
    return true;
}

// With the body q(Y), #count{X : p(X,Y)}, this adds the rule aux(Y,X) :- p(X,Y) and leaves
// #count{X : aux(Y,X)} in the body, where aux stands for the generated name. The variable table
// and count are saved here and restored at the end, so that adding rules in between does not
// disturb the numbering of the statement that `body` belongs to.
void rewriteAggregates(CONJUNCTION& body) {
    auto savedTable = variableTable;
    int savedCount = variableCount;
    for (size_t i = 0; i < body.size(); ++i) {
        if (!isAggregateLiteral(body[i])) continue;
        AGGREGATEATOM& aggregate = *body[i].atom.aggregate;
        if (!aggregateVariablesFree(aggregate, body)) {
            reportInputError("Variables to be aggregated over must be free");
            continue;
        }
        auto [extended, safe] = extendAggregateConjunction(body, aggregate.func().conjunction);
        // An unsafe conjunction was already reported by the check. In both cases the aggregate
        // keeps its conjunction as written, not the sorted copy.
        if (!safe || needsNoRewriting(extended, aggregate.func().variables)) continue;
        ATOM auxiliary;
        if (makeAuxiliaryAtom(aggregate, body, extended, auxiliary))
            addRule(RULE(std::vector<ATOM>{auxiliary}, std::move(extended)));
        // Cleared only now, because makeAuxiliaryAtom reads the shared variables from this
        // conjunction. The new rule's head holds its own copy of `auxiliary`, so the atom can be
        // moved into the literal.
        CONJUNCTION& conjunction = body[i].atom.aggregate->func().conjunction;
        conjunction.clear();
        conjunction.add(LITERAL(std::move(auxiliary), false));
    }
    variableTable = std::move(savedTable);
    variableCount = savedCount;
}
