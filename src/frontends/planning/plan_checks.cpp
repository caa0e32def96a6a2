// Plan security checks.
//
// Basic idea:
//  - A plan is secure when no course of events that carries out its actions fails it ("$abs")
//    or misses the goal. The check program keeps the domain's rules under the plan: every action
//    of the plan must occur (else "$abs"), no other action occurs, and a constraint over the
//    course of events either derives "$abs" when violated (method 0) or must hold unless "$abs"
//    does (method 1). Its last constraint demands a failure or a missed goal, so the plan is
//    secure exactly when the check program has no answer set.
//  - The check program is made of fresh ground records and runs on a nested model generator with
//    its own solver state, inside the main generator's filter or callback. The ground aggregate
//    functions keep their bounds in the shared function table, so the nested run starts from the
//    bounds as grounding left them and hands the main search's bounds back afterwards.
//  - The checks assume that the rules of one step are stratified in every combination that can
//    apply together (mux-stratification); the preparation warns when that seems not to hold.
#include "frontends/planning/plan_checks.h"

#include <iostream>
#include <string>
#include <string_view>

#include "frontends/planning/statements.h"
#include "grounding/groundingresult.h"
#include "model/depgraph.h"
#include "model/settings.h"

std::vector<uint8_t> planAtomKinds;
unsigned planSecurityChecks = 0, planCacheHits = 0;

