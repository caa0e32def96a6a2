#include "grounding/instantiator.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <type_traits>

#include "grounding/groundingresult.h"
#include "grounding/matchbody.h"
#include "model/settings.h"
#include "model/timer.h"

INSTANTIATOR::INSTANTIATOR(const ProgramGraph& graph, bool printGrounding)
    : graph_(graph),
      printGrounding_(printGrounding),
      newAtoms_(std::make_unique<DERIVEDATOMS>()),
      nextAtoms_(std::make_unique<DERIVEDATOMS>()) {
    const unsigned n = PREDICATES::count();
    deterministic_.assign(n, 1);
    complete_.assign(n, 1);
    extensionSizes_.assign(n, 0);
    newCounts_.assign(n, 0);
    nextCounts_.assign(n, 0);
    // A predicate is complete from the start when no rule mentions it; an EDB
    // predicate of a rule body is a node of its own component, which completes
    // it before any component that uses it.
    for (unsigned p = 0; p < n; ++p) {
        int kind = PREDICATES::kind(p);
        if (kind == KIND_BUILTIN || kind == KIND_AGGREGATE || graph.componentOf(p) != NO_COMPONENT)
            complete_[p] = 0;
    }
    for (uint32_t p = 0; p < EDB.predicates() && p < n; ++p) extensionSizes_[p] = (int32_t)EDB.size(p);
    facts = &EDB;
    settled = &derivedAtoms;
    delta = nullptr;
    deterministic = deterministic_.data();
    complete = complete_.data();
    extensionSizes = extensionSizes_.data();
    index = &index_;
}

INSTANTIATOR::~INSTANTIATOR() = default;

void printInstantiationTime() {
    const TIMER& t = timers[TIMER_GROUNDING_RULE];
    if (t.seconds < 0 || t.microseconds < 0)
        std::cerr << "TIMING ERROR.";
    else
        std::cerr << std::setw(5) << std::setfill(' ') << t.seconds << '.' << std::setw(6)
                  << std::setfill('0') << t.microseconds << std::setfill(' ');
    std::cerr << "   inst. time \n               ------------------------------\n\n";
}

// Runs one statement's grounding, framed by its -stats-grounding++ block.
template <class STATEMENT, class F>
static void timedStatement(const STATEMENT& statement, F&& ground) {
    if (statsGrounding) {
        std::cerr << "               " << statement << '\n';
        timers[TIMER_GROUNDING_RULE].start();
    }
    ground();
    if (statsGrounding) {
        timers[TIMER_GROUNDING_RULE].stop();
        printInstantiationTime();
        timers[TIMER_GROUNDING_RULE] = TIMER();
    }
}

// No literal of the body has a variable argument or is an aggregate (whose
// aggregated variables make it non-ground).
static bool isVariableFree(const CONJUNCTION& body) {
    for (const LITERAL& l : body) {
        if (l.atom.isAggregate()) return false;
        for (TERM t : l.atom.arguments)
            if (t.isVariable()) return false;
    }
    return true;
}

bool INSTANTIATOR::instantiate(bool* error) {
    for (uint32_t c = 0; c < graph_.componentCount(); ++c)
        if (!groundComponent(c, error)) return false;

    timers[TIMER_POSTPROCESSING].start();
    if (!derivedAtoms.trueAtoms.empty()) simplifyResidualProgram();
    index_.clear();
    timers[TIMER_POSTPROCESSING].stop();

    delta = nullptr;
    timers[TIMER_CONSTRAINTS].start();
    for (const CONSTRAINT& c : constraints) {
        if (isConstraintImpliedByDisjunction(c)) continue;
        timedStatement(c, [&] { instantiateStatement(c); });
        if (reportError(c, &c.body, error)) {
            timers[TIMER_CONSTRAINTS].stop();
            return false;
        }
    }
    timers[TIMER_CONSTRAINTS].stop();
    for (const WEAKCONSTRAINT& w : weakConstraints) {
        // A variable-free weak constraint is its own single instance: its
        // level counts also when the facts make its body false and the
        // matcher finds no instance, as in the propositional grounder.
        if (w.level.type == TERM_INTEGER && isVariableFree(w.body))
            maxLevel = std::max(maxLevel, (uint32_t)w.level.number());
        timedStatement(w, [&] { instantiateStatement(w); });
        if (reportError(w, &w.body, error)) return false;
    }
    return true;
}

bool INSTANTIATOR::groundComponent(uint32_t component, bool* error) {
    newAtoms_->clear();
    nextAtoms_->clear();
    COMPONENTRULES<RULE> rules = graph_.componentRules(component);
    // A rule is listed under the component of every head predicate; it is
    // grounded with the earliest of them.
    auto belongsEarlier = [&](const RULE& rule) {
        for (const ATOM& h : rule.head)
            if (graph_.componentOfAtom(h) < component) return true;
        return false;
    };
    auto groundAll = [&](std::span<const RULE* const> list, bool exitMode, int iteration) {
        for (const RULE* rule : list) {
            if (checkAggregateRecursion(*rule, component)) {
                *error = true;
                return false;
            }
            if (belongsEarlier(*rule)) continue;
            timedStatement(*rule, [&] { instantiateRule(*rule, exitMode, iteration); });
            if (reportError(*rule, rule->body ? &*rule->body : nullptr, error)) return false;
        }
        return true;
    };

    delta = newAtoms_.get();
    if (!groundAll(rules.exitRules(), true, 1)) return false;
    for (int iteration = 0;; ++iteration) {
        changed_ = false;
        std::swap(newAtoms_, nextAtoms_);
        std::swap(newCounts_, nextCounts_);
        nextAtoms_->clear();
        delta = newAtoms_.get();
        if (!groundAll(rules.recursiveRules(), false, iteration)) return false;
        mergeNewAtoms(*newAtoms_, newCounts_);
        index_.invalidateGrowing(complete_.data());
        if (!changed_) break;
    }
    for (uint32_t p : graph_.componentNodes(component))
        if (p < complete_.size()) complete_[p] = 1;
    return true;
}

