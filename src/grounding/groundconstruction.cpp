// Ground program construction: what one matched instance of a rule, constraint
// or weak constraint adds to the ground program. A ground body keeps only the
// literals whose truth is still open; an instance of a rule whose body is
// decided true and whose head has one atom is a fact and goes to the
// iteration's true atoms instead of becoming a ground rule.
#include <algorithm>
#include <iostream>

#include "grounding/groundform.h"
#include "grounding/groundingresult.h"
#include "grounding/instantiator.h"
#include "model/exit.h"

bool INSTANTIATOR::isHeadSatisfied(const std::vector<ATOM>& head) {
    for (const ATOM& h : head) {
        const ATOM& ground = groundInstance(h);
        // The iteration stores are small: they are asked first.
        if (nextAtoms_->trueAtoms.contains(ground) || newAtoms_->trueAtoms.contains(ground) ||
            derivedAtoms.trueAtoms.contains(ground))
            return true;
    }
    return false;
}

bool INSTANTIATOR::isUndefinedSomewhere(uint32_t predicate, std::span<const TERM> arguments) const {
    const unsigned n = (unsigned)arguments.size();
    return derivedAtoms.undefinedAtoms.contains(predicate, arguments.data(), n) ||
           newAtoms_->undefinedAtoms.contains(predicate, arguments.data(), n) ||
           nextAtoms_->undefinedAtoms.contains(predicate, arguments.data(), n);
}

static uint32_t internInstance(const ATOM& ground) {
    return groundAtoms.intern(ground.predicate, ground.arguments.data(), ground.arity());
}

// Whether an aggregate literal, evaluated by the matcher for this instance,
// stays in the ground body: it is dropped when its value was decided while
// matching, when both guards certainly hold, or, negated, when the guards can
// no longer hold.
bool INSTANTIATOR::keepsAggregateLiteral(const LITERAL& literal) const {
    const AGGREGATEATOM& aggregate = *literal.atom.aggregate;
    const AGGREGATEFUNCTION& function = aggregate.func();
    if (deterministic_[function.conjunction[0].atom.predicate] || aggregate.assignment) return false;
    const int64_t lo = function.lower, hi = function.upper;
    const int64_t lg = guardValue(aggregate.lowerGuard, substitution);
    const int64_t ug = guardValue(aggregate.upperGuard, substitution);
    bool lowerHolds = lg < lo || (lg == lo && aggregate.lowerInclusive);
    bool upperHolds = ug > hi || (ug == hi && aggregate.upperInclusive);
    if (lowerHolds && upperHolds) return false;
    if (!literal.negative) return true;
    const int64_t l = aggregate.lowerInclusive ? lg : lg + 1;
    const int64_t u = aggregate.upperInclusive ? ug : ug - 1;
    return !(l > u || l > hi || u < lo);
}

uint32_t INSTANTIATOR::internAggregateLiteral(const LITERAL& literal) {
    return internGroundAtom(groundForm(literal.atom, substitution));
}

void INSTANTIATOR::groundBody(GCONJUNCTION& out, const CONJUNCTION& body, const DERIVEDATOMS* fresh) {
    for (const LITERAL& literal : body) {
        const uint32_t p = literal.atom.predicate;
        switch (PREDICATES::kind(p)) {
            case KIND_IDB: {
                const ATOM& ground = groundInstance(literal.atom);
                bool keep;
                if (!literal.negative)
                    keep = !(fresh && fresh->trueAtoms.contains(ground)) && !inFamily(ground, FAMILY_TRUE);
                else if (!complete_[p])
                    keep = true;
                else if (deterministic_[p])
                    keep = false;
                else
                    keep = inFamily(ground, FAMILY_UNDEFINED) ||
                           (fresh && fresh->undefinedAtoms.contains(ground));
                if (keep) out.add({internInstance(ground), literal.negative});
                break;
            }
            case KIND_AGGREGATE:
                if (keepsAggregateLiteral(literal))
                    out.add({internAggregateLiteral(literal), literal.negative});
                break;
            default:  // facts and built-ins were decided while matching; an open predicate has no atoms
                break;
        }
    }
}

