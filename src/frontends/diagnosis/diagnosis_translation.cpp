#include "frontends/diagnosis/diagnosis_translation.h"

#include <initializer_list>
#include <iostream>
#include <string>

#include "language/registration.h"
#include "model/exit.h"
#include "model/settings.h"

// Basic idea:
//  - every hypothesis i is guessed into the solution (_sol(i)) or not, and
//    its atom follows from _sol(i); the observations become constraints
//    (abductive) or facts and constraints (Reiter's), so each answer set is
//    a diagnosis;
//  - subset minimality: copy j of the theory (atoms "=p" with j as their
//    last argument) is the theory under the chosen hypotheses without j;
//    _notobs(j) holds when copy j is no diagnosis, and _isntsol walks the
//    hypotheses 0, 1, ..., n in order, holding at j when no chosen
//    hypothesis up to j can be dropped alone. ":- not _isntsol(n)." keeps
//    exactly the diagnoses from which no single hypothesis can be dropped,
//    which for a positive non-disjunctive theory are the subset-minimal ones.
//
// Only the rules and constraints present when the translation starts are
// the theory; everything generated is appended after them.

namespace {

// The variables of the encoding's own rules.
constexpr int32_t BASE_VARIABLE = 26, COPY_VARIABLE = 27, OTHER_VARIABLE = 28, EQUAL_VARIABLE = 29;

struct Theory {
    size_t rules;        // the first `rules` rules are the theory's
    size_t constraints;  // likewise for the constraints
};

TERM variable(int32_t number) {
    return TERM::variable(number);
}

// Hypothesis numbers (and the base 0) are symbolic constants of their digits.
TERM numberConstant(size_t number) {
    return TERM::constant((int32_t)CONSTANTS::add(std::to_string(number)));
}

ATOM generatedAtom(const char* name, std::vector<TERM> arguments) {
    return ATOM(name, arguments, KIND_IDB);
}
ATOM sol(TERM t) {
    return generatedAtom("_sol", {t});
}
ATOM hyp(TERM t) {
    return generatedAtom("_hyp", {t});
}
ATOM notobs(TERM t) {
    return generatedAtom("_notobs", {t});
}
ATOM isntsol(TERM t) {
    return generatedAtom("_isntsol", {t});
}
ATOM sol1(TERM i, TERM j) {
    return generatedAtom("_sol1", {i, j});
}
ATOM succ(TERM i, TERM j) {
    return generatedAtom("_succ", {i, j});
}

LITERAL positive(ATOM atom) {
    return LITERAL(std::move(atom), false);
}
LITERAL negative(ATOM atom) {
    return LITERAL(std::move(atom), true);
}

CONJUNCTION conjunction(std::initializer_list<LITERAL> literals) {
    CONJUNCTION body;
    for (const LITERAL& literal : literals) body.add(literal);
    return body;
}

void addRule(std::vector<RULE>& rules, ATOM head, std::initializer_list<LITERAL> body) {
    rules.emplace_back(std::vector<ATOM>{std::move(head)}, conjunction(body));
}
void addFact(std::vector<RULE>& rules, std::vector<ATOM> head) {
    rules.emplace_back().head = std::move(head);
}
void addConstraint(std::vector<CONSTRAINT>& constraints, CONJUNCTION body) {
    constraints.push_back(CONSTRAINT{std::move(body), true});
}

// The copy atom: predicate "=p" for p, with the copy variable appended.
ATOM copyAtom(const ATOM& atom, TERM copy) {
    std::vector<TERM> arguments = atom.arguments;
    arguments.push_back(copy);
    return ATOM("=" + atom.name(), arguments, KIND_IDB);
}

// Facts and built-ins are shared by all copies; every other literal reads
// its copy's atom.
LITERAL copyLiteral(const LITERAL& literal, TERM copy) {
    int kind = PREDICATES::kind(literal.atom.predicate);
    if (kind == KIND_EDB || kind == KIND_BUILTIN) return literal;
    return LITERAL(copyAtom(literal.atom, copy), literal.negative);
}

// The variable that tells the copies of a theory statement apart: 27, as in
// the encoding's own rules, unless the statement itself uses 27 or above;
// then the one after its largest, so it never captures one of its own.
TERM copyVariableFor(const std::vector<ATOM>& head, const CONJUNCTION& body, const char* statement) {
    int32_t largest = -1;
    auto scan = [&largest](const ATOM& atom) {
        for (const TERM& t : atom.arguments)
            if (t.isVariable() && t.value > largest) largest = t.value;
    };
    for (const ATOM& atom : head) scan(atom);
    for (const LITERAL& literal : body) scan(literal.atom);
    if (largest < COPY_VARIABLE) return variable(COPY_VARIABLE);
    if (largest + 1 >= MAX_STATEMENT_VARIABLES)
        endWithError(statement, " contains too many variables for minimal diagnostic reasoning.");
    return variable(largest + 1);
}

// The body of a copied statement: the copies of its positive literals,
// _hyp(copy), then the copies of its negative literals.
CONJUNCTION copyBody(const CONJUNCTION& body, TERM copy) {
    CONJUNCTION copied;
    for (const LITERAL& literal : body.positive()) copied.add(copyLiteral(literal, copy));
    copied.add(positive(hyp(copy)));
    for (const LITERAL& literal : body.negative()) copied.add(copyLiteral(literal, copy));
    return copied;
}

// ---- the generators, in the order the variants use them ----

// H :- _sol(i).
void addHypothesisRules(std::vector<RULE>& rules, const std::vector<HYPOTHESIS>& hypotheses) {
    for (size_t i = 1; i <= hypotheses.size(); ++i)
        addRule(rules, hypotheses[i - 1].atom, {positive(sol(numberConstant(i)))});
}

// _sol(i) v _notsol(i).
void addSolutionGuess(std::vector<RULE>& rules, const std::vector<HYPOTHESIS>& hypotheses) {
    for (size_t i = 1; i <= hypotheses.size(); ++i) {
        TERM number = numberConstant(i);
        addFact(rules, {sol(number), generatedAtom("_notsol", {number})});
    }
}

// _sol(1) v ... v _sol(n).
void addSingleErrorGuess(std::vector<RULE>& rules, const std::vector<HYPOTHESIS>& hypotheses) {
    if (hypotheses.empty())
        endWithError("Cannot perform single error diagnostic reasoning without hypotheses.");
    std::vector<ATOM> head;
    for (size_t i = 1; i <= hypotheses.size(); ++i) head.push_back(sol(numberConstant(i)));
    addFact(rules, std::move(head));
}

// :- H, not _sol(i).
void addHypothesisConstraints(std::vector<CONSTRAINT>& constraints,
                              const std::vector<HYPOTHESIS>& hypotheses) {
    for (size_t i = 1; i <= hypotheses.size(); ++i)
        addConstraint(constraints,
                      conjunction({positive(hypotheses[i - 1].atom), negative(sol(numberConstant(i)))}));
}

// :- not O. for a positive observation, :- O. for a negative one.
void addObservationConstraints(std::vector<CONSTRAINT>& constraints,
                               const std::vector<LITERAL>& observations) {
    for (const LITERAL& o : observations)
        addConstraint(constraints, conjunction({LITERAL(o.atom, !o.negative)}));
}

// :~ H. [w:1], the weight kept in thousandths (it fits: the reader checked).
void addHypothesisWeights(std::vector<WEAKCONSTRAINT>& weakConstraints,
                          const std::vector<HYPOTHESIS>& hypotheses) {
    for (const HYPOTHESIS& h : hypotheses)
        weakConstraints.push_back(WEAKCONSTRAINT{conjunction({positive(h.atom)}), false,
                                                 TERM::integer(h.weight * 1000), TERM::integer(1)});
}

// A1* v ... v Ar* :- P1', ..., Pa', _hyp(_27), N1', ..., Nb'.
void addRenamedTheory(std::vector<RULE>& rules, size_t theoryRules) {
    static const CONJUNCTION noBody;
    for (size_t k = 0; k < theoryRules; ++k) {
        const RULE& rule = rules[k];
        const CONJUNCTION& body = rule.body ? *rule.body : noBody;
        TERM copy = copyVariableFor(rule.head, body, "Rule");
        std::vector<ATOM> head;
        for (const ATOM& atom : rule.head) head.push_back(copyAtom(atom, copy));
        CONJUNCTION copiedBody = copyBody(body, copy);
        rules.emplace_back(std::move(head), std::move(copiedBody));  // `rule` is not used past here
    }
}

// _sol1(_28,_27) :- _sol(_28), _hyp(_27), not _eq(_28,_27).
void addSol1Rule(std::vector<RULE>& rules) {
    TERM i = variable(OTHER_VARIABLE), j = variable(COPY_VARIABLE);
    addRule(rules, sol1(i, j), {positive(sol(i)), positive(hyp(j)), negative(generatedAtom("_eq", {i, j}))});
}

// _eq(_29,_29) :- _hyp(_29).
void addEqRule(std::vector<RULE>& rules) {
    TERM i = variable(EQUAL_VARIABLE);
    addRule(rules, generatedAtom("_eq", {i, i}), {positive(hyp(i))});
}

// _fact(0).
void addFactBaseFact(std::vector<RULE>& rules) {
    addFact(rules, {generatedAtom("_fact", {numberConstant(0)})});
}

// _isntsol(_26) :- _fact(_26).
void addIsntSolBaseRule(std::vector<RULE>& rules) {
    TERM base = variable(BASE_VARIABLE);
    addRule(rules, isntsol(base), {positive(generatedAtom("_fact", {base}))});
}

// _isntsol(_27) :- _isntsol(_28), _succ(_28,_27), _notobs(_27).
void addIsntSolNotObsRule(std::vector<RULE>& rules) {
    TERM j = variable(COPY_VARIABLE), previous = variable(OTHER_VARIABLE);
    addRule(rules, isntsol(j),
            {positive(isntsol(previous)), positive(succ(previous, j)), positive(notobs(j))});
}

// _isntsol(_27) :- _isntsol(_28), _succ(_28,_27), not _sol(_27).
void addIsntSolStepRule(std::vector<RULE>& rules) {
    TERM j = variable(COPY_VARIABLE), previous = variable(OTHER_VARIABLE);
    addRule(rules, isntsol(j), {positive(isntsol(previous)), positive(succ(previous, j)), negative(sol(j))});
}

// O* :- _hyp(_27). for a positive observation, _notobs(_27) :- _hyp(_27), O*.
// for a negative one.
void addReiterObservationRules(std::vector<RULE>& rules, const std::vector<LITERAL>& observations) {
    TERM j = variable(COPY_VARIABLE);
    for (const LITERAL& o : observations) {
        if (o.negative)
            addRule(rules, notobs(j), {positive(hyp(j)), positive(copyAtom(o.atom, j))});
        else
            addRule(rules, copyAtom(o.atom, j), {positive(hyp(j))});
    }
}

// _notobs(_27) :- P1', ..., Pa', _hyp(_27), N1', ..., Nb'. per theory constraint.
void addReiterConstraintRules(std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                              size_t theoryConstraints) {
    static const std::vector<ATOM> noHead;
    for (size_t k = 0; k < theoryConstraints; ++k) {
        const CONJUNCTION& body = constraints[k].body;
        TERM copy = copyVariableFor(noHead, body, "Constraint");
        rules.emplace_back(std::vector<ATOM>{notobs(copy)}, copyBody(body, copy));
    }
}

// _notobs(_27) :- H*, _hyp(_27), not _sol1(i,_27).
void addReiterNotObsRules(std::vector<RULE>& rules, const std::vector<HYPOTHESIS>& hypotheses) {
    TERM j = variable(COPY_VARIABLE);
    for (size_t i = 1; i <= hypotheses.size(); ++i)
        addRule(rules, notobs(j),
                {positive(copyAtom(hypotheses[i - 1].atom, j)), positive(hyp(j)),
                 negative(sol1(numberConstant(i), j))});
}

// _notobs(_27) :- _hyp(_27), not O*.   (only positive observations get here)
void addNotObsRules(std::vector<RULE>& rules, const std::vector<LITERAL>& observations) {
    TERM j = variable(COPY_VARIABLE);
    for (const LITERAL& o : observations)
        addRule(rules, notobs(j), {positive(hyp(j)), negative(copyAtom(o.atom, j))});
}

// H* :- _sol1(i,_27).
void addRenamedHypothesisRules(std::vector<RULE>& rules, const std::vector<HYPOTHESIS>& hypotheses) {
    TERM j = variable(COPY_VARIABLE);
    for (size_t i = 1; i <= hypotheses.size(); ++i)
        addRule(rules, copyAtom(hypotheses[i - 1].atom, j), {positive(sol1(numberConstant(i), j))});
}

void addMinimalityCheck(std::vector<RULE>& rules, const Theory& theory,
                        const std::vector<HYPOTHESIS>& hypotheses, const std::vector<LITERAL>& observations,
                        std::vector<CONSTRAINT>& constraints, bool reiter) {
    addRenamedTheory(rules, theory.rules);
    addSol1Rule(rules);
    addEqRule(rules);
    addFactBaseFact(rules);
    addIsntSolBaseRule(rules);
    addIsntSolNotObsRule(rules);
    addIsntSolStepRule(rules);
    addConstraint(constraints, conjunction({negative(isntsol(numberConstant(hypotheses.size())))}));
    if (reiter) {
        addReiterObservationRules(rules, observations);
        addReiterConstraintRules(rules, constraints, theory.constraints);
        addReiterNotObsRules(rules, hypotheses);
    } else {
        addNotObsRules(rules, observations);
    }
    for (size_t i = 1; i <= hypotheses.size(); ++i) {
        addFact(rules, {hyp(numberConstant(i))});
        addFact(rules, {succ(numberConstant(i - 1), numberConstant(i))});
    }
    addRenamedHypothesisRules(rules, hypotheses);
}

// ---- what the subset-minimal variants refuse ----

bool hasAggregate(const CONJUNCTION& body) {
    for (const LITERAL& literal : body)
        if (literal.atom.isAggregate()) return true;
    return false;
}

// The copies have no meaning for aggregate literals.
void refuseAggregates(const std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                      const Theory& theory) {
    bool found = false;
    for (size_t k = 0; k < theory.rules; ++k)
        found = found || (rules[k].body && hasAggregate(*rules[k].body));
    for (size_t k = 0; k < theory.constraints; ++k) found = found || hasAggregate(constraints[k].body);
    if (found) endWithError("Minimal diagnostic reasoning not yet implemented for theories with aggregates.");
}

// Dropping one hypothesis can only shrink what a positive, non-disjunctive
// theory derives, which the copies rely on. The copies leave the theory's
// constraints out, so negation there would be missed too.
void refuseForAbductiveMinimality(const std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                                  const Theory& theory, const std::vector<LITERAL>& observations) {
    for (size_t k = 0; k < theory.rules; ++k)
        if (rules[k].head.size() > 1)
            endWithError(
                "Cannot perform minimal diagnostic reasoning for disjunctive theories -- that task is "
                "$Sigma^P_3$ hard!");
    bool negation = false;
    for (size_t k = 0; k < theory.rules; ++k)
        negation = negation || (rules[k].body && !rules[k].body->negative().empty());
    for (size_t k = 0; k < theory.constraints; ++k)
        negation = negation || !constraints[k].body.negative().empty();
    for (const LITERAL& o : observations) negation = negation || o.negative;
    if (negation)
        endWithError(
            "Minimal diagnostic reasoning not yet implemented for theories with negation or negative "
            "observations.");
    refuseAggregates(rules, constraints, theory);
}

bool isAb(const ATOM& atom) {
    return atom.name() == "ab";
}

void refuseForReiter(const std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                     const Theory& theory, const std::vector<HYPOTHESIS>& hypotheses) {
    const bool minimal = diagnosisMode == DIAGNOSIS_SUBSET_MINIMAL;
    for (const HYPOTHESIS& h : hypotheses)
        if (!isAb(h.atom))
            endWithError(
                "Cannot perform Reiter diagnostic reasoning for hypotheses with predicate different from "
                "\"ab\".");
    for (size_t k = 0; k < theory.rules; ++k) {
        const RULE& rule = rules[k];
        if (minimal && rule.head.size() > 1)
            endWithError(
                "Cannot perform Reiter subset minimal diagnostic reasoning on disjunctive theories.");
        for (const ATOM& atom : rule.head)
            if (minimal && isAb(atom))
                endWithError(
                    "\"ab\" may not be used as a head literal for Reiter subset minimal diagnostic "
                    "reasoning.");
        if (!rule.body) continue;
        for (const LITERAL& literal : rule.body->positive())
            if (minimal && isAb(literal.atom))
                endWithError(
                    "\"ab\" may not be used in the positive body for Reiter subset minimal diagnostic "
                    "reasoning.");
        for (const LITERAL& literal : rule.body->negative())
            if (!isAb(literal.atom))
                endWithError(
                    "Cannot perform Reiter diagnostic reasoning for theories with negative body literals "
                    "different from \"ab\".");
    }
    for (size_t k = 0; k < theory.constraints; ++k)
        for (const LITERAL& literal : constraints[k].body.negative())
            if (!isAb(literal.atom))
                endWithError(
                    "Cannot perform Reiter diagnostic reasoning for theories with constraints with negative "
                    "body literals different from \"ab\".");
    if (minimal) refuseAggregates(rules, constraints, theory);
}

void rewriteAbductive(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                      std::vector<WEAKCONSTRAINT>& weakConstraints, const std::vector<HYPOTHESIS>& hypotheses,
                      const std::vector<LITERAL>& observations, const Theory& theory) {
    addHypothesisRules(rules, hypotheses);
    addObservationConstraints(constraints, observations);
    if (diagnosisMode == DIAGNOSIS_SINGLE_ERROR) return addSingleErrorGuess(rules, hypotheses);
    addSolutionGuess(rules, hypotheses);
    if (diagnosisMode == DIAGNOSIS_PENALIZATION) return addHypothesisWeights(weakConstraints, hypotheses);
    if (diagnosisMode != DIAGNOSIS_SUBSET_MINIMAL) return;
    refuseForAbductiveMinimality(rules, constraints, theory, observations);
    addMinimalityCheck(rules, theory, hypotheses, observations, constraints, false);
}

void rewriteReiter(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                   const std::vector<HYPOTHESIS>& hypotheses, const std::vector<LITERAL>& observations,
                   const Theory& theory) {
    refuseForReiter(rules, constraints, theory, hypotheses);
    for (const LITERAL& o : observations) {
        if (o.negative)
            addConstraint(constraints, conjunction({positive(o.atom)}));
        else
            addFact(rules, {o.atom});
    }
    addHypothesisRules(rules, hypotheses);
    addHypothesisConstraints(constraints, hypotheses);
    if (diagnosisMode == DIAGNOSIS_SINGLE_ERROR) return addSingleErrorGuess(rules, hypotheses);
    addSolutionGuess(rules, hypotheses);
    if (diagnosisMode == DIAGNOSIS_SUBSET_MINIMAL)
        addMinimalityCheck(rules, theory, hypotheses, observations, constraints, true);
}

}  // namespace

void rewriteDiagnosis(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                      std::vector<WEAKCONSTRAINT>& weakConstraints, const std::vector<HYPOTHESIS>& hypotheses,
                      const std::vector<LITERAL>& observations) {
    if (query) endWithError("Cannot perform diagnostic reasoning in the presence of a query.");
    const Theory theory{rules.size(), constraints.size()};
    if (frontEndState == FRONTEND_ABDUCTIVE)
        rewriteAbductive(rules, constraints, weakConstraints, hypotheses, observations, theory);
    else
        rewriteReiter(rules, constraints, hypotheses, observations, theory);
}