// The predicate an aggregate ranges over: the first literal of its
// conjunction, looked through one nested aggregate.
static uint32_t aggregatePredicate(const ATOM& atom) {
    const ATOM* inner = &atom.aggregate->func().conjunction[0].atom;
    if (inner->isAggregate()) inner = &inner->aggregate->func().conjunction[0].atom;
    return inner->predicate;
}

bool INSTANTIATOR::checkAggregateRecursion(const RULE& rule, uint32_t component) const {
    if (!rule.body) return false;
    for (const LITERAL& literal : *rule.body) {
        if (PREDICATES::kind(literal.atom.predicate) != KIND_AGGREGATE) continue;
        if (graph_.componentOf(aggregatePredicate(literal.atom)) < component) continue;
        std::cout.flush();
        std::cerr
            << "Error on rule " << rule
            << " : the predicates appearing in the aggregate atom cannot be recursive with the head of the "
               "rule."
            << std::endl;
        return true;
    }
    return false;
}

void INSTANTIATOR::instantiateRule(const RULE& rule, bool exitMode, int iteration) {
    if (!rule.body) {
        groundRule(rule);
        return;
    }
    for (const LITERAL& literal : rule.body->positive())
        if (PREDICATES::kind(literal.atom.predicate) == KIND_OPEN) return;
    ORDEREDBODY body(const_cast<CONJUNCTION&>(*rule.body), index_, extensionSizes_.data(), newCounts_.data(),
                     complete_.data(), deterministic_.data(), exitMode, iteration);
    if (body.hasError()) {
        status = MatchStatus::ERROR;
        return;
    }
    if (exitMode && body.isEmpty()) return;
    while (body.isEmpty()) {
        if (body.isLastDeltaLiteral()) return;
        body.nextDeltaLiteral();
    }
    headVariables_.clear();
    for (const ATOM& h : rule.head)
        for (TERM t : h.arguments)
            if (t.isVariable() && std::find(headVariables_.begin(), headVariables_.end(),
                                            (uint32_t)t.value) == headVariables_.end())
                headVariables_.push_back((uint32_t)t.value);
    matchBody(body, *this, STATEMENT_RULE, exitMode, &headVariables_, [&] { groundRule(rule); });
}

template <class STATEMENT>
void INSTANTIATOR::instantiateStatement(const STATEMENT& statement) {
    constexpr bool constraint = std::is_same_v<STATEMENT, CONSTRAINT>;
    ORDEREDBODY body(const_cast<CONJUNCTION&>(statement.body), index_, extensionSizes_.data(), nullptr,
                     complete_.data(), deterministic_.data(), true, 1);
    if (body.hasError()) {
        status = MatchStatus::ERROR;
        return;
    }
    if (body.isEmpty()) return;
    matchBody(body, *this, constraint ? STATEMENT_CONSTRAINT : STATEMENT_WEAK_CONSTRAINT, true, nullptr, [&] {
        if constexpr (constraint)
            groundConstraint(statement);
        else
            groundWeakConstraint(statement);
    });
}

// Settles one iteration store: its true atoms leave the undefined ones of
// derivedAtoms, its undefined atoms join them. The atoms are moved: nothing
// reads the store again before the next exchange empties it. The sizes only
// estimate (an atom merged as undefined and later as true counts twice).
void INSTANTIATOR::mergeNewAtoms(DERIVEDATOMS& store, std::vector<int32_t>& counts) {
    for (uint32_t p : store.trueAtoms.usedPredicates()) {
        const size_t n = store.trueAtoms.size(p);
        if (n == 0) continue;
        extensionSizes_[p] += (int32_t)n;
        counts[p] = 0;
        if (derivedAtoms.undefinedAtoms.size(p) != 0) {
            const ATOMSTORE::Tuples atoms = store.trueAtoms.tuples(p);
            for (size_t i = 0; i < atoms.count; ++i)
                derivedAtoms.undefinedAtoms.erase(p, atoms.at(atoms.ids[i]), atoms.arity);
        }
        derivedAtoms.trueAtoms.mergeFrom(store.trueAtoms, p);
    }
    for (uint32_t p : store.undefinedAtoms.usedPredicates()) {
        const size_t n = store.undefinedAtoms.size(p);
        if (n == 0) continue;
        extensionSizes_[p] += (int32_t)n;
        counts[p] = 0;
        derivedAtoms.undefinedAtoms.mergeFrom(store.undefinedAtoms, p);
    }
}

// A matcher stopped by an error leaves the aggregate literal it stood at
// evaluated; the statement is reported as written.
static void resetAggregates(const CONJUNCTION& body) {
    for (const LITERAL& literal : body)
        if (literal.atom.isAggregate()) {
            AGGREGATEFUNCTION& function = literal.atom.aggregate->func();
            function.reset();
            if (function.groundSet) function.groundSet = GroundSet();
        }
}

template <class STATEMENT>
bool INSTANTIATOR::reportError(const STATEMENT& statement, const CONJUNCTION* body, bool* error) {
    *error = false;
    if (status == MatchStatus::ERROR) {
        if (body) resetAggregates(*body);
        *error = true;
        std::cout.flush();
        std::cerr << "Error occurs in \n";
        std::cerr << statement << std::endl;
    }
    return status != MatchStatus::FINE;
}