void INSTANTIATOR::recordUndefinedHead(uint32_t atom) {
    const uint32_t p = groundAtoms.predicate(atom);
    const std::span<const TERM> arguments = groundAtoms.arguments(atom);
    if (isUndefinedSomewhere(p, arguments)) return;
    changed_ = true;
    deterministic_[p] = 0;
    ++nextCounts_[p];
    nextAtoms_->undefinedAtoms.add(p, arguments.data(), (unsigned)arguments.size());
}

void INSTANTIATOR::groundRule(const RULE& rule) {
    if (isHeadSatisfied(rule.head)) return;
    GCONJUNCTION body;
    if (rule.body) groundBody(body, *rule.body, newAtoms_.get());
    if (!body.empty() || rule.head.size() > 1) {
        std::vector<uint32_t> head;
        head.reserve(rule.head.size());
        for (const ATOM& h : rule.head) {
            uint32_t index = internInstance(groundInstance(h));
            if (std::find(head.begin(), head.end(), index) == head.end()) head.push_back(index);
        }
        if (!body.empty() || head.size() > 1) {
            GRULE& ground = groundRules.emplace_back(
                std::move(head), body.empty() ? std::nullopt : std::optional<GCONJUNCTION>(std::move(body)));
            ground.outsideNonHCF = 1;
            for (uint32_t atom : ground.head) recordUndefinedHead(atom);
            return;
        }
    }
    // A fact: the instance's body holds and its head is one atom.
    const ATOM& fact = groundInstance(rule.head[0]);
    if (nextAtoms_->undefinedAtoms.erase(fact)) {
        nextAtoms_->trueAtoms.add(fact);
        return;
    }
    changed_ = true;
    nextAtoms_->add(fact);
    ++nextCounts_[fact.predicate];
}

void INSTANTIATOR::groundConstraint(const CONSTRAINT& constraint) {
    GCONSTRAINT ground;
    groundBody(ground.body, constraint.body, nullptr);
    if (!ground.body.empty()) {
        groundConstraints.push_back(std::move(ground));
        return;
    }
    status = MatchStatus::CONSTRAINT_VIOLATED;
    if (!printGrounding_) return;
    std::cout << "% The following constraint will always be violated\n"
              << "% " << constraint << "\n"
              << "% so this program does not have any answer set.\n"
              << ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n";
    groundRules.clear();
    groundConstraints.clear();
}

[[noreturn]] static void badWeightOrLevel(const char* message, const WEAKCONSTRAINT& constraint) {
    endWithError(message, constraint);
}

void INSTANTIATOR::groundWeakConstraint(const WEAKCONSTRAINT& constraint) {
    GWEAKCONSTRAINT ground;
    ground.weight = ground.level = TERM::integer(1);
    groundBody(ground.body, constraint.body, nullptr);

    ground.weight = constraint.weight;
    if (constraint.weight.isVariable()) {
        TERM value = substitution.value(constraint.weight);
        if (value.type != TERM_INTEGER || value.number() < 0)
            badWeightOrLevel("Weight must be a non-negative integer in ", constraint);
        // Weights are kept in thousandths; a weight that does not fit that way is an error.
        if (value.number() > INT32_MAX / 1000) badWeightOrLevel("Weight is too large in ", constraint);
        ground.weight = TERM::integer(value.number() * 1000);
    }
    ground.level = constraint.level;
    if (constraint.level.isVariable()) {
        TERM value = substitution.value(constraint.level);
        // Levels index the cost vector from 1; a level below 1 has no place in it.
        if (value.type != TERM_INTEGER || value.number() < 1)
            badWeightOrLevel("Level must be a positive integer in ", constraint);
        if (value.number() > MAX_LEVEL)
            badWeightOrLevel("Level is too large (at most 65535) in ", constraint);
        ground.level = value;
    }
    maxLevel = std::max(maxLevel, (uint32_t)ground.level.number());
    if (ground.weight.number() == 0) return;
    (ground.body.empty() ? violatedWeakConstraints : groundWeakConstraints).push_back(std::move(ground));
}