namespace {

// The ground action atoms in ascending order: the candidates of every plan key.
std::vector<uint32_t> actionAtoms;
// Per step t, the rules with a body whose first head atom is a fluent of time t + 1, and per
// such rule the later rules of the step whose bodies cannot hold together with its body.
std::vector<std::vector<GRULE>> stepRules;
std::vector<std::vector<std::vector<unsigned>>> stepConflicts;
PLANCACHE planCaches[2];

// The bounds of every ground aggregate function, as grounding left them before the search.
struct FunctionBounds {
    int32_t lower, upper, maxPossible, maxTrue, minPossible, minTrue;
};
std::vector<FunctionBounds> groundedBounds;

std::vector<FunctionBounds> saveBounds() {
    std::vector<FunctionBounds> bounds;
    bounds.reserve(groundAggregateFunctions.size());
    for (unsigned f = 0; f < groundAggregateFunctions.size(); ++f) {
        const AGGREGATEFUNCTION& F = groundAggregateFunctions[f];
        bounds.push_back(
            {F.lower, F.upper, F.getMaxPossible(), F.getMaxTrue(), F.getMinPossible(), F.getMinTrue()});
    }
    return bounds;
}

void restoreBounds(const std::vector<FunctionBounds>& bounds) {
    for (unsigned f = 0; f < bounds.size(); ++f) {
        AGGREGATEFUNCTION& F = groundAggregateFunctions[f];
        const FunctionBounds& b = bounds[f];
        F.lower = b.lower;
        F.upper = b.upper;
        F.setMaxPossible(b.maxPossible);
        F.setMaxTrue(b.maxTrue);
        F.setMinPossible(b.minPossible);
        F.setMinTrue(b.minTrue);
    }
}

PlanAtomKind predicateKind(unsigned p) {
    if (PREDICATES::kind(p) == KIND_AGGREGATE || PREDICATES::isBuiltin(p)) return PLAN_OTHER_ATOM;
    const std::string_view name = PREDICATES::name(p);
    if (isFluent(name.starts_with("-") ? name.substr(1) : name)) return PLAN_FLUENT_ATOM;
    if (isAction(name)) return PLAN_ACTION_ATOM;
    if (costsUsed && name.starts_with("$costs_")) return PLAN_COST_ATOM;
    return PLAN_OTHER_ATOM;
}

void classifyAtoms() {
    std::vector<uint8_t> kindOf(PREDICATES::count());
    for (unsigned p = 0; p < kindOf.size(); ++p) kindOf[p] = predicateKind(p);
    const uint32_t atoms = groundAtoms.size();
    planAtomKinds.assign(atoms, PLAN_OTHER_ATOM);
    actionAtoms.clear();
    for (uint32_t a = 0; a < atoms; ++a) {
        if (groundAtoms.isAggregate(a)) continue;
        planAtomKinds[a] = kindOf[groundAtoms.predicate(a)];
        if (planAtomKinds[a] == PLAN_ACTION_ATOM) actionAtoms.push_back(a);
    }
}

bool isKind(uint32_t atom, PlanAtomKind kind) {
    return planAtomKinds[atom] == kind;
}

// A planning atom that the translation interned before grounding.
uint32_t planningAtom(const char* name) {
    return GATOM(ATOM(name, nullptr, KIND_OPEN));
}

// A rule as grounding makes one: no body means a fact-like rule, the counters untouched.
GRULE freshRule(std::vector<uint32_t> head, const GCONJUNCTION* body) {
    GRULE rule(std::move(head), body ? std::optional<GCONJUNCTION>(*body) : std::nullopt);
    rule.outsideNonHCF = 1;
    return rule;
}

GCONSTRAINT freshConstraint(GCONJUNCTION body) {
    GCONSTRAINT constraint;
    constraint.body = std::move(body);
    return constraint;
}

GRULE freshCopy(const GRULE& rule) {
    return freshRule(rule.head, rule.hasBody ? &rule.body : nullptr);
}

// Whether a dependency graph with negative edges has none inside a component.
bool stratified(const std::vector<GRULE>& rules) {
    static const std::vector<GCONSTRAINT> noConstraints;
    const GDG graph(rules, noConstraints, DepGraphBase::WITH_NEGATIONS);
    for (uint32_t c = 0; c < graph.componentCount(); ++c)
        if (graph.hasNegativeEdge(c)) return false;
    return true;
}

// Same predicate name up to one leading "-" on exactly one side, same arguments.
bool complementary(uint32_t a, uint32_t b) {
    if (groundAtoms.isAggregate(a) || groundAtoms.isAggregate(b)) return false;
    if (toggleStrongNegation(PREDICATES::name(groundAtoms.predicate(a))) !=
        PREDICATES::name(groundAtoms.predicate(b)))
        return false;
    const std::span<const TERM> p = groundAtoms.arguments(a), q = groundAtoms.arguments(b);
    return std::equal(p.begin(), p.end(), q.begin(), q.end());
}

// Whether the body literal q of a later rule cannot hold together with the literal p.
// Returns 1 on a conflict, -1 when the scan of that body ends without one, 0 to go on.
int conflictWith(const GLITERAL& p, const GLITERAL& q) {
    if (p.negative) {
        if (q.negative) return -1;
        return q.atom == p.atom ? 1 : 0;
    }
    if (!q.negative) return complementary(p.atom, q.atom) ? 1 : 0;
    return q.atom == p.atom ? 1 : 0;
}

void computeConflicts(unsigned t) {
    const std::vector<GRULE>& rules = stepRules[t];
    for (unsigned j = 0; j < rules.size(); ++j)
        for (unsigned m = j + 1; m < rules.size(); ++m)
            for (const GLITERAL& p : rules[j].body) {
                if (!isKind(p.atom, PLAN_FLUENT_ATOM) || planAtomTime(p.atom) != (int32_t)t) continue;
                for (const GLITERAL& q : rules[m].body) {
                    const int outcome = conflictWith(p, q);
                    if (outcome == 0) continue;
                    if (outcome == 1) stepConflicts[t][j].push_back(m);
                    break;
                }
            }
}

void collectStepRules() {
    for (const GRULE& rule : groundRules) {
        if (rule.head.empty() || !rule.hasBody || !isKind(rule.head[0], PLAN_FLUENT_ATOM)) continue;
        const int32_t e = planAtomTime(rule.head[0]);
        if (e < 1 || e > planlength) continue;
        stepRules[e - 1].push_back(freshCopy(rule));
        stepConflicts[e - 1].emplace_back();
    }
}

// A literal is false under the model when its atom is false, or it is negative and its atom
// true or must-be-true.
bool falseUnder(const GLITERAL& literal, const INTERPRETATION& model) {
    return literal.negative ? model.isTrueOrMustBeTrue(literal.atom)
                            : model.value[literal.atom] == VALUE_FALSE;
}

// Only whether the check program has an answer set matters: the first one ends its search.
bool stopAtFirstModel(MODELGENERATOR*, const ATOMSTORE*, const INTERPRETATION*) {
    return false;
}

}  // namespace

int32_t planAtomTime(uint32_t atom) {
    if (groundAtoms.isAggregate(atom)) return -1;
    const std::span<const TERM> arguments = groundAtoms.arguments(atom);
    if (arguments.empty() || arguments.back().type != TERM_INTEGER) return -1;
    return arguments.back().number();
}

void preparePlanChecks() {
    classifyAtoms();
    groundedBounds = saveBounds();
    groundConstraints.push_back(freshConstraint(GCONJUNCTION({GLITERAL{planningAtom("$abs"), false}})));
    if (stratified(groundRules)) return;
    const unsigned steps = planlength > 0 ? (unsigned)planlength : 0;
    stepRules.assign(steps, {});
    stepConflicts.assign(steps, {});
    if (planningMode & PLANNING_OPTIMISTIC) return;
    collectStepRules();
    for (unsigned t = steps; t-- > 0;) {
        computeConflicts(t);
        if ((planningMode & (PLANNING_SECURE | PLANNING_INTERACTIVE)) && !checkMuxStratified(0, t, {}, {})) {
            std::cout.flush();
            std::cerr << "Warning: The domain is probably not mux-stratified, secure check might not work "
                         "correctly.\n";
            return;
        }
    }
}

// Enumerates the selections of step t's rules from rule i on: a rule with conflicts is tried
// left out and taken (then the rules it conflicts with are excluded); a rule without conflicts
// is always taken. Every complete selection must be stratified.
bool checkMuxStratified(unsigned i, unsigned t, std::vector<GRULE> selected, std::set<int> excluded) {
    const std::vector<GRULE>& rules = stepRules[t];
    if (i == rules.size()) return stratified(selected);
    if (excluded.count((int)i)) return checkMuxStratified(i + 1, t, std::move(selected), std::move(excluded));
    const std::vector<unsigned>& conflicts = stepConflicts[t][i];
    if (!conflicts.empty()) {
        if (!checkMuxStratified(i + 1, t, selected, excluded)) return false;
        for (unsigned m : conflicts) excluded.insert((int)m);
    }
    selected.push_back(rules[i]);
    return checkMuxStratified(i + 1, t, std::move(selected), std::move(excluded));
}

PLANKEY planKeyOf(const INTERPRETATION* model) {
    PLANKEY key;
    if (!model) return key;
    for (uint32_t a : actionAtoms)
        if (model->isTrue(a)) key.push_back(a);
    return key;
}

bool checkPlanSecurity(const INTERPRETATION& model, const std::vector<GRULE>& rules,
                       const std::vector<GCONSTRAINT>& constraints, int method) {
    ++planSecurityChecks;
    const uint32_t goal = planningAtom("$goal"), abs = planningAtom("$abs");
    PLANKEY key = planKeyOf(&model);
    PLANCACHE& cache = planCaches[method == CHECK_VIOLATION_UNLESS_FAILED ? 1 : 0];
    if (const bool* verdict = cache.find(key)) {
        ++planCacheHits;
        return *verdict;
    }

    std::vector<GRULE> checkRules;
    std::vector<GCONSTRAINT> checkConstraints;
    for (uint32_t a : key) {
        const GCONJUNCTION notDone({GLITERAL{a, true}});
        checkRules.push_back(freshRule({abs}, &notDone));
    }
    for (const GRULE& rule : rules) {
        if (!rule.head.empty() && isKind(rule.head[0], PLAN_ACTION_ATOM)) {
            if (model.isTrue(rule.head[0]))
                checkRules.push_back(freshRule({rule.head[0]}, rule.hasBody ? &rule.body : nullptr));
            continue;
        }
        bool excludedAction = false;
        for (const GLITERAL& l : rule.body)
            excludedAction |= isKind(l.atom, PLAN_ACTION_ATOM) && falseUnder(l, model);
        if (!excludedAction) checkRules.push_back(freshCopy(rule));
    }
    bool goalSeen = false;
    for (const GCONSTRAINT& constraint : constraints) {
        const GCONJUNCTION& body = constraint.body;
        if (!body.empty()) {
            const uint32_t first = body[0].atom;
            if (first == goal) {
                goalSeen = true;
                continue;
            }
            if (first == abs || groundAtoms.isAggregate(first)) continue;
        }
        const GLITERAL* course = nullptr;
        for (const GLITERAL& l : body)
            if ((isKind(l.atom, PLAN_FLUENT_ATOM) && planAtomTime(l.atom) != 0) ||
                isKind(l.atom, PLAN_ACTION_ATOM)) {
                course = &l;
                break;
            }
        if (!course) {
            checkConstraints.push_back(freshConstraint(body));
        } else if (isKind(course->atom, PLAN_ACTION_ATOM) && falseUnder(*course, model)) {
            continue;
        } else if (method == CHECK_VIOLATION_FAILS_PLAN) {
            checkRules.push_back(freshRule({abs}, &body));
        } else {
            GCONJUNCTION unlessFailed = body;
            unlessFailed.add(GLITERAL{abs, true});
            checkConstraints.push_back(freshConstraint(std::move(unlessFailed)));
        }
    }
    checkConstraints.push_back(
        freshConstraint(goalSeen ? GCONJUNCTION({GLITERAL{goal, false}, GLITERAL{abs, true}})
                                 : GCONJUNCTION({GLITERAL{abs, true}})));

    const bool verdict = checkProgramHasNoModel(checkRules, checkConstraints);
    cache.insert(std::move(key), verdict, plancache);
    return verdict;
}

bool checkProgramHasNoModel(std::vector<GRULE>& rules, std::vector<GCONSTRAINT>& constraints) {
    std::vector<GWEAKCONSTRAINT> noWeakConstraints;
    const std::vector<FunctionBounds> searchBounds = saveBounds();
    restoreBounds(groundedBounds);
    int models;
    {
        // The check asks only whether an answer set exists: its search runs
        // with the default options and reports nothing, whatever the outer
        // run was given.
        GeneratorSettings settings;
        settings.rules = &rules;
        settings.constraints = &constraints;
        settings.weakConstraints = &noWeakConstraints;
        settings.modelsToCompute = 1;
        settings.flags = GENERATOR_MODEL_CHECKS | GENERATOR_GUS;
        settings.modelCallback = stopAtFirstModel;
        settings.aggregateFunctionCount = (int)groundAggregateCount;
        settings.heuristicCriteria = heuristic;
        settings.combinationKinds = combineheuristic;
        MODELGENERATOR nested(settings);
        nested.run();
        models = nested.modelsComputed;
    }
    restoreBounds(searchBounds);
    return models == 0;
}

bool securePlanFilter(MODELGENERATOR*, const ATOMSTORE*, const INTERPRETATION* model) {
    if (!(planningMode & PLANNING_SECURE) || !model) return true;
    if (FPsoundcheck >= 0 && checkPlanSecurity(*model, groundRules, groundConstraints, FPsoundcheck))
        return true;
    if (FPcompletecheck >= 0 && checkPlanSecurity(*model, groundRules, groundConstraints, FPcompletecheck))
        return true;
    return checkPlanSecurity(*model, groundRules, groundConstraints, FPcheck);
}
